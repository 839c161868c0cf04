/*
 * Builds the voice editor's dialog as one flat list of positioned controls and finds controls in
 * it again. Build runs the group functions over a single Builder, which hands out ids and
 * positions while the groups and Field fill in the parameter, picture or action behind a control.
 * A naming pass then derives names from those fields, so it has to come last. The finished layout
 * sits in a function-local static and is shared by const reference. The lookups return pointers
 * into that list, and the lookup by id relies on ids running in list order.
 */
#include "app/voice_editor_layout.h"

#include <string_view>

#include "app/voice_editor.h"
#include "midi/dx9_remote.h"
#include "voice/dx9.h"

namespace korvane {

namespace {

constexpr int kMargin = 7;
constexpr int kRow = 14;  // from one row of controls to the next
constexpr int kControlHeight = 12;
constexpr int kNumberWidth = 22;
constexpr int kEgWidth = 20;  // four to a row
constexpr int kChoiceWidth = 34;
constexpr int kLabelWidth = 26;
// Operator n starts at 7 + (n - 1) * 128; its 124-wide frame leaves 4 units before the next one.
constexpr int kOperatorColumn = 128;
constexpr int kOperatorWidth = 124;
constexpr int kTopGroupWidth = 254;
constexpr int kTopGroupHeight = 74;
constexpr int kOperatorTop = 82;
constexpr int kOperatorHeight = 212;
// The operator groups end at 82 + 212 = 294, 6 units above this row. The number is not derived
// from theirs, so a taller group needs this moved by hand.
constexpr int kBottomRow = 300;
constexpr int kStoreRow = kBottomRow + kRow + 4;
// 7 + 512 + 7 - 4 = 522: the last column has no neighbour, so the 4 units between frames are taken
// off again and the right margin stays 7.
constexpr int kWidth = kMargin + 4 * kOperatorColumn + kMargin - (kOperatorColumn - kOperatorWidth);
// 318 + 14 + 7 = 339; it follows kBottomRow through kStoreRow.
constexpr int kHeight = kStoreRow + kRow + kMargin;

constexpr std::string_view kAtNextNote =
    "The DX9 takes a change of this at the next note: held notes keep the old value";

// Gathers the controls in creation order. That order decides their ids, so inserting a control
// shifts the id of each one after it.
class Builder {
  public:
    EditorLayout layout;

    // Appends a control and returns it for the caller to finish. The reference points into the
    // vector, and the next Add may reallocate it, so the remaining fields must be set before
    // anything else is added. The id is the first id plus the index the control is about to take:
    // the first gets 4000, the second 4001. ControlById turns that sum round.
    EditorControl& Add(EditorControlKind kind, std::string text, int x, int y, int width,
                       int height) {
        EditorControl control;
        control.kind = kind;
        control.id = kFirstEditorControlId + static_cast<int>(layout.controls.size());
        control.text = std::move(text);
        control.x = x;
        control.y = y;
        control.width = width;
        control.height = height;
        layout.controls.push_back(std::move(control));
        return layout.controls.back();
    }

