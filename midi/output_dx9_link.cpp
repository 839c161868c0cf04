#include "midi/output_dx9_link.h"

#include <utility>

namespace korvane {

namespace {

constexpr std::chrono::milliseconds kPollStep{2};
// Far beyond a 163-byte dump's 52 ms on the wire.
constexpr std::chrono::milliseconds kSendLimit{2000};

}  // namespace

OutputDx9Link::OutputDx9Link(MidiOutput& output, MidiInput* input, MidiOutput::Wait wait)
    : output_(output), input_(input), wait_(std::move(wait)) {}

void OutputDx9Link::Wait(std::chrono::milliseconds time) {
    wait_(time);
    now_ += time;
}

bool OutputDx9Link::Send(std::span<const std::uint8_t> message) {
    if (output_.SendMidiData(message) != SendResult::Queued)
        return false;
    std::chrono::milliseconds waited{0};
    SendEnd end = output_.CompleteSend();
    while (end == SendEnd::NotFinished && waited < kSendLimit) {
        Wait(kPollStep);
        waited += kPollStep;
        end = output_.CompleteSend();
    }
    if (end == SendEnd::NotFinished) {
        // Reset and closed: the DX9 may have had part of it, so nothing more is sent.
        output_.FinishBeforeClose();
        return false;
    }
    return end == SendEnd::Delivered;
}

std::vector<std::uint8_t> OutputDx9Link::TakeReceived() {
    std::vector<std::uint8_t> received;
    if (!Listening())
        return received;
    input_->TakeEvents([&received](const SysExEvent& event) {
        received.insert(received.end(), event.bytes.begin(), event.bytes.end());
    });
    // The message still being gathered counts too: the DX9 never ends one with F7.
    const auto pending = input_->Pending();
    received.insert(received.end(), pending.begin(), pending.end());
    return received;
}

}  // namespace korvane
