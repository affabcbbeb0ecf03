#include "ui/FocusFrameStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <memory>

namespace mosaro {

namespace {

class TFocusFrameStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect) {
            DrawFocusFrame(option->rect, option->palette, painter);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // Some styles mark a focused tab only by a tint; the frame goes around its label as well.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_TabBarTabLabel && option->state.testFlag(State_HasFocus)) {
            DrawFocusFrame(option->rect.adjusted(2, 2, -2, -1), option->palette, painter);
        }
    }

private:
    static void DrawFocusFrame(const QRect& area, const QPalette& palette, QPainter* painter) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(palette.color(QPalette::Highlight), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(area).adjusted(1, 1, -1, -1), 2, 2);
        painter->restore();
    }
};

} // namespace

QStyle* FocusFrameStyle() {
    static QPointer<QStyle> style;
    if (style.isNull()) {
        // The application owns it; with no base style of its own it follows the application's.
        auto made = std::make_unique<TFocusFrameStyle>();
        made->setParent(QCoreApplication::instance());
        style = made.release();
    }
    return style;
}

} // namespace mosaro
