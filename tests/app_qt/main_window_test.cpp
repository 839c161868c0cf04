// The main window and its dialogs, driven through their widgets as a user would: controls
// are found by their layout ids, modal dialogs are answered from a zero-delay timer.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "app/ids.h"
#include "app/platform/qt/deferred_icon_style.h"
#include "app/platform/qt/program.h"
#include "app/platform/qt/qt_dialogs.h"
#include "app/platform/qt/qt_output_pane.h"
#include "app/platform/qt/voice_editor_dialog.h"
#include "audio/backends/scripted/scripted_audio_output.h"
#include "korvane_version.h"
#include "library/entry_label.h"
#include "midi/backends/scripted/scripted_midi_backend.h"
#include "midi/backends/scripted/scripted_midi_input_backend.h"
#include "support/dx9_bank.h"
#include "support/parameters_fingerprint.h"
#include "support/store_entries.h"
#include "support/test_files.h"
#include "voice/dump.h"
#include "voice/dump_builder.h"
#include "voice/dx9.h"
#include "voice/parameters.h"
#include "voice/voice.h"

using namespace korvane;

namespace {

// Searches the whole tree below root, not just its direct children, and matches both type and
// object name. It gives null when nothing matches, so a mistyped id or a changed widget class
// shows up as a null pointer at the call site; tests that want a readable failure check the
// pointer before using it.
template <typename T>
T* Find(const QWidget* root, const char* name) {
    return root->findChild<T*>(QString::fromLatin1(name));
}

// The macro has to expand to a string literal, since QStringLiteral takes nothing else. No check
// is made here that the folder or the file exists; the tests that use the corpus test for the
// folder first and skip when it is absent.
QString CorpusFile(const char* name) {
    return QDir(QStringLiteral(KORVANE_CORPUS_DIR)).filePath(QString::fromLatin1(name));
}

// The title as the title bar shows it, with Qt's modified mark worked out.
QString ShownTitle(const QWidget& window) {
    // QWidget::windowTitle() would give back the text with its "[*]" placeholder still in it, so
    // the title is read from the native window behind the widget. That window exists once the
    // widget has been shown, which init() sees to before a test body runs.
    return window.windowHandle()->title();
}

// Whatever the font and size, no visible control covers another, and all lie inside the
// window's client area.
// The layout's 26 controls; the send progress bar stays hidden until a send is on the wire.
void VerifyControlsApart(const QWidget& client) {
    // Direct children are enough and also necessary: a recursive search would add the viewports
    // and scroll bars inside the lists and the pane, which lie on top of their own parents and
    // would break both the count and the overlap check.
    QList<QWidget*> controls = client.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    controls.removeIf(
        [](const QWidget* control) { return control->objectName() == "sendProgress"; });
    // A failing QCOMPARE or QVERIFY2 returns from this helper alone, and the calling test carries
    // on. A caller that must stop there has to ask QTest::currentTestFailed(), as the resize loop
    // further down does. Adding a control to the layout means raising this number.
    QCOMPARE(controls.size(), 26);
    for (const QWidget* control : controls) {
        QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
        // geometry() is given in the parent's coordinates and the controls are direct children of
        // client, so the two rectangles can be compared without mapping one to the other.
        QVERIFY2(client.rect().contains(control->geometry()),
                 qPrintable(control->objectName() + " lies outside the window"));
        // Compares each pair in both directions, which is harmless with 26 controls; the first
        // half of the condition lets a control off against itself, as it would of course intersect
        // its own rectangle.
        for (const QWidget* other : controls) {
            QVERIFY2(control == other || !control->geometry().intersects(other->geometry()),
                     qPrintable(control->objectName() + " covers " + other->objectName()));
        }
    }
}

// True when the item's whole row is in view.
bool InView(const QListWidget& list, int row) {
    // Both rectangles are in viewport coordinates. contains() wants the full row, so one that is
    // cut off at the upper or lower edge counts as out of view. The row must exist, because item()
    // returns null past the end.
    return list.viewport()->rect().contains(list.visualItemRect(list.item(row)));
}

// A dump file of `count` voices: a single-voice dump for one, else a bulk dump.
bool WriteVoiceDump(const QString& path, int count) {
    // The copies are identical, zeroed apart from the name, so a test that imports such a file can
    // tell its entries apart by position but not by content.
    const std::vector<DumpVoice> voices(static_cast<std::size_t>(count),
                                        DumpVoice{PackedVoice{}, "NEW ONE"});
    std::vector<std::uint8_t> dump(kDumpBufferSize);
    // The buffer is made large enough beforehand and the builder reports how much of it was used.
    // Just that first part is written to disk below; writing the whole buffer would leave zeros
    // after the end of a single-voice dump.
    const BuiltDump built = BuildVoiceDump(voices, MidiChannel(), dump);
    // When the builder refuses the voices no file is written, and the caller's QVERIFY on the
    // result stops the test before it tries to import a missing path.
    if (built.result != DumpBuild::Built)
        return false;
    korvane::testing::WriteBytes(qt::ToPath(path), std::span(dump).first(built.length));
    return true;
}

// Main window buttons as the layout lists them; only "Clear Output" starts enabled.
constexpr struct {
    // The object name tells the rows apart, since the label cannot: "Select All", "Send" and
    // others occur once for the available list and once for the set. initialWindow() walks this
    // table, so a button that should start enabled also needs its exception changed there.
    const char* name;
    const char* text;
} kButtons[] = {
    {"transferButton", "-->"},
    {"availableSelectAllButton", "Select All"},
    {"availableSelectNoneButton", "Select None"},
    {"availableRemoveButton", "Remove"},
    {"availableClearListButton", "Clear List"},
    {"availableSendButton", "Send"},
    {"setSelectAllButton", "Select All"},
    {"setSelectNoneButton", "Select None"},
    {"setRemoveButton", "Remove"},
    {"setClearListButton", "Clear List"},
    {"moveUpButton", "Move Up"},
    {"moveDownButton", "Move Down"},
    {"renameButton", "Rename"},
    {"setSendButton", "Send"},
    {"clearOutputButton", "Clear Output"},
    {"playNoteButton", "Play Note"},
    {"previewButton", "Preview"},
};

}  // namespace

// Qt Test runs the private slots as test functions and calls init() and cleanup() around every one
// of them, and around every row of a data-driven one. Each run therefore has its own program and
// its own temporary folder. A slot whose name ends in _data supplies the rows for the slot it is
// named after and is not a test itself.
class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void initialWindow();
    void deferredStandardIconsDrawAsTheStylesOwn();
    void windowFitsTheScreenAndGivesExtraRoomToTheListsAndPane();
    void noDeviceIsSaidOnceAndGreysTheDeviceBox();
    void deviceListIsSortedByNameAndChoosesByNumber();
    void importsAndTransfersScrollToWhatTheyAdded();
    void heldKeysClickAButtonOnce();
    void controlCharactersInNamesAreShownVisibly();
    void titleMarksUnsavedChanges();
    void findSelectsInTheFocusedList();
    void listNotificationsReachTheApplication();
    void accelerators_data();
    void accelerators();
    void closeBoxAsksLikeExit();
    void enterClicksOnlyAFocusedButton();
    void altThenEnterOpensTheFileMenu();
    void dropImportsFilesInOrder();
    void dropsElsewhereAreRefused();
    void setSavedThroughTheSaveDialogOpensAgain();
    void renameDialog_data();
    void renameDialog();
    void settingsDialog_data();
    void settingsDialog();
    void settingsDialogShowsChannel16();
    void aboutBox_data();
    void aboutBox();
    void messageBoxes();
    void outputPaneCountsCrLfPairs();
    void sendDoneFromAnotherThreadFinishesTheSend();
    void bulkSendShowsItsProgressUntilDone();
    void dx9MarksInBothLists();
    void marksKeepRowsTextHighAndTheListShowsTwelve();
    void sendAsksBeforeRefusedVoices_data();
    void sendAsksBeforeRefusedVoices();
    void fitToDx9FromItsKeyFitsAStepAtATimeAndMarksTheEntry();
    void fitToDx9ThoroughFromItsKeyFitsAStepAtATime();
    void undoAndRedoKeysAfterEachCommand();
    void revertToOriginalAndNoTwoItemsShareAKey();
    void closingTheWindowStopsAFit();
    void editMenuSelectsInTheFocusedList();
    void previewFollowsTheFocusedListsSelection();
    void previewCommands_data();
    void previewCommands();
    void receiveDialogBringsTheDumpInWithNamesGivenBack();
    void receiveDialogWithoutInputSaysSo();
    void voiceEditorFromItsKeyEditsAndOkReplacesTheEntry();
    void voiceEditorCancelAndTheRefusedVoicesQuestion();

  private:
    // Looked up through program_ at each call, so the helpers below go on working in a test that
    // replaces the program. A reference or widget pointer kept from before such a replacement
    // would dangle.
    qt::MainWindow& Window() { return program_->Window(); }
    Application& App() { return program_->App(); }
    QListWidget* AvailableWidget() { return Find<QListWidget>(&Window(), "availableList"); }
    QListWidget* SetWidget() { return Find<QListWidget>(&Window(), "setList"); }
    // Puts `count` named entries into the available list.
    void FillAvailable(int count);
    // Available entries 0..count-1 copied into the set, which is then modified.
    void FillSet(int count);
    // Imports a bulk dump of voices the DX9 loads unchanged ('L'), refuses ('R', algorithm
    // 18), loads with changes ('C') or that repeat the first one under another name ('D').
    void ImportDx9Bank(const std::string& kinds);
    // Runs `answer` on the next modal dialog, from the event loop that dialog runs.
    void AnswerNextModal(std::function<void(QWidget*)> answer);
    // True as well when no answer was queued. The pending answer is taken out just before it runs,
    // so this tells that a dialog came up and its answer was started, not that the answer got to
    // its last line; a test that needs the latter sets a flag of its own.
    bool Answered() const { return !pending_; }

    // Declared ahead of program_ so that it is also destroyed after it: the program keeps its log
    // and settings in this folder.
    std::unique_ptr<QTemporaryDir> directory_;
    // This and the next two pointers are borrowed from the backends that init() moves into the
    // program. They let a test script devices and look at what was sent, and they are good for as
    // long as that program lives.
    ScriptedMidiBackend* midi_ = nullptr;
    ScriptedMidiInputBackend* input_ = nullptr;
    ScriptedAudioOutput* audio_ = nullptr;
    std::unique_ptr<qt::Program> program_;
    // Repeats with an interval of zero from the moment an answer is queued, so it fires on each
    // pass of whichever event loop is running, including the nested one of a modal dialog.
    QTimer answerTimer_;
    // The answer waiting for a dialog, empty when none is expected. There is room for one, so two
    // dialogs in a row need the second answer queued after the first has been taken.
    std::function<void(QWidget*)> pending_;
    QTimer watchdog_;
    // Titles of the dialogs the watchdog had to close. cleanup() turns a non-empty list into a
    // failure and prints the titles, which names the dialog that came up unasked.
    QStringList strayModals_;
};

void MainWindowTest::init() {
    // Assigning a new folder per test keeps settings, logs and dumps of one test from reaching the
    // next; the old one was already deleted from disk by cleanup().
    directory_ = std::make_unique<QTemporaryDir>();
    QVERIFY(directory_->isValid());
    auto midi = std::make_unique<ScriptedMidiBackend>();
    // The names are neither in alphabetical order nor in one letter case. Sorted without regard to
    // case they come out as alpha synth, Mid Port, Zeta Port, while the device numbers stay the
    // positions in this list: 1, 2 and 0. deviceListIsSortedByNameAndChoosesByNumber() depends on
    // that difference.
    midi->devices = {{"Zeta Port", true}, {"alpha synth", true}, {"Mid Port", true}};
    // Taken before the std::move below, after which the local unique_ptr is null and could no
    // longer give the address.
    midi_ = midi.get();
    auto input = std::make_unique<ScriptedMidiInputBackend>();
    // "DX9 In" sits at index 1, and the receive test expects exactly that number to be opened when
    // the remembered device name is "DX9 In".
    input->devices = {{"Serial MIDI In", true}, {"DX9 In", true}};
    input_ = input.get();
    auto audio = std::make_unique<ScriptedAudioOutput>();
    audio_ = audio.get();
    // The callback that takes a duration returns at once, so nothing in a test waits on it. The
    // clock is fixed at 10:20:30 on 16 December 2026, which makes the name of a received dump
    // predictable: "DX9 2026-12-16 102030.syx" in the receive test.
    program_ = std::make_unique<qt::Program>(
        std::move(midi), std::move(audio), qt::ToPath(directory_->path()),
        [](std::chrono::milliseconds) {}, std::move(input),
        ReceiveServices{[] { return LocalTime{2026, 12, 16, 10, 20, 30}; }, CreateNewFileAtomically,
                        korvane::testing::ParametersFingerprint});
    Window().show();
    // Keyboard shortcuts and focus work in the active window alone, so a test that began before
    // activation could lose its first key.
    QVERIFY(QTest::qWaitForWindowActive(&Window()));
    // The devices are listed some time after the window is shown, not while the program is
    // constructed. QTRY_VERIFY runs the event loop until that has happened; a test starting
    // earlier would find an empty device box.
    QTRY_VERIFY(Window().DevicesListed());

    // The timers are members and live through all the tests, while init() connects them anew each
    // time. Without dropping the earlier connections the handlers would pile up, and one timeout
    // would run several of them.
    answerTimer_.disconnect();
    connect(&answerTimer_, &QTimer::timeout, this, [this] {
        // The timer can fire before the dialog has opened, in which case the handler just returns
        // and tries again on the next tick. That is why an answer can be queued well ahead of the
        // click that opens the dialog.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !pending_)
            return;
        // Stopped first, because the answer may itself run the event loop, for instance in a QTRY
        // macro, and the ticks would go on meanwhile. An answer that queues a further one starts
        // the timer again through AnswerNextModal().
        answerTimer_.stop();
        // Moved into a local and then cleared by hand: a moved-from std::function is left in an
        // unspecified state, and Answered() reads emptiness as "done". Clearing before the call
        // also lets the answer queue another without it being wiped afterwards.
        auto answer = std::move(pending_);
        pending_ = nullptr;
        answer(modal);
    });
    // A dialog that no test expected is closed, so that a fault cannot hang the run.
    strayModals_.clear();
    // Same reason as for the answer timer: the connection from the previous test has to go before
    // a new one is made.
    watchdog_.disconnect();
    connect(&watchdog_, &QTimer::timeout, this, [this] {
        // While an answer is still waiting, the dialog is left to the answer timer. Once an answer
        // has been taken, pending_ is empty, so a dialog that stays open after or during its
        // answer is closed here as well at the next tick. Answers should therefore finish well
        // within the interval.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || pending_)
            return;
        // Recorded before closing, because close() ends the dialog's event loop and a dialog
        // living on the caller's stack may soon be gone. Closing lets the blocked test continue
        // and fail in the ordinary way.
        strayModals_ << modal->windowTitle();
        modal->close();
    });
    watchdog_.start(2000);
}

