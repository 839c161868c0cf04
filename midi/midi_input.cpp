#include "midi/midi_input.h"

#include <utility>

namespace korvane {

MidiInput::MidiInput(MidiInputBackend& backend, Notify notify)
    : backend_(backend), notify_(std::move(notify)) {}

MidiInput::~MidiInput() {
    Close();
}

InputOpenResult MidiInput::Open(int device) {
    if (open_)
        return {InputOpenStatus::Busy, "a device is already open"};
    assembler_.Reset();
    {
        std::lock_guard lock(mutex_);
        inbox_.clear();
    }
    InputOpenResult result = backend_.Open(device, [this](std::span<const std::uint8_t> bytes) {
        {
            std::lock_guard lock(mutex_);
            inbox_.insert(inbox_.end(), bytes.begin(), bytes.end());
        }
        if (notify_)
            notify_();
    });
    open_ = result.status == InputOpenStatus::Opened;
    return result;
}

void MidiInput::Close() {
    if (!open_)
        return;
    backend_.Close();
    open_ = false;
}

void MidiInput::TakeEvents(const SysExAssembler::Sink& sink) {
    std::vector<std::uint8_t> arrived;
    {
        std::lock_guard lock(mutex_);
        arrived.swap(inbox_);
    }
    assembler_.Feed(arrived, sink);
}

}  // namespace korvane
