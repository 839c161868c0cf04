// Receiving one voice dump from the DX9 (or any instrument sending DX7-format dumps): wait on
// an input device for a single-voice or 32-voice bulk dump on any channel, keep it in a new
// file, give the voices back the names they have in the library, and import the file as
// File > Open does. The application and korvane-cli drive it; it asks the user nothing and reports
// every step through the library's output sink.
//
// Threads: the input backend delivers on a thread of its own and only makes the receiver call
// `notify`; the owner answers by calling Poll on its own thread, where all the work is done.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "library/patch_library.h"
#include "midi/midi_input.h"
#include "voice/dx9.h"
#include "voice/voice.h"

namespace korvane {

// A moment of the local clock, for naming received files.
using LocalTime = files::LocalTime;
using LocalClock = std::function<LocalTime()>;

// Creating a file that must not exist yet, whole or not at all.
enum class CreateFileResult { Created, Exists, Failed };
using CreateNewFile =
    std::function<CreateFileResult(const std::filesystem::path&, std::span<const std::uint8_t>)>;
// The system's: a temporary file in the target's folder, then given the target's name in a way
// that fails rather than replacing a file that is there.
CreateFileResult CreateNewFileAtomically(const std::filesystem::path& path,
                                         std::span<const std::uint8_t> bytes);

// Tells voices apart after their trip through the DX9: equal values for the same voice.
using VoiceFingerprint = std::function<std::uint64_t(const PackedVoice&)>;

// A voice whose name may be given back, with what to call it in the report.
struct NamedVoice {
    PackedVoice record;
    std::string name;   // UTF-8, as the entry's label shows it
    std::string label;  // the whole label, e.g. "[007] BRASS 1"
};
// The entries of the available list, then those of the set.
std::vector<NamedVoice> LibraryVoices(PatchLibrary& lib);

// "DX9 YYYY-MM-DD HHMMSS.syx".
std::string ReceivedFileName(const LocalTime& time);

enum class ReceiveState {
    Idle,       // not started, or over
    Waiting,    // the device is open
    Received,   // the dump was written and imported
    Damaged,    // the dump was written but is not sound, so not imported
    Failed,     // the device could not be opened, or the dump could not be written
    Cancelled,  // Cancel was called while waiting
};

struct ReceiveProgress {
    std::size_t received = 0;  // bytes of the voice dump arriving now
    std::size_t total = 0;     // its whole length (a bulk until its header says)
};

// What receiving needs of the world besides the input device; tests replace each.
struct ReceiveServices {
    LocalClock clock = files::LocalTimeNow;
    CreateNewFile createFile = CreateNewFileAtomically;
    VoiceFingerprint fingerprint = Dx9Fingerprint;
};

class DumpReceiver {
  public:
    using Notify = MidiInput::Notify;

    // Where the dump goes: a new file named by ReceivedFileName in `folder`, or exactly `file`.
    struct Destination {
        std::filesystem::path folder;
        std::optional<std::filesystem::path> file;
    };

    // `lib` receives the import and the reports; `input` and `lib` must outlive this object.
    DumpReceiver(PatchLibrary& lib, MidiInputBackend& input, Notify notify,
                 ReceiveServices services = {});
    DumpReceiver(const DumpReceiver&) = delete;
    DumpReceiver& operator=(const DumpReceiver&) = delete;

    // Opens `device` and waits; `deviceName` is for the report. `names` are the voices whose
    // names may be given back. Gives Waiting, or Failed (reported).
    ReceiveState Start(int device, const std::string& deviceName, Destination destination,
                       std::vector<NamedVoice> names);

    // Takes what has arrived. Stays Waiting until a voice dump is in; then writes it, gives
    // names back, imports it, closes the device, and gives the outcome.
    ReceiveState Poll();

    // Stops waiting (reported); the device is closed. Nothing once the wait is over.
    void Cancel();

    ReceiveState State() const { return state_; }
    ReceiveProgress Progress() const;
    // The file the dump was written to, once it was.
    const std::optional<std::filesystem::path>& ReceivedFile() const { return receivedFile_; }

  private:
    void OnEvent(const SysExEvent& event);
    void Finish(std::span<const std::uint8_t> dump);
    std::optional<std::filesystem::path> WriteDump(std::span<const std::uint8_t> dump);
    void GiveNamesBack(std::span<const std::uint8_t> dump, const std::filesystem::path& file);

    PatchLibrary& lib_;
    MidiInput input_;
    ReceiveServices services_;
    Destination destination_;
    std::vector<NamedVoice> names_;
    ReceiveState state_ = ReceiveState::Idle;
    std::optional<std::filesystem::path> receivedFile_;
};

}  // namespace korvane
