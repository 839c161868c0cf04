#include "app/platform/qt/main_window.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include "app/application.h"
#include "app/ids.h"
#include "app/platform/qt/qt_dialogs.h"
#include "app/platform/qt/receive_dialog.h"

namespace korvane::qt {

namespace {

using Notification = Application::Notification;

enum class Kind { List, Button, Combo, Pane, Label, CentredLabel };

struct LayoutControl {
    int id;  // -1: the control has no id
    Kind kind;
    const char* text;
    int x, y, width, height;  // dialog units
};

// Layout 106 in its own order, which is also the order Tab moves through it.
constexpr LayoutControl kLayout[] = {
    {ids::kAvailableList, Kind::List, "", 12, 30, 204, 166},
    {ids::kTransfer, Kind::Button, "-->", 229, 103, 48, 13},
    {ids::kSetList, Kind::List, "", 288, 30, 200, 165},
    {ids::kAvailableSelectAll, Kind::Button, "Select All", 13, 205, 48, 13},
    {ids::kAvailableSelectNone, Kind::Button, "Select None", 64, 205, 48, 13},
    {ids::kAvailableRemove, Kind::Button, "Remove", 115, 205, 48, 13},
    {ids::kAvailableClearList, Kind::Button, "Clear List", 165, 205, 48, 13},
    {ids::kAvailableSend, Kind::Button, "Send", 165, 223, 48, 14},
    {ids::kSetSelectAll, Kind::Button, "Select All", 288, 205, 48, 13},
    {ids::kSetSelectNone, Kind::Button, "Select None", 339, 205, 48, 13},
    {ids::kSetRemove, Kind::Button, "Remove", 389, 205, 48, 13},
    {ids::kSetClearList, Kind::Button, "Clear List", 439, 205, 48, 13},
    {ids::kMoveUp, Kind::Button, "Move Up", 288, 223, 48, 13},
    {ids::kMoveDown, Kind::Button, "Move Down", 339, 223, 48, 13},
    {ids::kRename, Kind::Button, "Rename", 390, 223, 47, 13},
    {ids::kSetSend, Kind::Button, "Send", 439, 223, 48, 13},
    {ids::kDeviceList, Kind::Combo, "", 194, 252, 117, 78},
    {ids::kClearOutput, Kind::Button, "Clear Output", 437, 395, 48, 13},
    {ids::kOutputPane, Kind::Pane, "", 25, 295, 460, 92},
    {ids::kTitleText, Kind::CentredLabel, "Yamaha Korvane", 135, 10, 236, 8},
    {ids::kAvailableLabel, Kind::Label, "Available Patches - Files can be Dragged and Dropped Here",
     12, 21, 202, 8},
    {ids::kOutputLabel, Kind::Label, "Output", 20, 284, 24, 8},
    {ids::kSetLabel, Kind::Label, "DX9 Patch Set", 288, 21, 81, 8},
    {-1, Kind::CentredLabel, "MIDI Out Device", 210, 242, 84, 8},
    {ids::kPlayNote, Kind::Button, "Play Note", 231, 268, 48, 14},
};

struct MenuEntry {
    int id;
    const char* text;
    QKeyCombination key;  // Qt::Key_unknown: no accelerator
};

constexpr QKeyCombination kNoKey{Qt::Key_unknown};

// Menu 122 with accelerator table 122.
constexpr MenuEntry kFileMenu[] = {
    {ids::kMenuNew, "New", Qt::CTRL | Qt::Key_N},
    {ids::kMenuOpen, "Open", Qt::CTRL | Qt::Key_O},
    {ids::kMenuReceive, "Receive from DX9...", Qt::CTRL | Qt::Key_R},
    {ids::kMenuSave, "Save", Qt::CTRL | Qt::Key_S},
    {ids::kMenuSaveAs, "Save As", Qt::CTRL | Qt::Key_A},
    {ids::kMenuSettings, "Settings", kNoKey},
    {ids::kMenuExit, "Exit", Qt::CTRL | Qt::Key_X},
};

bool IsAccelerator(const QKeyEvent& key) {
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return false;
    return std::any_of(std::begin(kFileMenu), std::end(kFileMenu), [&](const MenuEntry& item) {
        return item.key.key() != Qt::Key_unknown && item.key.key() == key.key();
    });
}

QListWidget* MakeList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    return list;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), units_(QApplication::font()) {
    setWindowTitle(QStringLiteral("Korvane"));
    setWindowIcon(ProgramIcon());
    // Fixed size: a title bar with a minimise box and the system menu, no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);

    BuildMenu();
    auto* client = new QWidget(this);
    BuildControls(client);
    setCentralWidget(client);
    // The layout's size includes the menu bar, which takes its height from the client area.
    const QSize layout = units_.Size(511, 435);
    client->setFixedSize(layout.width(), layout.height() - menuBar()->sizeHint().height());
    setFixedSize(layout);

    availableList_ = std::make_unique<QtPatchList>(*available_);
    setList_ = std::make_unique<QtPatchList>(*set_);
    pane_ = std::make_unique<QtOutputPane>(*output_);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), layout);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Accelerators and drops are looked at before the controls see them.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
}

