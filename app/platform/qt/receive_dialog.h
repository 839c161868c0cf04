// "Receive from DX9": the MIDI input to listen on, the DX9's panel steps, the progress in
// bytes, "Start the dump from Korvane" and Cancel. The wait starts as the dialog opens (and again
// on each other input chosen); the dialog closes by itself once the dump is in. Input notifications
// arrive on the input's thread and come to the dialog as queued calls.
#pragma once

#include <cstddef>
#include <optional>

#include <QDialog>

#include "app/receive_session.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace korvane::qt {

class ReceiveDialog final : public QDialog {
    Q_OBJECT
  public:
    ReceiveDialog(QWidget* owner, ReceiveSession& session, std::optional<std::size_t> chosen);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    enum class Starting { Wait, FromKorvane };  // FromKorvane: Korvane starts the DX9's dump
    void StartOn(int position, Starting starting = Starting::Wait);
    void Poll();
    void ShowProgress();

    ReceiveSession& session_;
    QComboBox* devices_;
    QLabel* status_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    QPushButton* startFromKorvane_;
    bool started_ = false;
};

}  // namespace korvane::qt
