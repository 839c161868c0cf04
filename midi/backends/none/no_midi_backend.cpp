// Systems without a MIDI backend yet: no devices, so every send is refused before opening and
// there is nothing to receive from.
#include "midi/backends/system_backend.h"

namespace korvane {

namespace {

class NoMidiBackend : public MidiBackend {
  public:
    int DeviceCount() override { return 0; }
    std::optional<MidiDeviceInfo> DeviceInfo(int) override { return std::nullopt; }
    MidiStatus Open(int, DoneCallback) override { return {MidiResult::NoDevice}; }
    MidiStatus Prepare(std::span<const std::uint8_t>) override {
        return {MidiResult::InvalidHandle};
    }
    MidiStatus SendLong() override { return {MidiResult::InvalidHandle}; }
    MidiStatus Unprepare() override { return {MidiResult::InvalidHandle}; }
    void Close() override {}
    void Reset() override {}
    std::string ErrorText(MidiStatus) override { return "No MIDI output on this system."; }
};

class NoMidiInputBackend : public MidiInputBackend {
  public:
    int DeviceCount() override { return 0; }
    std::optional<MidiDeviceInfo> DeviceInfo(int) override { return std::nullopt; }
    InputOpenResult Open(int, Received) override {
        return {InputOpenStatus::NoSuchDevice, "No MIDI input on this system."};
    }
    void Close() override {}
};

}  // namespace

std::unique_ptr<MidiBackend> CreateSystemMidiBackend() {
    return std::make_unique<NoMidiBackend>();
}

std::unique_ptr<MidiInputBackend> CreateSystemMidiInputBackend() {
    return std::make_unique<NoMidiInputBackend>();
}

}  // namespace korvane
