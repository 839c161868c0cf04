// Placing controls the way the window layouts were drawn: in dialog units, where a
// horizontal unit is a quarter of the font's average character width and a vertical unit an
// eighth of its character height.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QObject;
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

// Tags a control with its layout id: object name "id<n>" and the property "controlId", so
// tests and tools find it by the number the layout gives it.
void SetControlId(QObject* control, int id);
// The id set by SetControlId, or -1.
int ControlId(const QObject* control);

// Window flags of a fixed-size dialog with a title bar and a close box only.
void MakeFixedDialog(QWidget* dialog, QSize size);

}  // namespace korvane::qt
