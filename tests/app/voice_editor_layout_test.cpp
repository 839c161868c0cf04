/*
 * Checks the voice editor's dialog layout as plain data, without opening a window. The first test
 * goes from the parameter table to the controls and back, the second looks at the choices offered
 * by a few of them, and the third tests geometry with Inside and Overlap. The layout points into
 * the parameter table and the lookups return pointers into the layout, so several checks compare
 * addresses and not values.
 */
#include "app/voice_editor_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Edges may coincide: a control as large as its group still counts as inside.
bool Inside(const EditorControl& inner, const EditorControl& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// The comparisons are strict, so controls that merely share an edge do not overlap: with one at x
// 0, width 10, and the next at x 10, the test 10 < 10 fails.
bool Overlap(const EditorControl& a, const EditorControl& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

TEST(VoiceEditorLayout, HasOneControlForEveryParameterTheDx9Plays) {
    const EditorLayout& layout = VoiceEditorLayout();
    for (const Parameter& p : Parameters()) {
        int controls = 0;
        for (const EditorControl& c : layout.controls)
            controls += c.parameter == &p;
        // Single characters of the name get no control of their own, even though the DX9 edits
        // them.
        const bool edited = Dx9Edits(p) && p.kind != ParameterKind::NameCharacter;
        EXPECT_EQ(controls, edited ? 1 : 0) << p.name;
        if (!edited)
            continue;
        const EditorControl& c = *ControlFor(layout, p);
        // Operator 0 marks a parameter that belongs to the whole voice and stays 0. The others
        // shift down by the offset, which makes the DX7's operator 3 the DX9's operator 1.
        EXPECT_EQ(c.dx9Operator, p.dx7Operator == 0 ? 0 : p.dx7Operator - kDx9OperatorOffset)
            << p.name;
        // Holds both ways: the hint must be there when a change waits for the next note, and
        // absent otherwise.
        EXPECT_EQ(c.tooltip.find("next note") != std::string::npos, p.dx9AtNextNote) << p.name;
        if (c.kind == EditorControlKind::Number) {
            EXPECT_EQ(c.highest, Dx9Highest(p)) << p.name;
        }
    }
    for (const EditorAction action :
         {EditorAction::Play, EditorAction::Compare, EditorAction::SendChanges, EditorAction::Ok,
          EditorAction::Cancel, EditorAction::PlayNoteNumber, EditorAction::PlayVelocity})
        EXPECT_NE(ControlFor(layout, action), nullptr);
    for (int op = 1; op <= 4; ++op) {
        for (const EditorAction action : {EditorAction::OperatorOn, EditorAction::CopyOperator,
                                          EditorAction::PasteOperator, EditorAction::PasteEnvelope})
            EXPECT_NE(ControlFor(layout, action, op), nullptr) << "operator " << op;
    }
}

TEST(VoiceEditorLayout, ListsTheShownValuesTheDx9Allows) {
    const EditorLayout& layout = VoiceEditorLayout();
    const EditorControl& algorithm = *ControlFor(layout, *FindParameter("algorithm"));
    EXPECT_EQ(algorithm.choiceTexts,
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
    // The values are the record's bytes, counted from 0 in the DX7's numbering: choice "2" writes
    // 13, which is DX7 algorithm 14.
    EXPECT_EQ(algorithm.choiceValues, (std::vector<int>{0, 13, 7, 6, 4, 21, 30, 31}));
    const EditorControl& transpose = *ControlFor(layout, *FindParameter("transpose"));
    // Two octaves in semitones with both ends included: 24 steps make 25 choices.
    ASSERT_EQ(transpose.choiceTexts.size(), 25u);
    EXPECT_EQ(transpose.choiceTexts.front(), "C2");
    EXPECT_EQ(transpose.choiceTexts.back(), "C4");
    EXPECT_EQ(ControlFor(layout, *FindParameter("op3.coarse"))->choiceTexts.front(), "0.50");
    EXPECT_EQ(ControlFor(layout, *FindParameter("op3.detune"))->choiceTexts[10], "+3");
    EXPECT_EQ(ControlFor(layout, *FindParameter("oscsync"))->kind, EditorControlKind::Check);
}

TEST(VoiceEditorLayout, PlacesEveryControlInTheDialogWithoutOverlapOnce) {
    const EditorLayout& layout = VoiceEditorLayout();
    // The dialog's own area as a control, so that Inside can test against it too.
    EditorControl whole;
    whole.width = layout.width;
    whole.height = layout.height;
    std::vector<const EditorControl*> groups;
    std::set<int> ids;
    std::set<std::string> names;
    for (const EditorControl& c : layout.controls) {
        EXPECT_TRUE(Inside(c, whole)) << c.id << " " << c.text;
        EXPECT_TRUE(c.name.empty() || names.insert(c.name).second) << c.name << " twice";
        EXPECT_EQ(c.name.empty(),
                  c.kind == EditorControlKind::Group || c.kind == EditorControlKind::Label)
            << c.id << " " << c.text;
        EXPECT_TRUE(ids.insert(c.id).second);
        // Compares addresses, so a lookup that returned another control with equal contents would
        // fail.
        EXPECT_EQ(ControlById(layout, c.id), &c);
        if (c.kind == EditorControlKind::Group)
            groups.push_back(&c);
    }
    EXPECT_EQ(groups.size(), 6u);  // the voice, the LFO, four operators
    for (std::size_t i = 0; i < layout.controls.size(); ++i) {
        const EditorControl& a = layout.controls[i];
        // Groups are left out of the pair check because they are meant to surround other controls.
        if (a.kind == EditorControlKind::Group)
            continue;
        int within = 0;
        for (const EditorControl* group : groups) {
            within += Inside(a, *group);
            // A control lies wholly in a group or wholly outside it; one that straddles the frame
            // fails both halves.
            EXPECT_TRUE(Inside(a, *group) || !Overlap(a, *group))
                << a.id << " " << a.text << " crosses " << group->text;
        }
        // Zero is allowed, for controls outside the groups; two would mean that groups overlap.
        EXPECT_LE(within, 1);
        // Starting after i tests each pair once and keeps a control from being compared with
        // itself.
        for (std::size_t j = i + 1; j < layout.controls.size(); ++j) {
            const EditorControl& b = layout.controls[j];
            if (b.kind == EditorControlKind::Group)
                continue;
            EXPECT_FALSE(Overlap(a, b))
                << a.id << " " << a.text << " and " << b.id << " " << b.text;
        }
    }
}

}  // namespace
}  // namespace korvane
