// "Edit Voice": the voice editor's controls created at run time from VoiceEditorLayout(), its
// pictures painted from their descriptions. Every event goes to the session; the dialog then
// shows the session's values, states and pictures again.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include <QDialog>

#include "app/voice_editor.h"
#include "app/voice_editor_layout.h"
#include "app/voice_pictures.h"

namespace korvane::qt {

// Paints a picture description scaled into the widget.
class PictureWidget final : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;
    void Show(Picture picture);
    const Picture& Shown() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Picture picture_;
};

class VoiceEditorDialog final : public QDialog {
    Q_OBJECT
  public:
    VoiceEditorDialog(QWidget* owner, VoiceEditorSession& session, const EditorStart& start);

  private:
    void Create(const EditorControl& control, const EditorStart& start);
    void Refresh();
    void Act(const EditorControl& control);
    EnvelopeNote PlayedNote() const;

    VoiceEditorSession& session_;
    std::map<int, QWidget*> widgets_;  // by control id
    // What the pictures were last drawn from: they are measured again only when it changes.
    std::optional<PackedVoice> drawnVoice_;
    EnvelopeNote drawnNote_;
    bool refreshing_ = false;
};

}  // namespace korvane::qt