void MainWindow::BuildControls(QWidget* client) {
    for (const LayoutControl& entry : kLayout) {
        const QString text = QString::fromLatin1(entry.text);
        QRect rect = units_.Rect(entry.x, entry.y, entry.width, entry.height);
        QWidget* control = nullptr;
        switch (entry.kind) {
            case Kind::List: {
                QListWidget* list = MakeList(client);
                const bool available = entry.id == ids::kAvailableList;
                (available ? available_ : set_) = list;
                connect(list, &QListWidget::itemSelectionChanged, this, [this, available] {
                    QtPatchList& adapter = available ? *availableList_ : *setList_;
                    if (!adapter.Changing())
                        Command(available ? ids::kAvailableList : ids::kSetList,
                                Notification::SelectionChanged);
                });
                connect(list, &QListWidget::doubleClicked, this, [this, available] {
                    Command(available ? ids::kAvailableList : ids::kSetList,
                            Notification::DoubleClick);
                });
                // Only the available list takes dropped files (see FilterDrop).
                list->setAcceptDrops(available);
                list->viewport()->setAcceptDrops(available);
                control = list;
                break;
            }
            case Kind::Button: {
                auto* button = new QPushButton(text, client);
                button->setEnabled(entry.id == ids::kClearOutput);
                button->setAutoDefault(false);
                connect(button, &QPushButton::clicked, this,
                        [this, id = entry.id] { Command(id); });
                control = button;
                break;
            }
            case Kind::Combo: {
                devices_ = new QComboBox(client);
                devices_->setEditable(false);
                // The layout's height includes the opened list; the closed box keeps the
                // style's height, and the opened list gets what is left.
                const int closed = devices_->sizeHint().height();
                devices_->setMaxVisibleItems(
                    std::max(1, (rect.height() - closed) / devices_->fontMetrics().height()));
                rect.setHeight(closed);
                connect(devices_, &QComboBox::activated, this, [this](int index) {
                    if (application_ == nullptr || destroyed_)
                        return;
                    const QVariant device = devices_->itemData(index);
                    application_->DeviceChosen(device.isValid() ? std::optional<int>(device.toInt())
                                                                : std::nullopt);
                });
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
                if (entry.id < 0)
                    label->setObjectName(QStringLiteral("midiOutDeviceLabel"));
                // A font wider than the layout's own may need more room than the layout
                // gives; the labels stand in free space, so they grow rather than clip.
                const int missing = label->sizeHint().width() - rect.width();
                if (missing > 0) {
                    const int left = entry.kind == Kind::CentredLabel ? missing / 2 : 0;
                    rect.adjust(-left, 0, missing - left, 0);
                }
                control = label;
                break;
            }
        }
        control->setGeometry(rect);
        if (entry.id >= 0) {
            SetControlId(control, entry.id);
            controls_[entry.id] = control;
        }
    }
}

void MainWindow::BuildMenu() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    for (const MenuEntry& item : kFileMenu) {
        QAction* action = file->addAction(QString::fromLatin1(item.text));
        if (item.key.key() != Qt::Key_unknown) {
            action->setShortcut(QKeySequence(item.key));
            action->setShortcutContext(Qt::WindowShortcut);
        }
        menuItems_[item.id] = action;
    }
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    menuItems_[ids::kMenuAbout] = help->addAction(QStringLiteral("&About ..."));

    for (auto& [id, action] : menuItems_) {
        SetControlId(action, id);
        connect(action, &QAction::triggered, this, [this, id = id] { Command(id); });
    }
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
        },
        Qt::QueuedConnection);
}

void MainWindow::Command(int id, Notification notification) {
    if (application_ == nullptr || destroyed_)
        return;
    application_->Command(id, notification);
}

QWidget* MainWindow::Control(int id) const {
    const auto found = controls_.find(id);
    return found != controls_.end() ? found->second : nullptr;
}

QAction* MainWindow::MenuItem(int id) const {
    const auto found = menuItems_.find(id);
    return found != menuItems_.end() ? found->second : nullptr;
}

BoxAnswer MainWindow::ShowMessageBox(BoxOwner owner, std::string_view text, std::string_view title,
                                     BoxIcon icon, BoxButtons buttons) {
    return RunMessageBox(owner == BoxOwner::MainWindow ? this : nullptr, text, title, icon,
                         buttons);
}

std::optional<std::string> MainWindow::RunRenameDialog(std::string_view name) {
    RenameDialog dialog(this, name);
    // The rename dialog opens at a fixed place over the set list.
    dialog.move(centralWidget()->mapToGlobal(QPoint(units_.X(300), units_.Y(15))));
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
    SettingsDialog dialog(this, settings);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    settings = dialog.Result();
    return true;
}

void MainWindow::ShowAboutBox() {
    AboutDialog dialog(this);
    dialog.exec();
}

void MainWindow::RunReceiveDialog(ReceiveSession& session, std::optional<std::size_t> chosen) {
    ReceiveDialog dialog(this, session, chosen);
    dialog.exec();
}

void MainWindow::SetWindowTitle(std::string_view title) {
    // "[*]" would otherwise stand for the window's modified mark.
    QString shown = ToQString(title);
    shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(shown);
}

void MainWindow::SetControlEnabled(int id, bool enabled) {
    if (QAction* item = MenuItem(id))
        item->setEnabled(enabled);
    else if (QWidget* control = Control(id))
        control->setEnabled(enabled);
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

void MainWindow::closeEvent(QCloseEvent* event) {
    // The application decides: it ends the window through DestroyMainWindow, or keeps it.
    if (!destroyed_ && application_ != nullptr)
        application_->RequestClose();
    event->setAccepted(destroyed_ || application_ == nullptr);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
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
