#include "app/platform/qt/main_window.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <optional>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/application.h"
#include "app/ids.h"
#include "app/platform/qt/qt_dialogs.h"
#include "app/platform/qt/receive_dialog.h"
#include "app/platform/qt/voice_editor_dialog.h"

namespace korvane::qt {

namespace {

using Notification = Application::Notification;

enum class Kind { List, Button, Combo, Pane, Label, CentredLabel };

struct LayoutControl {
    std::optional<MainWindowId> id;  // none: the control has no id
    Kind kind;
    const char* text;
};

// The controls of layout 106 in its own order, which is also the order Tab moves through them.
// LayOutControls arranges them; see there for where each goes.
constexpr LayoutControl kLayout[] = {
    {MainWindowId::AvailableList, Kind::List, ""},
    {MainWindowId::Transfer, Kind::Button, "-->"},
    {MainWindowId::SetList, Kind::List, ""},
    {MainWindowId::AvailableSelectAll, Kind::Button, "Select All"},
    {MainWindowId::AvailableSelectNone, Kind::Button, "Select None"},
    {MainWindowId::AvailableRemove, Kind::Button, "Remove"},
    {MainWindowId::AvailableClearList, Kind::Button, "Clear List"},
    {MainWindowId::AvailableSend, Kind::Button, "Send"},
    {MainWindowId::SetSelectAll, Kind::Button, "Select All"},
    {MainWindowId::SetSelectNone, Kind::Button, "Select None"},
    {MainWindowId::SetRemove, Kind::Button, "Remove"},
    {MainWindowId::SetClearList, Kind::Button, "Clear List"},
    {MainWindowId::MoveUp, Kind::Button, "Move Up"},
    {MainWindowId::MoveDown, Kind::Button, "Move Down"},
    {MainWindowId::Rename, Kind::Button, "Rename"},
    {MainWindowId::SetSend, Kind::Button, "Send"},
    {MainWindowId::DeviceList, Kind::Combo, ""},
    {MainWindowId::ClearOutput, Kind::Button, "Clear Output"},
    {MainWindowId::OutputPane, Kind::Pane, ""},
    {MainWindowId::TitleText, Kind::CentredLabel, "Yamaha Korvane"},
    {MainWindowId::AvailableLabel, Kind::Label,
     "Available Patches - Files can be Dragged and Dropped Here"},
    {MainWindowId::OutputLabel, Kind::Label, "Output"},
    {MainWindowId::SetLabel, Kind::Label, "DX9 Patch Set"},
    {std::nullopt, Kind::CentredLabel, "MIDI Out Device"},
    {MainWindowId::PlayNote, Kind::Button, "Play Note"},
    {MainWindowId::Preview, Kind::Button, "Preview"},
};

// Sizes in dialog units: the narrowest a button and the device box get, the window's width
// and its height at start. The start height leaves a 1366x768 screen room for its taskbar
// and the window's title bar.
constexpr int kButtonWidth = 48;
constexpr int kDeviceBoxWidth = 117;
constexpr int kWindowWidth = 511;
constexpr int kWindowHeight = 350;
// Vertical shares of extra room: the two lists, then the output pane.
constexpr int kListsStretch = 3;
constexpr int kPaneStretch = 2;

struct MenuEntry {
    MainWindowId id;
    const char* text;
    QKeyCombination key;  // Qt::Key_unknown: no accelerator
};

constexpr QKeyCombination kNoKey{Qt::Key_unknown};

// The send progress bar stands in free space right of the device list (dialog units); it
// shows only while a dump is on the wire.
constexpr int kProgressWidth = 100;  // dialog units
constexpr std::chrono::milliseconds kProgressPoll{100};
// Which mark an item shows, kept beside it so that only changes are drawn.
constexpr int kMarkRole = Qt::UserRole + 1;
enum class ShownMark { None, Refused, Fitted };

// Menu 122 with accelerator table 122.
constexpr MenuEntry kFileMenu[] = {
    {MainWindowId::MenuNew, "New", Qt::CTRL | Qt::Key_N},
    {MainWindowId::MenuOpen, "Open", Qt::CTRL | Qt::Key_O},
    {MainWindowId::MenuReceive, "Receive from DX9...", Qt::CTRL | Qt::Key_R},
    {MainWindowId::MenuSave, "Save", Qt::CTRL | Qt::Key_S},
    {MainWindowId::MenuSaveAs, "Save As", Qt::CTRL | Qt::Key_A},
    {MainWindowId::MenuSettings, "Settings", kNoKey},
    {MainWindowId::MenuExit, "Exit", Qt::CTRL | Qt::Key_X},
};

// The Edit menu acts on the list that has, or last had, the focus.
constexpr MenuEntry kEditMenu[] = {
    {MainWindowId::MenuUndo, "Undo", Qt::CTRL | Qt::Key_Z},
    {MainWindowId::MenuRedo, "Redo", Qt::CTRL | Qt::Key_Y},
    {MainWindowId::MenuSelectDx9Ready, "Select DX9-Ready", kNoKey},
    {MainWindowId::MenuSelectDuplicates, "Select Duplicates", kNoKey},
    {MainWindowId::MenuFind, "Find...", Qt::CTRL | Qt::Key_F},
    {MainWindowId::MenuPreviewAsDx9, "Preview as DX9", Qt::CTRL | Qt::Key_P},
    {MainWindowId::MenuPreviewOriginal, "Preview Original", Qt::CTRL | Qt::SHIFT | Qt::Key_P},
    {MainWindowId::MenuFitToDx9, "Fit to DX9", Qt::CTRL | Qt::Key_T},
    {MainWindowId::MenuFitToDx9Thorough, "Fit to DX9 (Thorough)", Qt::CTRL | Qt::SHIFT | Qt::Key_T},
    {MainWindowId::MenuRevertToOriginal, "Revert to Original", kNoKey},
    {MainWindowId::MenuEditVoice, "Edit Voice...", Qt::CTRL | Qt::Key_E},
};

// Korvane presses the DX9's buttons: on the set's one selected entry, its position is the voice.
constexpr MenuEntry kDx9Menu[] = {
    {MainWindowId::MenuPrepareDx9, "Prepare DX9", kNoKey},
    {MainWindowId::MenuStoreOnDx9, "Store on the DX9 as Its Voice", kNoKey},
    {MainWindowId::MenuSelectOnDx9, "Select on the DX9", kNoKey},
};

bool IsAccelerator(const QKeyEvent& key) {
    const QKeyCombination pressed(key.modifiers() & ~Qt::KeypadModifier,
                                  static_cast<Qt::Key>(key.key()));
    const auto matches = [&](const MenuEntry& item) {
        return item.key.key() != Qt::Key_unknown && item.key == pressed;
    };
    return std::any_of(std::begin(kFileMenu), std::end(kFileMenu), matches) ||
           std::any_of(std::begin(kEditMenu), std::end(kEditMenu), matches);
}

bool IsClickKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space ||
           key == Qt::Key_Select;
}

// Rows as high as their text alone: an entry's mark (EntryMarkSide) stands in the text line.
// Qt's item views would add the icon's margins, and 2 pixels more, to the row's height.
class TextHighRowDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem text(option);
        initStyleOption(&text, index);
        text.features &= ~QStyleOptionViewItem::HasDecoration;
        text.icon = QIcon();
        const QWidget* widget = option.widget;
        const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        size.setHeight(
            style->sizeFromContents(QStyle::CT_ItemViewItem, &text, QSize(), widget).height());
        return size;
    }
};

