// One use of the "Receive from DX9" dialog: the input devices to choose from, the wait on the
// chosen one, and what the dialog shows of it. The window's dialog drives it; it tells the
// dialog what to show and never shows anything itself.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/platform.h"
#include "library/patch_library.h"
#include "midi/dump_receiver.h"
#include "midi/midi_input.h"

namespace korvane {

// What to do on the DX9's panel to start the transmission.
inline constexpr const char* kDx9SendSteps =
    "On the DX9:\n"
    "1. Press SYS INFO AVAIL (it is off after every power-on).\n"
    "2. Press FUNCTION, then button 6 until \"MIDI TRANSMIT ?\" shows.\n"
    "3. Press YES: the DX9 sends its 20 voices.\n"
    "In PLAY mode, selecting a voice sends that voice alone.";

class ReceiveSession {
  public:
    // `input` may be null: a system without MIDI input. The references must outlive this.
    ReceiveSession(PatchLibrary& lib, MidiInputBackend* input, std::filesystem::path folder,
                   ReceiveServices services = {});
    ~ReceiveSession();  // stops a wait still running
    ReceiveSession(const ReceiveSession&) = delete;
    ReceiveSession& operator=(const ReceiveSession&) = delete;

    // The input devices whose capabilities can be read, sorted by name.
    const std::vector<DeviceEntry>& Devices() const { return devices_; }
    // The position in Devices() of the device of that name, if it is there.
    std::optional<std::size_t> PositionOf(const std::string& name) const;

    // Waits on Devices()[position], stopping a wait on another first. `notify` is called on the
    // input's thread when bytes arrive; the dialog answers it by calling Poll on its own
    // thread. Gives Waiting, or Failed (reported) when the device could not be opened.
    ReceiveState Start(std::size_t position, DumpReceiver::Notify notify);

    // "Start the dump from Korvane": given the input device's number and a function that
    // starts the wait (true when it is waiting), prepares the DX9 and starts its dump.
    using DumpStarter = std::function<void(int inputDevice, const std::function<bool()>& wait)>;
    void SetDumpStarter(DumpStarter starter) { starter_ = std::move(starter); }
    bool CanStartDump() const { return static_cast<bool>(starter_) && !devices_.empty(); }
    // Stops a wait, has the starter prepare the DX9, wait on Devices()[position] and start
    // the dump. Gives the state of the wait (Idle when it never started).
    ReceiveState StartFromKorvane(std::size_t position, DumpReceiver::Notify notify);
    ReceiveState Poll();
    void Cancel();

    ReceiveState State() const;
    ReceiveProgress Progress() const;
    // The device of the last Start, by name (empty before any).
    const std::string& DeviceName() const { return deviceName_; }

  private:
    PatchLibrary& lib_;
    MidiInputBackend* input_;
    std::filesystem::path folder_;
    ReceiveServices services_;
    std::vector<DeviceEntry> devices_;
    std::string deviceName_;
    std::unique_ptr<DumpReceiver> receiver_;
    DumpStarter starter_;
};

}  // namespace korvane
