#include "midi/backends/alsa/alsa_plan.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "midi/midi_backend.h"

namespace korvane::alsa {

int OpenErrorCode(int negativeErrno) {
    switch (-negativeErrno) {
        case 0:
            return midi_error::kOk;
        case EBUSY:
            return midi_error::kAllocated;
        case ENOENT:
        case ENXIO:
        case ENODEV:
            return midi_error::kNoDevice;
        case ENOMEM:
            return midi_error::kNoMemory;
        case EINVAL:
            return midi_error::kInvalidParam;
        default:
            return kOtherErrorBase + std::abs(negativeErrno);
    }
}

int ErrnoOfCode(int code) {
    return code > kOtherErrorBase ? code - kOtherErrorBase : 0;
}

int UnprepareCode(int sendError) {
    return sendError == 0 ? midi_error::kOk : kOtherErrorBase + std::abs(sendError);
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

}  // namespace korvane::alsa
