// The parts of the ALSA backend that need no sound driver: how its errors map onto the
// backend's results, how a long message is cut into paced pieces, and the send loop itself
// over the few sequencer steps it needs.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "midi/midi_backend.h"

namespace korvane::alsa {

// The backend's status for a negative errno from the sequencer (0 is Ok). Errors without a
// kind of their own are SystemError with the positive errno as the code.
MidiStatus StatusOfErrno(int negativeErrno);

// Whether a sequencer write failed because the destination went away (its device closed,
// the port or the client removed) rather than for a fault of the write.
bool IsGoneErrno(int negativeErrno);

inline constexpr std::size_t kMaxPieceBytes = 256;
// The MIDI wire carries 3125 bytes a second; pieces are handed over no faster, so the
// interface's buffer never overflows during a bulk dump.
inline constexpr int kWireBytesPerSecond = 3125;

struct Piece {
    std::size_t offset;
    std::size_t size;
    // Time the piece takes on the wire; the next piece (or the completion) waits that long.
    std::chrono::microseconds pause;
    bool operator==(const Piece&) const = default;
};

// Pieces of at most kMaxPieceBytes covering `length` bytes in order; none for 0 bytes.
std::vector<Piece> PlanPieces(std::size_t length);

// How far the pieces may fall behind their schedule and still catch up: a send stalled for
// longer hands over at most about 800 bytes at once, well inside what a port buffers.
inline constexpr std::chrono::milliseconds kMaxCatchUp{250};

// When the next piece is due, given when the piece just written was due, the time now (its
// writing done) and its pause. The pieces keep to a schedule from the start of the send, so
// neither the writing nor a late wake-up adds to a dump's time: a late piece is followed
// at once by the next. Even so, the bytes handed over never run ahead of what the wire has
// carried by then.
std::chrono::steady_clock::time_point NextPieceDue(std::chrono::steady_clock::time_point due,
                                                   std::chrono::steady_clock::time_point now,
                                                   std::chrono::microseconds pause);

// What the send loop needs of the sequencer.
struct SendSteps {
    // True while our connection to the port, the port and its client all still exist.
    // Writing to a port without a connection gives no error: the bytes are dropped.
    std::function<bool()> connected;
    // Hands one piece to the sequencer: 0, or a negative errno.
    std::function<int(const Piece&)> write;
    // Waits out a piece's time on the wire; false when the send is being stopped.
    std::function<bool(std::chrono::microseconds)> wait;
    // The bytes that have left so far, after each piece's time on the wire.
    std::function<void(std::size_t)> progress;
};

enum class SendEnd {
    Sent,            // every piece left over a connection that held to the end
    ConnectionLost,  // the connection, the port or its client was gone at a check
    WriteFailed,     // the sequencer refused a piece while the connection still stood
    Stopped,         // stopped from outside (Reset or Close): no completion is reported
};

struct SendOutcome {
    SendEnd end;
    int error = 0;  // the negative errno of WriteFailed
    bool operator==(const SendOutcome&) const = default;
};

// Sends `length` bytes piece by piece: checks the connection before each piece and after the
// last one, writes the piece, waits its wire time. The first failure ends the send; a refused
// write is ConnectionLost when its error says the destination went away or the connection is
// found gone right after it.
SendOutcome PlayPieces(std::size_t length, const SendSteps& steps);

// Unprepare's status for a finished send.
MidiStatus SendStatus(SendOutcome outcome);

}  // namespace korvane::alsa