// The order matters. The timers stop before anything is torn down, the answered state is read
// before pending_ is cleared, and the program goes before the folder it writes to. The checks come
// last because a failing QVERIFY2 returns at once and would otherwise leave the old program alive
// into the next test.
void MainWindowTest::cleanup() {
    watchdog_.stop();
    answerTimer_.stop();
    const bool answered = Answered();
    pending_ = nullptr;
    program_.reset();
    directory_.reset();
    QVERIFY2(answered, "an expected dialog never opened");
    QVERIFY2(strayModals_.isEmpty(), qPrintable(strayModals_.join(", ")));
}

// Appends after whatever the store holds, numbering from its present count. The names repeat every
// five entries: with ten entries "PIANO 2" stands at positions 2 and 7, which the search test
// relies on.
void MainWindowTest::FillAvailable(int count) {
    const char* names[] = {"BRASS 1", "STRINGS 1", "PIANO 2", "E.ORGAN 1", "FLUTE 1"};
    PatchStore& store = App().library().AvailableStore();
    for (int i = 0; i < count; ++i)
        korvane::testing::AddEntry(store, store.Count() + 1, names[i % 5]);
    // The store was changed directly and not through a command, so the enabled state of the
    // buttons has to be brought up to date by hand.
    App().RefreshControlStates();
}

// Goes through the real Transfer command so that the set is marked as modified, just as after a
// user's transfer. The available list gains the same entries as a side effect, and both the
// buttons and its selection are put back to a state with nothing selected.
void MainWindowTest::FillSet(int count) {
    FillAvailable(count);
    Window().AvailableList().SelectRange(0, count - 1);
    App().Command(MainWindowId::Transfer);
    Window().AvailableList().SetAllSelected(false);
    App().RefreshControlStates();
}

// Takes the same route as a dropped file, so the marks and tool tips are worked out by the
// application. One letter gives one entry: "LRC" makes three, at positions 0, 1 and 2. The count
// check holds only if the list was empty before the call.
void MainWindowTest::ImportDx9Bank(const std::string& kinds) {
    const std::vector<std::uint8_t> dump = korvane::testing::Dx9KindsBank(kinds);
    const std::filesystem::path path = qt::ToPath(directory_->path()) / "dx9.syx";
    App().ImportDroppedFiles({korvane::testing::WriteBytes(path, dump)});
    QCOMPARE(AvailableWidget()->count(), static_cast<int>(kinds.size()));
}

// Call this before the step that opens the dialog, as that step does not return until the dialog
// is closed. Answers may capture locals of the test by reference, because they run inside that
// step; one that never runs is dropped uncalled by cleanup(), which then reports it.
void MainWindowTest::AnswerNextModal(std::function<void(QWidget*)> answer) {
    pending_ = std::move(answer);
    answerTimer_.start(0);
}

// The menu bar's overflow icon is read only when drawn; drawn, it is the style's own, as is
// every icon the style passes on.
void MainWindowTest::deferredStandardIconsDrawAsTheStylesOwn() {
    // The wrapper and the plain style are built from the same style name, so a difference between
    // their icons can come from the wrapper alone.
    const QString kind = QApplication::style()->name();
    korvane::qt::DeferredIconStyle deferred(kind);
    const std::unique_ptr<QStyle> plain(QStyleFactory::create(kind));
    QVERIFY(plain != nullptr);
    // The first is the overflow icon that is read late, the second stands for those that are
    // passed straight on, so both paths are compared with the plain style.
    for (const QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ArrowBack}) {
        const QIcon icon = deferred.standardIcon(which);
        const QIcon expected = plain->standardIcon(which);
        // Guards the comparison itself: if the style had no picture for this icon, two empty icons
        // would compare equal and the test would prove nothing.
        QVERIFY(!expected.availableSizes().isEmpty());
        QCOMPARE(icon.availableSizes(), expected.availableSizes());
        for (const int size : {16, 32})
            QCOMPARE(icon.pixmap(size).toImage(), expected.pixmap(size).toImage());
    }
}

// Checks the state a user finds before touching anything: no set, no selection, no device chosen
// and no history. Several later tests start from this state without checking it again.
void MainWindowTest::initialWindow() {
    qt::MainWindow& window = Window();
    QCOMPARE(ShownTitle(window), QStringLiteral("Untitled - Korvane"));
    QVERIFY(!window.windowIcon().isNull());

    for (const auto& button : kButtons) {
        // The null check comes first so that a missing button is reported by its label and not by
        // a crash on the next line.
        auto* control = Find<QPushButton>(&window, button.name);
        QVERIFY2(control != nullptr, button.text);
        QCOMPARE(control->text(), QString::fromLatin1(button.text));
        QCOMPARE(control->isEnabled(), std::string_view(button.name) == "clearOutputButton");
    }
    const std::pair<const char*, const char*> statics[] = {
        {"titleText", "Yamaha Korvane"},
        {"availableLabel", "Available Patches - Files can be Dragged and Dropped Here"},
        {"outputLabel", "Output"},
        {"setLabel", "DX9 Patch Set"},
    };
    for (const auto& [name, text] : statics)
        QCOMPARE(Find<QLabel>(&window, name)->text(), QString::fromLatin1(text));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("midiOutDeviceLabel"))->text(),
             QStringLiteral("MIDI Out Device"));

    // The disabled entries are those that need something the fresh window lacks: a set to save, a
    // selected voice to fit or preview, or a step to undo or redo.
    const std::pair<const char*, bool> menu[] = {
        {"newAction", true},
        {"openAction", true},
        {"saveAction", false},
        {"saveAsAction", false},
        {"settingsAction", true},
        {"exitAction", true},
        {"aboutAction", true},
        {"receiveAction", true},
        {"previewAsDx9Action", false},
        {"previewOriginalAction", false},
        {"fitToDx9Action", false},
        {"undoAction", false},
        {"redoAction", false},
        {"revertToOriginalAction", false},
        {"fitToDx9ThoroughAction", false},
    };
    for (const auto& [name, enabled] : menu)
        QCOMPARE(Find<QAction>(&window, name)->isEnabled(), enabled);
    QCOMPARE(Find<QAction>(&window, "saveAsAction")->text(), QStringLiteral("Save As"));
    // Ctrl+A belongs to Save As here and not to select-all, which lists and text widgets would
    // otherwise take for themselves. accelerators() checks that the key gets past them.
    QCOMPARE(Find<QAction>(&window, "saveAsAction")->shortcut(),
             QKeySequence(Qt::CTRL | Qt::Key_A));
    QCOMPARE(Find<QAction>(&window, "aboutAction")->text(), QStringLiteral("&About ..."));
    QCOMPARE(Find<QAction>(&window, "receiveAction")->text(),
             QStringLiteral("Receive from DX9..."));
    QCOMPARE(Find<QAction>(&window, "receiveAction")->shortcut(),
             QKeySequence(Qt::CTRL | Qt::Key_R));

    VerifyControlsApart(*window.centralWidget());

    auto* pane = Find<QPlainTextEdit>(&window, "outputPane");
    QVERIFY(pane->isReadOnly());
    QCOMPARE(pane->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(AvailableWidget()->selectionMode(), QAbstractItemView::ExtendedSelection);
    // Three devices are listed, yet none is preselected: both the box and the application say -1
    // until the user picks one, and the Send buttons stay off until then.
    QCOMPARE(Find<QComboBox>(&window, "deviceList")->currentIndex(), -1);
    QCOMPARE(App().selectedDevice(), -1);
    QVERIFY(App().output().LogIsOpen());
}

// Works in three stages: the start size against the screen, the order of the controls from top to
// bottom and left to right, then two resizes that check where the extra height goes.
void MainWindowTest::windowFitsTheScreenAndGivesExtraRoomToTheListsAndPane() {
    qt::MainWindow& window = Window();
    const QRect screen = window.screen()->availableGeometry();
    // A title bar Qt's platform plugin does not report (the offscreen one reports none) is allowed
    // for as a window manager would draw it.
    const int titleBar = std::max(window.frameGeometry().height() - window.height(), 32);
    QVERIFY(screen.contains(window.geometry()));
    // The tighter limit applies to screens at least 768 pixels high. On a lower one the
    // containment check above is what remains.
    if (screen.height() >= 768) {
        QVERIFY2(window.height() + titleBar <= 700, qPrintable(QString::number(window.height())));
    }
    // Equal minimum and maximum sizes would mean a window of fixed size, and the resizing below
    // would not be possible.
    QVERIFY(window.minimumSize() != window.maximumSize());
    VerifyControlsApart(*window.centralWidget());

    // Top to bottom the controls keep the layout's order.
    const auto top = [&](const char* name) {
        // Positions are relative to the parent widget, so comparing them makes sense only among
        // controls that share one, as the layout's direct children do.
        return Find<QWidget>(&window, name)->geometry().top();
    };
    const auto bottom = [&](const char* name) {
        return Find<QWidget>(&window, name)->geometry().bottom();
    };
    QVERIFY(bottom("titleText") < top("availableLabel"));
    QVERIFY(bottom("availableList") < top("availableSelectAllButton"));
    QVERIFY(bottom("availableSelectAllButton") < top("availableSendButton"));
    QVERIFY(bottom("setSelectAllButton") < top("moveUpButton"));
    QVERIFY(bottom("setSendButton") < top("deviceList"));
    QVERIFY(bottom("deviceList") < top("playNoteButton"));
    // Play Note and Preview share a row, hence equal tops here and a comparison from left to right
    // below.
    QCOMPARE(top("previewButton"), top("playNoteButton"));
    QVERIFY(Find<QWidget>(&window, "playNoteButton")->geometry().right() <
            Find<QWidget>(&window, "previewButton")->geometry().left());
    QVERIFY(bottom("playNoteButton") < top("outputPane"));
    QVERIFY(bottom("outputPane") < top("clearOutputButton"));
    QVERIFY(Find<QWidget>(&window, "availableList")->geometry().right() <
            Find<QWidget>(&window, "transferButton")->geometry().left());
    QVERIFY(Find<QWidget>(&window, "transferButton")->geometry().right() <
            Find<QWidget>(&window, "setList")->geometry().left());

    // The order counts: the first round shrinks the window to its minimum, and the second grows it
    // from there, so there is sure to be extra height to hand out whenever the screen is larger
    // than the minimum. The title bar is taken off the screen height because resize() sets the
    // size without the frame.
    const struct {
        const char* name;
        QSize size;
    } sizes[] = {
        {"the smallest", window.minimumSize()},
        {"the whole screen", screen.size() - QSize(0, titleBar)},
    };
    // The two lists come first and the pane last; the checks in the loop use these positions, 0
    // and 1 for the lists and 2 for the pane.
    QWidget* const growing[] = {Find<QWidget>(&window, "availableList"),
                                Find<QWidget>(&window, "setList"),
                                Find<QWidget>(&window, "outputPane")};
    for (const auto& row : sizes) {
        // Measured anew in each round, so the second round compares with the smallest size and not
        // with the start size.
        const QSize before = window.size();
        std::vector<int> heights;
        for (const QWidget* control : growing)
            heights.push_back(control->height());
        const int buttonHeight = Find<QWidget>(&window, "transferButton")->height();

        window.resize(row.size);
        // A resize may have to go through the platform's window system before it takes effect, so
        // the size is awaited and not read straight away.
        QTRY_COMPARE(window.size(), row.size);
        // Makes the layout place the controls now. Otherwise the geometry read below could still
        // be that of the old size.
        window.centralWidget()->layout()->activate();
        VerifyControlsApart(*window.centralWidget());
        // The helper's failure returns from the helper alone. Stopping here adds the name of the
        // size to the report and keeps the sums below from being checked on a layout already known
        // to be wrong.
        if (QTest::currentTestFailed())
            QFAIL(row.name);
        // Every pixel of height gained or lost goes to (or comes from) one list row and the
        // pane; the buttons keep theirs.
        const int change = window.height() - before.height();
        const int listChange = growing[0]->height() - heights[0];
        const int paneChange = growing[2]->height() - heights[2];
        QCOMPARE(growing[1]->height() - heights[1], listChange);
        QCOMPARE(listChange + paneChange, change);
        QCOMPARE(Find<QWidget>(&window, "transferButton")->height(), buttonHeight);
        // Checked when growing alone: a window that shrinks may take the whole difference from one
        // of the two, down to its own minimum.
        if (change > 0)
            QVERIFY2(listChange > 0 && paneChange > 0, row.name);
    }
}

// Builds its own program in place of the one from init(), because the devices are listed soon
// after the window shows and so have to be missing from the start.
void MainWindowTest::noDeviceIsSaidOnceAndGreysTheDeviceBox() {
    // The first program goes before the second is made, as both would use the same folder. Its
    // backends go with it, and audio_ is pointed at the new one below.
    program_.reset();
    auto midi = std::make_unique<ScriptedMidiBackend>();
    auto audio = std::make_unique<ScriptedAudioOutput>();
    audio_ = audio.get();
    program_ = std::make_unique<qt::Program>(std::move(midi), std::move(audio),
                                             qt::ToPath(directory_->path()),
                                             [](std::chrono::milliseconds) {});
    auto* pane = Find<QPlainTextEdit>(&Window(), "outputPane");
    // The pane is read before show() to pin down the order: constructing the program says nothing,
    // and the message appears after the window does.
    QVERIFY2(pane->toPlainText().isEmpty(), "the MIDI system is asked once the window shows");
    Window().show();
    QTRY_VERIFY(Window().DevicesListed());

    const QString said = QStringLiteral(
        "No MIDI output device was found: connect a MIDI interface and restart "
        "Korvane\n");
    // Compares the whole text and not a part of it, so a message given twice would fail here too.
    QCOMPARE(pane->toPlainText(), said);
    auto* devices = Find<QComboBox>(&Window(), "deviceList");
    QVERIFY(!devices->isEnabled());
    QCOMPARE(devices->count(), 0);
    // With no entries to show, the box needs a placeholder, or it would be an empty grey field.
    QVERIFY(!devices->placeholderText().isEmpty());

    // Painting again asks nothing again.
    Window().repaint();
    QApplication::processEvents();
    // The repaint and the event pass give a listing tied to painting the chance to run a second
    // time; the text staying the same shows that it did not.
    QCOMPARE(pane->toPlainText(), said);
}

