#include "midi/backends/scripted/scripted_midi_input_backend.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace korvane {

int ScriptedMidiInputBackend::DeviceCount() {
    return static_cast<int>(devices.size());
}

std::optional<MidiDeviceInfo> ScriptedMidiInputBackend::DeviceInfo(int device) {
    if (device < 0 || device >= DeviceCount())
        return std::nullopt;
    const ScriptedMidiDevice& scripted = devices[static_cast<std::size_t>(device)];
    if (!scripted.readable)
        return std::nullopt;
    return MidiDeviceInfo{scripted.name, scripted.hardwarePort};
}

InputOpenResult ScriptedMidiInputBackend::Open(int device, Received received) {
    opened.push_back(device);
    if (IsOpen())
        return {InputOpenStatus::Busy, "scripted device busy"};
    if (device < 0 || device >= DeviceCount())
        return {InputOpenStatus::NoSuchDevice, "no such scripted device"};
    InputOpenResult result;
    if (!openResults_.empty()) {
        result = std::move(openResults_.front());
        openResults_.erase(openResults_.begin());
    }
    if (result.status == InputOpenStatus::Opened) {
        std::lock_guard lock(mutex_);
        received_ = std::move(received);
    }
    return result;
}

void ScriptedMidiInputBackend::Close() {
    std::lock_guard lock(mutex_);
    if (received_)
        ++closes;
    received_ = nullptr;
}

bool ScriptedMidiInputBackend::Deliver(std::span<const std::uint8_t> bytes, std::size_t pieceSize) {
    std::lock_guard lock(mutex_);
    if (!received_)
        return false;
    pieceSize = std::max<std::size_t>(pieceSize, 1);
    while (!bytes.empty()) {
        const std::size_t size = std::min(pieceSize, bytes.size());
        received_(bytes.first(size));
        bytes = bytes.subspan(size);
    }
    return true;
}

bool ScriptedMidiInputBackend::DeliverFromThread(std::span<const std::uint8_t> bytes,
                                                 std::size_t pieceSize) {
    bool delivered = false;
    std::thread device([&] { delivered = Deliver(bytes, pieceSize); });
    device.join();
    return delivered;
}

bool ScriptedMidiInputBackend::IsOpen() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(received_);
}

}  // namespace korvane
