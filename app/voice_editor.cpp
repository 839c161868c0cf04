/*
 * Holds the state of one voice being edited and works out which parameter changes the DX9 has yet
 * to receive. StartEditing picks the voice to open, and the session then keeps an opened and an
 * edited copy, of which Voice() shows one depending on Compare. Edits note a parameter number in
 * pending_, and TakeChanges later compares the current values with sent_ and gives only real
 * differences. Operator switches are kept apart from the voice and reach it only in HeardVoice, or
 * as one extra on/off number among the changes.
 */
#include "app/voice_editor.h"

#include <algorithm>
#include <utility>

#include "convert/fit.h"
#include "midi/dx9_remote.h"
#include "report/text.h"
#include "voice/dx9.h"

namespace korvane {

namespace {

constexpr std::size_t kEnvelopeFields = 8;  // rates 1-4, levels 1-4

// Operators are numbered 1 to 4 as on the DX9; the offset turns that into the number the voice
// format's parameter table uses.
const Parameter& Dx9OperatorField(int dx9Operator, std::size_t field) {
    return OperatorParameter(dx9Operator + kDx9OperatorOffset, field);
}

bool ValidOperator(int dx9Operator) {
    return dx9Operator >= 1 && dx9Operator <= kDx9OperatorCount;
}

}  // namespace

std::string EditRefusedQuestion(int dx7Algorithm) {
    return Format(
        "The DX9 cannot load this voice (DX7 algorithm %d), so it cannot be edited as the DX9 "
        "plays it. Fit it to the DX9 first?",
        dx7Algorithm);
}

EditorStart StartEditing(const PackedVoice& record,
                         const std::function<std::string(std::string_view question)>& ask) {
    EditorStart start;
    const Dx9Verdict verdict = JudgeForDx9(record);
    if (!verdict.loads) {
        // With no way to ask, a refused voice isn't opened: the start comes back without a voice,
        // just as when the user cancels.
        if (!ask || ask(EditRefusedQuestion(verdict.algorithm)) != kEditFitAnswer)
            return start;
        start.voice = Dx9KeptVoice(FitToDx9(record).voice);
        start.fitted = true;
        return start;
    }
    start.voice = Dx9KeptVoice(record);
    for (const Parameter& p : Parameters()) {
        // Compares the record's raw bits with the value after the DX9's own treatment. The
        // pointers refer to entries of Parameters(); a fitted voice returns earlier and has none
        // marked.
        if (Dx9Edits(p) && ParameterBits(record, p) != ReadParameter(*start.voice, p))
            start.marked.push_back(&p);
    }
    return start;
}

// The opened voice counts as already sent, so the first TakeChanges gives only what was edited
// since.
VoiceEditorSession::VoiceEditorSession(const PackedVoice& opened)
    : opened_(opened), edited_(opened) {
    const UnpackedVoice values = UnpackVoice(opened_);
    std::copy(values.begin(), values.end(), sent_.begin());
    sent_[kOperatorOnOffNumber] = OnOffBits();
}

const PackedVoice& VoiceEditorSession::Voice() const {
    return comparing_ ? opened_ : edited_;
}

// Works on a copy, so an operator that is switched off keeps its output level in the edited voice.
PackedVoice VoiceEditorSession::HeardVoice() const {
    PackedVoice heard = Voice();
    for (int op = 1; op <= kDx9OperatorCount; ++op) {
        if (!on_[static_cast<std::size_t>(op - 1)])
            WriteParameter(heard, Dx9OperatorField(op, unpacked::kOutputLevel), 0);
    }
    return heard;
}

int VoiceEditorSession::Value(const Parameter& parameter) const {
    return ReadParameter(Voice(), parameter);
}

std::string VoiceEditorSession::Name() const {
    std::string name;
    for (std::size_t i = 0; i < kNameLength; ++i)
        name += static_cast<char>(ReadParameter(Voice(), unpacked::kName + i));
    return name;
}

bool VoiceEditorSession::SetValue(const Parameter& parameter, int value) {
    if (comparing_ || !Dx9Edits(parameter))
        return false;
    // Clamping comes first; a value inside the range may still be one the DX9 doesn't allow, and
    // is then refused rather than moved.
    int held = std::clamp(value, Dx9Lowest(parameter), Dx9Highest(parameter));
    if (!Dx9Allows(parameter, held))
        return false;
    if (ReadParameter(edited_, parameter) == held)
        return false;
    WriteParameter(edited_, parameter, held);
    // The offset in the unpacked voice serves as the parameter number, which TakeChanges uses to
    // index both the values and sent_.
    Note(static_cast<int>(parameter.unpackedOffset));
    return true;
}

bool VoiceEditorSession::SetName(std::string_view name) {
    if (comparing_)
        return false;
    // The assignment is tried on a copy, so a refused name leaves the edited voice untouched. A
    // result that tests true means refusal.
    PackedVoice renamed = edited_;
    if (AssignParameter(renamed, "name=" + std::string(name)))
        return false;
    const bool changed = renamed != edited_;
    edited_ = renamed;
    return changed;
}

// Works while comparing too, since the switches aren't part of either voice.
void VoiceEditorSession::SetOperatorOn(int dx9Operator, bool on) {
    if (!ValidOperator(dx9Operator) || on_[static_cast<std::size_t>(dx9Operator - 1)] == on)
        return;
    on_[static_cast<std::size_t>(dx9Operator - 1)] = on;
    Note(kOperatorOnOffNumber);
}

bool VoiceEditorSession::OperatorOn(int dx9Operator) const {
    return ValidOperator(dx9Operator) && on_[static_cast<std::size_t>(dx9Operator - 1)];
}

void VoiceEditorSession::SetCompare(bool on) {
    if (comparing_ == on)
        return;
    comparing_ = on;
    // Switching changes what Voice() returns, so every edited parameter that differs between the
    // two is noted. Switching there and back before the next TakeChanges sends nothing, as the
    // values match sent_ again.
    for (const Parameter& p : Parameters()) {
        if (Dx9Edits(p) && ReadParameter(opened_, p) != ReadParameter(edited_, p))
            Note(static_cast<int>(p.unpackedOffset));
    }
}

void VoiceEditorSession::CopyOperator(int dx9Operator) {
    if (!ValidOperator(dx9Operator))
        return;
    std::array<int, unpacked::kOperatorBlockSize> values{};
    // Reads the voice shown, so while comparing it copies the operator as it was opened.
    for (std::size_t field = 0; field < values.size(); ++field)
        values[field] = ReadParameter(Voice(), Dx9OperatorField(dx9Operator, field));
    clipboard_ = values;
}

bool VoiceEditorSession::PasteOperator(int dx9Operator, Paste what) {
    if (!clipboard_ || !ValidOperator(dx9Operator) || comparing_)
        return false;
    const std::size_t fields = what == Paste::Envelope ? kEnvelopeFields : clipboard_->size();
    bool changed = false;
    // The |= evaluates SetValue for each field; a short-circuiting || would stop pasting after the
    // first change. The envelope is the first eight fields.
    for (std::size_t field = 0; field < fields; ++field)
        changed |= SetValue(Dx9OperatorField(dx9Operator, field), (*clipboard_)[field]);
    return changed;
}

std::vector<ParameterChange> VoiceEditorSession::TakeChanges() {
    std::vector<ParameterChange> changes;
    const UnpackedVoice values = UnpackVoice(Voice());
    // The value is read now, not when noted. If 50 was sent and a control went to 60 and back to
    // 50, the number is pending but is skipped here.
    for (const int number : pending_) {
        const int value =
            number == kOperatorOnOffNumber ? OnOffBits() : values[static_cast<std::size_t>(number)];
        if (sent_[static_cast<std::size_t>(number)] == value)
            continue;
        sent_[static_cast<std::size_t>(number)] = value;
        changes.push_back({number, value});
    }
    pending_.clear();
    return changes;
}

// Clears pending_ as well, so edits already covered by the whole-voice dump aren't sent a second
// time.
void VoiceEditorSession::MarkAllSent() {
    const UnpackedVoice values = UnpackVoice(Voice());
    std::copy(values.begin(), values.end(), sent_.begin());
    sent_[kOperatorOnOffNumber] = OnOffBits();
    pending_.clear();
}

PackedVoice VoiceEditorSession::Result() const {
    return Dx9KeptVoice(edited_);
}

void VoiceEditorSession::SetStoreOnDx9(StoreOnDx9 store, int dx9Voice) {
    store_ = std::move(store);
    SetStoreVoice(dx9Voice);
}

void VoiceEditorSession::SetStoreVoice(int dx9Voice) {
    storeVoice_ = std::clamp(dx9Voice, dx9remote::kFirstVoice, dx9remote::kLastVoice);
}

bool VoiceEditorSession::StoreOnTheDx9() const {
    return store_ && store_(Result(), storeVoice_);
}

EditorControlStates VoiceEditorSession::States(bool haveMidiOutput) const {
    // The order follows the members of EditorControlStates: values, paste, send, store.
    return {!comparing_, clipboard_.has_value() && !comparing_, haveMidiOutput,
            static_cast<bool>(store_)};
}

void VoiceEditorSession::Note(int number) {
    // A number already waiting keeps its place, which gives the order of first change.
    if (std::find(pending_.begin(), pending_.end(), number) == pending_.end())
        pending_.push_back(number);
}

// The DX9's on/off data: bit 3 is its operator 1, bit 0 its operator 4.
int VoiceEditorSession::OnOffBits() const {
    // All four on gives 8 + 4 + 2 + 1 = 15; with operator 2 off, its bit 1 << (4 - 2) = 4 is
    // missing and the result is 11.
    int bits = 0;
    for (int op = 1; op <= kDx9OperatorCount; ++op) {
        if (on_[static_cast<std::size_t>(op - 1)])
            bits |= 1 << (kDx9OperatorCount - op);
    }
    return bits;
}

}  // namespace korvane
