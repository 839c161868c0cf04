// The application's style, as the platform chose it, except that the standard icons the
// window's own widgets ask for while they are built are read from their files only when
// first drawn. The menu bar takes the icon of its overflow button when it is made, and
// reading that icon decodes three PNG files and loads every image-format plugin, for a
// button that shows only when the window is too narrow for its menus.
#pragma once

#include <QIcon>
#include <QProxyStyle>

namespace korvane::qt {

class DeferredIconStyle final : public QProxyStyle {
  public:
    // A fresh style of the kind named `key` ("Fusion", ...).
    explicit DeferredIconStyle(const QString& key);

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

}  // namespace korvane::qt
