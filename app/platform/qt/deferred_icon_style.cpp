#include "app/platform/qt/deferred_icon_style.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>

namespace korvane::qt {

namespace {

// Asks the style for the icon when it is first drawn or measured. The style may have gone
// by then (the application's style was replaced): the icon is empty then.
class StandardIconOnUse final : public QIconEngine {
  public:
    StandardIconOnUse(QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new StandardIconOnUse(*this); }
    QString key() const override { return QStringLiteral("korvane-standard-icon-on-use"); }

  private:
    const QIcon& Icon() {
        if (!read_) {
            read_ = true;
            if (style_)
                icon_ = style_->standardIcon(which_);
        }
        return icon_;
    }

    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    bool read_ = false;
    QIcon icon_;
};

}  // namespace

DeferredIconStyle::DeferredIconStyle(const QString& key) : QProxyStyle(key) {}

QIcon DeferredIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option,
                                      const QWidget* widget) const {
    // Only the icon the menu bar takes when it is made; every other is asked for when it is
    // about to be shown.
    if (which == SP_ToolBarHorizontalExtensionButton && option == nullptr)
        return QIcon(new StandardIconOnUse(baseStyle(), which));
    return QProxyStyle::standardIcon(which, option, widget);
}

}  // namespace korvane::qt
