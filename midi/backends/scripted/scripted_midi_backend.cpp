#include "midi/backends/scripted/scripted_midi_backend.h"

#include <thread>
#include <utility>

#include "report/text.h"

namespace korvane {

MidiStatus ScriptedMidiBackend::NextResult(MidiCall kind) {
    auto& queue = results_[kind];
    if (queue.empty())
        return {};
    const MidiStatus status = queue.front();
    queue.pop_front();
    return status;
}

int ScriptedMidiBackend::DeviceCount() {
    calls.push_back({MidiCall::DeviceCount});
    return static_cast<int>(devices.size());
}

std::optional<MidiDeviceInfo> ScriptedMidiBackend::DeviceInfo(int device) {
    calls.push_back({MidiCall::DeviceInfo, device});
    if (device < 0 || device >= static_cast<int>(devices.size()))
        return std::nullopt;
    const ScriptedMidiDevice& scripted = devices[static_cast<std::size_t>(device)];
    if (!scripted.readable)
        return std::nullopt;
    return MidiDeviceInfo{scripted.name, scripted.hardwarePort};
}

MidiStatus ScriptedMidiBackend::Open(int device, DoneCallback done) {
    calls.push_back({MidiCall::Open, device});
    const MidiStatus code = NextResult(MidiCall::Open);
    if (!code.Ok())
        return code;
    std::lock_guard lock(mutex_);
    open_ = true;
    done_ = std::move(done);
    return code;
}

MidiStatus ScriptedMidiBackend::Prepare(std::span<const std::uint8_t> message) {
    calls.push_back({MidiCall::Prepare});
    const MidiStatus code = NextResult(MidiCall::Prepare);
    if (!code.Ok())
        return code;
    std::lock_guard lock(mutex_);
    prepared_ = message;
    return code;
}

MidiStatus ScriptedMidiBackend::SendLong() {
    calls.push_back({MidiCall::SendLong});
    const MidiStatus code = NextResult(MidiCall::SendLong);
    if (!code.Ok())
        return code;
    std::lock_guard lock(mutex_);
    sent.emplace_back(prepared_.begin(), prepared_.end());
    queued_ = true;
    return code;
}

MidiStatus ScriptedMidiBackend::Unprepare() {
    calls.push_back({MidiCall::Unprepare});
    std::lock_guard lock(mutex_);
    prepared_ = {};
    queued_ = false;
    return NextResult(MidiCall::Unprepare);
}

void ScriptedMidiBackend::Close() {
    calls.push_back({MidiCall::Close});
    std::lock_guard lock(mutex_);
    open_ = false;
    queued_ = false;
    done_ = nullptr;
}

void ScriptedMidiBackend::Reset() {
    calls.push_back({MidiCall::Reset});
}

std::string ScriptedMidiBackend::ErrorText(MidiStatus status) {
    return Format("scripted error %d", status.code);
}

void ScriptedMidiBackend::FireCompletion() {
    DoneCallback done;
    {
        std::lock_guard lock(mutex_);
        if (!queued_)
            return;
        queued_ = false;
        playedOut.emplace_back(prepared_.begin(), prepared_.end());
        done = done_;
    }
    if (done)
        done();
}

void ScriptedMidiBackend::FireCompletionFromThread() {
    std::thread player([this] { FireCompletion(); });
    player.join();
}

bool ScriptedMidiBackend::IsOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

bool ScriptedMidiBackend::MessageQueued() const {
    std::lock_guard lock(mutex_);
    return queued_;
}

std::vector<MidiCall> ScriptedMidiBackend::DeviceCalls() const {
    std::vector<MidiCall> kinds;
    for (const RecordedMidiCall& call : calls) {
        if (call.kind != MidiCall::DeviceCount && call.kind != MidiCall::DeviceInfo) {
            kinds.push_back(call.kind);
        }
    }
    return kinds;
}

}  // namespace korvane