QListWidget* MakeList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    const int markSide = EntryMarkSide(list->fontMetrics());
    list->setIconSize(QSize(markSide, markSide));
    list->setItemDelegate(new TextHighRowDelegate(list));
    return list;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), units_(QApplication::font()) {
    setWindowTitle(QStringLiteral("Korvane[*]"));

    BuildMenu();
    auto* client = new QWidget(this);
    BuildSendProgress(client);
    MakeControls(client);
    ConnectControls();
    LayOutControls(client);
    setCentralWidget(client);

    availableList_ = std::make_unique<QtPatchList>(*available_);
    setList_ = std::make_unique<QtPatchList>(*set_);
    pane_ = std::make_unique<QtOutputPane>(*output_);

    // The start size, within the screen's free area (without its taskbar), centred on it.
    QRect frame(QPoint(), units_.Size(kWindowWidth, kWindowHeight).expandedTo(minimumSizeHint()));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        frame.setSize(frame.size().boundedTo(free.size()));
        frame.moveCenter(free.center());
        frame.moveTop(std::max(frame.top(), free.top()));
        move(frame.topLeft());
    }
    resize(frame.size());
    // Accelerators and drops are looked at before the controls see them.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
}

void MainWindow::MakeControls(QWidget* client) {
    // The controls are made in the layout's order, which sets the Tab order; LayOutControls
    // only places them.
    for (const LayoutControl& entry : kLayout) {
        const QString text = QString::fromLatin1(entry.text);
        QWidget* control = nullptr;
        switch (entry.kind) {
            case Kind::List: {
                QListWidget* list = MakeList(client);
                const bool available = entry.id == MainWindowId::AvailableList;
                (available ? available_ : set_) = list;
                // Only the available list takes dropped files (see FilterDrop).
                list->setAcceptDrops(available);
                list->viewport()->setAcceptDrops(available);
                control = list;
                break;
            }
            case Kind::Button: {
                auto* button = new QPushButton(text, client);
                button->setEnabled(entry.id == MainWindowId::ClearOutput);
                button->setAutoDefault(false);
                button->setMinimumWidth(units_.X(kButtonWidth));
                control = button;
                break;
            }
            case Kind::Combo: {
                devices_ = new QComboBox(client);
                devices_->setEditable(false);
                devices_->setMinimumWidth(units_.X(kDeviceBoxWidth));
                devices_->setMaxVisibleItems(8);
                control = devices_;
                break;
            }
            case Kind::Pane: {
                output_ = new QPlainTextEdit(client);
                output_->setReadOnly(true);
                output_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                                 Qt::TextSelectableByKeyboard);
                output_->setLineWrapMode(QPlainTextEdit::NoWrap);
                output_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                output_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                output_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
                output_->setAcceptDrops(false);
                output_->viewport()->setAcceptDrops(false);
                control = output_;
                break;
            }
            case Kind::Label:
            case Kind::CentredLabel: {
                auto* label = new QLabel(text, client);
                label->setAlignment(entry.kind == Kind::CentredLabel
                                        ? Qt::AlignHCenter | Qt::AlignTop
                                        : Qt::AlignLeft | Qt::AlignTop);
                if (!entry.id) {
                    label->setObjectName(QStringLiteral("midiOutDeviceLabel"));
                    deviceLabel_ = label;
                }
                control = label;
                break;
            }
        }
        if (entry.id) {
            NameControl(control, *entry.id);
            controls_[*entry.id] = control;
        }
    }
}

