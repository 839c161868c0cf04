// Turns a MIDI input byte stream, in pieces of any size, into whole System Exclusive messages.
//
// - Bytes outside a SysEx message (channel messages, real-time bytes, stray data and 0xF7) are
//   ignored.
// - Inside a message real-time bytes (0xF8-0xFF) are dropped; any other status byte ends the
//   message as incomplete (0xF0 then starts the next one).
// - A Yamaha voice dump (0xF0 0x43, sub-status 0, format, two byte-count bytes) is complete when
//   the bytes its header declares (6 + byte count + checksum) have arrived, with or without a
//   0xF7 after them: the DX9 never sends the 0xF7. The message is given out at once, ending
//   with the 0xF7 its length counts; a 0xF7 that follows on the wire is ignored like any byte
//   between messages. (Waiting for it would wait for ever on a DX9.)
// - Every other message ends at its 0xF7.
// - A message that grows beyond kMaxSysExBytes is discarded (reported once) up to the next
//   status byte.
// - A bare 0xF0 or 0xF0 0x43 cut short by a status byte is noise (the DX9 sends that pair on
//   its own), and gives nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace korvane {

inline constexpr std::size_t kMaxSysExBytes = 16384;

enum class SysExEventKind {
    Message,     // a whole message, 0xF0 ... 0xF7
    Incomplete,  // cut short by a status byte: the bytes that had arrived (no 0xF7)
    TooLong,     // more than kMaxSysExBytes: discarded; `bytes` holds its first bytes
};

struct SysExEvent {
    SysExEventKind kind;
    std::span<const std::uint8_t> bytes;  // valid during the callback only
};

class SysExAssembler {
  public:
    using Sink = std::function<void(const SysExEvent&)>;

    // Takes the next bytes of the stream; calls `sink` for each event, in stream order.
    void Feed(std::span<const std::uint8_t> bytes, const Sink& sink);

    // The message being gathered: its bytes so far (empty between messages, and while one
    // that grew too long is being discarded).
    std::span<const std::uint8_t> Pending() const {
        return discarding_ ? std::span<const std::uint8_t>() : std::span(message_);
    }
    // The whole length, final 0xF7 included, that the pending message's header declares:
    // known once six bytes of a Yamaha dump have arrived.
    std::optional<std::size_t> DeclaredLength() const { return declaredLength_; }

    // Forgets the message being gathered.
    void Reset();

  private:
    void Take(std::uint8_t byte, const Sink& sink);
    void EndByStatus(const Sink& sink);
    void Emit(SysExEventKind kind, const Sink& sink);

    std::vector<std::uint8_t> message_;
    bool inMessage_ = false;
    bool discarding_ = false;
    std::optional<std::size_t> declaredLength_;
};

// The whole length (header, payload, checksum and 0xF7) that a Yamaha dump header declares, or
// nothing when `header` (its first six bytes) is not one.
std::optional<std::size_t> DeclaredDumpLength(std::span<const std::uint8_t> header);

}  // namespace korvane
