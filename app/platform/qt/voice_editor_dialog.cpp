/*
 * Builds the editor's widgets from a layout table and keeps them in step with a
 * VoiceEditorSession, which holds the values. Create makes the widget for a table entry, files it
 * under the control's id and connects its signal, where it has one, to Act. Act passes the user's
 * change to the session and calls Refresh, which writes the session's values back into the
 * widgets. Those writes can fire the same signals, so refreshing_ makes Act ignore them. Pictures
 * travel as descriptions that PictureWidget scales when it paints.
 */
#include "app/platform/qt/voice_editor_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>

#include "app/platform/qt/dialog_units.h"

namespace korvane::qt {

namespace {

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

constexpr std::string_view kMarkedTip =
    "The record holds another value here; this is the value the DX9 reads and keeps.";

}  // namespace

// Keeps the description and only schedules the painting, so several calls in a row can end in one
// repaint.
void PictureWidget::Show(Picture picture) {
    picture_ = std::move(picture);
    update();
}

// Draws in layers: background and frame, then lines, then boxes over the line ends, then labels on
// top. A picture without a positive size leaves just the empty frame, which also keeps the
// divisions below from dividing by zero.
void PictureWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().base());
    painter.setPen(palette().text().color());
    // An outline one pixel wide is drawn one pixel beyond the rectangle's width and height, so
    // without the -1 the right and bottom edges would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (picture_.width <= 0 || picture_.height <= 0)
        return;
    const double margin = 3;
    // The two axes scale independently, so the picture fills the widget whatever its proportions.
    // In a widget 106 wide, a picture 50 wide gets sx = 100 / 50 = 2, and its right edge lands at
    // 3 + 50 * 2 = 103, leaving the margin of 3.
    const double sx = (width() - 2 * margin) / picture_.width;
    const double sy = (height() - 2 * margin) / picture_.height;
    const auto at = [&](const PicturePoint& p) {
        return QPointF(margin + p.x * sx, margin + p.y * sy);
    };
    for (const auto& line : picture_.lines) {
        QPainterPath path;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i == 0)
                path.moveTo(at(line[i]));
            else
                path.lineTo(at(line[i]));
        }
        painter.drawPath(path);
    }
    for (const PictureBox& box : picture_.boxes) {
        const QRectF r(at({box.x, box.y}), at({box.x + box.width, box.y + box.height}));
        painter.fillRect(r, box.carrier ? palette().highlight() : palette().button());
        painter.drawRect(r);
        painter.drawText(r, Qt::AlignCenter, Text(box.label));
    }
    QFont small = font();
    // Labels use three quarters of the widget's font but no less than 5 points: 8 becomes 6, while
    // 6 would give 4.5 and is held at 5. A font sized in pixels reports -1 and also ends at 5.
    small.setPointSizeF(std::max(5.0, small.pointSizeF() * 0.75));
    painter.setFont(small);
    for (const PictureLabel& label : picture_.labels) {
        const QPointF p = at(label.at);
        // The label's box is centred over its point and ends at it. Cutting the box to the widget
        // moves the text inwards near an edge: at x = 10 the box runs from -20 to 40, is cut to 0
        // to 40, and the text centres on 20.
        const QRectF r(p.x() - 30, p.y() - 12, 60, 12);
        painter.drawText(r.intersected(QRectF(rect())), Qt::AlignCenter, Text(label.text));
    }
}

// The connections made in Create keep references to the layout's controls, so those entries must
// stay in place for as long as the dialog lives.
VoiceEditorDialog::VoiceEditorDialog(QWidget* owner, VoiceEditorSession& session,
                                     const EditorStart& start)
    : QDialog(owner), session_(session) {
    const EditorLayout& layout = VoiceEditorLayout();
    setObjectName(QStringLiteral("voiceEditor"));
    setWindowTitle(Text(layout.title));
    const DialogUnits units(font());
    MakeFixedDialog(this, units.Size(layout.width, layout.height));
    refreshing_ = true;  // the controls' own signals while they are made are no user's changes
    // Groups first, so that the controls inside them lie above their frames.
    for (const EditorControl& control : layout.controls) {
        if (control.kind == EditorControlKind::Group)
            Create(control, start);
    }
    for (const EditorControl& control : layout.controls) {
        if (control.kind != EditorControlKind::Group)
            Create(control, start);
    }
    refreshing_ = false;
    // The widgets still hold their initial contents here; this first call fills in the session's
    // values and draws the pictures. It needs all of them created, because it looks up every
    // control of the layout.
    Refresh();
}

