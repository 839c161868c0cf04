#include "voice/midi_channel.h"

#include <charconv>

namespace korvane {

std::optional<MidiChannel> MidiChannel::Parse(std::string_view text) {
    int number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return FromNumber(number);
}

}  // namespace korvane