void MainWindowTest::importsAndTransfersScrollToWhatTheyAdded() {
    const QDir folder(directory_->path());
    const QString single = folder.filePath(QStringLiteral("single.syx"));
    const QString bank = folder.filePath(QStringLiteral("bank.syx"));
    QVERIFY(WriteVoiceDump(single, 1));
    QVERIFY(WriteVoiceDump(bank, 32));
    // The smallest window shows the fewest rows, so 60 entries are certain to run past the lower
    // edge. The check on entry 59 below confirms this; without it the scrolling tests could pass
    // with no scrolling at all.
    Window().resize(Window().minimumSize());
    QTRY_COMPARE(Window().size(), Window().minimumSize());
    FillAvailable(60);
    QListWidget* available = AvailableWidget();
    QVERIFY(!InView(*available, 59));

    App().ImportDroppedFiles({qt::ToPath(single)});
    QCOMPARE(available->count(), 61);
    QVERIFY(InView(*available, 60));

    // With auto-selection on, the first selected new entry wins the view over the last.
    App().library().settings.autoSelectLoaded = true;
    // Back to the top, since the previous import left the view at the end and the next check would
    // otherwise not show what this import did.
    available->scrollToTop();
    App().ImportDroppedFiles({qt::ToPath(single), qt::ToPath(bank)});
    const int count = available->count();
    QVERIFY(count > 70);
    // The 61 entries already there take positions 0 to 60, so the single voice lands at 61 and the
    // bank starts at 62. The selection is expected to start with the bank's first voice, not with
    // the single one before it.
    QCOMPARE(Window().AvailableList().SelectedPositions().front(), 62);
    QVERIFY(InView(*available, 62));
    // The last entry being out of view shows that the list stopped at the selection and did not go
    // on to the end.
    QVERIFY(!InView(*available, count - 1));

    // A transfer shows the set's last entry.
    QListWidget* set = SetWidget();
    Window().AvailableList().SetAllSelected(false);
    // Twenty voices, positions 0 to 19, are too many for the set list at this window size. The
    // view is sent to the top first, so entry 19 can be in view, and entry 0 out of it, only if
    // the transfer scrolled.
    Window().AvailableList().SelectRange(0, 19);
    set->scrollToTop();
    App().Command(MainWindowId::Transfer);
    QCOMPARE(set->count(), 20);
    QVERIFY(!InView(*set, 0));
    QVERIFY(InView(*set, 19));
}

// Counts clicks through the set: a click of the transfer button adds the one selected voice, and
// that voice stays selected, so the button remains enabled for the next key.
void MainWindowTest::heldKeysClickAButtonOnce() {
    FillAvailable(1);
    Window().AvailableList().Select(0);
    App().RefreshControlStates();
    auto* transfer = Find<QPushButton>(&Window(), "transferButton");
    transfer->setFocus();

    const auto send = [&](QEvent::Type type, int key, bool repeat) {
        // The events are built by hand because QTest::keyClick() makes a plain press and release
        // and has no way to mark them as repeats of a held key.
        QKeyEvent event(type, key, Qt::NoModifier,
                        key == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"), repeat);
        QApplication::sendEvent(transfer, &event);
    };
    // A key held down: one press, then pairs of repeated release and press, then the release.
    const int keys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space};
    for (const int key : keys) {
        send(QEvent::KeyPress, key, false);
        for (int i = 0; i < 5; ++i) {
            send(QEvent::KeyRelease, key, true);
            send(QEvent::KeyPress, key, true);
        }
        send(QEvent::KeyRelease, key, false);
    }
    // Three keys, one transfer each. Were the repeated presses to count, a key would add up to
    // five more entries and the total would go well past 3.
    QCOMPARE(Window().SetList().Count(), 3);
}

void MainWindowTest::controlCharactersInNamesAreShownVisibly() {
    // The literal is split after the hex escapes because such an escape takes in as many hex
    // digits as follow. Written in one piece, "\x01B" would be read as the single value 0x1B.
    const std::string label =
        "[001] A\x01"
        "B\x1F"
        "C";
    korvane::testing::AddEntry(App().library().AvailableStore(), 1,
                               "A\x01"
                               "B\x1F"
                               "C");
    QCOMPARE(AvailableWidget()->item(0)->text(), QStringLiteral("[001] A\u2401B\u241FC"));
    QCOMPARE(Window().AvailableList().Label(0), label);

    // The label, not the text shown, goes on: into the set and back out of a rename.
    Window().AvailableList().Select(0);
    App().Command(MainWindowId::Transfer);
    QCOMPARE(Window().SetList().Label(0), label);
    QCOMPARE(SetWidget()->item(0)->text(), QStringLiteral("[001] A\u2401B\u241FC"));
    Window().SetList().Select(0);
    QString shownName;
    AnswerNextModal([&](QWidget* modal) {
        shownName = Find<QLineEdit>(modal, "renameEdit")->text();
        static_cast<QDialog*>(modal)->reject();
    });
    App().Command(MainWindowId::Rename);
    QVERIFY(Answered());
    QCOMPARE(shownName, QStringLiteral("A\u0001B\u001FC"));
}

void MainWindowTest::titleMarksUnsavedChanges() {
    QVERIFY(!Window().isWindowModified());
    FillSet(1);
    QVERIFY(Window().isWindowModified());
    QCOMPARE(ShownTitle(Window()), QStringLiteral("Untitled* - Korvane"));

    // A name holding the mark's own characters shows them as they are.
    Window().SetWindowTitle("a[*]b - Korvane");
    QCOMPARE(ShownTitle(Window()), QStringLiteral("a[*]b* - Korvane"));

    // An emptied set has nothing left to save.
    Window().SetList().SetAllSelected(true);
    // The question comes up only with this setting on. Queuing an answer regardless would leave it
    // waiting when no dialog opens, and the Answered() check below would fail.
    if (App().settings().confirmRemove) {
        AnswerNextModal([](QWidget* modal) {
            qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();
        });
    }
    App().Command(MainWindowId::SetRemove);
    QVERIFY(Answered());
    QVERIFY(!Window().isWindowModified());
    QCOMPARE(ShownTitle(Window()), QStringLiteral("a[*]b - Korvane"));
}

// Find acts on the list that has the focus, so the same steps are run twice, first with the focus
// in the available list and then in the set.
void MainWindowTest::findSelectsInTheFocusedList() {
    FillAvailable(10);
    FillSet(0);
    QCOMPARE(Find<QAction>(&Window(), "findAction")->text(), QStringLiteral("Find..."));
    QCOMPARE(Find<QAction>(&Window(), "findAction")->shortcut(),
             QKeySequence(Qt::CTRL | Qt::Key_F));
    QStringList menus;
    for (const QAction* menu : Window().menuBar()->actions())
        menus << menu->text();
    QCOMPARE(menus, (QStringList{"&File", "&Edit", "&DX9", "&Help"}));

    const auto find = [&](QWidget* focus, const QString& typed) {
        // The text is captured by value so that the queued answer does not depend on the caller's
        // argument still being there.
        AnswerNextModal([typed](QWidget* modal) {
            auto* field = modal->findChild<QLineEdit*>();
            QVERIFY(field != nullptr);
            // Ten characters, the length of a voice name; a longer search text could not match.
            QCOMPARE(field->maxLength(), 10);
            QTest::keyClicks(field, typed);
            QTest::keyClick(field, Qt::Key_Return);
        });
        // The menu's keys work only in the active window, which Qt's offscreen plugin does
        // not give back when a dialog closes.
        Window().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Window()));
        focus->setFocus();
        // Sent after the focus is set, for the focus is what decides which list is searched. The
        // call comes back once the dialog has been answered and the selection made.
        QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(Answered());
    };

    // Entries 2 and 7 are "PIANO 2": each is selected, and the list shows the first.
    Window().resize(Window().minimumSize());
    QTRY_COMPARE(Window().size(), Window().minimumSize());
    AvailableWidget()->scrollToBottom();
    find(AvailableWidget(), QStringLiteral("piano"));
    // The search ignores letter case: "piano" finds "PIANO 2" in both places.
    QCOMPARE(Window().AvailableList().SelectedPositions(), (std::vector<int>{2, 7}));
    // The list was scrolled to the end beforehand, so row 2 can be in view only because Find
    // brought it there.
    QVERIFY(InView(*AvailableWidget(), 2));
    QVERIFY(Find<QPushButton>(&Window(), "transferButton")->isEnabled());

    // In the set, with the focus there.
    Window().AvailableList().SetAllSelected(false);
    // Copies the first five voices, one of each name, into the set, where "FLUTE 1" is then at
    // position 4. It is deselected in the available list afterwards so that a search in the wrong
    // list would show up there.
    Window().AvailableList().SelectRange(0, 4);
    App().Command(MainWindowId::Transfer);
    Window().AvailableList().SetAllSelected(false);
    find(SetWidget(), QStringLiteral("FLUTE"));
    QCOMPARE(Window().SetList().SelectedPositions(), std::vector<int>{4});
    QVERIFY(Window().AvailableList().SelectedPositions().empty());
}

// The box shows its rows in sorted order while the application and the backend count devices in
// the order the system lists them, so every choice has to be translated from row to number.
void MainWindowTest::deviceListIsSortedByNameAndChoosesByNumber() {
    auto* devices = Find<QComboBox>(&Window(), "deviceList");
    QCOMPARE(devices->count(), 3);
    QCOMPARE(devices->itemText(0), QStringLiteral("alpha synth"));
    QCOMPARE(devices->itemText(1), QStringLiteral("Mid Port"));
    QCOMPARE(devices->itemText(2), QStringLiteral("Zeta Port"));

    FillAvailable(1);
    Window().AvailableList().Select(0);
    App().RefreshControlStates();
    // A selected voice is not enough for Send: with no device chosen the button stays off. The
    // same check after the choice below shows that picking a device alone switches it on.
    QVERIFY(!Find<QPushButton>(&Window(), "availableSendButton")->isEnabled());

    // The user picks the second entry with the keyboard: device number 2 ("Mid Port").
    devices->setFocus();
    // The box starts at -1, so the first Down goes to row 0 and the second to row 1.
    QTest::keyClick(devices, Qt::Key_Down);
    QTest::keyClick(devices, Qt::Key_Down);
    QCOMPARE(devices->currentIndex(), 1);
    // Row 1 of the box is "Mid Port", which is at index 2 in the backend's list. Passing the row
    // on unchanged would have chosen "alpha synth".
    QCOMPARE(App().selectedDevice(), 2);
    QVERIFY(Find<QPushButton>(&Window(), "availableSendButton")->isEnabled());
    QVERIFY(Find<QPushButton>(&Window(), "playNoteButton")->isEnabled());
}

void MainWindowTest::listNotificationsReachTheApplication() {
    FillAvailable(3);
    QListWidget* available = AvailableWidget();
    const QPoint second = available->visualItemRect(available->item(1)).center();

    // A click selects; the selection-changed notification brings the buttons up to date.
    QTest::mouseClick(available->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(Window().AvailableList().SelectedPositions(), std::vector<int>{1});
    QVERIFY(Find<QPushButton>(&Window(), "transferButton")->isEnabled());

    // A double-click transfers the selected entry.
    QTest::mouseDClick(available->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(Window().SetList().Count(), 1);
    // The label is carried over whole, with the number in brackets, so the set's first entry still
    // reads as the second of the available list.
    QCOMPARE(Window().SetList().Label(0), Window().AvailableList().Label(1));
    QVERIFY(App().library().setModified);

    // A double-click on the set entry opens the rename dialog for it.
    QListWidget* set = SetWidget();
    QString shownName;
    AnswerNextModal([&](QWidget* modal) {
        shownName = Find<QLineEdit>(modal, "renameEdit")->text();
        static_cast<QDialog*>(modal)->reject();
    });
    const QPoint entry = set->visualItemRect(set->item(0)).center();
    // A click first, so that the double-click is not taken as the third click of the last one.
    QTest::mouseClick(set->viewport(), Qt::LeftButton, {}, entry);
    QTest::mouseDClick(set->viewport(), Qt::LeftButton, {}, entry);
    QVERIFY(Answered());
    // The dialog offers the bare name; the bracketed number is part of the label and not of what
    // can be renamed.
    QCOMPARE(shownName, QStringLiteral("STRINGS 1"));
}

void MainWindowTest::accelerators_data() {
    // The rows pair a focused widget with a key to show that the window's shortcuts win over the
    // keys those widgets handle themselves, such as select-all in a list or text pane. One set
    // entry means a modified set with Save As enabled; none means an empty, unmodified one.
    QTest::addColumn<int>("focus");  // 0: available list, 1: set list, 2: output pane
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("setEntries");
    QTest::addColumn<QString>("expected");

    QTest::newRow("Ctrl+A in the available list is Save As")
        << 0 << int(Qt::Key_A) << 1 << "save dialog";
    QTest::newRow("Ctrl+A in the set list is Save As") << 1 << int(Qt::Key_A) << 1 << "save dialog";
    QTest::newRow("Ctrl+A in the output pane is Save As, not select-all")
        << 2 << int(Qt::Key_A) << 1 << "save dialog";
    QTest::newRow("Ctrl+A with Save As greyed does nothing")
        << 0 << int(Qt::Key_A) << 0 << "nothing";
    QTest::newRow("Ctrl+S with Save greyed does nothing") << 1 << int(Qt::Key_S) << 0 << "nothing";
    QTest::newRow("Ctrl+O in the set list opens files")
        << 1 << int(Qt::Key_O) << 0 << "open dialog";
    QTest::newRow("Ctrl+R in the output pane opens the receive dialog")
        << 2 << int(Qt::Key_R) << 0 << "receive dialog";
    QTest::newRow("Ctrl+X in a list with an unmodified set closes the window")
        << 0 << int(Qt::Key_X) << 0 << "closed";
    QTest::newRow("Ctrl+X in the output pane with an unmodified set closes the window")
        << 2 << int(Qt::Key_X) << 0 << "closed";
    QTest::newRow("Ctrl+X with a modified set asks first")
        << 1 << int(Qt::Key_X) << 1 << "save question";
}

void MainWindowTest::accelerators() {
    QFETCH(int, focus);
    QFETCH(int, key);
    QFETCH(int, setEntries);
    QFETCH(QString, expected);

    if (setEntries > 0)
        FillSet(setEntries);
    else
        FillAvailable(3);
    // One available entry selected: a select-all would show as three.
    Window().AvailableList().SetAllSelected(false);
    Window().AvailableList().Select(0);

    QString seen = QStringLiteral("nothing");
    // An answer is queued only for rows that should open a dialog. In the other two cases it would
    // stay pending and fail the test; should a dialog open there after all, the watchdog closes it
    // and cleanup() reports it.
    if (expected != QStringLiteral("nothing") && expected != QStringLiteral("closed")) {
        AnswerNextModal([&](QWidget* modal) {
            // Finds out what kind of dialog came up and cancels it in its own way, writing what it
            // saw into a local. The comparison with the expected word then happens in the test
            // body, where a failure ends the test.
            if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                const bool save = files->acceptMode() == QFileDialog::AcceptSave;
                seen = save ? QStringLiteral("save dialog") : QStringLiteral("open dialog");
                QCOMPARE(files->nameFilters(), qt::SysexNameFilters());
                if (save) {
                    QCOMPARE(files->defaultSuffix(), QStringLiteral("syx"));
                    QCOMPARE(files->parentWidget(), nullptr);
                } else {
                    QCOMPARE(files->fileMode(), QFileDialog::ExistingFiles);
                    QCOMPARE(files->parentWidget(), &Window());
                }
                files->reject();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                seen = QStringLiteral("save question");
                QCOMPARE(box->windowTitle(), QStringLiteral("Korvane"));
                QCOMPARE(box->text(), QStringLiteral("Save Changes to Patch File ?"));
                QCOMPARE(box->icon(), QMessageBox::Question);
                QCOMPARE(box->standardButtons(),
                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
                box->button(QMessageBox::Cancel)->click();
            } else if (modal->objectName() == QStringLiteral("receiveDialog")) {
                seen = QStringLiteral("receive dialog");
                modal->findChild<QPushButton*>(QStringLiteral("receiveCancel"))->click();
            }
        });
    }

    QWidget* const targets[] = {AvailableWidget(), SetWidget(),
                                Find<QWidget>(&Window(), "outputPane")};
    QWidget* target = targets[focus];
    target->setFocus();
    // The key goes to the focused widget and not to the window, so that the widget has its chance
    // to take it, as it would with a real key press.
    QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier);
    QVERIFY(Answered());

    if (expected == QStringLiteral("closed")) {
        // The window object outlives its closing because the program owns it, so it can still be
        // asked. Closing has shut the log and written the settings file. The return is needed as
        // the checks after it are for a window that stays open.
        QVERIFY(Window().Destroyed());
        QVERIFY(!Window().isVisible());
        QVERIFY(!App().output().LogIsOpen());
        QVERIFY(QFileInfo::exists(QDir(directory_->path()).filePath("Korvane.ini")));
        return;
    }
    QCOMPARE(seen, expected);
    QVERIFY(!Window().Destroyed());
    // The one entry picked at the start must still be the whole selection, which shows that the
    // key did not reach the focused list as select-all.
    QCOMPARE(Window().AvailableList().SelectedPositions(), std::vector<int>{0});
}

// Two attempts on the same modified set. Cancel makes close() return false and leaves the window
// up, so the second attempt can be made; No gives up the changes and lets it close. An answer
// serves one dialog, so each attempt queues its own.
void MainWindowTest::closeBoxAsksLikeExit() {
    FillSet(1);
    AnswerNextModal([](QWidget* modal) {
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Cancel)->click();
    });
    QVERIFY(!Window().close());
    QVERIFY(Answered());
    QVERIFY(Window().isVisible());

    AnswerNextModal([](QWidget* modal) {
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::No)->click();
    });
    QVERIFY(Window().close());
    QVERIFY(Answered());
    QVERIFY(Window().Destroyed());
    QVERIFY(!Window().isVisible());
    QVERIFY(!App().output().LogIsOpen());
}