// Makes one widget, places it and files it by id, so ids must be unique. A new control kind needs
// a case in the switch, or widget stays null when it is used below it.
void VoiceEditorDialog::Create(const EditorControl& control, const EditorStart& start) {
    const DialogUnits units(font());
    QWidget* widget = nullptr;
    switch (control.kind) {
        case EditorControlKind::Group:
            widget = new QGroupBox(Text(control.text), this);
            break;
        case EditorControlKind::Label:
            widget = new QLabel(Text(control.text), this);
            break;
        case EditorControlKind::Number: {
            auto* spin = new QSpinBox(this);
            // The range is set before any value, since a spin box starts with 0 to 99 and would
            // clamp a 120 set first to 99. The values are set before the signal is connected.
            spin->setRange(control.lowest, control.highest);
            // Refresh writes numbers only into controls that have a parameter, so these get their
            // starting value here.
            if (control.action == EditorAction::PlayNoteNumber)
                spin->setValue(kPlayNoteDefault);
            if (control.action == EditorAction::PlayVelocity)
                spin->setValue(kPlayVelocityDefault);
            if (control.action == EditorAction::StoreVoice)
                spin->setValue(session_.StoreVoice());
            connect(spin, &QSpinBox::valueChanged, this, [this, &control] { Act(control); });
            widget = spin;
            break;
        }
        case EditorControlKind::Choice: {
            auto* box = new QComboBox(this);
            for (const std::string& text : control.choiceTexts)
                box->addItem(Text(text));
            // This signal also comes when the program changes the index, as do those of the spin
            // and check boxes; Act drops them while refreshing_ is set.
            connect(box, &QComboBox::currentIndexChanged, this, [this, &control] { Act(control); });
            widget = box;
            break;
        }
        case EditorControlKind::Check: {
            auto* check = new QCheckBox(Text(control.text), this);
            connect(check, &QCheckBox::toggled, this, [this, &control] { Act(control); });
            widget = check;
            break;
        }
        case EditorControlKind::Text: {
            auto* edit = new QLineEdit(this);
            edit->setMaxLength(static_cast<int>(kNameLength));
            // textEdited comes only from the user's editing, not from the setText in Refresh.
            connect(edit, &QLineEdit::textEdited, this, [this, &control] { Act(control); });
            widget = edit;
            break;
        }
        case EditorControlKind::Picture:
            widget = new PictureWidget(this);
            break;
        case EditorControlKind::Button: {
            auto* button = new QPushButton(Text(control.text), this);
            // With auto-default off on all buttons and OK made the default, Enter in a field
            // accepts the dialog instead of pressing some other button.
            button->setAutoDefault(false);
            if (control.action == EditorAction::Ok)
                button->setDefault(true);
            if (control.action == EditorAction::Compare)
                button->setCheckable(true);
            connect(button, &QPushButton::clicked, this, [this, &control] { Act(control); });
            widget = button;
            break;
        }
    }
    widget->setObjectName(Text(control.name));
    widget->setGeometry(units.Rect(control.x, control.y, control.width, control.height));
    std::string tooltip = control.tooltip;
    // Marked parameters are matched by pointer, so start.marked must point to the same parameter
    // objects as the layout. The note goes on a line of its own after an existing tooltip, or
    // stands alone if there is none.
    if (control.parameter != nullptr && std::find(start.marked.begin(), start.marked.end(),
                                                  control.parameter) != start.marked.end()) {
        tooltip += (tooltip.empty() ? "" : "\n") + std::string(kMarkedTip);
        QFont marked = widget->font();
        marked.setBold(true);
        widget->setFont(marked);
        widget->setProperty("marked", true);
    }
    if (!tooltip.empty())
        widget->setToolTip(Text(tooltip));
    if (control.action == EditorAction::Play || control.action == EditorAction::SendChanges)
        widget->setEnabled(false);  // no sound or MIDI output is given to this dialog yet
    widgets_[control.id] = widget;
}

// Reads the note straight from the two spin boxes, as the session is not told of it. If the layout
// lacks one of them, EnvelopeNote's own initial value stays.
EnvelopeNote VoiceEditorDialog::PlayedNote() const {
    const EditorLayout& layout = VoiceEditorLayout();
    EnvelopeNote note;
    if (const EditorControl* c = ControlFor(layout, EditorAction::PlayNoteNumber))
        note.note = static_cast<QSpinBox*>(widgets_.at(c->id))->value();
    if (const EditorControl* c = ControlFor(layout, EditorAction::PlayVelocity))
        note.velocity = static_cast<QSpinBox*>(widgets_.at(c->id))->value();
    return note;
}

