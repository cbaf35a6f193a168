// What the control families share on the Qt side (see ControlKit.h).
#include "platform/ControlKit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>

#include <stdexcept>
#include <string>

namespace latticor::detail::kit {

// Draws nested one-pixel rings, ring k inset by k on each side: width 2 on a 10 by 6 rectangle
// gives rings of 10 by 6 and 8 by 4. A width of 0 draws nothing.
void DrawBevelFrame(QPainter& p, QRect r, bool raised, int width) {
    QColor hi = ToQColor(clBtnHighlight), sh = ToQColor(clBtnShadow);
    QColor tl = raised ? hi : sh, br = raised ? sh : hi;
    for (int k = 0; k < width; ++k) {
        QRect q = r.adjusted(k, k, -k, -k);
        p.fillRect(QRect(q.left(), q.top(), q.width(), 1), tl);
        p.fillRect(QRect(q.left(), q.top(), 1, q.height()), tl);
        p.fillRect(QRect(q.left(), q.bottom(), q.width(), 1), br);
        p.fillRect(QRect(q.right(), q.top(), 1, q.height()), br);
    }
}

Qt::Alignment ToAlign(TAlignment a) {
    return a == taCenter ? Qt::AlignHCenter : a == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
}

// The limit itself is allowed, so a caller that reads an existing line passes the count less one;
// for an empty list that is -1 and any index throws.
void CheckListIndex(int i, int limit) {
    if (i < 0 || i > limit) throw std::out_of_range("List index out of bounds (" + std::to_string(i) + ")");
}

void SetBackground(QWidget* w, TColor c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ToQColor(c));
    pal.setColor(QPalette::Button, ToQColor(c));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

void SetTextColor(QWidget* w, TColor c) {
    // The colour of an enabled control: a disabled one keeps the grey text that shows it cannot be used.
    QPalette pal = w->palette();
    const QPalette& app = QApplication::palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        pal.setColor(role, ToQColor(c));
        // The setColor call without a group has just overwritten the disabled colour too, so it is
        // put back from the application's palette, which this widget's colours do not touch.
        pal.setColor(QPalette::Disabled, role, app.color(QPalette::Disabled, role));
    }
    w->setPalette(pal);
}

void DrawGroupFrame(QPainter& p, const TControl& c, QWidget* w) {
    p.fillRect(w->rect(), ToQColor(EffectiveColor(c)));
    QFont f = ToQFont(c.Font());
    QFontMetrics fm(f);
    // The frame's top line starts half a text height down, so it runs through the middle of the
    // caption: a 16 pixel font puts it at y = 8.
    int top = fm.height() / 2;
    QRect r = w->rect().adjusted(0, top, -1, -1);
    p.setPen(ToQColor(clBtnShadow));
    p.drawRect(r);
    p.setPen(ToQColor(clBtnHighlight));
    p.drawRect(r.adjusted(1, 1, 1, 1));
    if (!c.Caption().empty()) {
        QString t = WithoutAccel(ToQ(c.Caption()));
        int tw = fm.horizontalAdvance(t);
        p.fillRect(QRect(8, 0, tw + 4, fm.height()), ToQColor(EffectiveColor(c)));
        p.setFont(f);
        p.setPen(ToQColor(c.Font().Color()));
        p.drawText(10, fm.ascent(), t);
    }
}

}  // namespace latticor::detail::kit
