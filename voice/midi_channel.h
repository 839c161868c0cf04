// A MIDI channel as the user counts it, 1 to 16. One can only be made from a number that has
// been checked, so whatever holds a MidiChannel may put it into a status byte as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvane {

class MidiChannel {
  public:
    static constexpr int kFirst = 1;
    static constexpr int kLast = 16;

    // Channel 1.
    constexpr MidiChannel() = default;

    // The channel `number` (1..16); nothing for any other number.
    static constexpr std::optional<MidiChannel> FromNumber(int number) {
        if (number < kFirst || number > kLast)
            return std::nullopt;
        return MidiChannel(number);
    }
    // A whole decimal number 1..16 and nothing else; nothing otherwise.
    static std::optional<MidiChannel> Parse(std::string_view text);

    constexpr int Number() const { return number_; }
    // The low nibble of a channel message's status byte (0..15).
    constexpr std::uint8_t StatusBits() const { return static_cast<std::uint8_t>(number_ - 1); }

    friend constexpr bool operator==(MidiChannel, MidiChannel) = default;

  private:
    constexpr explicit MidiChannel(int number) : number_(number) {}
    int number_ = kFirst;
};

}  // namespace korvane
