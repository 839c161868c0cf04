// korvane-screenshot: draws the main window with a bank loaded and a set of three voices,
// and saves it as a PNG, for the documentation.
//   korvane-screenshot OUT.png BANK.syx [rename|settings|about]
// With a dialog named, the picture is of that dialog, opened over the window.
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include "app/ids.h"
#include "app/platform/qt/program.h"
#include "app/platform/qt/qt_dialogs.h"
#include "voice/dx9.h"

namespace {

// One interface that takes every message and never plays anything out.
class ShowcaseMidiBackend final : public korvane::MidiBackend {
  public:
    int DeviceCount() override { return 1; }
    std::optional<korvane::MidiDeviceInfo> DeviceInfo(int device) override {
        if (device != 0)
            return std::nullopt;
        return korvane::MidiDeviceInfo{"USB MIDI Interface", true};
    }
    korvane::MidiStatus Open(int, DoneCallback) override { return {korvane::MidiResult::NoDevice}; }
    korvane::MidiStatus Prepare(std::span<const std::uint8_t>) override { return {}; }
    korvane::MidiStatus SendLong() override { return {}; }
    korvane::MidiStatus Unprepare() override { return {}; }
    void Close() override {}
    void Reset() override {}
    std::string ErrorText(korvane::MidiStatus) override { return {}; }
};

// The picture makes no sound: a preview is taken and dropped unheard.
class SilentAudioOutput final : public korvane::AudioOutput {
  public:
    korvane::AudioStatus Play(std::unique_ptr<korvane::SampleSource>, int) override {
        return {korvane::AudioResult::Ok, {}};
    }
    void Stop() override {}
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication qtApplication(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr,
                     "usage: korvane-screenshot OUT.png BANK.syx [rename|settings|about]\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir startDirectory;
    if (!startDirectory.isValid()) {
        std::fprintf(stderr, "korvane-screenshot: no temporary folder\n");
        return 1;
    }

    korvane::qt::Program program(std::make_unique<ShowcaseMidiBackend>(),
                                 std::make_unique<SilentAudioOutput>(),
                                 korvane::qt::ToPath(startDirectory.path()));
    korvane::Application& app = program.App();
    korvane::qt::MainWindow& window = program.Window();
    window.show();
    app.ListDevices();

    // The bank is loaded from the temporary folder, so the output shows no path of this machine.
    const QString bank = QString::fromLocal8Bit(argv[2]);
    const QString copy = QDir(startDirectory.path()).filePath(QFileInfo(bank).fileName());
    if (!QFile::copy(bank, copy)) {
        std::fprintf(stderr, "korvane-screenshot: cannot read %s\n", argv[2]);
        return 1;
    }
    app.ImportDroppedFiles({korvane::qt::ToPath(copy)});
    for (int position : {0, 3, 6})
        window.AvailableList().Select(position);
    app.Command(korvane::MainWindowId::Transfer);
    window.AvailableList().SetAllSelected(false);

    // The first voice in view that the DX9 refuses is fitted, then previewed: the list shows
    // the fitted mark, the output pane both lines.
    if (QWidget* available = window.Control(korvane::MainWindowId::AvailableList))
        available->setFocus();
    QCoreApplication::processEvents();
    const korvane::PatchStore& store = app.library().AvailableStore();
    for (int position = 1; position < 12 && position < window.AvailableList().Count(); ++position) {
        if (!korvane::JudgeForDx9(store.Record(position)).loads) {
            window.AvailableList().Select(position);
            app.Command(korvane::MainWindowId::MenuFitToDx9);
            while (app.fitRunning())
                app.FitStep();
            app.Command(korvane::MainWindowId::Preview);
            window.AvailableList().SetAllSelected(false);
            break;
        }
    }
    window.AvailableList().Select(4);
    window.AvailableList().ShowEntry(0);  // the top of the bank, with the fitted voice
    window.SetList().Select(1);
    app.DeviceChosen(0);
    if (auto* devices = window.Control(korvane::MainWindowId::DeviceList))
        devices->setProperty("currentIndex", 0);

    std::unique_ptr<QDialog> dialog;
    const QString dialogName = argc == 4 ? QString::fromLatin1(argv[3]) : QString();
    if (dialogName == QStringLiteral("rename"))
        dialog = std::make_unique<korvane::qt::RenameDialog>(&window, "STRINGS 1");
    else if (dialogName == QStringLiteral("settings"))
        dialog = std::make_unique<korvane::qt::SettingsDialog>(&window, app.settings());
    else if (dialogName == QStringLiteral("about"))
        dialog = std::make_unique<korvane::qt::AboutDialog>(&window);
    else if (!dialogName.isEmpty()) {
        std::fprintf(stderr, "korvane-screenshot: no dialog %s\n", argv[3]);
        return 2;
    }
    if (dialog)
        dialog->show();

    // Let the window be laid out and painted before it is grabbed.
    QTimer::singleShot(500, &qtApplication, [&] {
        QWidget* shown = dialog ? static_cast<QWidget*>(dialog.get()) : &window;
        const bool saved = shown->grab().save(output);
        if (!saved)
            std::fprintf(stderr, "korvane-screenshot: cannot write %s\n", argv[1]);
        // exit(), not quit(): quit() would ask the window to close, which asks to save.
        QCoreApplication::exit(saved ? 0 : 1);
    });
    return QApplication::exec();
}
