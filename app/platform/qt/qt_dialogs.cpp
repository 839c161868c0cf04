#include "app/platform/qt/qt_dialogs.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>

#include "app/ids.h"
#include "app/platform/qt/dialog_units.h"
#include "korvane_version.h"

// The icons are compiled into a static library, whose resources must be registered by hand.
static void InitResources() {
    Q_INIT_RESOURCE(korvane);
}

namespace korvane::qt {

namespace {

template <typename Widget>
Widget* Place(Widget* widget, const DialogUnits& units, int x, int y, int width, int height) {
    widget->setGeometry(units.Rect(x, y, width, height));
    return widget;
}

template <WindowId Id>
QPushButton* AddButton(QDialog* dialog, const DialogUnits& units, const char* text, int x, int y,
                       int width, int height, Id id) {
    return NameControl(
        Place(new QPushButton(QString::fromLatin1(text), dialog), units, x, y, width, height), id);
}

QLabel* AddLabel(QWidget* parent, const DialogUnits& units, const char* text, int x, int y,
                 int width, int height) {
    return Place(new QLabel(QString::fromLatin1(text), parent), units, x, y, width, height);
}

QCheckBox* AddCheckBox(QWidget* parent, const DialogUnits& units, const char* text, bool checked,
                       int x, int y, int width, int height, SettingsId id) {
    auto* box = NameControl(
        Place(new QCheckBox(QString::fromLatin1(text), parent), units, x, y, width, height), id);
    box->setChecked(checked);
    return box;
}

QMessageBox::Icon ToQtIcon(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Information:
            return QMessageBox::Information;
        case BoxIcon::Warning:
            return QMessageBox::Warning;
        case BoxIcon::Error:
            return QMessageBox::Critical;
        case BoxIcon::Question:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQtButtons(BoxButtons buttons) {
    switch (buttons) {
        case BoxButtons::Ok:
            return QMessageBox::Ok;
        case BoxButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case BoxButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// Messages are written with CR LF line ends; a label breaks lines at LF alone.
QString DisplayText(std::string_view text) {
    QString shown = ToQString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

}  // namespace

QIcon ProgramIcon() {
    InitResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/korvane/korvane-%1.png").arg(size), QSize(size, size));
    return icon;
}

namespace {

// A red disc with a dark rim and a white bar across it.
void DrawRefusalMark(QPainter& painter, qreal side) {
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal edge = std::max(side / 16.0, 0.75);
    painter.setPen(QPen(QColor(0x80, 0x10, 0x10), edge));
    painter.setBrush(QColor(0xD0, 0x20, 0x20));
    painter.drawEllipse(QRectF(edge, edge, side - 2 * edge, side - 2 * edge));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(side * 0.22, side * 0.42, side * 0.56, side * 0.16));
}

// A green square with rounded corners and a dark rim, and a white tick: a shape and colour of
// its own beside the refusal mark's red disc.
void DrawFittedMark(QPainter& painter, qreal side) {
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal edge = std::max(side / 16.0, 0.75);
    painter.setPen(QPen(QColor(0x10, 0x60, 0x28), edge));
    painter.setBrush(QColor(0x28, 0xA0, 0x48));
    painter.drawRoundedRect(QRectF(edge, edge, side - 2 * edge, side - 2 * edge), side * 0.18,
                            side * 0.18);
    painter.setPen(
        QPen(Qt::white, std::max(side * 0.12, 1.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QPointF points[] = {
        {side * 0.26, side * 0.52}, {side * 0.43, side * 0.69}, {side * 0.74, side * 0.32}};
    painter.drawPolyline(points, 3);
}

int ApplicationMarkSide() {
    return EntryMarkSide(QFontMetrics(QApplication::font()));
}

}  // namespace

int EntryMarkSide(const QFontMetrics& listText) {
    return listText.height();
}

QIcon DrawnEntryMark(int side, const std::function<void(QPainter&, qreal side)>& draw) {
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(side * scale, side * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        if (draw) {
            QPainter painter(&pixmap);
            draw(painter, side);
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon Dx9RefusalIcon() {
    static const QIcon icon = DrawnEntryMark(ApplicationMarkSide(), DrawRefusalMark);
    return icon;
}

QIcon Dx9FittedIcon() {
    static const QIcon icon = DrawnEntryMark(ApplicationMarkSide(), DrawFittedMark);
    return icon;
}

QIcon NoMarkIcon() {
    static const QIcon icon = DrawnEntryMark(ApplicationMarkSide(), nullptr);
    return icon;
}

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::filesystem::path ToPath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QStringList SysexNameFilters() {
#ifdef _WIN32
    const QString allFiles = QStringLiteral("All Files (*.*)");
#else
    // "*.*" would hide every file without a dot in its name here.
    const QString allFiles = QStringLiteral("All Files (*)");
#endif
    return {QStringLiteral("Sysex Files (*.syx)"), allFiles};
}

RenameDialog::RenameDialog(QWidget* owner, std::string_view name) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Rename Patch"));
    const DialogUnits units(font());
    MakeFixedDialog(this, units.Size(165, 78));

    AddLabel(this, units, "Patch Name", 11, 21, 100, 8);
    edit_ = NameControl(Place(new QLineEdit(ToQString(name), this), units, 14, 31, 131, 12),
                        RenameId::Edit);
    // A voice name has 10 characters; QLineEdit counts UTF-16 units, as the rename does.
    edit_->setMaxLength(kRenameMaxLength);
    QPushButton* ok = AddButton(this, units, "OK", 46, 50, 50, 14, RenameId::Ok);
    QPushButton* cancel = AddButton(this, units, "Cancel", 97, 50, 50, 14, RenameId::Cancel);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    edit_->selectAll();
    edit_->setFocus();
}

std::string RenameDialog::Name() const {
    return edit_->text().toStdString();
}

void RenameDialog::keyPressEvent(QKeyEvent* event) {
    // Esc does not cancel a rename; only Cancel and the close box do.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

SettingsDialog::SettingsDialog(QWidget* owner, const Settings& settings,
                               std::function<void(MidiChannel)> prepareDx9)
    : QDialog(owner), initial_(settings) {
    setWindowTitle(QStringLiteral("Korvane Settings"));
    const DialogUnits units(font());
    MakeFixedDialog(this, units.Size(245, 166));

    // The frames come first so that they lie beneath the controls they surround.
    Place(new QGroupBox(QStringLiteral("Confirms"), this), units, 13, 9, 217, 77);
    Place(new QGroupBox(QStringLiteral("MIDI"), this), units, 14, 91, 217, 43);

    confirmListClear_ = AddCheckBox(this, units, "Confirm List Clears", settings.confirmListClear,
                                    25, 23, 86, 17, SettingsId::ConfirmListClear);
    confirmRemove_ = AddCheckBox(this, units, "Confirm Removes", settings.confirmRemove, 117, 23,
                                 108, 17, SettingsId::ConfirmRemove);
    confirmSend_ = AddCheckBox(this, units, "Confirm Patch Sends", settings.confirmSend, 25, 42, 88,
                               17, SettingsId::ConfirmSend);
    autoSelect_ = AddCheckBox(this, units, "Auto Select Loaded Patches", settings.autoSelectLoaded,
                              117, 42, 108, 17, SettingsId::AutoSelect);
    warnDx9Refusals_ =
        AddCheckBox(this, units, "Warn of Voices the DX9 Cannot Load", settings.warnDx9Refusals, 25,
                    61, 200, 17, SettingsId::WarnDx9Refusals);

    channel_ = new QComboBox(this);
    NameControl(channel_, SettingsId::Channel);
    for (int channel = 1; channel <= 16; ++channel)
        channel_->addItem(QString::number(channel));
    // The layout's height includes the opened list; the closed box takes the style's height.
    channel_->setGeometry(units.X(70), units.Y(107), units.X(29), channel_->sizeHint().height());
    channel_->setCurrentIndex(settings.sendMidiChannel.Number() - 1);
    AddLabel(this, units, "Send MIDI Channel", 106, 109, 68, 11);
    QPushButton* prepare =
        AddButton(this, units, "Prepare DX9", 176, 107, 50, 14, SettingsId::PrepareDx9);
    prepare->setAutoDefault(false);
    connect(prepare, &QPushButton::clicked, this, [this, prepareDx9 = std::move(prepareDx9)] {
        if (prepareDx9)
            prepareDx9(Result().sendMidiChannel);
    });

    QPushButton* ok = AddButton(this, units, "OK", 119, 140, 50, 14, SettingsId::Ok);
    QPushButton* cancel = AddButton(this, units, "Cancel", 181, 140, 50, 14, SettingsId::Cancel);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

Settings SettingsDialog::Result() const {
    Settings result = initial_;
    result.confirmListClear = confirmListClear_->isChecked();
    result.confirmRemove = confirmRemove_->isChecked();
    result.confirmSend = confirmSend_->isChecked();
    result.autoSelectLoaded = autoSelect_->isChecked();
    result.warnDx9Refusals = warnDx9Refusals_->isChecked();
    // A box with no entry chosen keeps the channel the dialog started with.
    if (const auto chosen = MidiChannel::FromNumber(channel_->currentIndex() + 1))
        result.sendMidiChannel = *chosen;
    return result;
}

AboutDialog::AboutDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("About Korvane"));
    const DialogUnits units(font());
    MakeFixedDialog(this, units.Size(170, 62));

    auto* icon = new QLabel(this);
    NameControl(icon, AboutId::Icon);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    icon->setGeometry(units.X(14), units.Y(14), 32, 32);

    NameControl(AddLabel(this, units, "Korvane V" KORVANE_VERSION, 42, 14, 114, 8),
                AboutId::Version);
    NameControl(AddLabel(this, units, "DX9 patch librarian", 42, 26, 114, 8), AboutId::SecondLine);
    QPushButton* ok = AddButton(this, units, "OK", 113, 41, 50, 14, AboutId::Ok);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();
}

BoxAnswer RunMessageBox(QWidget* owner, std::string_view text, std::string_view title, BoxIcon icon,
                        BoxButtons buttons) {
    QMessageBox box(ToQtIcon(icon), ToQString(title), DisplayText(text), ToQtButtons(buttons),
                    owner);
    box.setTextFormat(Qt::PlainText);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return BoxAnswer::Yes;
        case QMessageBox::No:
            return BoxAnswer::No;
        case QMessageBox::Cancel:
            return BoxAnswer::Cancel;
        default:
            return buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Cancel;
    }
}

ChoiceAnswer RunChoiceBox(QWidget* owner, std::string_view text, std::string_view title,
                          std::string_view first, std::string_view second) {
    QMessageBox box(QMessageBox::Question, ToQString(title), DisplayText(text),
                    QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    QPushButton* firstButton =
        NameControl(box.addButton(ToQString(first), QMessageBox::AcceptRole), ChoiceId::First);
    QPushButton* secondButton =
        NameControl(box.addButton(ToQString(second), QMessageBox::ActionRole), ChoiceId::Second);
    NameControl(box.addButton(QMessageBox::Cancel), ChoiceId::Cancel);
    box.setDefaultButton(firstButton);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == firstButton)
        return ChoiceAnswer::First;
    if (box.clickedButton() == secondButton)
        return ChoiceAnswer::Second;
    return ChoiceAnswer::Cancel;
}

std::vector<std::filesystem::path> RunOpenFileDialog(QWidget* owner) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(SysexNameFilters());
    dialog.selectNameFilter(SysexNameFilters().front());
    std::vector<std::filesystem::path> paths;
    if (dialog.exec() != QDialog::Accepted)
        return paths;
    for (const QString& file : dialog.selectedFiles())
        paths.push_back(ToPath(file));
    return paths;
}

std::optional<SaveDialogChoice> RunSaveFileDialog(std::string_view initialName) {
    // The save dialog has no owner window.
    QFileDialog dialog(nullptr);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(SysexNameFilters());
    dialog.selectNameFilter(SysexNameFilters().front());
    dialog.setDefaultSuffix(QStringLiteral("syx"));
    dialog.selectFile(ToQString(initialName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString file = dialog.selectedFiles().front();
    SaveDialogChoice choice;
    choice.path = ToPath(file);
    choice.displayName = QFileInfo(file).fileName().toStdString();
    return choice;
}

}  // namespace korvane::qt