void MainWindowTest::enterClicksOnlyAFocusedButton() {
    FillAvailable(2);
    Window().AvailableList().Select(0);
    App().RefreshControlStates();
    // Gives the Clear Output button something to remove: without it the pane could be empty at the
    // end even if Enter had done nothing.
    App().output().AppendOutput("something\r\n");
    auto* pane = Find<QPlainTextEdit>(&Window(), "outputPane");

    // Enter and Esc in a list do nothing: no transfer, no close.
    AvailableWidget()->setFocus();
    QTest::keyClick(AvailableWidget(), Qt::Key_Return);
    QTest::keyClick(AvailableWidget(), Qt::Key_Escape);
    QCOMPARE(Window().SetList().Count(), 0);
    QVERIFY(!Window().Destroyed());
    QVERIFY(!pane->toPlainText().isEmpty());

    auto* clear = Find<QPushButton>(&Window(), "clearOutputButton");
    clear->setFocus();
    QTest::keyClick(clear, Qt::Key_Return);
    QVERIFY(pane->toPlainText().isEmpty());
}

void MainWindowTest::altThenEnterOpensTheFileMenu() {
    QMenuBar* bar = Window().menuBar();
    // The style decides whether Alt moves the focus to the menu bar. Where it does not, there is
    // nothing to test, so the test is skipped and not failed.
    if (!bar->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, bar))
        QSKIP("this style gives the menu bar no keyboard navigation with Alt");
    AvailableWidget()->setFocus();
    QTest::keyClick(AvailableWidget(), Qt::Key_Alt);
    QCOMPARE(QApplication::focusWidget(), bar);

    // Enter is the menu bar's own key there, not the main window's.
    QTest::keyClick(bar, Qt::Key_Return);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu != nullptr);
    QCOMPARE(menu->title(), QStringLiteral("&File"));
    // An open popup takes the mouse and keyboard for itself, so it is closed before the test ends.
    menu->close();
}

void MainWindowTest::dropImportsFilesInOrder() {
    if (!QDir(QStringLiteral(KORVANE_CORPUS_DIR)).exists())
        QSKIP("the corpus of real SysEx files is not beside the checkout");
    // Written first so that the check at the end can tell a drop that adds to the pane from one
    // that clears it.
    App().output().AppendOutput("earlier report\r\n");

    QMimeData files;
    // A single voice, a bank of 32 and another single voice: with the files taken in this order
    // the first entry is position 0, the bank fills 1 to 32 and the last file is 33. The labels
    // below check both ends of the bank's range.
    files.setUrls({QUrl::fromLocalFile(CorpusFile("dx7-single-rhodes73.syx")),
                   QUrl::fromLocalFile(CorpusFile("dx7-bulk-rom2a.syx")),
                   QUrl::fromLocalFile(CorpusFile("dx7-single-beefkick.syx"))});
    QWidget* target = AvailableWidget()->viewport();
    const QPoint point = target->rect().center();
    QDragEnterEvent enter(point, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    // The events are sent by hand, enter before drop, in the order a real drag would bring them.
    // The drop counts as allowed only after the enter has been accepted.
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(point, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);

    PatchList& list = Window().AvailableList();
    QCOMPARE(list.Count(), 1 + 32 + 1);
    QVERIFY(QString::fromStdString(list.Label(0)).contains(QStringLiteral("Rhodes 73")));
    QVERIFY(QString::fromStdString(list.Label(1)).contains(QStringLiteral("PICCOLO")));
    QVERIFY(QString::fromStdString(list.Label(33)).contains(QStringLiteral("Beefkick")));
    // A drop keeps what the pane showed before, and brings the buttons up to date.
    const QString pane = Find<QPlainTextEdit>(&Window(), "outputPane")->toPlainText();
    // The line was appended with CR LF and reads back with a plain line feed, which is how the
    // text widget stores its line breaks.
    QVERIFY(pane.startsWith(QStringLiteral("earlier report\n")));
    QVERIFY(Find<QPushButton>(&Window(), "availableSelectAllButton")->isEnabled());
}

void MainWindowTest::dropsElsewhereAreRefused() {
    QMimeData files;
    // No file of that name is created: in none of these cases should the program get as far as
    // opening it.
    files.setUrls({QUrl::fromLocalFile(QDir(directory_->path()).filePath("bank.syx"))});

    // Neither the set list nor the output pane takes files.
    for (QWidget* refusing :
         {static_cast<QWidget*>(SetWidget()), Find<QWidget>(&Window(), "outputPane")}) {
        // A scroll area hands its drops to the viewport, so both the widget and its viewport have
        // to refuse. Turning off just the outer one would still let files in.
        auto* area = qobject_cast<QAbstractScrollArea*>(refusing);
        QVERIFY(!refusing->acceptDrops());
        QVERIFY(!area->viewport()->acceptDrops());
        QDragEnterEvent enter(area->viewport()->rect().center(), Qt::CopyAction, &files,
                              Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
    }

    // A drop on the available list's frame, outside its client area, imports nothing.
    QListWidget* available = AvailableWidget();
    // Sent to the list itself and not to its viewport, with a point one pixel in from the corner,
    // which places the drop on the frame. The enter is accepted all the same; it is the drop that
    // finds no usable position and says so in the pane.
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(available, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPoint(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(available, &drop);
    QCOMPARE(Window().AvailableList().Count(), 0);
    QCOMPARE(Find<QPlainTextEdit>(&Window(), "outputPane")->toPlainText(),
             QStringLiteral("*** - Failed to get mouse position at time of file drop\n"));
}

// One voice set makes the full round: imported, picked, transferred, saved, cleared with New and
// opened again. Later parts use the files written by earlier ones, so their order cannot be
// changed.
void MainWindowTest::setSavedThroughTheSaveDialogOpensAgain() {
    if (!QDir(QStringLiteral(KORVANE_CORPUS_DIR)).exists())
        QSKIP("the corpus of real SysEx files is not beside the checkout");
    const QDir folder(directory_->path());
    const QString bank = folder.filePath(QStringLiteral("dx7-bulk-rom1a.syx"));
    // Works on a copy in the temporary folder, so whatever the program writes beside the files it
    // uses stays out of the corpus.
    QVERIFY(QFile::copy(CorpusFile("dx7-bulk-rom1a.syx"), bank));

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(bank)});
    QWidget* target = AvailableWidget()->viewport();
    const QPoint point = target->rect().center();
    QDragEnterEvent enter(point, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(point, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCOMPARE(Window().AvailableList().Count(), 32);

    // Rows 2, 0 and 6, picked in that order with Ctrl; the set takes them in list order.
    QListWidget* available = AvailableWidget();
    const std::pair<int, Qt::KeyboardModifiers> clicks[] = {
        {2, Qt::NoModifier}, {0, Qt::ControlModifier}, {6, Qt::ControlModifier}};
    for (const auto& [row, modifiers] : clicks) {
        // A row outside the view has a rectangle outside the viewport, and a click there would
        // miss it, so it is scrolled in first and its position read after that.
        available->scrollToItem(available->item(row));
        QTest::mouseClick(available->viewport(), Qt::LeftButton, modifiers,
                          available->visualItemRect(available->item(row)).center());
    }
    QTest::mouseClick(Find<QPushButton>(&Window(), "transferButton"), Qt::LeftButton);
    // The names keep the padding to ten characters they have in the dump. Trimming them would
    // break the comparisons of line endings in the name file below.
    const QString names[] = {QStringLiteral("BRASS   1 "), QStringLiteral("BRASS   3 "),
                             QStringLiteral("ORCHESTRA ")};
    const int rows[] = {0, 2, 6};
    QCOMPARE(Window().SetList().Count(), 3);
    for (int i = 0; i < 3; ++i) {
        // The picks were made in the order 2, 0, 6 but the set must hold 0, 2, 6, so the labels
        // are compared through the table of rows and not through the clicks.
        QCOMPARE(Window().SetList().Label(i), Window().AvailableList().Label(rows[i]));
        QVERIFY(QString::fromStdString(Window().SetList().Label(i)).endsWith("] " + names[i]));
    }

    // The file dialogs are answered by typing a path into their file name box and pressing
    // Enter; the save dialog adds the ".syx" left out.
    const auto typeIntoFileDialog = [this](QFileDialog::AcceptMode mode, const QString& typed) {
        AnswerNextModal([mode, typed](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog != nullptr);
            QCOMPARE(dialog->acceptMode(), mode);
            // This is the object name of the file name box in Qt's own file dialog. A native
            // dialog of the platform has no such child, and the null check would stop the answer
            // here.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name != nullptr);
            // As the user finds it: the active window, with the file name box to type in.
            QTRY_VERIFY(dialog->isActiveWindow());
            name->setFocus();
            QVERIFY(name->hasFocus());
            // Selecting the old text makes the typed path replace it; otherwise the path would be
            // added to whatever the dialog suggested.
            name->selectAll();
            QTest::keyClicks(name, typed);
            QTest::keyClick(name, Qt::Key_Return);
            // Enter has to have closed the dialog already. A refused path would keep it open, and
            // the calling key press would then wait until the watchdog stepped in.
            QVERIFY(!dialog->isVisible());
        });
    };
    const QString typedName = folder.filePath(QStringLiteral("myset"));
    typeIntoFileDialog(QFileDialog::AcceptSave, typedName);
    AvailableWidget()->setFocus();
    QTest::keyClick(AvailableWidget(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(Answered());

    QCOMPARE(ShownTitle(Window()), QStringLiteral("myset.syx - Korvane"));
    QVERIFY(!App().library().setModified);
    // The size of a 32-voice DX7 bulk dump whatever the number of voices in use: 6 header bytes,
    // 32 voices of 128 bytes, a checksum and the end byte, so 6 + 4096 + 2 = 4104.
    QCOMPARE(QFileInfo(folder.filePath(QStringLiteral("myset.syx"))).size(), qint64{4104});
    QFile nameFile(folder.filePath(QStringLiteral("myset.txt")));
    QVERIFY(nameFile.open(QIODevice::ReadOnly));
    // The save writes a text file of the same base name beside the dump, with one numbered line
    // per voice. The three lines are looked for as one block, so their order and their CR LF
    // endings are checked too.
    const QString nameText = QString::fromLatin1(nameFile.readAll());
    QVERIFY2(nameText.contains("01 - " + names[0] + "\r\n02 - " + names[1] + "\r\n03 - " +
                               names[2] + "\r\n"),
             qPrintable(nameText));

    // New empties the saved set and forgets its file.
    if (App().settings().confirmListClear) {
        AnswerNextModal([](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            QCOMPARE(box->text(), QStringLiteral("Clear the list ?"));
            box->button(QMessageBox::Yes)->click();
        });
    }
    // The menu's keys work only in the active window; a window manager would give the
    // activation back when the dialog closed, Qt's offscreen plugin leaves that to us.
    const auto activateMainWindow = [this] {
        Window().activateWindow();
        return QTest::qWaitForWindowActive(&Window());
    };
    QVERIFY(activateMainWindow());
    QTest::keyClick(AvailableWidget(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(Answered());
    QCOMPARE(Window().SetList().Count(), 0);
    QCOMPARE(ShownTitle(Window()), QStringLiteral("Untitled - Korvane"));

    // Opening the saved file adds its three voices, named from the name file beside it.
    const QString saved = folder.filePath(QStringLiteral("myset.syx"));
    typeIntoFileDialog(QFileDialog::AcceptOpen, saved);
    QVERIFY(activateMainWindow());
    QTest::keyClick(AvailableWidget(), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(Answered());
    // The file has room for 32 voices but brings in three, so the unused slots are left out. They
    // are appended, which is why the loop below looks from position 32 on.
    QCOMPARE(Window().AvailableList().Count(), 32 + 3);
    for (int i = 0; i < 3; ++i) {
        const QString label = QString::fromStdString(Window().AvailableList().Label(32 + i));
        QVERIFY2(label.endsWith("] " + names[i]), qPrintable(label));
    }
}

void MainWindowTest::renameDialog_data() {
    // The columns are the typed name, the way the dialog is ended, and the label the entry must
    // have afterwards. In the first row 12 characters are typed and 10 arrive: "HORNSECTION1"
    // becomes "HORNSECTIO".
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("label");

    QTest::newRow("Enter accepts; the field takes 10 characters") << "HORNSECTION1"
                                                                  << "enter"
                                                                  << "[001] HORNSECTIO";
    QTest::newRow("OK accepts") << "HORN"
                                << "ok"
                                << "[001] HORN";
    QTest::newRow("Esc does nothing, Cancel cancels") << "HORN"
                                                      << "esc then cancel"
                                                      << "[001] BRASS 1";
    QTest::newRow("the close box cancels") << "HORN"
                                           << "close box"
                                           << "[001] BRASS 1";
}

void MainWindowTest::renameDialog() {
    QFETCH(QString, typed);
    QFETCH(QString, ending);
    QFETCH(QString, label);

    // Two entries, so that the check at the end can show that renaming the first left its
    // neighbour alone.
    FillSet(2);
    Window().SetList().Select(0);
    App().RefreshControlStates();

    AnswerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Rename Patch"));
        auto* edit = Find<QLineEdit>(dialog, "renameEdit");
        auto* ok = Find<QPushButton>(dialog, "renameOkButton");
        auto* cancel = Find<QPushButton>(dialog, "renameCancelButton");
        QCOMPARE(edit->text(), QStringLiteral("BRASS 1"));
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QVERIFY(ok->isDefault());

        edit->setFocus();
        // The field opens with the old name in it; selecting it all makes the typed text replace
        // that name and leaves the full ten characters free.
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        if (ending == QStringLiteral("enter")) {
            QTest::keyClick(edit, Qt::Key_Return);
        } else if (ending == QStringLiteral("ok")) {
            ok->click();
        } else if (ending == QStringLiteral("esc then cancel")) {
            QTest::keyClick(edit, Qt::Key_Escape);
            // QDialog closes on Esc by default, so this checks that the rename dialog holds the
            // key back. Cancel then ends it, as the row's name says.
            QVERIFY(dialog->isVisible());
            cancel->click();
        } else {
            dialog->close();
        }
        QVERIFY(!dialog->isVisible());
    });
    QTest::mouseClick(Find<QPushButton>(&Window(), "renameButton"), Qt::LeftButton);
    QVERIFY(Answered());

    QCOMPARE(QString::fromStdString(Window().SetList().Label(0)), label);
    // Renaming replaces the list item, and a new item would come up unselected if the selection
    // were not put back. A cancelled rename must leave it alone too.
    QCOMPARE(Window().SetList().SelectedPositions(), std::vector<int>{0});
    QCOMPARE(QString::fromStdString(Window().SetList().Label(1)),
             QStringLiteral("[002] STRINGS 1"));
}

void MainWindowTest::settingsDialog_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("applied");

    QTest::newRow("OK applies") << "ok" << true;
    QTest::newRow("Enter applies") << "enter" << true;
    QTest::newRow("Cancel keeps") << "cancel" << false;
    QTest::newRow("Esc keeps") << "esc" << false;
    QTest::newRow("the close box keeps") << "close box" << false;
}

void MainWindowTest::settingsDialog() {
    QFETCH(QString, ending);
    QFETCH(bool, applied);
    // A copy taken before the dialog opens. Everything expected later is worked out from it, so
    // the test does not depend on the default values and checks a cancel as strictly as an OK.
    const Settings before = App().settings();

    AnswerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Korvane Settings"));
        QStringList frames;
        for (const QGroupBox* frame : dialog->findChildren<QGroupBox*>())
            frames << frame->title();
        QCOMPARE(frames, (QStringList{QStringLiteral("Confirms"), QStringLiteral("MIDI")}));

        const std::pair<const char*, bool> boxes[] = {
            {"settingsConfirmListClear", before.confirmListClear},
            {"settingsConfirmRemove", before.confirmRemove},
            {"settingsConfirmSend", before.confirmSend},
            {"settingsAutoSelect", before.autoSelectLoaded},
            {"settingsWarnDx9Refusals", before.warnDx9Refusals},
        };
        for (const auto& [name, checked] : boxes) {
            auto* box = Find<QCheckBox>(dialog, name);
            QCOMPARE(box->isChecked(), checked);
            // Each box is flipped from its present state, so with OK all five settings must change
            // and with the other endings none. A box wired to the wrong setting would be noticed
            // only if the two differed at the start.
            QTest::mouseClick(box, Qt::LeftButton);
            QCOMPARE(box->isChecked(), !checked);
        }
        auto* warn = Find<QCheckBox>(dialog, "settingsWarnDx9Refusals");
        QCOMPARE(warn->text(), QStringLiteral("Warn of Voices the DX9 Cannot Load"));
        // The width the box asks for must fit in the width it was given; a longer text needs a
        // wider dialog.
        QVERIFY2(warn->sizeHint().width() <= warn->width(), "the check box text is not cut");
        auto* channel = Find<QComboBox>(dialog, "settingsChannel");
        QCOMPARE(channel->count(), 16);
        QCOMPARE(channel->itemText(0), QStringLiteral("1"));
        QCOMPARE(channel->itemText(15), QStringLiteral("16"));
        // Channels are numbered 1 to 16 and the rows of the box 0 to 15, hence the difference of
        // one. Picking row 15 below therefore means channel 16.
        QCOMPARE(channel->currentIndex(), before.sendMidiChannel.Number() - 1);
        channel->setCurrentIndex(15);
        QCOMPARE(Find<QPushButton>(dialog, "settingsPrepareDx9")->text(),
                 QStringLiteral("Prepare DX9"));

        if (ending == QStringLiteral("ok"))
            Find<QPushButton>(dialog, "settingsOkButton")->click();
        else if (ending == QStringLiteral("enter"))
            QTest::keyClick(channel, Qt::Key_Return);
        else if (ending == QStringLiteral("cancel"))
            Find<QPushButton>(dialog, "settingsCancelButton")->click();
        else if (ending == QStringLiteral("esc"))
            QTest::keyClick(channel, Qt::Key_Escape);
        else
            dialog->close();
        QVERIFY(!dialog->isVisible());
    });
    // trigger() does not return until the dialog has been closed, so the settings can be read
    // straight after it.
    Find<QAction>(&Window(), "settingsAction")->trigger();
    QVERIFY(Answered());

    const Settings after = App().settings();
    // Applied settings must be the opposite of what they were, kept ones the same; the conditional
    // covers both kinds of row with one line per setting.
    QCOMPARE(after.confirmListClear, applied ? !before.confirmListClear : before.confirmListClear);
    QCOMPARE(after.confirmRemove, applied ? !before.confirmRemove : before.confirmRemove);
    QCOMPARE(after.confirmSend, applied ? !before.confirmSend : before.confirmSend);
    QCOMPARE(after.autoSelectLoaded, applied ? !before.autoSelectLoaded : before.autoSelectLoaded);
    QCOMPARE(after.warnDx9Refusals, applied ? !before.warnDx9Refusals : before.warnDx9Refusals);
    QCOMPARE(after.sendMidiChannel.Number(), applied ? 16 : before.sendMidiChannel.Number());
}

void MainWindowTest::settingsDialogShowsChannel16() {
    // Opens the dialog twice. The first round must show row 0 and sets row 15; the second must
    // show row 15 and presses OK without touching it. The channel staying at 16 shows that the
    // highest one survives the way from settings to box and back, where an error of one would lose
    // it.
    for (int round = 0; round < 2; ++round) {
        int shown = -1;
        AnswerNextModal([&](QWidget* modal) {
            auto* channel = Find<QComboBox>(modal, "settingsChannel");
            shown = channel->currentIndex();
            if (round == 0)
                channel->setCurrentIndex(15);
            Find<QPushButton>(modal, "settingsOkButton")->click();
        });
        Find<QAction>(&Window(), "settingsAction")->trigger();
        QVERIFY(Answered());
        QCOMPARE(shown, round == 0 ? 0 : 15);
        QCOMPARE(App().settings().sendMidiChannel.Number(), 16);
    }
}

void MainWindowTest::aboutBox_data() {
    QTest::addColumn<QString>("ending");
    QTest::newRow("OK") << "ok";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("the close box") << "close box";
}

void MainWindowTest::aboutBox() {
    QFETCH(QString, ending);
    AnswerNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("About Korvane"));
        QCOMPARE(dialog->parentWidget(), &Window());
        // The version macro is a string literal, joined to the text before it by the
        // preprocessor's neighbour rule, so the box is compared with the version this test was
        // built with.
        QCOMPARE(Find<QLabel>(dialog, "aboutVersion")->text(),
                 QStringLiteral("Korvane V" KORVANE_VERSION));
        QVERIFY(!Find<QLabel>(dialog, "aboutSecondLine")->text().isEmpty());
        QVERIFY(!Find<QLabel>(dialog, "aboutIcon")->pixmap().isNull());
        auto* ok = Find<QPushButton>(dialog, "aboutOkButton");
        QVERIFY(ok->isDefault());

        if (ending == QStringLiteral("ok"))
            ok->click();
        else if (ending == QStringLiteral("enter"))
            QTest::keyClick(dialog, Qt::Key_Return);
        else if (ending == QStringLiteral("esc"))
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->close();
        QVERIFY(!dialog->isVisible());
    });
    Find<QAction>(&Window(), "aboutAction")->trigger();
    QVERIFY(Answered());
}