// Sends one user change to the session. A control with a parameter is handled by its widget type,
// a text field sets the name, and the rest go by their action.
void VoiceEditorDialog::Act(const EditorControl& control) {
    if (refreshing_)
        return;
    QWidget* widget = widgets_.at(control.id);
    if (control.parameter != nullptr) {
        int value = 0;
        // Each widget type gives its value differently: a check box 1 or 0, a choice the value
        // listed at its index. No selection is index -1, which is raised to 0 and so gives the
        // first listed value.
        if (auto* spin = qobject_cast<QSpinBox*>(widget))
            value = spin->value();
        else if (auto* box = qobject_cast<QComboBox*>(widget))
            value =
                control.choiceValues.at(static_cast<std::size_t>(std::max(0, box->currentIndex())));
        else if (auto* check = qobject_cast<QCheckBox*>(widget))
            value = check->isChecked() ? 1 : 0;
        session_.SetValue(*control.parameter, value);
    } else if (control.kind == EditorControlKind::Text) {
        session_.SetName(static_cast<QLineEdit*>(widget)->text().toStdString());
    } else {
        switch (control.action) {
            case EditorAction::OperatorOn:
                session_.SetOperatorOn(control.dx9Operator,
                                       static_cast<QCheckBox*>(widget)->isChecked());
                break;
            case EditorAction::CopyOperator:
                session_.CopyOperator(control.dx9Operator);
                break;
            case EditorAction::PasteOperator:
                session_.PasteOperator(control.dx9Operator, VoiceEditorSession::Paste::Everything);
                break;
            case EditorAction::PasteEnvelope:
                session_.PasteOperator(control.dx9Operator, VoiceEditorSession::Paste::Envelope);
                break;
            case EditorAction::Compare:
                session_.SetCompare(static_cast<QPushButton*>(widget)->isChecked());
                break;
            case EditorAction::StoreVoice:
                session_.SetStoreVoice(static_cast<QSpinBox*>(widget)->value());
                break;
            case EditorAction::StoreOnDx9:
                session_.StoreOnTheDx9();
                break;
            // OK and Cancel return at once, as the dialog is closing and needs no refresh.
            case EditorAction::Ok:
                accept();
                return;
            case EditorAction::Cancel:
                reject();
                return;
            // The played note and velocity have no case: the Refresh below reads them again and
            // redraws the pictures.
            default:
                break;
        }
    }
    Refresh();
}

// Writes the session's state into the widgets. The flag must be set before the first setter and
// cleared after the last; otherwise a setter's signal would enter Act, which would write to the
// session and call Refresh again from inside the loop.
void VoiceEditorDialog::Refresh() {
    refreshing_ = true;
    const EditorControlStates states = session_.States(false);
    const PackedVoice heard = session_.HeardVoice();
    const EnvelopeNote note = PlayedNote();
    // Pictures are rebuilt on the first call, when drawnVoice_ is empty, and later only if the
    // voice or the note differs. Moving the note from 60 to 61 redraws them; a change that leaves
    // both alike, such as another store position, does not.
    const bool redraw = !drawnVoice_ || *drawnVoice_ != heard || drawnNote_.note != note.note ||
                        drawnNote_.velocity != note.velocity;
    drawnVoice_ = heard;
    drawnNote_ = note;
    for (const EditorControl& control : VoiceEditorLayout().controls) {
        QWidget* widget = widgets_.at(control.id);
        if (control.parameter != nullptr) {
            const int value = session_.Value(*control.parameter);
            if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
                spin->setValue(value);
            } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
                // Turns the value into its position in the list: with the values 0, 2, 4, a 4
                // selects index 2. A value not listed, such as 3, gives -1 and leaves the box
                // without a selection.
                const auto found =
                    std::find(control.choiceValues.begin(), control.choiceValues.end(), value);
                box->setCurrentIndex(found == control.choiceValues.end()
                                         ? -1
                                         : static_cast<int>(found - control.choiceValues.begin()));
            } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
                check->setChecked(value != 0);
            }
            widget->setEnabled(states.valuesEnabled);
        } else if (control.kind == EditorControlKind::Text) {
            auto* edit = static_cast<QLineEdit*>(widget);
            const QString name = Text(session_.Name()).trimmed();
            // Comparing without outer spaces leaves the field alone while the user types. After
            // "BASS " the trimmed texts are equal; rewriting the field would remove the space just
            // typed and move the caret to the end.
            if (edit->text().trimmed() != name)
                edit->setText(name);
            edit->setEnabled(states.valuesEnabled);
        } else if (control.picture != EditorPicture::None && redraw) {
            auto* picture = static_cast<PictureWidget*>(widget);
            // The envelope and scaling pictures are made from the heard voice for the control's
            // operator, and the envelope also needs the played note.
            switch (control.picture) {
                case EditorPicture::Algorithm:
                    picture->Show(
                        AlgorithmPicture(session_.Value(ParameterAt(unpacked::kAlgorithm))));
                    break;
                case EditorPicture::Envelope:
                    picture->Show(EnvelopePicture(heard, control.dx9Operator, note));
                    break;
                case EditorPicture::Scaling:
                    picture->Show(ScalingPicture(heard, control.dx9Operator));
                    break;
                case EditorPicture::None:
                    break;
            }
        } else if (control.action == EditorAction::OperatorOn) {
            // Only the check mark is set here, so this box stays usable when valuesEnabled is
            // false.
            static_cast<QCheckBox*>(widget)->setChecked(session_.OperatorOn(control.dx9Operator));
        } else if (control.action == EditorAction::PasteOperator ||
                   control.action == EditorAction::PasteEnvelope) {
            widget->setEnabled(states.pasteEnabled);
        } else if (control.action == EditorAction::CopyOperator) {
            widget->setEnabled(states.valuesEnabled);
        } else if (control.action == EditorAction::StoreOnDx9 ||
                   control.action == EditorAction::StoreVoice) {
            widget->setEnabled(states.storeEnabled);
        }
    }
    refreshing_ = false;
}

}  // namespace korvane::qt
