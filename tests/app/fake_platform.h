// A Platform for tests: records titles, control states, devices, the modified mark and every
// box or dialog it
// was asked for, and answers dialogs from queues the test fills. Message boxes, the rename
// and the save dialogs are those of ScriptedDialogs (`dialogs`).
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/platform.h"
#include "app/receive_session.h"
#include "support/scripted_dialogs.h"

namespace korvane::testing {

class FakePlatform : public Platform {
  public:
    BoxAnswer ShowMessageBox(BoxOwner owner, std::string_view text, std::string_view title,
                             BoxIcon icon, BoxButtons buttons) override {
        return dialogs.ShowMessageBox(owner, text, title, icon, buttons);
    }
    ChoiceAnswer AskChoice(std::string_view text, std::string_view title, std::string_view first,
                           std::string_view second) override {
        return dialogs.AskChoice(text, title, first, second);
    }
    std::optional<std::string> RunRenameDialog(std::string_view name) override {
        return dialogs.RunRenameDialog(name);
    }
    std::optional<SaveDialogChoice> RunSaveDialog(std::string_view initialName) override {
        return dialogs.RunSaveDialog(initialName);
    }

    // Each queued answer is one dialog's chosen files; an empty queue means cancelled.
    std::vector<std::filesystem::path> RunOpenDialog() override {
        ++openDialogCount;
        if (openAnswers.empty())
            return {};
        auto answer = openAnswers.front();
        openAnswers.pop_front();
        return answer;
    }

    // A queued value is what the user confirms with OK; nothing (or an empty queue) cancels.
    bool RunSettingsDialog(Settings& settings) override {
        settingsShown.push_back(settings);
        if (settingsAnswers.empty() || !settingsAnswers.front()) {
            if (!settingsAnswers.empty())
                settingsAnswers.pop_front();
            return false;
        }
        settings = *settingsAnswers.front();
        settingsAnswers.pop_front();
        return true;
    }

    void ShowAboutBox() override { ++aboutCount; }

    // `voiceEditorAnswer` plays the user's part on the session and says whether OK ended it;
    // without one the editor is cancelled. Each start the editor opened on is kept.
    bool RunVoiceEditor(VoiceEditorSession& session, const EditorStart& start) override {
        voiceEditorStarts.push_back(start);
        return voiceEditorAnswer && voiceEditorAnswer(session);
    }
    std::function<bool(VoiceEditorSession&)> voiceEditorAnswer;
    std::vector<EditorStart> voiceEditorStarts;
    // Runs the queued answer on the session, as the user would through the dialog.
    void RunReceiveDialog(ReceiveSession& session, std::optional<std::size_t> chosen) override {
        receiveChoices.push_back(chosen);
        if (receiveAnswer)
            receiveAnswer(session);
    }
    void SetWindowTitle(std::string_view title) override { titles.emplace_back(title); }
    void SetControlEnabled(MainWindowId id, bool enabled) override { enabledStates[id] = enabled; }
    void SetMenuItemText(MainWindowId id, std::string_view text) override {
        menuTexts[id] = std::string(text);
    }
    void SetDeviceEntries(const std::vector<DeviceEntry>& entries) override {
        devices = entries;
        ++deviceListings;
    }
    void DestroyMainWindow() override { ++destroyCount; }
    void ShowSetModified(bool modified) override { modifiedMark = modified; }
    void ShowEntryMarks(MainWindowId listId, const std::vector<EntryMark>& shown) override {
        marks[listId] = shown;
    }
    MainWindowId FocusedListId() const override { return focusedList; }

    // The state last set for a control; nothing when it was never set.
    std::optional<bool> Enabled(MainWindowId id) const {
        const auto it = enabledStates.find(id);
        if (it == enabledStates.end())
            return std::nullopt;
        return it->second;
    }
    std::string Title() const { return titles.empty() ? std::string() : titles.back(); }

    ScriptedDialogs dialogs;
    std::deque<std::vector<std::filesystem::path>> openAnswers;
    std::deque<std::optional<Settings>> settingsAnswers;
    std::function<void(ReceiveSession&)> receiveAnswer;
    std::vector<std::optional<std::size_t>> receiveChoices;

    int openDialogCount = 0;
    int aboutCount = 0;
    int destroyCount = 0;
    int deviceListings = 0;
    bool modifiedMark = false;
    std::vector<Settings> settingsShown;
    std::vector<std::string> titles;
    std::map<MainWindowId, bool> enabledStates;
    std::map<MainWindowId, std::string> menuTexts;  // the texts last given
    std::vector<DeviceEntry> devices;
    std::map<MainWindowId, std::vector<EntryMark>> marks;  // the marks last shown, by list
    MainWindowId focusedList = MainWindowId::AvailableList;
};

}  // namespace korvane::testing
