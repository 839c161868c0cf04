// Placing controls the way the window layouts were drawn: in dialog units, where a
// horizontal unit is a quarter of the font's average character width and a vertical unit an
// eighth of its character height.
#pragma once

#include <QFont>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include "app/ids.h"

class QWidget;

namespace korvane::qt {

class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);

    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int width, int height) const;
    QSize Size(int width, int height) const;

    int AverageCharWidth() const { return averageCharWidth_; }
    int CharHeight() const { return charHeight_; }

  private:
    int averageCharWidth_;
    int charHeight_;
};

// Names a control or menu item after what it is (its id's name), so tests and tools find it
// by that name; gives the control back.
template <typename Control, WindowId Id>
Control* NameControl(Control* control, Id id) {
    const std::string_view name = NameOf(id);
    control->setObjectName(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    return control;
}

// Window flags of a fixed-size dialog with a title bar and a close box only.
void MakeFixedDialog(QWidget* dialog, QSize size);

}  // namespace korvane::qt