void MainWindow::ConnectControls() {
    for (const MainWindowId id : {MainWindowId::AvailableList, MainWindowId::SetList}) {
        QListWidget* list = id == MainWindowId::AvailableList ? available_ : set_;
        connect(list, &QListWidget::itemSelectionChanged, this, [this, id] {
            // The adapter's own changes to the list are no user's choice.
            const QtPatchList& adapter =
                id == MainWindowId::AvailableList ? *availableList_ : *setList_;
            if (!adapter.Changing())
                Command(id, Notification::SelectionChanged);
        });
        connect(list, &QListWidget::doubleClicked, this,
                [this, id] { Command(id, Notification::DoubleClick); });
    }
    for (const LayoutControl& entry : kLayout) {
        if (entry.kind == Kind::Button) {
            connect(static_cast<QPushButton*>(controls_.at(*entry.id)), &QPushButton::clicked, this,
                    [this, id = *entry.id] { Command(id); });
        }
    }
    connect(devices_, &QComboBox::activated, this, [this](int index) {
        if (application_ == nullptr || destroyed_)
            return;
        const QVariant device = devices_->itemData(index);
        application_->DeviceChosen(device.isValid() ? std::optional<int>(device.toInt())
                                                    : std::nullopt);
    });
}

void MainWindow::LayOutControls(QWidget* client) {
    // Two columns, one per list: its label, the list, and its buttons in a grid of four
    // columns beneath it. The transfer button stands between them.
    const auto column = [&](MainWindowId label, MainWindowId list,
                            std::initializer_list<MainWindowId> firstRow,
                            std::initializer_list<MainWindowId> secondRow) {
        auto* box = new QVBoxLayout;
        box->addWidget(Control(label));
        box->addWidget(Control(list), 1);
        auto* buttons = new QGridLayout;
        int col = 0;
        for (const MainWindowId id : firstRow)
            buttons->addWidget(Control(id), 0, col++);
        // A short second row stands under the right end of the first.
        col = 4 - static_cast<int>(secondRow.size());
        for (const MainWindowId id : secondRow)
            buttons->addWidget(Control(id), 1, col++);
        box->addLayout(buttons);
        return box;
    };
    auto* lists = new QHBoxLayout;
    lists->addLayout(column(MainWindowId::AvailableLabel, MainWindowId::AvailableList,
                            {MainWindowId::AvailableSelectAll, MainWindowId::AvailableSelectNone,
                             MainWindowId::AvailableRemove, MainWindowId::AvailableClearList},
                            {MainWindowId::AvailableSend}),
                     1);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(Control(MainWindowId::Transfer));
    middle->addStretch(1);
    lists->addLayout(middle);
    lists->addLayout(column(MainWindowId::SetLabel, MainWindowId::SetList,
                            {MainWindowId::SetSelectAll, MainWindowId::SetSelectNone,
                             MainWindowId::SetRemove, MainWindowId::SetClearList},
                            {MainWindowId::MoveUp, MainWindowId::MoveDown, MainWindowId::Rename,
                             MainWindowId::SetSend}),
                     1);

    auto* outputEnd = new QHBoxLayout;
    outputEnd->addStretch(1);
    outputEnd->addWidget(Control(MainWindowId::ClearOutput));

    auto* whole = new QVBoxLayout(client);
    whole->addWidget(Control(MainWindowId::TitleText));
    whole->addLayout(lists, kListsStretch);
    whole->addSpacing(units_.Y(4));
    whole->addWidget(deviceLabel_, 0, Qt::AlignHCenter);
    // The send's progress shows to the right of the device box, which stays centred.
    auto* deviceRow = new QHBoxLayout;
    deviceRow->addStretch(1);
    deviceRow->addWidget(devices_);
    auto* progressSide = new QHBoxLayout;
    progressSide->addWidget(sendProgress_);
    progressSide->addStretch(1);
    deviceRow->addLayout(progressSide, 1);
    whole->addLayout(deviceRow);
    auto* noteRow = new QHBoxLayout;
    noteRow->addStretch(1);
    noteRow->addWidget(Control(MainWindowId::PlayNote));
    noteRow->addWidget(Control(MainWindowId::Preview));
    noteRow->addStretch(1);
    whole->addLayout(noteRow);
    whole->addWidget(Control(MainWindowId::OutputLabel));
    whole->addWidget(output_, kPaneStretch);
    whole->addLayout(outputEnd);
}

