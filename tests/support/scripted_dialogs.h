// A DialogHost for tests: records every box and dialog it was asked for, and answers from
// queues the test fills (a box with no queued answer gets Ok for Ok boxes, else No; a choice
// gets Cancel).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/dialogs.h"

namespace korvane::testing {

struct AskedChoice {
    std::string text;
    std::string title;
    std::string first;
    std::string second;
};

struct ShownBox {
    BoxOwner owner;
    std::string text;
    std::string title;
    BoxIcon icon;
    BoxButtons buttons;
};

class ScriptedDialogs : public DialogHost {
  public:
    BoxAnswer ShowMessageBox(BoxOwner owner, std::string_view text, std::string_view title,
                             BoxIcon icon, BoxButtons buttons) override {
        boxes.push_back({owner, std::string(text), std::string(title), icon, buttons});
        if (!answers.empty()) {
            BoxAnswer answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::No;
    }

    ChoiceAnswer AskChoice(std::string_view text, std::string_view title, std::string_view first,
                           std::string_view second) override {
        choices.push_back(
            {std::string(text), std::string(title), std::string(first), std::string(second)});
        if (choiceAnswers.empty())
            return ChoiceAnswer::Cancel;
        const ChoiceAnswer answer = choiceAnswers.front();
        choiceAnswers.pop_front();
        return answer;
    }

    std::optional<std::string> RunRenameDialog(std::string_view name) override {
        renameDialogNames.emplace_back(name);
        if (renameAnswers.empty())
            return std::nullopt;
        auto answer = renameAnswers.front();
        renameAnswers.pop_front();
        return answer;
    }

    std::optional<SaveDialogChoice> RunSaveDialog(std::string_view initialName) override {
        saveDialogInitialNames.emplace_back(initialName);
        if (saveAnswers.empty())
            return std::nullopt;
        auto answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }

    std::deque<BoxAnswer> answers;
    std::deque<ChoiceAnswer> choiceAnswers;
    std::deque<std::optional<std::string>> renameAnswers;
    std::deque<std::optional<SaveDialogChoice>> saveAnswers;

    std::vector<ShownBox> boxes;
    std::vector<AskedChoice> choices;
    std::vector<std::string> renameDialogNames;
    std::vector<std::string> saveDialogInitialNames;
};

}  // namespace korvane::testing