    // A label and the control that edits `parameter`: a list where the values are names or
    // the DX9 allows only some, else a spin box, or a check box for on/off.
    void Field(const Parameter& parameter, std::string label, int x, int y, int labelWidth,
               int dx9Operator = 0) {
        if (parameter.display == ParameterDisplay::OnOff) {
            // A check box carries its own caption, so it takes the width of the label and number
            // box together and no separate label is made.
            EditorControl& check = Add(EditorControlKind::Check, std::move(label), x, y,
                                       labelWidth + kNumberWidth, kControlHeight);
            Describe(check, parameter, dx9Operator);
            return;
        }
        // Two units lower and two shorter than the value control, so the text sits nearer the
        // control's middle while both end at y + 12.
        Add(EditorControlKind::Label, label, x, y + 2, labelWidth, kControlHeight - 2);
        const bool listed = parameter.display != ParameterDisplay::Number;
        EditorControl& control =
            Add(listed ? EditorControlKind::Choice : EditorControlKind::Number, "",
                x + labelWidth + 2, y, listed ? kChoiceWidth : kNumberWidth, kControlHeight);
        Describe(control, parameter, dx9Operator);
        if (parameter.kind == ParameterKind::Algorithm) {
            // In the order of the DX9's own numbers.
            control.choiceValues.assign(dx9::kAcceptedAlgorithms.begin(),
                                        dx9::kAcceptedAlgorithms.end());
        } else if (listed) {
            for (int value = Dx9Lowest(parameter); value <= Dx9Highest(parameter); ++value)
                control.choiceValues.push_back(value);
        }
        // Filled in step with choiceValues: entry i of both lists belongs to the same value. A row
        // in the list is therefore not the parameter's value, and a selection has to be looked up
        // in choiceValues. A spin box has no values here and gets no texts.
        for (const int value : control.choiceValues)
            control.choiceTexts.push_back(FormatParameter(parameter, value));
    }