void MainWindow::BuildSendProgress(QWidget* client) {
    sendProgress_ = new QProgressBar(client);
    sendProgress_->setObjectName(QStringLiteral("sendProgress"));
    sendProgress_->setRange(0, 100);
    sendProgress_->setFormat(QStringLiteral("Sending %p%"));
    sendProgress_->setFixedWidth(units_.X(kProgressWidth));
    sendProgress_->hide();
    sendProgressTimer_ = new QTimer(this);
    sendProgressTimer_->setObjectName(QStringLiteral("sendProgressTimer"));
    sendProgressTimer_->setInterval(kProgressPoll);
    connect(sendProgressTimer_, &QTimer::timeout, this, [this] { RefreshSendProgress(); });
    // A zero-delay timer fires once the loop has handled what waits (input, painting): one
    // entry is fitted per tick.
    fitStepTimer_ = new QTimer(this);
    fitStepTimer_->setObjectName(QStringLiteral("fitStepTimer"));
    fitStepTimer_->setInterval(0);
    connect(fitStepTimer_, &QTimer::timeout, this, [this] { StepFit(); });
}

void MainWindow::WatchSendProgress() {
    if (application_ == nullptr || destroyed_)
        return;
    if (application_->sendPercent())
        sendProgressTimer_->start();
    if (application_->fitRunning() && !fitStepTimer_->isActive()) {
        fitStepTimer_->start();
        RefreshSendProgress();
    }
}

