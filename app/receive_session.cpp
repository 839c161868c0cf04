#include "app/receive_session.h"

#include <algorithm>
#include <utility>

#include "voice/dump.h"

namespace korvane {

ReceiveSession::ReceiveSession(PatchLibrary& lib, MidiInputBackend* input,
                               std::filesystem::path folder, ReceiveServices services)
    : lib_(lib), input_(input), folder_(std::move(folder)), services_(std::move(services)) {
    const int count = input_ ? input_->DeviceCount() : 0;
    for (int device = 0; device < count; ++device) {
        if (const auto info = input_->DeviceInfo(device))
            devices_.push_back({info->name, device});
    }
    std::stable_sort(devices_.begin(), devices_.end(),
                     [](const DeviceEntry& a, const DeviceEntry& b) { return a.name < b.name; });
}

ReceiveSession::~ReceiveSession() {
    if (receiver_)
        receiver_->Cancel();
}

std::optional<std::size_t> ReceiveSession::PositionOf(const std::string& name) const {
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i].name == name)
            return i;
    }
    return std::nullopt;
}

ReceiveState ReceiveSession::Start(std::size_t position, DumpReceiver::Notify notify) {
    if (position >= devices_.size() || input_ == nullptr)
        return ReceiveState::Failed;
    if (receiver_)
        receiver_->Cancel();
    // The old receiver goes first: it closes the device before the new one opens it.
    receiver_.reset();
    receiver_ = std::make_unique<DumpReceiver>(lib_, *input_, std::move(notify), services_);
    const DeviceEntry& device = devices_[position];
    deviceName_ = device.name;
    return receiver_->Start(device.deviceNumber, device.name, {folder_, std::nullopt},
                            LibraryVoices(lib_));
}

ReceiveState ReceiveSession::StartFromKorvane(std::size_t position, DumpReceiver::Notify notify) {
    if (!CanStartDump() || position >= devices_.size())
        return State();
    // The DX9's answers are read on the input before the dump's wait takes it.
    if (receiver_)
        receiver_->Cancel();
    receiver_.reset();
    starter_(devices_[position].deviceNumber,
             [&] { return Start(position, std::move(notify)) == ReceiveState::Waiting; });
    return State();
}

ReceiveState ReceiveSession::Poll() {
    return receiver_ ? receiver_->Poll() : ReceiveState::Idle;
}

void ReceiveSession::Cancel() {
    if (receiver_)
        receiver_->Cancel();
}

ReceiveState ReceiveSession::State() const {
    return receiver_ ? receiver_->State() : ReceiveState::Idle;
}

ReceiveProgress ReceiveSession::Progress() const {
    return receiver_ ? receiver_->Progress() : ReceiveProgress{0, kBulkDumpSize};
}

}  // namespace korvane
