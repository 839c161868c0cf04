// The floor window with some of the kinds of controls Korvane's window shows, to tell what
// each kind costs at start-up. KORVANE_PIECES lists them, separated by commas:
//   size     the window at Korvane's start size with the default font (894x614) instead of
//            an empty widget's default (640x480)
//   label    one line of text
//   menu     a main window with Korvane's menus, their items and shortcuts
//   lists    two empty list views
//   pane     a read-only, unwrapped plain-text pane
//   buttons  sixteen push buttons, four more lines of text and a device box: with the
//            pieces above, as many controls of each kind as Korvane's window has
// With KORVANE_EXIT_WHEN_SHOWN=1 it reports and quits exactly as Korvane does.
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/platform/qt/exit_when_shown.h"

namespace {

bool Wanted(const char* piece) {
    const char* list = std::getenv("KORVANE_PIECES");
    if (list == nullptr)
        return false;
    const std::string pieces = std::string(",") + list + ",";
    return pieces.find(std::string(",") + piece + ",") != std::string::npos;
}

void AddMenus(QMenuBar& bar) {
    struct Item {
        const char* text;
        QKeyCombination key;
    };
    const auto add = [&bar](const char* title, std::initializer_list<Item> items) {
        QMenu* menu = bar.addMenu(QString::fromLatin1(title));
        for (const Item& item : items) {
            QAction* action = menu->addAction(QString::fromLatin1(item.text));
            if (item.key.key() != Qt::Key_unknown)
                action->setShortcut(QKeySequence(item.key));
        }
    };
    const QKeyCombination none(Qt::Key_unknown);
    add("&File", {{"New", Qt::CTRL | Qt::Key_N},
                  {"Open", Qt::CTRL | Qt::Key_O},
                  {"Receive from DX9...", Qt::CTRL | Qt::Key_R},
                  {"Save", Qt::CTRL | Qt::Key_S},
                  {"Save As", Qt::CTRL | Qt::Key_A},
                  {"Settings", none},
                  {"Exit", Qt::CTRL | Qt::Key_X}});
    add("&Edit", {{"Select DX9-Ready", none},
                  {"Select Duplicates", none},
                  {"Find...", Qt::CTRL | Qt::Key_F}});
    add("&Help", {{"&About ...", none}});
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Only what is asked for is made, so that an empty list of pieces is the floor itself.
    std::unique_ptr<QWidget> window;
    QWidget* client = nullptr;
    if (Wanted("menu")) {
        auto mainWindow = std::make_unique<QMainWindow>();
        AddMenus(*mainWindow->menuBar());
        client = new QWidget;
        mainWindow->setCentralWidget(client);
        window = std::move(mainWindow);
    } else {
        window = std::make_unique<QWidget>();
        client = window.get();
    }
    QVBoxLayout* layout = nullptr;
    const auto content = [&]() -> QVBoxLayout& {
        if (layout == nullptr)
            layout = new QVBoxLayout(client);
        return *layout;
    };
    if (Wanted("label"))
        content().addWidget(new QLabel(QStringLiteral("Available Patches")));
    if (Wanted("lists")) {
        auto* lists = new QHBoxLayout;
        lists->addWidget(new QListWidget);
        lists->addWidget(new QListWidget);
        content().addLayout(lists, 1);
    }
    if (Wanted("buttons")) {
        auto* buttons = new QGridLayout;
        for (int i = 0; i < 16; ++i)
            buttons->addWidget(new QPushButton(QStringLiteral("Select All")), i / 8, i % 8);
        content().addLayout(buttons);
        for (const char* text : {"DX9 Patch Set", "MIDI Out Device", "Output", "Korvane"})
            content().addWidget(new QLabel(QString::fromLatin1(text)));
        content().addWidget(new QComboBox);
    }
    if (Wanted("pane")) {
        auto* pane = new QPlainTextEdit;
        pane->setReadOnly(true);
        pane->setLineWrapMode(QPlainTextEdit::NoWrap);
        content().addWidget(pane, 1);
    }
    // An empty widget's default size, as the floor's window has, or Korvane's start size.
    window->resize(Wanted("size") ? QSize(894, 614) : QSize(640, 480));
    korvane::qt::ExitWhenShown exitWhenShown;
    exitWhenShown.WatchIfRequested(*window);
    window->show();
    return QApplication::exec();
}
