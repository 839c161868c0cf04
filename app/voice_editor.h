// The voice editor's behaviour, without a window: what it opens on, each value change,
// Compare, copy and paste of an operator or its envelope, the operators' on/off switches, the
// changes to send to the DX9 (coalesced: the latest value of each parameter), the control
// states and the voice OK gives. Both windows build their controls from voice_editor_layout.h
// and forward every event here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/patch_library.h"
#include "voice/parameters.h"
#include "voice/voice.h"

namespace korvane {

inline constexpr int kDx9OperatorCount = 4;

// Asked before a voice the DX9 refuses is opened: "Fit" fits it first, "Cancel" opens nothing.
inline constexpr std::string_view kEditVoiceTitle = "Edit Voice";
inline constexpr std::string_view kEditFitAnswer = "Fit";
inline constexpr std::string_view kEditCancelAnswer = "Cancel";
std::string EditRefusedQuestion(int dx7Algorithm);

struct EditorStart {
    std::optional<PackedVoice> voice;  // as the DX9 keeps it; nothing when not opened
    bool fitted = false;
    // The parameters whose value the record held otherwise (out of range, or changed by the
    // DX9): the editor marks them.
    std::vector<const Parameter*> marked;
};

// The voice the editor opens on for `record`: as the DX9 keeps it, after the question and a
// fit when the DX9 refuses it. `ask` gets the question and gives the answer's text.
EditorStart StartEditing(const PackedVoice& record,
                         const std::function<std::string(std::string_view question)>& ask);

// One DX7-format parameter change: its number (0-155) and value.
struct ParameterChange {
    int number = 0;
    int value = 0;
    friend bool operator==(const ParameterChange&, const ParameterChange&) = default;
};

struct EditorControlStates {
    bool valuesEnabled = true;  // off while comparing: the voice shown is the one opened
    bool pasteEnabled = false;
    bool sendEnabled = false;   // "Send changes to the DX9" needs a MIDI output
    bool storeEnabled = false;  // "Store on the DX9 as voice" needs the application's store
    friend bool operator==(const EditorControlStates&, const EditorControlStates&) = default;
};

// Stores `voice` on the DX9 as its voice `dx9Voice` (1-20) and says whether it was stored:
// the application's part of the editor's "Store on the DX9 as voice".
using StoreOnDx9 = std::function<bool(const PackedVoice& voice, int dx9Voice)>;

class VoiceEditorSession {
  public:
    enum class Paste { Everything, Envelope };

    explicit VoiceEditorSession(const PackedVoice& opened);

    // The voice shown, heard and sent: the edited one, or the one opened while comparing.
    const PackedVoice& Voice() const;
    // Voice() with the operators switched off silent: what the computer plays.
    PackedVoice HeardVoice() const;
    int Value(const Parameter& parameter) const;
    std::string Name() const;

    // A control's new value, held to the DX9's range. Gives whether the voice changed;
    // nothing changes while comparing.
    bool SetValue(const Parameter& parameter, int value);
    // Up to ten ASCII characters, blank-padded.
    bool SetName(std::string_view name);
    void SetOperatorOn(int dx9Operator, bool on);
    bool OperatorOn(int dx9Operator) const;

    void SetCompare(bool on);
    bool Comparing() const { return comparing_; }

    void CopyOperator(int dx9Operator);
    bool PasteOperator(int dx9Operator, Paste what);

    // The changes since the last call, each parameter once with its latest value, in the
    // order first changed; a parameter changed back to its sent value is not sent again.
    std::vector<ParameterChange> TakeChanges();
    // Everything that differs from what was last taken, as if all had been sent: called when
    // sending starts with a whole-voice dump.
    void MarkAllSent();

    // "Store on the DX9 as voice N": `store` does it, N starts at `dx9Voice` (held to 1-20).
    void SetStoreOnDx9(StoreOnDx9 store, int dx9Voice);
    int StoreVoice() const { return storeVoice_; }
    void SetStoreVoice(int dx9Voice);
    // Stores Result() as voice StoreVoice(), the edited voice even while comparing; false when
    // there is no store or it was not stored.
    bool StoreOnTheDx9() const;

    bool Modified() const { return edited_ != opened_; }
    // What OK puts in the entry: the voice as the DX9 keeps it, under its name.
    PackedVoice Result() const;
    EditorControlStates States(bool haveMidiOutput) const;

  private:
    void Note(int number);
    int OnOffBits() const;

    PackedVoice opened_;
    PackedVoice edited_;
    bool comparing_ = false;
    std::array<bool, kDx9OperatorCount> on_{true, true, true, true};
    std::optional<std::array<int, unpacked::kOperatorBlockSize>> clipboard_;
    // What the DX9 was last sent, by parameter number (the record's, then on/off).
    std::array<int, kParameterCount + 1> sent_{};
    std::vector<int> pending_;
    StoreOnDx9 store_;
    int storeVoice_ = 1;
};

}  // namespace korvane
