// The voice editor's dialog as data: every group, label, value control, picture and button,
// placed in dialog units (a quarter of the average character width across, an eighth of the
// character height down), built from the parameter table. Both windows create their controls
// from this at run time and nothing else.
#pragma once

#include <string>
#include <vector>

#include "voice/parameters.h"

namespace korvane {

enum class EditorControlKind {
    Group,    // a titled frame around the controls inside it
    Label,    // the name beside a value control
    Number,   // a spin box over a parameter's range (or a setting's)
    Choice,   // a drop-down list of the shown values
    Check,    // on/off
    Text,     // the name
    Picture,  // painted from a picture description
    Button,
};

enum class EditorPicture { None, Algorithm, Envelope, Scaling };

// What a control that is no parameter of the voice does.
enum class EditorAction {
    None,
    OperatorOn,  // a DX9 operator's on/off switch
    CopyOperator,
    PasteOperator,   // all of it
    PasteEnvelope,   // only its rates and levels
    PlayNoteNumber,  // the note Play holds
    PlayVelocity,
    Play,         // holds the note while pressed in, through the computer's audio
    Compare,      // held in: the voice as it was when the editor opened
    SendChanges,  // "Send changes to the DX9"
    StoreOnDx9,   // "Store on the DX9 as voice", then the number beside it
    StoreVoice,   // that number, 1-20
    Ok,
    Cancel,
};

struct EditorControl {
    EditorControlKind kind = EditorControlKind::Label;
    int id = 0;  // unique within the dialog, from kFirstEditorControlId
    // What tests and tools find it by: the parameter's name ("op1.level"), or the action's
    // ("ok", "copy.2", "envelopePicture.3"); empty for groups and labels.
    std::string name;
    std::string text;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    const Parameter* parameter = nullptr;  // the field a value control edits
    EditorAction action = EditorAction::None;
    EditorPicture picture = EditorPicture::None;
    int dx9Operator = 0;  // 1-4 for an operator's controls and pictures, else 0
    int lowest = 0;       // a Number's range
    int highest = 0;
    std::vector<int> choiceValues;  // a Choice's values, in list order
    std::vector<std::string> choiceTexts;
    std::string tooltip;
};

struct EditorLayout {
    std::string title;
    int width = 0;
    int height = 0;
    std::vector<EditorControl> controls;
};

inline constexpr int kFirstEditorControlId = 4000;
inline constexpr int kPlayNoteDefault = 60;
inline constexpr int kPlayVelocityDefault = 100;

const EditorLayout& VoiceEditorLayout();

// The control that edits `parameter`, or null.
const EditorControl* ControlFor(const EditorLayout& layout, const Parameter& parameter);
const EditorControl* ControlFor(const EditorLayout& layout, EditorAction action,
                                int dx9Operator = 0);
const EditorControl* ControlById(const EditorLayout& layout, int id);

}  // namespace korvane
