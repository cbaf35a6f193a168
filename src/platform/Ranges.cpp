// Scroll bars and progress bars over Qt's, and the custom-drawn up-down spinner.
#include "platform/Controls.h"

#include <QProgressBar>
#include <QScrollBar>

#include <algorithm>

#include "platform/ControlKit.h"

namespace latticor {

using namespace detail::kit;

// ---- TScrollBar, TProgressBar --------------------------------------------------------------------------------------

TScrollBar::TScrollBar(TComponent* owner, TWinControl* parent, TScrollBarKind kind)
    : TWinControl(owner, detail::DefaultParent(owner, parent)), kind_(kind) {
    auto* s = new QScrollBar(kind == sbVertical ? Qt::Vertical : Qt::Horizontal);
    s->setFocusPolicy(Qt::StrongFocus);
    s->setRange(0, 100);
    s->setSingleStep(1);
    s->setPageStep(1);
    // Qt sends valueChanged only when the value really changes, so setting the present position
    // again stays quiet. A position set by the program runs OnChange just as a drag by the user
    // does. Qt does not support exceptions leaving a slot, hence the handler runs inside SafeCall.
    QObject::connect(s, &QScrollBar::valueChanged, [this] {
        if (OnChange) SafeCall([this] { OnChange(this); });
    });
    Access::Attach(*this, s, true);
}

void TScrollBar::SetKind(TScrollBarKind k) {
    kind_ = k;
    Q<QScrollBar>(*this)->setOrientation(k == sbVertical ? Qt::Vertical : Qt::Horizontal);
}
int TScrollBar::Min() const { return Q<QScrollBar>(*this)->minimum(); }
int TScrollBar::Max() const { return Q<QScrollBar>(*this)->maximum(); }
int TScrollBar::Position() const { return Q<QScrollBar>(*this)->value(); }
// Qt keeps the range in order: a minimum above the maximum takes the maximum along, and the value
// is pulled into the range. SetMin(150) on 0..100 gives 150..150 at position 150, which also runs
// OnChange.
void TScrollBar::SetMin(int v) { Q<QScrollBar>(*this)->setMinimum(v); }
void TScrollBar::SetMax(int v) { Q<QScrollBar>(*this)->setMaximum(v); }
void TScrollBar::SetPosition(int v) { Q<QScrollBar>(*this)->setValue(v); }
void TScrollBar::SetParams(int position, int min, int max) {
    auto* s = Q<QScrollBar>(*this);
    // The range goes first because setValue clamps to the range in force: on 0..100, a position of
    // 150 for a new range 0..200 would stop at 100. OnChange can run twice: from position 50,
    // SetParams(30, 0, 40) passes through 40 and then 30.
    s->setRange(min, max);
    s->setValue(position);
}
int TScrollBar::SmallChange() const { return Q<QScrollBar>(*this)->singleStep(); }
int TScrollBar::LargeChange() const { return Q<QScrollBar>(*this)->pageStep(); }
void TScrollBar::SetSmallChange(int v) { Q<QScrollBar>(*this)->setSingleStep(v); }
void TScrollBar::SetLargeChange(int v) { Q<QScrollBar>(*this)->setPageStep(v); }

TProgressBar::TProgressBar(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    auto* b = new QProgressBar;
    b->setFocusPolicy(Qt::NoFocus);
    b->setRange(0, 100);
    b->setValue(0);
    b->setTextVisible(false);
    Access::Attach(*this, b, true);
    Impl().tabStop = false;
}
int TProgressBar::Min() const { return Q<QProgressBar>(*this)->minimum(); }
int TProgressBar::Max() const { return Q<QProgressBar>(*this)->maximum(); }
int TProgressBar::Position() const { return Q<QProgressBar>(*this)->value(); }
// Unlike the scroll bar, Qt resets a progress bar whose value falls outside the new range; it does
// not move the value to the nearest bound.
void TProgressBar::SetMin(int v) { Q<QProgressBar>(*this)->setMinimum(v); }
void TProgressBar::SetMax(int v) { Q<QProgressBar>(*this)->setMaximum(v); }
void TProgressBar::SetPosition(int v) {
    auto* b = Q<QProgressBar>(*this);
    // QProgressBar ignores a value outside its range and keeps the old one. Clamping makes 120 on
    // 0..100 show a full bar.
    b->setValue(std::clamp(v, b->minimum(), b->maximum()));
}

// ---- TUpDown -------------------------------------------------------------------------------------------------------

TUpDown::TUpDown(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    auto* w = new CustomWidget;
    w->setFocusPolicy(Qt::NoFocus);
    // The drawing reads horizontal_ and Enabled() anew at each paint, so a change of either needs
    // only a repaint.
    w->paint = [this, w](QPainter& p) {
        QRect r = w->rect();
        // The second half takes the odd pixel: a width of 17 splits into 8 and 9, leaving no gap.
        QRect a = horizontal_ ? QRect(0, 0, r.width() / 2, r.height()) : QRect(0, 0, r.width(), r.height() / 2);
        QRect b = horizontal_ ? QRect(r.width() / 2, 0, r.width() - r.width() / 2, r.height())
                              : QRect(0, r.height() / 2, r.width(), r.height() - r.height() / 2);
        for (QRect q : {a, b}) {
            p.fillRect(q, ToQColor(clBtnFace));
            DrawBevelFrame(p, q, true, 1);
        }
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(ToQColor(Enabled() ? clBtnText : clGrayText));
        auto tri = [&](QRect q, bool upOrLeft) {
            QPoint c = q.center();
            // Half the arrow's size: a quarter of the half button's shorter side, but at least 2.
            // A half of 16 x 12 gives 3.
            int s = std::max(2, std::min(q.width(), q.height()) / 4);
            QPolygon t;
            if (horizontal_) {
                int d = upOrLeft ? -s : s;
                t << QPoint(c.x() + d, c.y()) << QPoint(c.x() - d, c.y() - s) << QPoint(c.x() - d, c.y() + s);
            } else {
                // The sign of d turns the arrow: the tip lies at c + d and the base at c - d, so a
                // negative d points up.
                int d = upOrLeft ? -s : s;
                t << QPoint(c.x(), c.y() + d) << QPoint(c.x() - s, c.y() - d) << QPoint(c.x() + s, c.y() - d);
            }
            p.drawPolygon(t);
        };
        tri(a, true);
        tri(b, false);
    };
    Access::Attach(*this, w, false);
    Impl().tabStop = false;
}

// The position is clamped again so that it stays in range when a bound moves.
void TUpDown::SetMin(int v) { min_ = v; SetPosition(position_); }
void TUpDown::SetMax(int v) { max_ = v; SetPosition(position_); }
void TUpDown::SetPosition(int v) {
    // The bounds may stand in either order: Min 10 with Max 0 still allows 0..10.
    int lo = std::min(min_, max_), hi = std::max(min_, max_);
    position_ = std::clamp(v, lo, hi);
    Invalidate();
}
void TUpDown::SetHorizontal(bool v) { horizontal_ = v; Invalidate(); }

void TUpDown::ClickButton(TUDBtnType button) {
    int lo = std::min(min_, max_), hi = std::max(min_, max_);
    int step = button == btNext ? increment_ : -increment_;
    // Computed in 64 bits, so a step up from the largest int is seen as past the bound and does
    // not overflow.
    long long n = (long long)position_ + step;
    // Wrapping lands on the opposite bound and drops the excess: on 0..10, a step of 3 from 9
    // gives 0 with wrap_, else 10.
    if (n > hi) n = wrap_ ? lo : hi;
    if (n < lo) n = wrap_ ? hi : lo;
    // Set before OnClick, so the handler reads the new position. The handler runs even when the
    // bound left the position as it was. No repaint is needed, since the arrows do not show the
    // position.
    position_ = int(n);
    if (OnClick) OnClick(this, button);
}

void TUpDown::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    TControl::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    // Vertical: the upper half steps up; horizontal: the right half steps up.
    bool next = horizontal_ ? x >= Width() / 2 : y < Height() / 2;
    ClickButton(next ? btNext : btPrev);
}

}  // namespace latticor
