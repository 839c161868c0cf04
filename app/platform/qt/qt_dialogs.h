// The modal dialogs of the program, each laid out as its layout (104, 136, 138) gives it, and
// the system's file dialogs and message boxes.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDialog>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>

#include "app/platform/dialogs.h"
#include "app/user_commands.h"
#include "library/settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace korvane::qt {

// "Rename Patch" (136). OK (1026) and Enter accept, Cancel (1027) and the close box cancel;
// Esc does nothing.
class RenameDialog final : public QDialog {
    Q_OBJECT
  public:
    RenameDialog(QWidget* owner, std::string_view name);
    std::string Name() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QLineEdit* edit_;
};

// "Korvane Settings" (138) over a copy of the settings. OK (1) and Enter accept; Cancel (2),
// Esc and the close box cancel.
class SettingsDialog final : public QDialog {
    Q_OBJECT
  public:
    // "Prepare DX9" calls `prepareDx9` with the channel the dialog shows.
    SettingsDialog(QWidget* owner, const Settings& settings,
                   std::function<void(MidiChannel)> prepareDx9 = {});
    // The settings as the dialog shows them now; a channel with no entry chosen keeps the
    // value the dialog was opened with.
    Settings Result() const;

  private:
    Settings initial_;
    QCheckBox* confirmListClear_;
    QCheckBox* confirmRemove_;
    QCheckBox* confirmSend_;
    QCheckBox* autoSelect_;
    QCheckBox* warnDx9Refusals_;
    QComboBox* channel_;
};

// "About Korvane" (104). OK, Enter, Esc and the close box all close it.
class AboutDialog final : public QDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget* owner);
};

// The program's icon in every size it comes in.
QIcon ProgramIcon();

// The side of every mark beside a list entry (the refusal mark, and any mark that joins it):
// the height of the list's text line, so that a row with a mark is no taller than one
// without. The lists take it as their icon size, and keep their rows as high as the text.
int EntryMarkSide(const QFontMetrics& listText);

// A mark of `side` pixels drawn by `draw` into a square of that side (in logical pixels),
// once at 1x and once at 2x, so that it is sharp on either scale.
QIcon DrawnEntryMark(int side, const std::function<void(QPainter&, qreal side)>& draw);

// The mark beside an entry the DX9 cannot load (a no-entry sign), the mark beside an entry Fit
// to DX9 changed (a tick), and the blank of the same size beside every other entry so that the
// labels stay aligned; all of the side the application font's text line gives. Each call
// gives the same icon.
QIcon Dx9RefusalIcon();
QIcon Dx9FittedIcon();
QIcon NoMarkIcon();

// The file types of the open and save dialogs, "Sysex Files" first.
QStringList SysexNameFilters();

BoxAnswer RunMessageBox(QWidget* owner, std::string_view text, std::string_view title, BoxIcon icon,
                        BoxButtons buttons);
// A question with the buttons `first` (the default), `second` and Cancel (also Esc), named
// after ChoiceId.
ChoiceAnswer RunChoiceBox(QWidget* owner, std::string_view text, std::string_view title,
                          std::string_view first, std::string_view second);
std::vector<std::filesystem::path> RunOpenFileDialog(QWidget* owner);
std::optional<SaveDialogChoice> RunSaveFileDialog(std::string_view initialName);

// Converts between the program's UTF-8 text and paths and Qt's.
QString ToQString(std::string_view text);
std::filesystem::path ToPath(const QString& path);

}  // namespace korvane::qt
