#include "midi/midi_backend.h"

namespace korvane {

// The kinds carry the texts of the multimedia interface the messages were first written for,
// whichever system reported them.
std::string_view MidiResultText(MidiResult result) {
    switch (result) {
        case MidiResult::InvalidHandle:
            return "The specified device handle is invalid.";
        case MidiResult::BadDeviceId:
            return "The specified device identifier is out of range.";
        case MidiResult::Allocated:
            return "The specified resource is already allocated.";
        case MidiResult::NoMemory:
            return "The system is unable to allocate or lock memory.";
        case MidiResult::InvalidParam:
            return "The specified pointer or structure is invalid.";
        case MidiResult::StillPlaying:
            return "The buffer pointed to by lpMidiOutHdr is still in the queue.";
        case MidiResult::NoDevice:
            return "No MIDI port was found.";
        case MidiResult::ConnectionLost:
            return "The MIDI connection was lost during the send, the DX9 did not get the whole "
                   "dump";
        case MidiResult::Ok:
        case MidiResult::SystemError:
            break;
    }
    return {};
}

}  // namespace korvane
