/*
 * Tests the voice editor's logic without its window, from opening a record to the pictures drawn
 * of it. StartEditing decides whether a record opens as it is, after a fit or not at all. A
 * VoiceEditorSession then holds the edit, and TakeChanges hands over what differs from what was
 * last taken, so several tests empty it first to see only the next step's changes. The picture
 * tests compare curves with notes rendered by the sound engine, and count the boxes and lines of
 * the algorithm diagrams.
 */
#include "app/voice_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/voice_pictures.h"
#include "library/patch_list.h"
#include "sound/engine.h"
#include "voice/dx9.h"
#include "voice/parameters.h"

namespace korvane {
namespace {

// The result is used without a check, so the name must be one in the parameter table.
const Parameter& P(const char* name) {
    return *FindParameter(name);
}

// A voice the DX9 keeps as it is: DX7 algorithm 1 (the DX9's 1), four sounding operators.
PackedVoice Dx9Voice() {
    PackedVoice v = Dx9RoundTrip(PackedVoice{}, 1);
    // Rates, level and coarse differ from operator to operator: operator 1 has rates of 60, level
    // 89 and coarse 1, operator 4 has 90, 86 and 4. The paste test needs these differences to see
    // what was copied. The envelope levels are the same for all four.
    for (int op = 1; op <= 4; ++op) {
        const std::string prefix = "op" + std::to_string(op) + ".";
        for (const char* field : {"eg.rate1", "eg.rate2", "eg.rate3", "eg.rate4"})
            WriteParameter(v, P((prefix + field).c_str()), 50 + op * 10);
        WriteParameter(v, P((prefix + "eg.level1").c_str()), 99);
        WriteParameter(v, P((prefix + "eg.level2").c_str()), 90);
        WriteParameter(v, P((prefix + "eg.level3").c_str()), 80);
        WriteParameter(v, P((prefix + "level").c_str()), 90 - op);
        WriteParameter(v, P((prefix + "coarse").c_str()), op);
    }
    // C3, the middle of the editor's range from 12 (C2) to 36 (C4).
    WriteParameter(v, P("transpose"), 24);
    AssignParameter(v, "name=EDIT ME");
    return v;
}

TEST(VoiceEditorStart, OpensAVoiceAsTheDx9KeepsItAndMarksWhatTheRecordHeldOtherwise) {
    PackedVoice record = Dx9Voice();
    record[packed::kTranspose] = 0x41;
    // Packed records store the DX7's operator 6 first, so the fourth block is its operator 3, the
    // DX9's operator 1.
    record[3 * packed::kOperatorBlockSize + packed::kBreakPoint] = 50;  // dropped: no mark
    bool asked = false;
    // Answers with a cancel, so a question asked by mistake would also leave start without a
    // voice.
    const EditorStart start = StartEditing(record, [&](std::string_view) {
        asked = true;
        return std::string(kEditCancelAnswer);
    });
    EXPECT_FALSE(asked);
    ASSERT_TRUE(start.voice);
    EXPECT_EQ(*start.voice, Dx9KeptVoice(record));
    // 48 is C5, above the choices the editor offers. Opening keeps what the DX9 keeps; the range
    // applies when a value is set.
    EXPECT_EQ(ReadParameter(*start.voice, P("transpose")), 48);
    std::vector<std::string_view> marked;
    for (const Parameter* p : start.marked)
        marked.push_back(p->name);
    // At C5 the DX9 also replaces the pitch modulation sensitivity (0 here) with 3.
    EXPECT_EQ(marked, (std::vector<std::string_view>{"lfo.pms", "transpose"}));
}

TEST(VoiceEditorStart, AsksBeforeARefusedVoiceAndFitsItOrOpensNothing) {
    PackedVoice refused = Dx9Voice();
    refused[packed::kAlgorithm] = 17;  // DX7 algorithm 18
    std::string question;
    // Makes a callback that notes the question and gives a fixed answer. The text is captured by
    // value because the parameter is gone by the time the callback runs.
    const auto answer = [&](std::string_view text) {
        return [&question, text](std::string_view q) {
            question = q;
            return std::string(text);
        };
    };
    const EditorStart cancelled = StartEditing(refused, answer(kEditCancelAnswer));
    EXPECT_FALSE(cancelled.voice);
    EXPECT_NE(question.find("DX7 algorithm 18"), std::string::npos) << question;
    const EditorStart fitted = StartEditing(refused, answer(kEditFitAnswer));
    ASSERT_TRUE(fitted.voice);
    EXPECT_TRUE(fitted.fitted);
    EXPECT_TRUE(JudgeForDx9(*fitted.voice).loads);
    // A second trip through the DX9 must change nothing that the first one left.
    EXPECT_EQ(Dx9RoundTrip(*fitted.voice, 1), Dx9RoundTrip(Dx9RoundTrip(*fitted.voice, 1), 1));
}

TEST(VoiceEditorSession, AChangeIsHeldToTheDx9sRangeAndSentOnceWithItsLatestValue) {
    VoiceEditorSession session(Dx9Voice());
    EXPECT_TRUE(session.SetValue(P("op1.level"), 50));
    EXPECT_TRUE(session.SetValue(P("lfo.speed"), 20));
    // The value is limited before it is compared with the current one. 120 becomes 99 and changes
    // the 50; the 99 that follows is already there, so that call returns false.
    EXPECT_TRUE(session.SetValue(P("op1.level"), 120));  // held to 99
    EXPECT_FALSE(session.SetValue(P("op1.level"), 99)) << "no change";
    EXPECT_FALSE(session.SetValue(P("algorithm"), 1)) << "DX7 algorithm 2: not the DX9's";
    EXPECT_FALSE(session.SetValue(P("op1.breakpoint"), 3)) << "the DX9 drops it";
    EXPECT_TRUE(session.SetValue(P("transpose"), 0));  // held to C2
    EXPECT_EQ(session.Value(P("transpose")), 12);
    EXPECT_TRUE(session.Modified());

    const int level = static_cast<int>(P("op1.level").unpackedOffset);
    const int speed = static_cast<int>(P("lfo.speed").unpackedOffset);
    const int transpose = static_cast<int>(P("transpose").unpackedOffset);
    // The level was set to 50 and then to 99, but takes one entry with the latest value. Transpose
    // goes out as 12, the limited value, not the 0 asked for.
    EXPECT_EQ(session.TakeChanges(),
              (std::vector<ParameterChange>{{level, 99}, {speed, 20}, {transpose, 12}}));
    EXPECT_TRUE(session.TakeChanges().empty());
    // Changed and changed back before the next send: the DX9 already holds it.
    session.SetValue(P("lfo.speed"), 30);
    // Changes are measured against the values last taken, not against a list of touched
    // parameters, so going to 30 and back to 20 leaves nothing to send.
    session.SetValue(P("lfo.speed"), 20);
    EXPECT_TRUE(session.TakeChanges().empty());
}

TEST(VoiceEditorSession, CompareShowsAndSendsTheVoiceAsOpenedAndBlocksEditing) {
    const PackedVoice opened = Dx9Voice();
    VoiceEditorSession session(opened);
    session.SetValue(P("op2.detune"), 10);
    session.SetName("CHANGED");
    // Something must have been copied, or the paste below would fail for that reason and not
    // because of the comparison.
    session.CopyOperator(1);
    session.TakeChanges();
    const int detune = static_cast<int>(P("op2.detune").unpackedOffset);

    session.SetCompare(true);
    EXPECT_EQ(session.Voice(), opened);
    // The comparison sends the opened voice's detune to replace the edited one. The name differs
    // too, but is not among the changes.
    EXPECT_EQ(session.TakeChanges(),
              (std::vector<ParameterChange>{{detune, ReadParameter(opened, P("op2.detune"))}}));
    EXPECT_FALSE(session.SetValue(P("op2.detune"), 3));
    EXPECT_FALSE(session.PasteOperator(2, VoiceEditorSession::Paste::Everything));
    EXPECT_EQ(session.States(true).valuesEnabled, false);
    EXPECT_EQ(session.States(true).pasteEnabled, false);

    session.SetCompare(false);
    EXPECT_EQ(session.Value(P("op2.detune")), 10);
    // Leaving the comparison sends the edit again, since the other side was given the opened value
    // in between.
    EXPECT_EQ(session.TakeChanges(), (std::vector<ParameterChange>{{detune, 10}}));
    // The false is for storing, as this session was given no store.
    EXPECT_EQ(session.States(false), (EditorControlStates{true, true, false}));
    // Names are padded with spaces to ten characters.
    EXPECT_EQ(session.Name(), "CHANGED   ");
}

TEST(VoiceEditorSession, PastesAnOperatorOrOnlyItsEnvelope) {
    VoiceEditorSession session(Dx9Voice());
    EXPECT_FALSE(session.States(false).pasteEnabled);
    EXPECT_FALSE(session.PasteOperator(3, VoiceEditorSession::Paste::Everything));
    // Detune starts out the same in all operators, so without this the check that an envelope
    // paste leaves it alone could not hold.
    session.SetValue(P("op1.detune"), 12);
    session.CopyOperator(1);
    EXPECT_TRUE(session.States(false).pasteEnabled);

    EXPECT_TRUE(session.PasteOperator(3, VoiceEditorSession::Paste::Envelope));
    for (std::size_t field = 0; field < unpacked::kOperatorBlockSize; ++field) {
        // OperatorParameter takes the DX7's numbers: 3 and 5 are the DX9's operators 1 and 3.
        const Parameter& from = OperatorParameter(3, field);
        const Parameter& to = OperatorParameter(5, field);
        // The first eight fields are the envelope's four rates and four levels. Of the rest, the
        // three known to differ are checked, since equal values would not show whether they were
        // pasted.
        if (field < 8) {
            EXPECT_EQ(session.Value(to), session.Value(from)) << to.name;
        } else if (field == unpacked::kDetune || field == unpacked::kCoarse ||
                   field == unpacked::kOutputLevel) {
            EXPECT_NE(session.Value(to), session.Value(from)) << to.name;
        }
    }
    EXPECT_TRUE(session.PasteOperator(4, VoiceEditorSession::Paste::Everything));
    for (std::size_t field = 0; field < unpacked::kOperatorBlockSize; ++field)
        EXPECT_EQ(session.Value(OperatorParameter(6, field)),
                  session.Value(OperatorParameter(3, field)));
    // 8 envelope fields (the envelopes differ), then every field that differed.
    EXPECT_GE(session.TakeChanges().size(), 8u + 3u);
}

TEST(VoiceEditorSession, OperatorSwitchesSilenceWhatIsHeardAndGoAsTheDx9sOnOffBits) {
    VoiceEditorSession session(Dx9Voice());
    session.SetOperatorOn(1, false);
    session.SetOperatorOn(4, false);
    // Off and on again must leave no trace in what is sent.
    session.SetOperatorOn(4, true);
    EXPECT_FALSE(session.OperatorOn(1));
    // All four switches go as one number, with operator 1 in the highest bit: 0b0111 is operator 1
    // off and the others on.
    EXPECT_EQ(session.TakeChanges(),
              (std::vector<ParameterChange>{{kOperatorOnOffNumber, 0b0111}}));
    // Switching off is done by a level of 0 in the voice that is played, while the edited voice
    // keeps its 89.
    EXPECT_EQ(ReadParameter(session.HeardVoice(), P("op1.level")), 0);
    EXPECT_EQ(ReadParameter(session.Voice(), P("op1.level")), 89) << "kept in the voice";
    EXPECT_FALSE(session.Modified()) << "the switches are not part of the voice";
}

TEST(VoiceEditorSession, OkGivesTheVoiceAsTheDx9KeepsIt) {
    VoiceEditorSession session(Dx9Voice());
    session.SetValue(P("op3.fine"), 42);
    const PackedVoice result = session.Result();
    // Passing the result through the DX9 again changes nothing, so what the list keeps is what the
    // DX9 would hold.
    EXPECT_EQ(result, Dx9KeptVoice(result));
    EXPECT_EQ(ReadParameter(result, P("op3.fine")), 42);
}

TEST(VoiceEditorSession, StoresTheEditedVoiceAsTheDx9KeepsItAsTheVoiceChosen) {
    VoiceEditorSession session(Dx9Voice());
    EXPECT_FALSE(session.States(false).storeEnabled) << "no store given";
    EXPECT_FALSE(session.StoreOnTheDx9());

    std::vector<std::pair<PackedVoice, int>> asked;
    // Captured by reference, so the test can make the same store refuse later.
    bool stores = true;
    session.SetStoreOnDx9(
        [&](const PackedVoice& voice, int dx9Voice) {
            asked.emplace_back(voice, dx9Voice);
            return stores;
        },
        7);
    EXPECT_TRUE(session.States(false).storeEnabled);
    EXPECT_EQ(session.StoreVoice(), 7);
    // Choices are held to 1 to 20: 0 becomes 1 and 25 becomes 20. The last pair leaves 12 chosen,
    // which the store is asked for below.
    const std::pair<int, int> kHeld[] = {{0, 1}, {25, 20}, {20, 20}, {1, 1}, {12, 12}};
    for (const auto& [chosen, held] : kHeld) {
        session.SetStoreVoice(chosen);
        EXPECT_EQ(session.StoreVoice(), held) << chosen;
    }
    session.SetValue(P("op3.fine"), 42);
    session.SetCompare(true);  // what is stored is the edit, not the voice compared with
    EXPECT_TRUE(session.StoreOnTheDx9());
    stores = false;
    EXPECT_FALSE(session.StoreOnTheDx9()) << "refused: the store says so";
    // The refused attempt reached the store as well, so the refusal came from it and not from the
    // session.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].first, session.Result());
    EXPECT_EQ(ReadParameter(asked[0].first, P("op3.fine")), 42);
    EXPECT_EQ(asked[0].second, 12);
    // Storing on the DX9 does not count as taking the edit over, so the voice is still modified.
    EXPECT_EQ(session.Modified(), true);
}

// --- The pictures ---

// The engine's level of the operator at `seconds`: the highest sample of its probe's render in
// the frame that holds that time, as a share of a full-level carrier's.
double EngineLevel(const PackedVoice& voice, int op, const EnvelopeNote& note, double seconds) {
    const std::vector<std::int16_t> samples = sound::RenderNote(
        OperatorProbe(voice, op), {note.note, note.velocity, note.holdMilliseconds,
                                   note.releaseMilliseconds, kEnvelopeSampleRate});
    // Whole-number division drops the part of a frame, so this is the first sample of the frame
    // that holds the time.
    const auto first = static_cast<std::size_t>(seconds * kEnvelopeSampleRate) /
                       kEnvelopeFrameSamples * kEnvelopeFrameSamples;
    int peak = 0;
    // Samples are widened to int first, since the lowest 16-bit value has no positive counterpart
    // in 16 bits. A frame past the end of the render gives a peak of 0.
    for (std::size_t i = first; i < first + kEnvelopeFrameSamples && i < samples.size(); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return static_cast<double>(peak) / FullProbeLevel();
}

TEST(VoicePictures, AnEnvelopesPointsAreTheEnginesLevelsAtThoseTimes) {
    PackedVoice voice = Dx9Voice();
    // This and the next two give operator 2 a slower rise, a lower sustain and a slower release,
    // so that each phase shows within the short note.
    AssignParameter(voice, "op2.eg.rate1=40");
    AssignParameter(voice, "op2.eg.level3=60");
    AssignParameter(voice, "op2.eg.rate4=45");
    const EnvelopeNote note{64, 100, 500, 800};
    const Picture picture = EnvelopePicture(voice, 2, note);
    ASSERT_FALSE(picture.lines.empty());
    const std::vector<PicturePoint>& curve = picture.lines.front();
    // 500 ms held plus 800 ms after key off.
    EXPECT_DOUBLE_EQ(picture.width, 1.3);
    // One point for every 5 ms, 260 in all, so a time in seconds times 200 is its index.
    ASSERT_EQ(curve.size(), 1300u / 5u);
    for (const double seconds : {0.0, 0.05, 0.2, 0.495, 0.5, 0.6, 1.0, 1.295}) {
        // The small addition guards against a product just below a whole number, such as 0.495
        // times 200, which the cast would cut to the point before.
        const auto& point = curve[static_cast<std::size_t>(seconds * 200 + 1e-9)];
        EXPECT_NEAR(point.x, seconds, 1e-9);
        // Pictures measure y downwards from the top, so the level is 1 minus y. The engine's level
        // is cut at 1 because the picture has no room above full height.
        EXPECT_NEAR(1.0 - point.y, std::min(1.0, EngineLevel(voice, 2, note, seconds)), 1e-12)
            << seconds << " s";
    }
    // Its shape: a rise, a sustain below the peak, a fall after key off, and the output level as
    // its height.
    const auto at = [&](double s) { return 1.0 - curve[static_cast<std::size_t>(s * 200)].y; };
    EXPECT_LT(at(0.0), at(0.2));
    EXPECT_GT(at(0.45), 0.01);
    EXPECT_LT(at(1.29), at(0.45) / 4);
    AssignParameter(voice, "op2.level=60");
    const Picture quieter = EnvelopePicture(voice, 2, note);
    // Point 90 is at 0.45 s, in the held part of the note.
    EXPECT_LT(1.0 - quieter.lines.front()[90].y, (1.0 - curve[90].y) / 2);
    ASSERT_EQ(picture.labels.size(), 1u);
    EXPECT_EQ(picture.labels.front().text, "key off");
}

TEST(VoicePictures, TheScalingCurveFallsAboveTheDx9sBreakPointByItsDepth) {
    PackedVoice voice = Dx9Voice();
    const Picture flat = ScalingPicture(voice, 1);
    ASSERT_EQ(flat.lines.front().size(), 61u);
    for (const PicturePoint& point : flat.lines.front())
        EXPECT_NEAR(point.y, 0.0, 1e-9) << "no scaling: nothing taken away at key " << point.x;
    AssignParameter(voice, "op1.scaling=99");
    const std::vector<PicturePoint> curve = ScalingPicture(voice, 1).lines.front();
    EXPECT_LT(curve.front().y, 0.05);
    EXPECT_GT(curve.back().y, 0.5);
    // A larger y is lower in the picture, so the curve may stay level or fall from key to key but
    // not rise.
    for (std::size_t i = 1; i < curve.size(); ++i)
        EXPECT_GE(curve[i].y, curve[i - 1].y - 1e-9) << "key " << i;
    EXPECT_EQ(ScalingPicture(voice, 1).labels.front().text, "C1");
}

struct AlgorithmCase {
    const char* name;
    int dx7Algorithm;            // the byte, 0-31
    std::vector<bool> carriers;  // DX9 operators 1-4
    // For "TwoPairs" 2 links, 2 carrier drops, the output line and the feedback loop make 6.
    std::size_t lines;           // links, carrier drops, the output line, the feedback loop
    int rows;
};

TEST(VoicePictures, TheAlgorithmShowsLinksFeedbackAndCarriersAtTheBottom) {
    const AlgorithmCase cases[] = {
        {"Stack", 0, {true, false, false, false}, 3 + 1 + 1 + 1, 4},
        {"FourCarriers", 31, {true, true, true, true}, 0 + 4 + 1 + 1, 1},
        {"TwoPairs", 4, {true, false, true, false}, 2 + 2 + 1 + 1, 2},
    };
    for (const AlgorithmCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture picture = AlgorithmPicture(c.dx7Algorithm);
        ASSERT_EQ(picture.boxes.size(), 4u);
        // The lowest row has the largest y. Carriers must stand on it and the other operators
        // above it.
        double bottom = 0;
        for (const PictureBox& box : picture.boxes)
            bottom = std::max(bottom, box.y);
        for (std::size_t op = 0; op < 4; ++op) {
            EXPECT_EQ(picture.boxes[op].label, std::to_string(op + 1));
            EXPECT_EQ(picture.boxes[op].carrier, c.carriers[op]) << "operator " << op + 1;
            if (c.carriers[op])
                EXPECT_EQ(picture.boxes[op].y, bottom);
            else
                EXPECT_LT(picture.boxes[op].y, bottom);
        }
        EXPECT_EQ(picture.lines.size(), c.lines);
        EXPECT_GT(picture.height, c.rows * 20.0);
        // The feedback loop ends on the top of DX9 operator 4, the DX7's operator 6.
        const PicturePoint end = picture.lines.back().back();
        // Reads the last line's last point, so the feedback loop must be drawn last. It ends at
        // the middle of the box's top edge.
        EXPECT_EQ(end.y, picture.boxes[3].y);
        EXPECT_EQ(end.x, picture.boxes[3].x + picture.boxes[3].width / 2);
    }
}

}  // namespace
}  // namespace korvane
