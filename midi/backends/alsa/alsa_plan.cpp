#include "midi/backends/alsa/alsa_plan.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace korvane::alsa {

MidiStatus StatusOfErrno(int negativeErrno) {
    const int error = std::abs(negativeErrno);
    switch (error) {
        case 0:
            return {};
        case EBUSY:
            return {MidiResult::Allocated, error};
        case ENOENT:
        case ENXIO:
        case ENODEV:
            return {MidiResult::NoDevice, error};
        case ENOMEM:
            return {MidiResult::NoMemory, error};
        case EINVAL:
            return {MidiResult::InvalidParam, error};
        default:
            return {MidiResult::SystemError, error};
    }
}

bool IsGoneErrno(int negativeErrno) {
    switch (std::abs(negativeErrno)) {
        case ENODEV:
        case ENOENT:
        case ENXIO:
            return true;
        default:
            return false;
    }
}

std::vector<Piece> PlanPieces(std::size_t length) {
    std::vector<Piece> pieces;
    for (std::size_t offset = 0; offset < length; offset += kMaxPieceBytes) {
        const std::size_t size = std::min(kMaxPieceBytes, length - offset);
        const auto pause = std::chrono::microseconds(static_cast<long long>(size) * 1'000'000 /
                                                     kWireBytesPerSecond);
        pieces.push_back({offset, size, pause});
    }
    return pieces;
}

std::chrono::steady_clock::time_point NextPieceDue(std::chrono::steady_clock::time_point due,
                                                   std::chrono::steady_clock::time_point now,
                                                   std::chrono::microseconds pause) {
    return std::max(due + pause, now - kMaxCatchUp);
}

SendOutcome PlayPieces(std::size_t length, const SendSteps& steps) {
    for (const Piece& piece : PlanPieces(length)) {
        if (!steps.connected())
            return {SendEnd::ConnectionLost};
        // A connection removed while a piece is written can make the write fail: the port
        // lets go of its device before the connection disappears from our side.
        if (const int error = steps.write(piece); error < 0) {
            return IsGoneErrno(error) || !steps.connected()
                       ? SendOutcome{SendEnd::ConnectionLost}
                       : SendOutcome{SendEnd::WriteFailed, error};
        }
        if (!steps.wait(piece.pause))
            return {SendEnd::Stopped};
        steps.progress(piece.offset + piece.size);
    }
    // The last piece may have been dropped by a connection removed while it was written.
    if (!steps.connected())
        return {SendEnd::ConnectionLost};
    return {SendEnd::Sent};
}

MidiStatus SendStatus(SendOutcome outcome) {
    switch (outcome.end) {
        case SendEnd::Sent:
        case SendEnd::Stopped:
            return {};
        case SendEnd::ConnectionLost:
            return {MidiResult::ConnectionLost};
        case SendEnd::WriteFailed:
            return {MidiResult::SystemError, std::abs(outcome.error)};
    }
    return {MidiResult::SystemError};
}

}  // namespace korvane::alsa
