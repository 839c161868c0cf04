#include "app/user_commands.h"

#include <string>
#include <string_view>
#include <utility>

#include "report/text.h"

namespace korvane {

namespace {

bool Confirmed(DialogHost& dialogs, std::string_view text, std::string_view title) {
    return dialogs.ShowMessageBox(BoxOwner::MainWindow, text, title, BoxIcon::Question,
                                  BoxButtons::YesNo) == BoxAnswer::Yes;
}

// Runs an operation that may need the user's agreement: asks when it says so, and runs it
// again once agreed.
template <typename Operation>
EditOutcome WithConsent(DialogHost& dialogs, std::string_view text, std::string_view title,
                        Operation operation) {
    const EditOutcome outcome = operation(Consent::NotAsked);
    if (outcome != EditOutcome::NeedsConfirmation || !Confirmed(dialogs, text, title))
        return outcome;
    return operation(Consent::Given);
}

constexpr std::string_view kMultipleSendQuestion =
    "Send Patches to DX9 (will replace all current sounds) ?";
constexpr std::string_view kMultipleSendTitle = "Multiple Patches Selected";
constexpr std::string_view kPrepareDx9Explained =
    "\r\n\r\n\"Prepare DX9\" first presses the DX9's buttons for SYS INFO AVAIL and MEMORY "
    "PROTECT off (read from its firmware, not tried on an instrument), then sends.";
constexpr std::string_view kSendAnswer = "Send";
constexpr std::string_view kPrepareDx9Answer = "Prepare DX9";
constexpr std::string_view kRemoveQuestion = "Remove Selected Item(s) from List ?";
constexpr std::string_view kRemoveTitle = "Remove Items";
constexpr std::string_view kClearQuestion = "Clear the list ?";
constexpr std::string_view kClearTitle = "Clear";

}  // namespace

std::string SetFullText(int taken) {
    if (taken == 1)
        return "Reached Maximum of 20 DX9 Patches\r\nAdded only 1 selected patch";
    if (taken == kSetCapacity)
        return "Reached Maximum of 20 DX9 Patches";
    return Format("Reached Maximum of 20 DX9 Patches\r\nAdded only %d selected patches", taken);
}

namespace ask {

void ShowSetFullBox(DialogHost& dialogs, int taken) {
    dialogs.ShowMessageBox(BoxOwner::MainWindow, SetFullText(taken), kSetFullTitle,
                           BoxIcon::Warning, BoxButtons::Ok);
}

void TransferToSet(PatchLibrary& lib, DialogHost& dialogs) {
    const TransferOutcome outcome = korvane::TransferToSet(lib);
    if (outcome.setFull)
        ShowSetFullBox(dialogs, outcome.taken);
}

void RemoveSelectedEntries(PatchLibrary& lib, PatchStore& store, DialogHost& dialogs) {
    const EditOutcome outcome = WithConsent(
        dialogs, kRemoveQuestion, kRemoveTitle,
        [&](Consent consent) { return korvane::RemoveSelectedEntries(lib, store, consent); });
    // Declined: the lists are as they were, but their controls are brought up to date all the same.
    if (outcome == EditOutcome::NeedsConfirmation)
        lib.RefreshControlStates();
}

void RemoveSelectedSetEntries(PatchLibrary& lib, DialogHost& dialogs) {
    const EditOutcome outcome = WithConsent(
        dialogs, kRemoveQuestion, kRemoveTitle,
        [&](Consent consent) { return korvane::RemoveSelectedSetEntries(lib, consent); });
    if (outcome == EditOutcome::NeedsConfirmation)
        lib.RefreshControlStates();
}

void RenameSetEntry(PatchLibrary& lib, DialogHost& dialogs) {
    const RenameStart start = BeginRename(lib);
    if (start.result == RenameStart::Result::NoSingleSelection)
        return;
    if (const std::optional<std::string> typed = dialogs.RunRenameDialog(start.name))
        FinishRename(lib, start, *typed);
}

bool ClearPatchSet(PatchLibrary& lib, DialogHost& dialogs) {
    return WithConsent(dialogs, kClearQuestion, kClearTitle, [&](Consent consent) {
               return korvane::ClearPatchSet(lib, consent);
           }) == EditOutcome::Done;
}

void ClearAvailableList(PatchLibrary& lib, DialogHost& dialogs) {
    WithConsent(dialogs, kClearQuestion, kClearTitle,
                [&](Consent consent) { return korvane::ClearAvailableList(lib, consent); });
}

std::optional<std::filesystem::path> ChoosePatchFile(PatchLibrary& lib, DialogHost& dialogs) {
    const std::optional<SaveDialogChoice> choice =
        dialogs.RunSaveDialog(SaveDialogInitialName(lib));
    if (!choice)
        return std::nullopt;
    return AcceptChosenPatchFile(lib, *choice);
}

bool SavePatchFile(PatchLibrary& lib, DialogHost& dialogs, SaveMode mode,
                   files::FileWriter& writer) {
    std::filesystem::path target;
    if (lib.currentPatchFile.known && mode == SaveMode::KnownFileOrAsk) {
        target = lib.currentPatchFile.path;
    } else {
        std::optional<std::filesystem::path> chosen = ChoosePatchFile(lib, dialogs);
        if (!chosen)
            return false;
        target = std::move(*chosen);
    }
    return SavePatchFileTo(lib, target, writer);
}

void ShowSendRefusal(DialogHost& dialogs, SendResult result) {
    if (result != SendResult::NotHardwarePort)
        return;
    dialogs.ShowMessageBox(BoxOwner::None, kSoftwarePortText, kSoftwarePortTitle, BoxIcon::Error,
                           BoxButtons::Ok);
}

bool SendSelection(MidiOutput& midi, PatchStore& store, const Settings& settings,
                   DialogHost& dialogs, const std::function<bool()>& prepareDx9) {
    SelectionSendOutcome outcome = midi.SendSelection(store, settings, Consent::NotAsked);
    if (outcome.result == SelectionSend::TooManySelected) {
        dialogs.ShowMessageBox(BoxOwner::MainWindow, kTooManyPatchesText, kTooManyPatchesTitle,
                               BoxIcon::Warning, BoxButtons::Ok);
        return false;
    }
    if (outcome.result == SelectionSend::NeedsConfirmation) {
        if (prepareDx9) {
            const ChoiceAnswer answer = dialogs.AskChoice(
                std::string(kMultipleSendQuestion) + std::string(kPrepareDx9Explained),
                kMultipleSendTitle, kSendAnswer, kPrepareDx9Answer);
            if (answer == ChoiceAnswer::Cancel ||
                (answer == ChoiceAnswer::Second && !prepareDx9())) {
                return false;
            }
        } else if (!Confirmed(dialogs, kMultipleSendQuestion, kMultipleSendTitle)) {
            return false;
        }
        outcome = midi.SendSelection(store, settings, Consent::Given);
    }
    if (outcome.result != SelectionSend::HandedOver)
        return false;
    ShowSendRefusal(dialogs, outcome.send);
    return true;
}

void PlayNote(MidiOutput& midi, const Settings& settings, DialogHost& dialogs) {
    ShowSendRefusal(dialogs, midi.PlayNote(settings));
}

}  // namespace ask

}  // namespace korvane