void MainWindowTest::messageBoxes() {
    // Each row pairs the program's own owner, icon and button values with the Qt ones they must
    // turn into, and a clicked button with the answer that must come back.
    const struct {
        BoxOwner owner;
        BoxIcon icon;
        BoxButtons buttons;
        QMessageBox::Icon qtIcon;
        QMessageBox::StandardButtons qtButtons;
        QMessageBox::StandardButton clicked;
        BoxAnswer answer;
    } rows[] = {
        {BoxOwner::MainWindow, BoxIcon::Warning, BoxButtons::Ok, QMessageBox::Warning,
         QMessageBox::Ok, QMessageBox::Ok, BoxAnswer::Ok},
        {BoxOwner::None, BoxIcon::Error, BoxButtons::Ok, QMessageBox::Critical, QMessageBox::Ok,
         QMessageBox::Ok, BoxAnswer::Ok},
        {BoxOwner::MainWindow, BoxIcon::Question, BoxButtons::YesNo, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, BoxAnswer::Yes},
        {BoxOwner::MainWindow, BoxIcon::Question, BoxButtons::YesNoCancel, QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No, BoxAnswer::No},
    };
    for (const auto& row : rows) {
        AnswerNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QCOMPARE(box->windowTitle(), QStringLiteral("Max DX9 Patches Reached"));
            // The text is passed in with CR LF and shown with a plain line feed, so the conversion
            // is checked together with the box.
            QCOMPARE(box->text(), QStringLiteral("Reached Maximum of 20 DX9 Patches\nAdded only "
                                                 "1 selected patch"));
            // A box with no owner must have no parent widget either; the others belong to the main
            // window.
            QCOMPARE(box->parentWidget(), row.owner == BoxOwner::MainWindow ? &Window() : nullptr);
            QCOMPARE(box->icon(), row.qtIcon);
            QCOMPARE(box->standardButtons(), row.qtButtons);
            box->button(row.clicked)->click();
        });
        const BoxAnswer answer = Window().ShowMessageBox(
            row.owner, "Reached Maximum of 20 DX9 Patches\r\nAdded only 1 selected patch",
            "Max DX9 Patches Reached", row.icon, row.buttons);
        QVERIFY(Answered());
        QCOMPARE(int(answer), int(row.answer));
    }
}

void MainWindowTest::outputPaneCountsCrLfPairs() {
    QPlainTextEdit edit;
    // A pane on a text widget of its own, apart from the main window, so that no message of the
    // program gets into the counts.
    qt::QtOutputPane pane(edit);
    // An empty pane has one line, the one the next text will go on, so the count is the number of
    // breaks plus one.
    QCOMPARE(pane.LineCount(), 1);

    // A pair split between two messages is still one break; lone CR and LF are none.
    pane.AppendAtEnd("first\r");
    // Together the two messages hold two pairs: the one split between them and the one at the end,
    // which makes three lines. The lone line feed after "second" and the lone CR after "still"
    // each show as a space.
    pane.AppendAtEnd("\nsecond\nstill\rsecond\r\n");
    QCOMPARE(pane.LineCount(), 3);
    QCOMPARE(edit.toPlainText(), QStringLiteral("first\nsecond still second\n"));

    // Output goes to the end whatever the user has selected.
    QTextCursor start = edit.textCursor();
    start.setPosition(0);
    // Selects the first three letters, as a user copying text might. Inserting at that cursor
    // would overwrite "fir" instead of adding a line at the end.
    start.setPosition(3, QTextCursor::KeepAnchor);
    edit.setTextCursor(start);
    pane.AppendAtEnd("third\r\n");
    QCOMPARE(edit.toPlainText(), QStringLiteral("first\nsecond still second\nthird\n"));
    QCOMPARE(pane.LineCount(), 4);

    pane.Clear();
    QCOMPARE(pane.LineCount(), 1);
    QVERIFY(edit.toPlainText().isEmpty());
}

void MainWindowTest::sendDoneFromAnotherThreadFinishesTheSend() {
    FillAvailable(1);
    Window().AvailableList().Select(0);
    App().DeviceChosen(0);

    QTest::mouseClick(Find<QPushButton>(&Window(), "availableSendButton"), Qt::LeftButton);
    // Queued but not yet reported as played out, so the device has to stay open at this point;
    // closing it now would cut the message off.
    QVERIFY(midi_->MessageQueued());
    QVERIFY(midi_->IsOpen());

    // The backend reports the send played out on its own thread; the window finishes it on
    // its thread, which closes the device.
    midi_->FireCompletionFromThread();
    // The report crosses from another thread to the window's and is handled by its event loop,
    // which QTRY_VERIFY keeps running. A plain check here could come too early.
    QTRY_VERIFY(!midi_->IsOpen());
    QCOMPARE(midi_->playedOut.size(), std::size_t{1});
    // One voice goes out as a single-voice dump: 6 header bytes, 155 of voice data, a checksum and
    // the end byte make 163.
    QCOMPARE(midi_->playedOut.front().size(), std::size_t{163});
}

void MainWindowTest::bulkSendShowsItsProgressUntilDone() {
    auto* bar = Window().findChild<QProgressBar*>(QStringLiteral("sendProgress"));
    // The poll timer is found by name so that the test can fire it itself and need not wait for
    // its interval.
    auto* poll = Window().findChild<QTimer*>(QStringLiteral("sendProgressTimer"));
    QVERIFY(bar != nullptr && poll != nullptr);
    QVERIFY(bar->isHidden());
    FillAvailable(3);
    Window().AvailableList().SelectRange(0, 2);
    App().DeviceChosen(0);
    // With the question switched off the click below goes straight to sending and no dialog needs
    // an answer.
    App().library().settings.confirmSend = false;

    QTest::mouseClick(Find<QPushButton>(&Window(), "availableSendButton"), Qt::LeftButton);
    // Three voices go out as a bulk dump, which is 4104 bytes long; a quarter of that is 1026, the
    // figure used below to get exactly 25%.
    QCOMPARE(midi_->sent.back().size(), std::size_t{4104});
    QVERIFY(poll->isActive());
    QVERIFY2(bar->isHidden(), "nothing shows before the first poll");

    // The backend reports a quarter of the dump on the wire; the poll shows it.
    midi_->bytesSent = 1026;
    // The signal is private to QTimer and cannot be emitted from outside, so it is invoked by
    // name. The handler runs before this returns, which makes the bar's state ready to check at
    // once.
    QMetaObject::invokeMethod(poll, "timeout");
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->value(), 25);
    QCOMPARE(bar->text(), QStringLiteral("Sending 25%"));

    midi_->FireCompletionFromThread();
    QTRY_VERIFY(!midi_->IsOpen());
    QVERIFY(bar->isHidden());
    // The poll must stop with the send, or it would go on asking a closed device for its progress.
    QVERIFY(!poll->isActive());
}