  private:
    // Ties a control to its table entry. Only the address is kept, so `parameter` has to outlive
    // the layout, and ControlFor later compares that same address.
    static void Describe(EditorControl& control, const Parameter& parameter, int dx9Operator) {
        control.parameter = &parameter;
        control.dx9Operator = dx9Operator;
        control.lowest = Dx9Lowest(parameter);
        control.highest = Dx9Highest(parameter);
        control.tooltip = std::string(parameter.panelName);
        if (parameter.dx9AtNextNote)
            control.tooltip += ": " + std::string(kAtNextNote);
    }
};

const Parameter& Voice(std::size_t offset) {
    return ParameterAt(offset);
}

// The table is numbered by DX7 operator, so the DX9's number is shifted before the lookup; `field`
// is the offset within one operator's block.
const Parameter& Op(int dx9Operator, std::size_t field) {
    return OperatorParameter(dx9Operator + kDx9OperatorOffset, field);
}

void VoiceGroup(Builder& b) {
    const int x = kMargin;
    const int y = 4;
    b.Add(EditorControlKind::Group, "Voice", x, y, kTopGroupWidth, kTopGroupHeight);
    const int x0 = x + 6;
    b.Add(EditorControlKind::Label, "Name", x0, y + 14, kLabelWidth, kControlHeight - 2);
    // x0 + 36 is where Field puts a value control behind a 34-wide label (34 + 2), so the name
    // lines up with the feedback control below it.
    b.Add(EditorControlKind::Text, "", x0 + 36, y + 12, 60, kControlHeight).tooltip =
        "Up to ten characters; the DX9 keeps no names, Korvane's lists do";
    b.Field(Voice(unpacked::kAlgorithm), "Algorithm", x0 + 104, y + 12, 34);
    b.Field(Voice(unpacked::kFeedback), "Feedback", x0, y + 12 + kRow, 34);
    b.Field(Voice(unpacked::kTranspose), "Transpose", x0 + 104, y + 12 + kRow, 34);
    b.Field(Voice(unpacked::kOscKeySync), "Osc. key sync", x0, y + 12 + 2 * kRow, 34);
    // A list in the second column ends at 104 + 34 + 2 + 34 = 174 from x0, which leaves 4 units
    // before the picture. The picture's operator number stays 0, so its name gets no suffix.
    EditorControl& picture = b.Add(EditorControlKind::Picture, "", x0 + 178, y + 10, 66, 60);
    picture.picture = EditorPicture::Algorithm;
}

// Same frame size and row steps as the voice group, placed 4 units to its right. The right column
// has longer captions and so gets 44-wide labels.
void LfoGroup(Builder& b) {
    const int x = kMargin + kTopGroupWidth + 4;
    const int y = 4;
    b.Add(EditorControlKind::Group, "LFO", x, y, kTopGroupWidth, kTopGroupHeight);
    const int left = x + 6;
    const int right = x + 130;
    b.Field(Voice(unpacked::kLfoWave), "Wave", left, y + 12, 34);
    b.Field(Voice(unpacked::kLfoSpeed), "Speed", right, y + 12, 44);
    b.Field(Voice(unpacked::kLfoDelay), "Delay", left, y + 12 + kRow, 34);
    b.Field(Voice(unpacked::kLfoPitchDepth), "Pitch depth", right, y + 12 + kRow, 44);
    b.Field(Voice(unpacked::kLfoAmpDepth), "Amp. depth", left, y + 12 + 2 * kRow, 34);
    b.Field(Voice(unpacked::kPitchModSensitivity), "Pitch sens.", right, y + 12 + 2 * kRow, 44);
}

// Lays out one operator's column; `op` is the DX9's number and counts from 1. Each control that
// edits or acts on the operator stores it, because four columns share the same actions and
// pictures and only this number tells them apart.
void OperatorGroup(Builder& b, int op) {
    const int x = kMargin + (op - 1) * kOperatorColumn;
    const int y = kOperatorTop;
    b.Add(EditorControlKind::Group, "Operator " + std::to_string(op), x, y, kOperatorWidth,
          kOperatorHeight);
    const int x0 = x + 6;
    // The switch is an action and not a parameter, so its operator number and tooltip are set here
    // and not by Field.
    EditorControl& on = b.Add(EditorControlKind::Check, "On", x0, y + 12, 30, kControlHeight);
    on.action = EditorAction::OperatorOn;
    on.dx9Operator = op;
    on.tooltip = std::string(kAtNextNote);
    for (int row = 0; row < 2; ++row) {
        const int rowY = y + 26 + row * kRow;
        b.Add(EditorControlKind::Label, row == 0 ? "Rates" : "Levels", x0, rowY + 2, kLabelWidth,
              kControlHeight - 2);
        for (int stage = 0; stage < 4; ++stage) {
            // Steps from the first rate or level to the fourth, which relies on the four offsets
            // being consecutive.
            const std::size_t field = (row == 0 ? unpacked::kEgRate1 : unpacked::kEgLevel1) +
                                      static_cast<std::size_t>(stage);
            // One caption serves four boxes, so these are built without Field. They stand 21 units
            // apart: the fourth starts at 28 + 63 = 91 from x0 and ends at 111, inside the frame.
            EditorControl& number =
                b.Add(EditorControlKind::Number, "", x0 + kLabelWidth + 2 + stage * (kEgWidth + 1),
                      rowY, kEgWidth, kControlHeight);
            const Parameter& p = Op(op, field);
            number.parameter = &p;
            number.dx9Operator = op;
            number.lowest = Dx9Lowest(p);
            number.highest = Dx9Highest(p);
            number.tooltip = std::string(p.panelName);
        }
    }
    const int right = x0 + 58;
    b.Field(Op(op, unpacked::kOutputLevel), "Level", x0, y + 54, kLabelWidth, op);
    b.Field(Op(op, unpacked::kRightDepth), "Scaling", right, y + 54, 30, op);
    // The label is 6 units narrower here so that even a list fits before the right column: 20 + 2
    // + 34 = 56, against a column start of 58. With the full label it would end at 62 and overlap.
    b.Field(Op(op, unpacked::kCoarse), "Coarse", x0, y + 68, kLabelWidth - 6, op);
    b.Field(Op(op, unpacked::kFine), "Fine", right, y + 68, 30, op);
    b.Field(Op(op, unpacked::kDetune), "Detune", x0, y + 82, kLabelWidth - 6, op);
    b.Field(Op(op, unpacked::kRateScaling), "Rate sc.", right, y + 82, 30, op);
    b.Field(Op(op, unpacked::kAmpModSensitivity), "AMS", x0, y + 96, kLabelWidth, op);
    EditorControl& envelope = b.Add(EditorControlKind::Picture, "", x0, y + 112, 112, 44);
    envelope.picture = EditorPicture::Envelope;
    envelope.dx9Operator = op;
    envelope.tooltip =
        "The envelope as the engine plays it at the Play note: key on, hold, key off";
    EditorControl& scaling = b.Add(EditorControlKind::Picture, "", x0, y + 160, 112, 28);
    scaling.picture = EditorPicture::Scaling;
    scaling.dx9Operator = op;
    scaling.tooltip = "The level that keyboard scaling leaves, over the DX9's keys C1-C6";
    // Offsets are from x0 with 3 units between buttons; the last ends at 74 + 38 = 112, level with
    // the right edge of the pictures above.
    const struct {
        const char* text;
        EditorAction action;
        int offset;
        int width;
    } kButtons[] = {{"Copy", EditorAction::CopyOperator, 0, 34},
                    {"Paste", EditorAction::PasteOperator, 37, 34},
                    {"Paste EG", EditorAction::PasteEnvelope, 74, 38}};
    for (const auto& button : kButtons) {
        EditorControl& c = b.Add(EditorControlKind::Button, button.text, x0 + button.offset,
                                 y + 194, button.width, kControlHeight + 2);
        c.action = button.action;
        c.dx9Operator = op;
    }
}

// Two rows that concern the whole dialog, so operator numbers stay 0. Buttons are 14 high and the
// other value controls 12, which is why those sit one unit lower: their middles then line up.
void BottomRow(Builder& b) {
    const int y = kBottomRow;
    const auto button = [&](const char* text, EditorAction action, int x, int width) {
        b.Add(EditorControlKind::Button, text, x, y, width, kControlHeight + 2).action = action;
    };
    button("Play", EditorAction::Play, kMargin, 40);
    const auto number = [&](const char* label, EditorAction action, int x, int lowest,
                            int highest) {
        b.Add(EditorControlKind::Label, label, x, y + 3, 30, kControlHeight - 2);
        EditorControl& c = b.Add(EditorControlKind::Number, "", x + 32, y + 1, 28, kControlHeight);
        c.action = action;
        c.lowest = lowest;
        c.highest = highest;
    };
    number("Note", EditorAction::PlayNoteNumber, 52, 0, 127);
    // The range starts at 1 because a MIDI note-on with velocity 0 means note off.
    number("Velocity", EditorAction::PlayVelocity, 116, 1, 127);
    button("Compare", EditorAction::Compare, 184, 44);
    EditorControl& send =
        b.Add(EditorControlKind::Check, "Send changes to the DX9", 236, y + 1, 110, kControlHeight);
    send.action = EditorAction::SendChanges;
    send.tooltip = "Each change goes to the DX9's edit buffer as it is made; needs a MIDI output";
    // Placed from the right edge: OK covers 411 to 461 and Cancel 465 to 515, which leaves the
    // 7-unit margin of the 522-wide dialog.
    button("OK", EditorAction::Ok, kWidth - kMargin - 104, 50);
    button("Cancel", EditorAction::Cancel, kWidth - kMargin - 50, 50);

    EditorControl& store = b.Add(EditorControlKind::Button, "Store on the DX9 as voice", kMargin,
                                 kStoreRow, 100, kControlHeight + 2);
    store.action = EditorAction::StoreOnDx9;
    store.tooltip =
        "Sends the voice as the DX9 keeps it to its edit buffer, then presses STORE and the "
        "memory button";
    // This number belongs to the store button beside it but is a control of its own, with its own
    // action, so that its value can be found separately.
    EditorControl& voice =
        b.Add(EditorControlKind::Number, "", kMargin + 104, kStoreRow + 1, 28, kControlHeight);
    voice.action = EditorAction::StoreVoice;
    voice.lowest = dx9remote::kFirstVoice;
    voice.highest = dx9remote::kLastVoice;
}

// The switch has no default, so a compiler can warn when a new action is added without a name.
// Such an action would fall through to the empty name below.
std::string ActionName(EditorAction action) {
    switch (action) {
        case EditorAction::None:
            return {};
        case EditorAction::OperatorOn:
            return "on";
        case EditorAction::CopyOperator:
            return "copy";
        case EditorAction::PasteOperator:
            return "paste";
        case EditorAction::PasteEnvelope:
            return "pasteEnvelope";
        case EditorAction::PlayNoteNumber:
            return "note";
        case EditorAction::PlayVelocity:
            return "velocity";
        case EditorAction::Play:
            return "play";
        case EditorAction::Compare:
            return "compare";
        case EditorAction::SendChanges:
            return "sendChanges";
        case EditorAction::StoreOnDx9:
            return "store";
        case EditorAction::StoreVoice:
            return "storeVoice";
        case EditorAction::Ok:
            return "ok";
        case EditorAction::Cancel:
            return "cancel";
    }
    return {};
}

// Every control that does something is named after it.
void NameControls(EditorLayout& layout) {
    // Indexed by EditorPicture's value, so the order must match the enum.
    constexpr const char* kPictureNames[] = {"", "algorithmPicture", "envelopePicture",
                                             "scalingPicture"};
    for (EditorControl& c : layout.controls) {
        if (c.parameter != nullptr)
            c.name = std::string(c.parameter->name);
        else if (c.picture != EditorPicture::None)
            c.name = kPictureNames[static_cast<int>(c.picture)];
        else if (c.kind == EditorControlKind::Text)
            c.name = "name";
        else
            c.name = ActionName(c.action);
        // Tells the four operators' copies apart, as in "copy.2". Parameter controls are left out
        // because their names come from entries that already differ by operator.
        if (!c.name.empty() && c.parameter == nullptr && c.dx9Operator != 0)
            c.name += "." + std::to_string(c.dx9Operator);
    }
}

EditorLayout Build() {
    Builder b;
    b.layout.title = "Edit Voice";
    b.layout.width = kWidth;
    b.layout.height = kHeight;
    VoiceGroup(b);
    LfoGroup(b);
    for (int op = 1; op <= kDx9OperatorCount; ++op)
        OperatorGroup(b, op);
    BottomRow(b);
    NameControls(b.layout);
    // A member of a local is not moved implicitly on return; without std::move the whole list
    // would be copied.
    return std::move(b.layout);
}

}  // namespace

// Built on the first call, and C++ makes that initialisation happen once even with several
// threads. The list does not change afterwards, so pointers from the lookups stay valid while the
// static lives.
const EditorLayout& VoiceEditorLayout() {
    static const EditorLayout layout = Build();
    return layout;
}

// Matches by address, not content: pass the entry from the parameter table, since a copy of it
// finds nothing.
const EditorControl* ControlFor(const EditorLayout& layout, const Parameter& parameter) {
    for (const EditorControl& c : layout.controls) {
        if (c.parameter == &parameter)
            return &c;
    }
    return nullptr;
}

// Both must match. An operator's action asked for with the default 0 gives null, as does a
// dialog-wide action asked for with an operator number.
const EditorControl* ControlFor(const EditorLayout& layout, EditorAction action, int dx9Operator) {
    for (const EditorControl& c : layout.controls) {
        if (c.action == action && c.dx9Operator == dx9Operator)
            return &c;
    }
    return nullptr;
}

// Goes straight to the index instead of searching: 4000 is the first control, while 3999 or an id
// past the end gives null. This holds only while the list keeps the order in which Builder
// numbered it.
const EditorControl* ControlById(const EditorLayout& layout, int id) {
    const int index = id - kFirstEditorControlId;
    if (index < 0 || index >= static_cast<int>(layout.controls.size()))
        return nullptr;
    return &layout.controls[static_cast<std::size_t>(index)];
}

}  // namespace korvane