void MainWindow::StepFit() {
    if (application_ != nullptr && !destroyed_)
        application_->FitStep();
    if (application_ == nullptr || destroyed_ || !application_->fitRunning())
        fitStepTimer_->stop();
    RefreshSendProgress();
    // The last step sends when the send question asked for a fit first.
    WatchSendProgress();
}

void MainWindow::RefreshSendProgress() {
    const bool live = application_ != nullptr && !destroyed_;
    const std::optional<int> sending = live ? application_->sendPercent() : std::nullopt;
    const std::optional<int> fitting = live ? application_->fitPercent() : std::nullopt;
    if (!sending)
        sendProgressTimer_->stop();
    if (!sending && !fitting) {
        sendProgress_->hide();
        return;
    }
    sendProgress_->setFormat(sending ? QStringLiteral("Sending %p%")
                                     : QStringLiteral("Fitting %p%"));
    sendProgress_->setValue(sending ? *sending : *fitting);
    sendProgress_->show();
}

void MainWindow::BuildMenu() {
    const auto addItems = [this](QMenu* menu, const auto& items) {
        for (const MenuEntry& item : items) {
            QAction* action = menu->addAction(QString::fromLatin1(item.text));
            if (item.key.key() != Qt::Key_unknown) {
                action->setShortcut(QKeySequence(item.key));
                action->setShortcutContext(Qt::WindowShortcut);
            }
            menuItems_[item.id] = action;
        }
    };
    addItems(menuBar()->addMenu(QStringLiteral("&File")), kFileMenu);
    addItems(menuBar()->addMenu(QStringLiteral("&Edit")), kEditMenu);
    addItems(menuBar()->addMenu(QStringLiteral("&DX9")), kDx9Menu);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    menuItems_[MainWindowId::MenuAbout] = help->addAction(QStringLiteral("&About ..."));

    for (auto& [id, action] : menuItems_) {
        NameControl(action, id);
        if (id == MainWindowId::MenuFind)
            connect(action, &QAction::triggered, this, &MainWindow::Find);
        else
            connect(action, &QAction::triggered, this, [this, id = id] { Command(id); });
    }
}

void MainWindow::Find() {
    if (application_ == nullptr || destroyed_)
        return;
    QInputDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Find"));
    dialog.setLabelText(focusedListId_ == MainWindowId::SetList
                            ? QStringLiteral("Select the set's patches whose name contains:")
                            : QStringLiteral("Select the available patches whose name contains:"));
    dialog.setInputMode(QInputDialog::TextInput);
    if (auto* field = dialog.findChild<QLineEdit*>())
        field->setMaxLength(kRenameMaxLength);
    if (dialog.exec() != QDialog::Accepted || dialog.textValue().isEmpty())
        return;
    application_->FindEntries(focusedListId_ == MainWindowId::SetList
                                  ? Application::FindIn::Set
                                  : Application::FindIn::Available,
                              dialog.textValue().toStdString());
}

void MainWindow::Attach(Application& application) {
    application_ = &application;
}

void MainWindow::PostSendDone() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (application_ != nullptr && !destroyed_)
                application_->SendDone();
            RefreshSendProgress();
        },
        Qt::QueuedConnection);
}

void MainWindow::Command(MainWindowId id, Notification notification) {
    if (application_ == nullptr || destroyed_)
        return;
    application_->Command(id, notification);
    WatchSendProgress();
}

