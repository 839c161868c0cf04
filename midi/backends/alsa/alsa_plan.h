// The parts of the ALSA backend that need no sound driver: how its errors map onto the
// backend's codes, and how a long message is cut into paced pieces.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

namespace korvane::alsa {

// Codes for errors without a table entry of their own: kOtherErrorBase + errno, clear of
// every mapped code, so the report names the errno.
inline constexpr int kOtherErrorBase = 1000;

// The backend code for a negative errno returned while opening a port.
int OpenErrorCode(int negativeErrno);

// The errno of a code made by OpenErrorCode's fallback; 0 for every other code.
int ErrnoOfCode(int code);

// Unprepare's code for a send whose first failure gave the negative errno `sendError` (0: the
// whole message went out): kOk, or kOtherErrorBase + errno, so the report names the errno.
int UnprepareCode(int sendError);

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

}  // namespace korvane::alsa
