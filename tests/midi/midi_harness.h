// MidiOutput over the scripted backend and scripted dialogs, with a wait function that only
// records (and can play the message out while the main thread waits).
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/user_commands.h"
#include "midi/backends/scripted/scripted_midi_backend.h"
#include "midi/midi_output.h"
#include "report/output_sink.h"
#include "support/scripted_dialogs.h"

namespace korvane::midi_test {

using Bytes = std::vector<std::uint8_t>;
using std::chrono::milliseconds;

struct MidiHarness {
    // One hardware port, chosen.
    MidiHarness() {
        backend.devices = {{"DX Interface", true}};
        midi->SetSelectedDevice(0);
    }

    // The notification the main window would get; like the window, it runs CompleteSend
    // only later, on the main thread.
    void Notified() {
        ++notifications;
        notifyThread = std::this_thread::get_id();
    }

    milliseconds TotalWaited() const {
        milliseconds total{0};
        for (milliseconds wait : waits)
            total += wait;
        return total;
    }

    const std::string& Output() const { return pane.Text(); }

    TextPane pane;
    OutputSink sink{pane};
    testing::ScriptedDialogs dialogs;
    ScriptedMidiBackend backend;
    std::atomic<int> notifications{0};
    std::thread::id notifyThread;
    std::vector<milliseconds> waits;
    // Runs inside each wait, as if time passed: e.g. the device finishes the message.
    std::function<void()> duringWait;
    std::unique_ptr<MidiOutput> midi = std::make_unique<MidiOutput>(
        backend, sink, [this] { Notified(); },
        [this](milliseconds time) {
            waits.push_back(time);
            if (duringWait)
                duringWait();
        });
};

}  // namespace korvane::midi_test