void MainWindowTest::dx9MarksInBothLists() {
    // The three kinds in one bank: position 0 loads unchanged, 1 is refused and 2 loads with
    // changes. The transfer below keeps that order, so the same checks serve for both lists.
    ImportDx9Bank("LRC");
    const QString refusal = QStringLiteral("Algorithm 18: the DX9 cannot load this voice");
    for (QListWidget* list : {AvailableWidget(), SetWidget()}) {
        // The set is empty on the first round. On reaching it, the three voices are transferred
        // with the button, so what is checked is that marks and tool tips come along with a
        // transfer.
        if (list == SetWidget()) {
            Window().AvailableList().SetAllSelected(true);
            App().RefreshControlStates();
            QTest::mouseClick(Find<QPushButton>(&Window(), "transferButton"), Qt::LeftButton);
            QCOMPARE(list->count(), 3);
        }
        QCOMPARE(list->item(0)->text(), QStringLiteral("[001] LVOICE 1  "));
        QCOMPARE(list->item(1)->text(), QStringLiteral("[002] RVOICE 2  "));
        // Two QIcon objects have the same key when they share their data, which makes this a check
        // for the very same icon. It works because the mark functions hand out one shared icon and
        // do not draw a new one per call.
        QCOMPARE(list->item(0)->icon().cacheKey(), qt::NoMarkIcon().cacheKey());
        QCOMPARE(list->item(1)->icon().cacheKey(), qt::Dx9RefusalIcon().cacheKey());
        // A voice that loads with changes carries no mark; the tool tip alone says what the DX9
        // does to it. The red mark is kept for voices that do not load.
        QCOMPARE(list->item(2)->icon().cacheKey(), qt::NoMarkIcon().cacheKey());
        QCOMPARE(list->item(0)->toolTip(),
                 QStringLiteral("Loads as DX9 algorithm 5; the DX9 keeps it unchanged"));
        QCOMPARE(list->item(1)->toolTip(), refusal);
        QCOMPARE(list->item(2)->toolTip(),
                 QStringLiteral("Loads as DX9 algorithm 5. The DX9 "
                                "changes it:\n- pitch envelope is ignored"));
    }
    QVERIFY(!qt::Dx9RefusalIcon().pixmap(16, 16).isNull());

    // Renaming replaces the set's item: the new one keeps the mark, under its new label.
    Window().SetList().SetAllSelected(false);
    Window().SetList().Select(1);
    App().RefreshControlStates();
    AnswerNextModal([](QWidget* modal) {
        auto* edit = Find<QLineEdit>(modal, "renameEdit");
        edit->setText(QStringLiteral("BAD ALG"));
        Find<QPushButton>(modal, "renameOkButton")->click();
    });
    QTest::mouseClick(Find<QPushButton>(&Window(), "renameButton"), Qt::LeftButton);
    QVERIFY(Answered());
    QCOMPARE(SetWidget()->item(1)->text(), QStringLiteral("[002] BAD ALG"));
    QCOMPARE(SetWidget()->item(1)->icon().cacheKey(), qt::Dx9RefusalIcon().cacheKey());
    QCOMPARE(SetWidget()->item(1)->toolTip(), refusal);
}

void MainWindowTest::marksKeepRowsTextHighAndTheListShowsTwelve() {
    // The same rows without marks, in a list of the window's font.
    QListWidget plain;
    plain.setFont(AvailableWidget()->font());
    plain.addItem(QStringLiteral("[002] RVOICE 2  "));
    const int plainRow = plain.sizeHintForRow(0);

    // Eighteen voices, more than the twelve rows that must fit. The refused ones are at positions
    // 1 and 15; the second is the one looked for in the painted list.
    ImportDx9Bank("LRCLLLLLLLLLLLLRLL");
    QListWidget* list = AvailableWidget();
    const int side = list->fontMetrics().height();
    QCOMPARE(qt::EntryMarkSide(list->fontMetrics()), side);
    QCOMPARE(list->iconSize(), QSize(side, side));
    QCOMPARE(list->item(1)->icon().cacheKey(), qt::Dx9RefusalIcon().cacheKey());
    // Drawn at the size shown, on 1x and 2x screens alike: never a scaled picture.
    for (const QIcon& mark : {qt::Dx9RefusalIcon(), qt::Dx9FittedIcon(), qt::NoMarkIcon()}) {
        // With a device pixel ratio of 2 the picture has twice as many pixels each way. An icon
        // holding one fixed size would fail one of the two lines.
        QCOMPARE(mark.pixmap(QSize(side, side), 1.0).size(), QSize(side, side));
        QCOMPARE(mark.pixmap(QSize(side, side), 2.0).size(), QSize(2 * side, 2 * side));
    }
    const QImage drawn = qt::Dx9RefusalIcon().pixmap(QSize(side, side), 2.0).toImage();
    // Looks at a point in the middle from left to right and a quarter of the way down, as the
    // picture is 2 × side pixels square.
    QCOMPARE(drawn.pixelColor(side, side / 2).rgb(), QColor(0xD0, 0x20, 0x20).rgb());

    // As painted: the disc of entry 16's mark (the import scrolled to it) spans the text line.
    const QImage painted = list->viewport()->grab().toImage();
    // The grabbed image is measured in device pixels and the row rectangle in logical ones, so the
    // rectangle is multiplied by the ratio before pixels are read.
    const qreal scale = painted.devicePixelRatio();
    const QRect refused(list->visualItemRect(list->item(15)).topLeft() * scale,
                        list->visualItemRect(list->item(15)).size() * scale);
    // The two limits start the wrong way round, at each other's ends. The first red pixel puts
    // them right; if none is found, bottom minus top stays at or below zero and the height check
    // fails as it should.
    int top = refused.bottom();
    int bottom = refused.top();
    for (int y = refused.top(); y <= refused.bottom(); ++y) {
        // Looks at the left end of the row alone, three mark widths, where the icon is drawn ahead
        // of the text.
        for (int x = refused.left(); x < refused.left() + 3 * side * scale; ++x) {
            const QColor colour = painted.pixelColor(x, y);
            // Takes in a range of reds and not one exact colour, as the edge pixels of the disc
            // are blended with the background.
            if (colour.red() > 0x90 && colour.green() < 0x50 && colour.blue() < 0x50) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // Up to two logical pixels may be missing from the height of the text line, which leaves room
    // for the blended pixels at the upper and lower edge that the colour test passes over.
    QVERIFY2(bottom - top + 1 >= (side - 2) * scale, qPrintable(QString::number(bottom - top + 1)));

    int shown = 0;
    for (int row = 0; row < list->count(); ++row) {
        // A mark taller than the text line would push the row up, and fewer voices would fit in
        // the list; the message gives both heights in pixels.
        QVERIFY2(list->visualItemRect(list->item(row)).height() <= plainRow,
                 qPrintable(QStringLiteral("row %1: %2 px, %3 without marks")
                                .arg(row)
                                .arg(list->visualItemRect(list->item(row)).height())
                                .arg(plainRow)));
        shown += InView(*list, row) ? 1 : 0;
    }
    // At the start size, on the smallest screen the window is made for (1366x768) too.
    QVERIFY2(shown >= 12, qPrintable(QString::number(shown)));
}

// A fit renders the voice many times over: long in an unoptimised build under sanitizers.
constexpr int kFitTimeout = 120000;

void MainWindowTest::sendAsksBeforeRefusedVoices_data() {
    // The three buttons of the question are found by object name. Of the two flags one says
    // whether a dump goes out and the other whether the entry ends up with the mark of a fitted
    // voice: Fit gives both, Send As Is the first alone, Cancel neither.
    QTest::addColumn<QString>("answer");  // the button's object name
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("fitted");
    QTest::newRow("Fit fits the refused voice, then sends") << "choiceFirstButton" << true << true;
    QTest::newRow("Send As Is sends") << "choiceSecondButton" << true << false;
    QTest::newRow("Cancel sends nothing") << "choiceCancelButton" << false << false;
}

void MainWindowTest::sendAsksBeforeRefusedVoices() {
    QFETCH(QString, answer);
    QFETCH(bool, sent);
    QFETCH(bool, fitted);
    // The list holds a refused voice and a good one, but only the refused one is selected, so the
    // question must name that voice alone.
    ImportDx9Bank("RL");
    Window().AvailableList().Select(0);
    App().DeviceChosen(0);
    App().RefreshControlStates();

    AnswerNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box != nullptr);
        QCOMPARE(box->windowTitle(), QStringLiteral("DX9 Cannot Load"));
        QCOMPARE(box->text(), QStringLiteral("The DX9 cannot load this voice and will ignore it:\n"
                                             "[001] RVOICE 1\n\nFit it to the DX9 before "
                                             "sending, or send it as it is ?"));
        QStringList buttons;
        // Styles may put an ampersand into a button's text for its keyboard mnemonic; it is taken
        // out so that the plain words can be compared.
        for (const QAbstractButton* button : box->buttons())
            buttons << button->text().remove(QLatin1Char('&'));
        // The order of buttons in a message box depends on the platform, so they are sorted before
        // the comparison.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Fit"),
                                       QStringLiteral("Send As Is")}));
        QCOMPARE(box->defaultButton(), Find<QPushButton>(box, "choiceFirstButton"));
        Find<QPushButton>(box, answer.toLatin1().constData())->click();
    });
    QTest::mouseClick(Find<QPushButton>(&Window(), "availableSendButton"), Qt::LeftButton);
    QVERIFY(Answered());
    // With Fit the click returns while the fit is still to be done, and the dump goes out at the
    // end of it. For the other two answers no fit runs and the wait is over at once.
    QTRY_VERIFY_WITH_TIMEOUT(!App().fitRunning(), kFitTimeout);
    QCOMPARE(midi_->sent.size(), std::size_t{sent ? 1u : 0u});
    QCOMPARE(AvailableWidget()->item(0)->icon().cacheKey(),
             fitted ? qt::Dx9FittedIcon().cacheKey() : qt::Dx9RefusalIcon().cacheKey());
}

