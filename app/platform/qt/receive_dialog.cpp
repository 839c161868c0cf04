#include "app/platform/qt/receive_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/platform/qt/qt_dialogs.h"

namespace korvane::qt {

ReceiveDialog::ReceiveDialog(QWidget* owner, ReceiveSession& session,
                             std::optional<std::size_t> chosen)
    : QDialog(owner), session_(session) {
    setObjectName(QStringLiteral("receiveDialog"));
    setWindowTitle(QStringLiteral("Receive from DX9"));

    devices_ = new QComboBox(this);
    devices_->setObjectName(QStringLiteral("receiveDevice"));
    for (const DeviceEntry& device : session_.Devices())
        devices_->addItem(ToQString(device.name));
    if (chosen && *chosen < session_.Devices().size())
        devices_->setCurrentIndex(static_cast<int>(*chosen));

    auto* steps = new QLabel(QString::fromUtf8(kDx9SendSteps), this);
    steps->setObjectName(QStringLiteral("receiveSteps"));

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("receiveProgress"));
    progress_->setFormat(QStringLiteral("%v of %m bytes"));

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("receiveStatus"));
    status_->setWordWrap(true);

    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("receiveCancel"));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    startFromKorvane_ = new QPushButton(QStringLiteral("Start the dump from Korvane"), this);
    startFromKorvane_->setObjectName(QStringLiteral("receiveStartFromKorvane"));
    startFromKorvane_->setAutoDefault(false);
    startFromKorvane_->setEnabled(session_.CanStartDump());
    connect(startFromKorvane_, &QPushButton::clicked, this, [this] {
        status_->setText(QStringLiteral("Pressing the DX9's buttons..."));
        StartOn(devices_->currentIndex(), Starting::FromKorvane);
    });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("MIDI In Device"), devices_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(steps);
    layout->addWidget(progress_);
    layout->addWidget(status_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(startFromKorvane_);
    buttons->addStretch();
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);

    if (session_.Devices().empty()) {
        devices_->setEnabled(false);
        progress_->setEnabled(false);
        status_->setText(QStringLiteral(
            "There is no MIDI input device: connect the DX9's MIDI OUT to a MIDI input of this "
            "computer, then open this dialog again."));
    }
    connect(devices_, &QComboBox::activated, this, [this](int index) { StartOn(index); });
    // Esc and the close box stop the wait as Cancel does.
    connect(this, &QDialog::rejected, this, [this] { session_.Cancel(); });
    ShowProgress();
}

void ReceiveDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!started_ && !session_.Devices().empty()) {
        started_ = true;
        StartOn(devices_->currentIndex());
    }
}

void ReceiveDialog::StartOn(int position, Starting starting) {
    if (position < 0)
        return;
    // The input's thread only asks for a call on the dialog's; one still queued when the
    // dialog has gone is dropped.
    QPointer<ReceiveDialog> self(this);
    auto notify = [self] {
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self)
                    self->Poll();
            },
            Qt::QueuedConnection);
    };
    const auto at = static_cast<std::size_t>(position);
    const ReceiveState state = starting == Starting::FromKorvane
                                   ? session_.StartFromKorvane(at, notify)
                                   : session_.Start(at, notify);
    status_->setText(state == ReceiveState::Waiting ? QStringLiteral("Waiting for the DX9...")
                     : starting == Starting::FromKorvane
                         ? QStringLiteral("The dump could not be started (see the output); "
                                          "choose another device or Cancel.")
                         : QStringLiteral("This device cannot be opened (see the output); "
                                          "choose another or Cancel."));
    ShowProgress();
}

void ReceiveDialog::Poll() {
    const ReceiveState state = session_.Poll();
    ShowProgress();
    // Whatever became of the dump, the output pane tells; the wait is over.
    if (state != ReceiveState::Waiting && state != ReceiveState::Idle)
        accept();
}

void ReceiveDialog::ShowProgress() {
    const ReceiveProgress progress = session_.Progress();
    progress_->setMaximum(static_cast<int>(progress.total));
    progress_->setValue(static_cast<int>(progress.received));
}

}  // namespace korvane::qt
