// Fuzzes the settings file: LoadSettings on an arbitrary file, then SaveSettings of other
// values into that same file, which LoadSettings must give back.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>

#include "app/settings_file.h"
#include "fuzz/fuzz_folder.h"
#include "library/settings.h"

namespace {

bool operator==(const korvane::Settings& a, const korvane::Settings& b) {
    return a.confirmListClear == b.confirmListClear && a.confirmRemove == b.confirmRemove &&
           a.confirmSend == b.confirmSend && a.autoSelectLoaded == b.autoSelectLoaded &&
           a.sendMidiChannel == b.sendMidiChannel && a.warnDx9Refusals == b.warnDx9Refusals;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvane;
    const std::filesystem::path path = SettingsPath(fuzz::FuzzFolder());
    fuzz::WriteBytes(path, std::span<const std::uint8_t>(data, size));

    const Settings loaded = LoadSettings(path);
    if (loaded.sendMidiChannel.Number() < 1 || loaded.sendMidiChannel.Number() > 16)
        std::abort();

    // Every value changed, so each key has to be found (or added) and rewritten.
    Settings changed;
    changed.confirmListClear = !loaded.confirmListClear;
    changed.confirmRemove = !loaded.confirmRemove;
    changed.confirmSend = !loaded.confirmSend;
    changed.autoSelectLoaded = !loaded.autoSelectLoaded;
    changed.sendMidiChannel = *MidiChannel::FromNumber(loaded.sendMidiChannel.Number() % 16 + 1);
    changed.warnDx9Refusals = !loaded.warnDx9Refusals;
    if (!SaveSettings(path, changed))
        std::abort();
    if (!(LoadSettings(path) == changed))
        std::abort();
    return 0;
}