// Ctrl+Z after each command gives the lists back as they were, selections with them, and
// Ctrl+Y does it again; the two items name the step.
void MainWindowTest::undoAndRedoKeysAfterEachCommand() {
    QAction* undo = Find<QAction>(&Window(), "undoAction");
    QAction* redo = Find<QAction>(&Window(), "redoAction");
    QCOMPARE(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(redo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    QCOMPARE(undo->text(), QStringLiteral("Undo"));
    // Remove and Clear List would otherwise ask first, and no answers are queued in this test.
    App().library().settings.confirmRemove = false;
    App().library().settings.confirmListClear = false;
    ImportDx9Bank("LRRLL");
    // What both lists show, with the record behind each label.
    const auto labels = [this] {
        // The record bytes are put in as well as the labels, because a fit changes a voice and
        // keeps its label. The bar after each store marks where one list ends, so a voice that
        // moved from one list to the other does not give the same result.
        std::vector<std::string> shown;
        for (const PatchStore* store :
             {&App().library().AvailableStore(), &App().library().SetStore()}) {
            for (int i = 0; i < store->Count(); ++i) {
                shown.push_back(store->list.Label(i));
                shown.emplace_back(store->Record(i).begin(), store->Record(i).end());
            }
            shown.push_back("|");
        }
        return shown;
    };
    const auto pick = [this](PatchList& list, std::initializer_list<int> positions) {
        // Starts from an empty selection each time, since Select() is called once per position and
        // what was selected before would otherwise be acted on too.
        list.SetAllSelected(false);
        for (const int p : positions)
            list.Select(p);
        App().RefreshControlStates();
    };
    struct Step {
        const char* undoText;
        std::function<void()> prepare;  // the selection the command acts on
        std::function<void()> run;
    };
    // The steps build on each other. The transfer puts three voices into the set, the first is
    // moved down, the third removed; then the two refused voices of the available list, positions
    // 1 and 2, are fitted and the list is cleared. As every round ends with a redo, the next finds
    // the command done.
    const Step steps[] = {
        {"Undo Transfer (3 voices)",
         [&] {
             pick(Window().AvailableList(), {0, 1, 3});
         },
         [&] {
             QTest::mouseClick(Find<QPushButton>(&Window(), "transferButton"), Qt::LeftButton);
         }},
        {"Undo Move Down", [&] { pick(Window().SetList(), {0}); },
         [&] { App().Command(MainWindowId::MoveDown); }},
        {"Undo Remove (1 voice)", [&] { pick(Window().SetList(), {2}); },
         [&] { App().Command(MainWindowId::SetRemove); }},
        {"Undo Fit to DX9 (2 voices)",
         [&] {
             AvailableWidget()->setFocus();
             pick(Window().AvailableList(), {1, 2});
         },
         [&] {
             QTest::keyClick(AvailableWidget(), Qt::Key_T, Qt::ControlModifier);
             // The fit works from the event loop after the key has returned, so the step waits for
             // its end. Taking the "after" picture sooner would compare a half-finished state.
             QTRY_VERIFY_WITH_TIMEOUT(!App().fitRunning(), kFitTimeout);
         }},
        {"Undo Clear List (5 voices)", [] {},
         [&] { App().Command(MainWindowId::AvailableClearList); }},
    };
    for (const Step& step : steps) {
        step.prepare();
        const std::vector<std::string> before = labels();
        const std::vector<int> selectedBefore = Window().AvailableList().SelectedPositions();
        step.run();
        const std::vector<std::string> after = labels();
        // If a command changed nothing, undoing it would seem to work whatever undo did, so a
        // change is required first.
        QVERIFY2(after != before, step.undoText);
        QCOMPARE(undo->text(), QString::fromUtf8(step.undoText));
        QVERIFY(undo->isEnabled());
        // A new command drops whatever could be redone; here that is already empty, since the
        // round before ended by redoing its one step.
        QVERIFY(!redo->isEnabled());

        QTest::keyClick(AvailableWidget(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(labels(), before);
        QCOMPARE(Window().AvailableList().SelectedPositions(), selectedBefore);
        // Skips the four letters of "Undo" and keeps the rest with its leading space: "Undo Move
        // Down" becomes "Redo Move Down".
        QCOMPARE(redo->text(), QStringLiteral("Redo") + QString::fromUtf8(step.undoText + 4));
        QVERIFY(redo->isEnabled());
        QTest::keyClick(AvailableWidget(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(labels(), after);
        QVERIFY(!redo->isEnabled());
    }
    // File > New clears the history.
    App().Command(MainWindowId::MenuNew);
    QCOMPARE(undo->text(), QStringLiteral("Undo"));
    QVERIFY(!undo->isEnabled());
}

void MainWindowTest::revertToOriginalAndNoTwoItemsShareAKey() {
    QAction* revert = Find<QAction>(&Window(), "revertToOriginalAction");
    QCOMPARE(revert->text(), QStringLiteral("Revert to Original"));
    ImportDx9Bank("R");
    AvailableWidget()->setFocus();
    Window().AvailableList().Select(0);
    App().RefreshControlStates();
    QVERIFY2(!revert->isEnabled(), "nothing fitted yet");
    // A copy and not a reference, because the fit is about to replace the record in the store and
    // the test needs the bytes from before.
    const PackedVoice original = App().library().AvailableStore().Record(0);
    QTest::keyClick(AvailableWidget(), Qt::Key_T, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!App().fitRunning(), kFitTimeout);
    QVERIFY(revert->isEnabled());
    revert->trigger();
    QCOMPARE(App().library().AvailableStore().Record(0), original);
    // The mark follows the voice: with its first data back, the DX9 refuses it again and the red
    // mark returns.
    QCOMPARE(AvailableWidget()->item(0)->icon().cacheKey(), qt::Dx9RefusalIcon().cacheKey());
    // Going back to the original is a step in the history like the others, so it can itself be
    // undone.
    QCOMPARE(Find<QAction>(&Window(), "undoAction")->text(),
             QStringLiteral("Undo Revert to Original (1 voice)"));

    QSet<QString> keys;
    // Goes through every action below the window, so a newly added item whose shortcut is already
    // taken fails here with the key named.
    for (QAction* action : Window().findChildren<QAction*>()) {
        if (action->shortcut().isEmpty())
            continue;
        const QString key = action->shortcut().toString();
        QVERIFY2(!keys.contains(key), qPrintable(key + " is given twice"));
        keys.insert(key);
    }
}

void MainWindowTest::fitToDx9FromItsKeyFitsAStepAtATimeAndMarksTheEntry() {
    QAction* fit = Find<QAction>(&Window(), "fitToDx9Action");
    QCOMPARE(fit->text(), QStringLiteral("Fit to DX9"));
    QCOMPARE(fit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    ImportDx9Bank("LRR");
    // The set is empty and has the focus, so Fit must be off even though the available list has
    // voices. The selection that counts is that of the focused list.
    SetWidget()->setFocus();
    QVERIFY2(!fit->isEnabled(), "nothing selected in the focused list");
    AvailableWidget()->setFocus();
    Window().AvailableList().SetAllSelected(true);
    App().RefreshControlStates();
    QVERIFY(fit->isEnabled());

    auto* bar = Find<QProgressBar>(&Window(), "sendProgress");
    QTest::keyClick(AvailableWidget(), Qt::Key_T, Qt::ControlModifier);
    // Nothing is fitted before the loop runs: the key returns at once.
    QVERIFY(App().fitRunning());
    // A second fit cannot be started while one is running. The item comes on again once the work
    // is done, as the later check shows.
    QVERIFY(!fit->isEnabled());
    // Fitting uses the same bar as sending, with its own words.
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->text(), QStringLiteral("Fitting 0%"));
    QTRY_VERIFY_WITH_TIMEOUT(!App().fitRunning(), kFitTimeout);
    QVERIFY(bar->isHidden());
    QVERIFY(fit->isEnabled());

    QListWidget* list = AvailableWidget();
    // The voice that loads unchanged was selected too, but it gets no mark: the fit leaves it
    // alone and says so in the pane.
    QCOMPARE(list->item(0)->icon().cacheKey(), qt::NoMarkIcon().cacheKey());
    for (int row : {1, 2}) {
        QCOMPARE(list->item(row)->icon().cacheKey(), qt::Dx9FittedIcon().cacheKey());
        QVERIFY2(list->item(row)->toolTip().startsWith(QStringLiteral(
                     "Fitted to the DX9:\n- DX7 algorithm 18 \u2192 DX9 algorithm ")),
                 qPrintable(list->item(row)->toolTip()));
    }
    const QString pane = Find<QPlainTextEdit>(&Window(), "outputPane")->toPlainText();
    QVERIFY2(pane.contains(QStringLiteral(
                 "[001] LVOICE 1   : needs no fit: the DX9 plays it as the DX7 does")),
             qPrintable(pane));
    QVERIFY2(pane.contains(QStringLiteral("[003] RVOICE 3   : fitted: DX7 algorithm 18 \u2192")),
             qPrintable(pane));

    // The mark: of the text line's side like the refusal mark, green where that one is red.
    const int side = list->fontMetrics().height();
    const QImage drawn = qt::Dx9FittedIcon().pixmap(QSize(side, side), 2.0).toImage();
    QCOMPARE(drawn.size(), QSize(2 * side, 2 * side));
    QCOMPARE(drawn.pixelColor(side, side / 2).rgb(), QColor(0x28, 0xA0, 0x48).rgb());
}

void MainWindowTest::fitToDx9ThoroughFromItsKeyFitsAStepAtATime() {
    QAction* thorough = Find<QAction>(&Window(), "fitToDx9ThoroughAction");
    // The thorough fit has its own item, key and undo text but shares the running state, the
    // progress bar and the resulting mark with the ordinary one.
    QCOMPARE(thorough->text(), QStringLiteral("Fit to DX9 (Thorough)"));
    QCOMPARE(thorough->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    ImportDx9Bank("R");
    AvailableWidget()->setFocus();
    Window().AvailableList().Select(0);
    App().RefreshControlStates();
    QVERIFY(thorough->isEnabled());

    QTest::keyClick(AvailableWidget(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(App().fitRunning());
    QVERIFY(!thorough->isEnabled());
    // While either kind of fit runs, both items are off.
    QVERIFY(!Find<QAction>(&Window(), "fitToDx9Action")->isEnabled());
    QCOMPARE(Find<QProgressBar>(&Window(), "sendProgress")->text(), QStringLiteral("Fitting 0%"));
    QTRY_VERIFY_WITH_TIMEOUT(!App().fitRunning(), kFitTimeout);
    QCOMPARE(AvailableWidget()->item(0)->icon().cacheKey(), qt::Dx9FittedIcon().cacheKey());
    QCOMPARE(Find<QAction>(&Window(), "undoAction")->text(),
             QStringLiteral("Undo Fit to DX9 (Thorough) (1 voice)"));
}

void MainWindowTest::closingTheWindowStopsAFit() {
    // Four voices that all need fitting. trigger() returns with the work still ahead, so the
    // window is closed in the middle of it.
    ImportDx9Bank("RRRR");
    AvailableWidget()->setFocus();
    Window().AvailableList().SetAllSelected(true);
    App().RefreshControlStates();
    Find<QAction>(&Window(), "fitToDx9Action")->trigger();
    QVERIFY(App().fitRunning());
    // The set is empty and unmodified, so no question about saving comes up and the window closes
    // at once.
    Window().close();
    QVERIFY(Window().Destroyed());
    QVERIFY(!App().fitRunning());
    QTest::qWait(50);  // a tick of the step timer left over would fit on a closed window
    QVERIFY(!App().output().LogIsOpen());
}

void MainWindowTest::editMenuSelectsInTheFocusedList() {
    QStringList menus;
    for (const QAction* action : Window().menuBar()->actions())
        menus << action->text();
    QCOMPARE(menus, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"),
                                 QStringLiteral("&DX9"), QStringLiteral("&Help")}));
    QCOMPARE(Find<QAction>(&Window(), "selectDx9ReadyAction")->text(),
             QStringLiteral("Select DX9-Ready"));
    QCOMPARE(Find<QAction>(&Window(), "selectDuplicatesAction")->text(),
             QStringLiteral("Select Duplicates"));

    // The letters give the positions: 0 loads unchanged, 1 and 3 are refused, 2 repeats the first
    // under another name and 4 loads with changes. The transfer puts the same five into the set,
    // so both lists can be searched with known results.
    ImportDx9Bank("LRDRC");
    Window().AvailableList().SetAllSelected(true);
    App().RefreshControlStates();
    QTest::mouseClick(Find<QPushButton>(&Window(), "transferButton"), Qt::LeftButton);
    Window().AvailableList().SetAllSelected(false);

    AvailableWidget()->setFocus();
    Find<QAction>(&Window(), "selectDx9ReadyAction")->trigger();
    // Ready means that the DX9 loads the voice, so the one it changes, at 4, is among them; the
    // two refused ones are left out.
    QCOMPARE(Window().AvailableList().SelectedPositions(), (std::vector<int>{0, 2, 4}));
    QVERIFY(Find<QPushButton>(&Window(), "transferButton")->isEnabled());
    QVERIFY(Window().SetList().SelectedPositions().empty());

    // From the menu bar the focus has left the lists: the one that had it last counts.
    SetWidget()->setFocus();
    Window().menuBar()->setFocus();
    Find<QAction>(&Window(), "selectDuplicatesAction")->trigger();
    // The second refused voice repeats the first; the changed voice differs from the first
    // only in its pitch envelope, which the DX9 drops.
    QCOMPARE(Window().SetList().SelectedPositions(), (std::vector<int>{2, 3, 4}));
    // Unchanged since the step before, which shows that the command went to the set alone.
    QCOMPARE(Window().AvailableList().SelectedPositions(), (std::vector<int>{0, 2, 4}));
}

// Preview plays from the list that has, or last had, the focus: the button and both Edit
// items follow that list's selection, with no MIDI device chosen.
void MainWindowTest::previewFollowsTheFocusedListsSelection() {
    auto* button = Find<QPushButton>(&Window(), "previewButton");
    QAction* asDx9 = Find<QAction>(&Window(), "previewAsDx9Action");
    QAction* original = Find<QAction>(&Window(), "previewOriginalAction");
    QCOMPARE(asDx9->text(), QStringLiteral("Preview as DX9"));
    QCOMPARE(asDx9->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QCOMPARE(original->text(), QStringLiteral("Preview Original"));
    QCOMPARE(original->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    QList<QKeySequence> keys;
    for (const QAction* action : Window().findChildren<QAction*>()) {
        if (action->shortcut().isEmpty())
            continue;
        QVERIFY2(!keys.contains(action->shortcut()), qPrintable(action->objectName()));
        keys << action->shortcut();
    }

    const auto enabled = [&] {
        // The button and both menu items must agree at all times. A disagreement gives a third
        // text that matches neither expected word, so it fails the comparison and says why.
        const bool on = button->isEnabled();
        if (asDx9->isEnabled() != on || original->isEnabled() != on)
            return QStringLiteral("button and menu items disagree");
        return on ? QStringLiteral("enabled") : QStringLiteral("disabled");
    };
    const auto click = [](QListWidget* list, int row, Qt::KeyboardModifiers modifiers = {}) {
        // A real click and not a call to Select(), because the preview needs both the focus and
        // the selection, and a click gives both at once.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers,
                          list->visualItemRect(list->item(row)).center());
    };
    FillSet(3);
    // No MIDI device is chosen in the whole test: the preview is played on the computer's audio
    // and does not wait for one.
    QCOMPARE(App().selectedDevice(), -1);
    QCOMPARE(enabled(), QStringLiteral("disabled"));

    click(AvailableWidget(), 1);
    QCOMPARE(enabled(), QStringLiteral("enabled"));
    click(AvailableWidget(), 2, Qt::ControlModifier);
    // With two voices selected there is no single one to play, so the preview goes off until a
    // plain click brings the selection back to one.
    QCOMPARE(enabled(), QStringLiteral("disabled"));
    click(AvailableWidget(), 2);
    QCOMPARE(enabled(), QStringLiteral("enabled"));

    // The set takes the focus with nothing selected in it.
    SetWidget()->setFocus();
    QCOMPARE(enabled(), QStringLiteral("disabled"));
    click(SetWidget(), 0);
    QCOMPARE(enabled(), QStringLiteral("enabled"));
    // Elsewhere, the list that had the focus last still counts.
    Find<QWidget>(&Window(), "outputPane")->setFocus();
    QCOMPARE(enabled(), QStringLiteral("enabled"));
    AvailableWidget()->setFocus();
    Window().AvailableList().SetAllSelected(false);
    App().RefreshControlStates();
    QCOMPARE(enabled(), QStringLiteral("disabled"));
}

void MainWindowTest::previewCommands_data() {
    QTest::addColumn<QString>("trigger");  // button, as DX9, original, Ctrl+P, Ctrl+Shift+P
    // The entry is a position in the bank "LRC": 0 plays as it is, 1 is refused by the DX9 and 2
    // is changed by it. The answer is what the scripted audio output returns, and the line is the
    // full text expected in the pane.
    QTest::addColumn<int>("entry");        // of the bank "LRC"
    QTest::addColumn<int>("answer");       // AudioResult
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("line");

    const int ok = int(AudioResult::Ok);
    QTest::newRow("the button plays as the DX9") << "button" << 0 << ok << ""
                                                 << "Preview: [001] LVOICE 1 as the DX9 plays it";
    QTest::newRow("Ctrl+P plays as the DX9") << "Ctrl+P" << 2 << ok << ""
                                             << "Preview: [003] CVOICE 3 as the DX9 plays it";
    QTest::newRow("Ctrl+Shift+P plays the original")
        << "Ctrl+Shift+P" << 2 << ok << ""
        << "Preview: [003] CVOICE 3 as the DX7 plays it";
    QTest::newRow("Preview Original plays a voice the DX9 refuses")
        << "original" << 1 << ok << ""
        << "Preview: [002] RVOICE 2 as the DX7 plays it";
    // The refusal is found before anything is played, so the queued audio answer is not used and
    // no sound is recorded.
    QTest::newRow("Preview as DX9 of a refused voice plays nothing")
        << "as DX9" << 1 << ok << ""
        << "Preview: [002] RVOICE 2 cannot play on the DX9 (algorithm 18)";
    QTest::newRow("no audio device") << "button" << 0 << int(AudioResult::NoDevice) << ""
                                     << "Preview: no audio device";
    QTest::newRow("a failing audio device")
        << "Ctrl+P" << 0 << int(AudioResult::DeviceFailed) << "Device or resource busy"
        << "Preview: the audio device failed: Device or resource busy";
}

void MainWindowTest::previewCommands() {
    QFETCH(QString, trigger);
    QFETCH(int, entry);
    QFETCH(int, answer);
    QFETCH(QString, detail);
    QFETCH(QString, line);

    ImportDx9Bank("LRC");
    Window().AvailableList().SetAllSelected(false);
    QTest::mouseClick(AvailableWidget()->viewport(), Qt::LeftButton, {},
                      AvailableWidget()->visualItemRect(AvailableWidget()->item(entry)).center());
    // The import has written its own report to the pane. Clearing it lets the comparison below be
    // made on the whole text, so extra lines would be noticed.
    QTest::mouseClick(Find<QPushButton>(&Window(), "clearOutputButton"), Qt::LeftButton);
    // Must be queued before the trigger, as the output gives its answer at the moment it is asked
    // to play.
    audio_->QueueResult({static_cast<AudioResult>(answer), detail.toStdString()});

    if (trigger == QStringLiteral("button"))
        QTest::mouseClick(Find<QPushButton>(&Window(), "previewButton"), Qt::LeftButton);
    else if (trigger == QStringLiteral("as DX9"))
        Find<QAction>(&Window(), "previewAsDx9Action")->trigger();
    else if (trigger == QStringLiteral("original"))
        Find<QAction>(&Window(), "previewOriginalAction")->trigger();
    else
        QTest::keyClick(AvailableWidget(), Qt::Key_P,
                        trigger == QStringLiteral("Ctrl+P")
                            ? Qt::ControlModifier
                            : Qt::ControlModifier | Qt::ShiftModifier);

    QCOMPARE(Find<QPlainTextEdit>(&Window(), "outputPane")->toPlainText(), line + "\n");
    // Sound is expected when the device answers Ok and the voice can play on the instrument asked
    // for; in the refused row the first holds and the second does not.
    const bool heard = answer == int(AudioResult::Ok) && !line.contains("cannot play");
    QCOMPARE(audio_->played.size(), heard ? 1u : 0u);
    if (heard) {
        QCOMPARE(audio_->played[0].sampleRate, 44100);
        QVERIFY(!audio_->played[0].samples.empty());
    }
    // Previewing must leave the selection alone, so the same voice can be played again or
    // transferred.
    QCOMPARE(Window().AvailableList().SelectedPositions(), std::vector<int>{entry});
}

namespace {

// A 32-voice bulk dump of `names.size()` distinct voices with those names; the other slots
// hold the filler of saved files.
std::vector<std::uint8_t> BulkDump(const std::vector<std::string>& names) {
    // Builds the dump front to back: header, 32 voice records, checksum, end byte. With 128-byte
    // records that comes to 4104 bytes, the full size the progress bar counts up to.
    std::vector<std::uint8_t> dump(kBulkHeader.begin(), kBulkHeader.end());
    for (std::size_t slot = 0; slot < 32; ++slot) {
        PackedVoice voice;
        voice.fill(0x2E);
        if (slot < names.size()) {
            for (std::size_t i = 0; i < packed::kName; ++i)
                voice[i] = static_cast<std::uint8_t>((i * 5 + slot * 11) & 0x3F);
            // Spaces are filled in first so that a short name is padded to the end of the field.
            // The copy after it does not check lengths, so a name must not be longer than the
            // field.
            std::fill(voice.begin() + packed::kName, voice.end(), std::uint8_t{' '});
            std::copy(names[slot].begin(), names[slot].end(), voice.begin() + packed::kName);
        }
        dump.insert(dump.end(), voice.begin(), voice.end());
    }
    // The checksum covers the voice data without the header, so it is worked out before it is
    // itself appended. The span is used up before push_back() can move the vector's memory.
    dump.push_back(DumpChecksum(std::span(dump).subspan(kDumpPayloadOffset)));
    dump.push_back(kSysExEnd);
    return dump;
}

}  // namespace

void MainWindowTest::receiveDialogBringsTheDumpInWithNamesGivenBack() {
    // The user's bank, dropped in: three voices under their own names.
    const std::filesystem::path bank = korvane::testing::WriteBytes(
        qt::ToPath(directory_->path()) / "bank.syx", BulkDump({"BRASS 1", "E.PIANO", "KOTO"}));
    App().ImportDroppedFiles({bank});
    // The slots with filler are not imported, so three named voices make three entries and not 32.
    QCOMPARE(Window().AvailableList().Count(), 3);
    // Devices are remembered by name and not by number. The dialog must find "DX9 In" at index 1
    // and open it without the user choosing.
    App().library().settings.receiveMidiDevice = "DX9 In";

    // The same voices as the DX9 sends them back: its own names, no final 0xF7.
    std::vector<std::uint8_t> sent = BulkDump({"DX9. 1", "DX9. 2", "DX9. 3"});
    sent.pop_back();
    AnswerNextModal([this, &sent](QWidget* modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("receiveDialog"));
        QCOMPARE(modal->windowTitle(), QStringLiteral("Receive from DX9"));
        auto* devices = modal->findChild<QComboBox*>(QStringLiteral("receiveDevice"));
        QCOMPARE(devices->currentText(), QStringLiteral("DX9 In"));  // the remembered one
        QVERIFY(modal->findChild<QLabel*>(QStringLiteral("receiveSteps"))
                    ->text()
                    .contains(QStringLiteral("\"MIDI TRANSMIT ?\"")));
        QVERIFY(input_->IsOpen());
        // The list has just one element, so the dialog opened the remembered device straight away
        // and did not try the first one before it.
        QCOMPARE(input_->opened, std::vector<int>{1});
        auto* start = modal->findChild<QPushButton*>(QStringLiteral("receiveStartFromKorvane"));
        QCOMPARE(start->text(), QStringLiteral("Start the dump from Korvane"));
        QVERIFY(start->isEnabled());

        const auto half = std::span<const std::uint8_t>(sent).first(2000);
        // Sent from another thread, as a MIDI driver would do. The progress bar changes once the
        // dialog's event loop has taken the bytes in, hence the QTRY below.
        QVERIFY(input_->DeliverFromThread(half, 100));
        auto* progress = modal->findChild<QProgressBar*>(QStringLiteral("receiveProgress"));
        QTRY_COMPARE(progress->value(), 2000);
        QCOMPARE(progress->maximum(), 4104);
        QVERIFY(modal->isVisible());
        // Completes the dump at 4103 bytes, one short of the bar's maximum because the end byte is
        // missing. The answer presses no button after this: the dialog is expected to close by
        // itself, and if it stayed open the watchdog would report it.
        QVERIFY(input_->DeliverFromThread(std::span<const std::uint8_t>(sent).subspan(2000), 100));
    });
    QTest::keyClick(AvailableWidget(), Qt::Key_R, Qt::ControlModifier);
    QVERIFY(Answered());

    QVERIFY(!input_->IsOpen());
    PatchList& list = Window().AvailableList();
    QCOMPARE(list.Count(), 6);
    // The new entries come after the three old ones and carry the user's names, padded to ten
    // characters, in place of "DX9. 1" and "DX9. 3".
    QCOMPARE(QString::fromStdString(list.Label(3)), QStringLiteral("[004] BRASS 1   "));
    QCOMPARE(QString::fromStdString(list.Label(5)), QStringLiteral("[006] KOTO      "));
    const QDir folder(directory_->path());
    // The received dump is kept as a file named after the fixed clock from init(), with a text
    // file of names beside it.
    QVERIFY(folder.exists(QStringLiteral("DX9 2026-12-16 102030.syx")));
    QVERIFY(folder.exists(QStringLiteral("DX9 2026-12-16 102030.txt")));
    QCOMPARE(App().settings().receiveMidiDevice, std::string("DX9 In"));
    QVERIFY(Find<QPushButton>(&Window(), "availableSelectAllButton")->isEnabled());
}

void MainWindowTest::receiveDialogWithoutInputSaysSo() {
    // Emptied after the program has started, which works because the inputs are looked up when the
    // dialog opens.
    input_->devices.clear();
    AnswerNextModal([this](QWidget* modal) {
        QVERIFY(!modal->findChild<QComboBox*>(QStringLiteral("receiveDevice"))->isEnabled());
        QVERIFY(modal->findChild<QLabel*>(QStringLiteral("receiveStatus"))
                    ->text()
                    .startsWith(QStringLiteral("There is no MIDI input device")));
        // No attempt to open an input may be made when there is none, and the start button must be
        // off for the same reason.
        QVERIFY(input_->opened.empty());
        QVERIFY(!modal->findChild<QPushButton*>(QStringLiteral("receiveStartFromKorvane"))
                     ->isEnabled());
        modal->findChild<QPushButton*>(QStringLiteral("receiveCancel"))->click();
    });
    Find<QAction>(&Window(), "receiveAction")->trigger();
    QVERIFY(Answered());
    QCOMPARE(Window().AvailableList().Count(), 0);
}

void MainWindowTest::voiceEditorFromItsKeyEditsAndOkReplacesTheEntry() {
    QAction* edit = Find<QAction>(&Window(), "editVoiceAction");
    QCOMPARE(edit->text(), QStringLiteral("Edit Voice..."));
    QCOMPARE(edit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    ImportDx9Bank("LL");
    AvailableWidget()->setFocus();
    Window().AvailableList().SetAllSelected(true);
    App().RefreshControlStates();
    // The editor works on one voice, so its item needs exactly one selected entry.
    QVERIFY2(!edit->isEnabled(), "two entries selected");
    Window().AvailableList().SetAllSelected(false);
    Window().AvailableList().Select(1);
    App().RefreshControlStates();
    QVERIFY(edit->isEnabled());

    // Set near the end of the answer. Answered() would be true as soon as the answer began, and a
    // failed check inside it returns from the lambda alone, so this flag is what shows that the
    // steps were carried out.
    bool opened = false;
    AnswerNextModal([&opened](QWidget* modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("voiceEditor"));
        QCOMPARE(modal->windowTitle(), QStringLiteral("Edit Voice"));
        auto* level = Find<QSpinBox>(modal, "op2.level");
        auto* envelope = Find<qt::PictureWidget>(modal, "envelopePicture.2");
        auto* algorithm = Find<qt::PictureWidget>(modal, "algorithmPicture");
        QVERIFY(level != nullptr && envelope != nullptr && algorithm != nullptr);
        QCOMPARE(level->maximum(), 99);
        const auto height = [envelope] {
            // The picture's y runs from 0 at the top to 1 at the bottom, so the smallest y is the
            // highest point. Starting from 1, a flat line along the bottom gives a height of 0.
            double top = 1;
            for (const auto& point : envelope->Shown().lines.front())
                top = std::min(top, point.y);
            return 1 - top;
        };
        // The bank's voices have rates of 0: give operator 2 a fast envelope held at full.
        for (const char* field : {"op2.eg.rate1", "op2.eg.rate2", "op2.eg.rate3", "op2.eg.level1",
                                  "op2.eg.level2", "op2.eg.level3"})
            Find<QSpinBox>(modal, field)->setValue(99);
        level->setValue(99);
        const double full = height();
        level->setValue(20);
        // The envelope's own levels stay at 99 while the output level drops from 99 to 20, so a
        // lower curve can come only from the output level being drawn in.
        QVERIFY2(full > 0.5 && height() < full / 4, "the picture follows the output level");
        auto* chosen = Find<QComboBox>(modal, "algorithm");
        chosen->setCurrentIndex(7);  // the DX9's algorithm 8: four carriers
        int carriers = 0;
        for (const auto& box : algorithm->Shown().boxes)
            carriers += box.carrier;
        QCOMPARE(carriers, 4);
        // Paste stays off until an operator has been copied, so there is something to paste
        // whenever it can be pressed.
        QVERIFY(!Find<QPushButton>(modal, "paste.3")->isEnabled());
        Find<QPushButton>(modal, "copy.2")->click();
        QVERIFY(Find<QPushButton>(modal, "paste.3")->isEnabled());
        Find<QPushButton>(modal, "compare")->click();
        // While comparing, the fields show the voice as it was opened and cannot be changed. The
        // second press brings the edited values back, which the check for 20 confirms.
        QVERIFY2(!level->isEnabled(), "comparing shows the voice as opened");
        QVERIFY(level->value() != 20);
        Find<QPushButton>(modal, "compare")->click();
        QCOMPARE(level->value(), 20);
        // An available entry offers voice 1; the store goes to the application, which
        // here may not press the DX9's buttons.
        auto* store = Find<QPushButton>(modal, "store");
        auto* voice = Find<QSpinBox>(modal, "storeVoice");
        QVERIFY(store != nullptr && voice != nullptr);
        QCOMPARE(store->text(), QStringLiteral("Store on the DX9 as voice"));
        QVERIFY(store->isEnabled() && voice->isEnabled());
        QCOMPARE(voice->value(), 1);
        QCOMPARE(voice->maximum(), 20);
        voice->setValue(5);
        store->click();
        opened = true;
        Find<QPushButton>(modal, "ok")->click();
    });
    // Set before the key is pressed, because the key press does not return until the editor has
    // been closed, and the store inside it already needs this setting.
    App().library().settings.pressDx9Buttons = PressDx9Buttons::Refused;
    QTest::keyClick(AvailableWidget(), Qt::Key_E, Qt::ControlModifier);
    QVERIFY(opened);
    // Read after OK, when the edited voice has replaced the record in the store.
    const PackedVoice record = App().library().AvailableStore().Record(1);
    QCOMPARE(ReadParameter(record, *FindParameter("op2.level")), 20);
    // The record numbers algorithms from 0, so 31 is the DX7's algorithm 32, the one the DX9's
    // algorithm 8 is stored as.
    QCOMPARE(int{record[packed::kAlgorithm]}, 31);
    const QString pane = Find<QPlainTextEdit>(&Window(), "outputPane")->toPlainText();
    QVERIFY2(pane.contains(QStringLiteral("[002] LVOICE 2   : edited")), qPrintable(pane));
    QVERIFY2(pane.contains(QStringLiteral("Korvane does not press the DX9's buttons")),
             qPrintable(pane));
}

void MainWindowTest::voiceEditorCancelAndTheRefusedVoicesQuestion() {
    ImportDx9Bank("LR");
    // Kept as a copy so that the whole record can be compared after the cancelled edit; one
    // changed byte would be enough to fail.
    const PackedVoice loaded = App().library().AvailableStore().Record(0);
    AvailableWidget()->setFocus();
    Window().AvailableList().Select(0);
    App().RefreshControlStates();
    AnswerNextModal([](QWidget* modal) {
        Find<QSpinBox>(modal, "op1.eg.rate1")->setValue(3);
        Find<QPushButton>(modal, "cancel")->click();
    });
    App().Command(MainWindowId::MenuEditVoice);
    QVERIFY(App().library().AvailableStore().Record(0) == loaded);

    Window().AvailableList().SetAllSelected(false);
    Window().AvailableList().Select(1);
    App().RefreshControlStates();
    QString question;
    // For a voice the DX9 refuses, a question comes before the editor. Answering No must end the
    // command there: if the editor opened after all, the watchdog would close it and cleanup()
    // would report it.
    AnswerNextModal([&question](QWidget* modal) {
        question = qobject_cast<QMessageBox*>(modal)->text();
        qobject_cast<QMessageBox*>(modal)->button(QMessageBox::No)->click();
    });
    App().Command(MainWindowId::MenuEditVoice);
    QVERIFY2(question.contains(QStringLiteral("DX7 algorithm 18")), qPrintable(question));
    // The voice is still one the DX9 does not load, so declining has not fitted it on the quiet.
    QVERIFY(!JudgeForDx9(App().library().AvailableStore().Record(1)).loads);
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