QWidget* MainWindow::Control(MainWindowId id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

QAction* MainWindow::MenuItem(MainWindowId id) const {
    const auto found = menuItems_.find(id);
    return found != menuItems_.end() ? found->second : nullptr;
}

ChoiceAnswer MainWindow::AskChoice(std::string_view text, std::string_view title,
                                   std::string_view first, std::string_view second) {
    return RunChoiceBox(this, text, title, first, second);
}

BoxAnswer MainWindow::ShowMessageBox(BoxOwner owner, std::string_view text, std::string_view title,
                                     BoxIcon icon, BoxButtons buttons) {
    return RunMessageBox(owner == BoxOwner::MainWindow ? this : nullptr, text, title, icon,
                         buttons);
}

std::optional<std::string> MainWindow::RunRenameDialog(std::string_view name) {
    RenameDialog dialog(this, name);
    // The rename dialog opens at a fixed place over the set list.
    dialog.move(set_->mapToGlobal(QPoint(units_.X(12), -units_.Y(15))));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Name();
}

std::optional<SaveDialogChoice> MainWindow::RunSaveDialog(std::string_view initialName) {
    return RunSaveFileDialog(initialName);
}

std::vector<std::filesystem::path> MainWindow::RunOpenDialog() {
    return RunOpenFileDialog(this);
}

bool MainWindow::RunSettingsDialog(Settings& settings) {
    SettingsDialog dialog(this, settings, [this](MidiChannel channel) {
        if (application_)
            application_->PrepareDx9On(channel);
    });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings = dialog.Result();
    return true;
}

void MainWindow::ShowAboutBox() {
    AboutDialog dialog(this);
    dialog.exec();
}

bool MainWindow::RunVoiceEditor(VoiceEditorSession& session, const EditorStart& start) {
    VoiceEditorDialog dialog(this, session, start);
    return dialog.exec() == QDialog::Accepted;
}

void MainWindow::RunReceiveDialog(ReceiveSession& session, std::optional<std::size_t> chosen) {
    ReceiveDialog dialog(this, session, chosen);
    dialog.exec();
}

void MainWindow::SetWindowTitle(std::string_view title) {
    // "[*]" would otherwise stand for the window's modified mark.
    QString shown = ToQString(title);
    shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    // The mark follows the file's name: "myset.syx* - Korvane" while the set has changes.
    static const QString kProgramPart = QStringLiteral(" - Korvane");
    const qsizetype end =
        shown.endsWith(kProgramPart) ? shown.size() - kProgramPart.size() : shown.size();
    shown.insert(end, QStringLiteral("[*]"));
    setWindowTitle(shown);
}

void MainWindow::ShowSetModified(bool modified) {
    setWindowModified(modified);
}

void MainWindow::SetControlEnabled(MainWindowId id, bool enabled) {
    if (QAction* item = MenuItem(id))
        item->setEnabled(enabled);
    else if (QWidget* control = Control(id))
        control->setEnabled(enabled);
}

void MainWindow::SetMenuItemText(MainWindowId id, std::string_view text) {
    if (QAction* item = MenuItem(id))
        item->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void MainWindow::SetDeviceEntries(const std::vector<DeviceEntry>& devices) {
    std::vector<DeviceEntry> sorted = devices;
    std::stable_sort(sorted.begin(), sorted.end(), [](const DeviceEntry& a, const DeviceEntry& b) {
        return ToQString(a.name).compare(ToQString(b.name), Qt::CaseInsensitive) < 0;
    });
    devices_->clear();
    for (const DeviceEntry& device : sorted)
        devices_->addItem(ToQString(device.name), device.deviceNumber);
    devices_->setCurrentIndex(-1);
    // With nothing to choose, the greyed box says why.
    devices_->setPlaceholderText(sorted.empty() ? QStringLiteral("No MIDI output device")
                                                : QString());
    devices_->setEnabled(!sorted.empty());
    devicesListed_ = true;
}

void MainWindow::DestroyMainWindow() {
    if (destroyed_)
        return;
    destroyed_ = true;
    // From inside closeEvent this close() does nothing: that event is then accepted instead.
    close();
    if (application_ != nullptr)
        application_->Destroy();
    emit windowDestroyed();
}

void MainWindow::ShowEntryMarks(MainWindowId listId, const std::vector<EntryMark>& marks) {
    QListWidget* list = listId == MainWindowId::SetList ? set_ : available_;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        const auto at = static_cast<std::size_t>(i);
        const ShownMark mark = at >= marks.size()  ? ShownMark::None
                               : marks[at].fitted  ? ShownMark::Fitted
                               : marks[at].refused ? ShownMark::Refused
                                                   : ShownMark::None;
        const QString tooltip = at < marks.size() ? ToQString(marks[at].tooltip) : QString();
        const QVariant shown = item->data(kMarkRole);
        if (!shown.isValid() || shown.toInt() != static_cast<int>(mark)) {
            item->setIcon(mark == ShownMark::Fitted    ? Dx9FittedIcon()
                          : mark == ShownMark::Refused ? Dx9RefusalIcon()
                                                       : NoMarkIcon());
            item->setData(kMarkRole, static_cast<int>(mark));
        }
        if (item->toolTip() != tooltip)
            item->setToolTip(tooltip);
    }
    // A mark drawn for the first time makes its row taller: what was scrolled into view stays.
    (listId == MainWindowId::SetList ? setList_ : availableList_)->ShowEntryAgain();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The application decides: it ends the window through DestroyMainWindow, or keeps it.
    if (!destroyed_ && application_ != nullptr)
        application_->RequestClose();
    event->setAccepted(destroyed_ || application_ == nullptr);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Paint:
            if (watched == this && !painted_) {
                painted_ = true;
                // The MIDI system is asked only once the window is on the screen (unless the
                // program that made the window has had the devices listed already). The icon
                // waits too: the window system takes every size of it, decoded.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (application_ == nullptr || destroyed_)
                            return;
                        setWindowIcon(ProgramIcon());
                        if (!devicesListed_)
                            application_->ListDevices();
                    },
                    Qt::QueuedConnection);
            }
            break;
        case QEvent::FocusIn: {
            const MainWindowId before = focusedListId_;
            if (watched == available_)
                focusedListId_ = MainWindowId::AvailableList;
            else if (watched == set_)
                focusedListId_ = MainWindowId::SetList;
            // Preview acts on the list that had the focus last.
            if (focusedListId_ != before && application_ != nullptr && !destroyed_)
                application_->RefreshControlStates();
            break;
        }
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* target = qobject_cast<QWidget*>(watched);
            if (target != nullptr && target->window() == this)
                return FilterKey(target, event);
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            if (watched == available_ || watched == available_->viewport())
                return FilterDrop(watched, event);
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::FilterKey(QWidget* target, QEvent* event) {
    auto* key = static_cast<QKeyEvent*>(event);
    // A held key repeats its press; a button is clicked once per press all the same.
    if (key->isAutoRepeat() && IsClickKey(key->key()) && qobject_cast<QAbstractButton*>(target)) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyRelease)
        return false;
    if (IsAccelerator(*key)) {
        // The menu's keys win over the controls' own (Ctrl+A is Save As, not select-all,
        // and Ctrl+X is Exit, not cut). A key whose menu item is greyed does nothing.
        event->ignore();
        return true;
    }
    // Outside the client area (in the menu bar) Enter and Esc keep their own handling.
    QWidget* const client = centralWidget();
    if (event->type() != QEvent::KeyPress || (target != client && !client->isAncestorOf(target))) {
        return false;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Enter gives a focused button's command and does nothing anywhere else.
        if (auto* button = qobject_cast<QPushButton*>(target); button && button->isEnabled())
            button->click();
        return true;
    }
    return false;
}

bool MainWindow::FilterDrop(QObject* watched, QEvent* event) {
    auto* drop = static_cast<QDropEvent*>(event);
    const QList<QUrl> urls = drop->mimeData()->hasUrls() ? drop->mimeData()->urls() : QList<QUrl>();
    const bool hasFiles =
        std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
    if (!hasFiles || application_ == nullptr || destroyed_) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (event->type() != QEvent::Drop)
        return true;
    // A drop on the list's frame or scroll bars has no point inside the list's client area.
    if (watched != available_->viewport()) {
        application_->DropPointFailed();
        return true;
    }
    // An item that is no local file is one whose path cannot be had: an empty path.
    std::vector<std::filesystem::path> paths;
    for (const QUrl& url : urls)
        paths.push_back(url.isLocalFile() ? ToPath(url.toLocalFile()) : std::filesystem::path());
    application_->ImportDroppedFiles(paths);
    return true;
}

}  // namespace korvane::qt
