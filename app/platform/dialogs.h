// The questions the application asks through the window system: message boxes and the modal
// dialogs of the set's commands. Every platform implements it; tests use a scripted fake.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "library/patch_file.h"

namespace korvane {

enum class BoxIcon { Information, Warning, Error, Question };
enum class BoxButtons { Ok, YesNo, YesNoCancel };
enum class BoxAnswer { Ok, Yes, No, Cancel };
// Which button ended a question with two named answers and "Cancel".
enum class ChoiceAnswer { First, Second, Cancel };
// Boxes are owned by the main window as a rule; a few have no owner window.
enum class BoxOwner { MainWindow, None };

class DialogHost {
  public:
    virtual ~DialogHost() = default;

    // Texts are UTF-8 with "\r\n" line breaks, as the messages are written.
    virtual BoxAnswer ShowMessageBox(BoxOwner owner, std::string_view text, std::string_view title,
                                     BoxIcon icon, BoxButtons buttons) = 0;

    // A question owned by the main window whose answers are the buttons `first` (the default:
    // Enter), `second` and "Cancel" (also Esc and the close box).
    virtual ChoiceAnswer AskChoice(std::string_view text, std::string_view title,
                                   std::string_view first, std::string_view second) = 0;

    // The modal "Rename Patch" dialog with `name` in its edit field. Gives the edit field's
    // whole text when OK (or Enter) ends it; nothing for Cancel or the close box.
    virtual std::optional<std::string> RunRenameDialog(std::string_view name) = 0;

    // The save dialog: file types "Sysex Files" (*.syx, selected first) and "All Files"
    // (*.*), default suffix "syx", the given initial file name. Nothing when cancelled or
    // when it failed.
    virtual std::optional<SaveDialogChoice> RunSaveDialog(std::string_view initialName) = 0;
};

}  // namespace korvane
