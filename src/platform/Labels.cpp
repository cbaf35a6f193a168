// Labels and static texts, drawn with the caption in the control's font and alignment.
#include "platform/Controls.h"

#include <QFontMetrics>

#include <algorithm>

#include "platform/ControlKit.h"

namespace latticor {

using namespace detail::kit;

// ---- TLabel --------------------------------------------------------------------------------------------------------

TLabel::TLabel(TComponent* owner, TWinControl* parent) : TControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().parentColor = true;
    auto* w = new CustomWidget;
    // The painter reads the caption, font and alignment afresh each time the widget paints, so a
    // setter that changes only the look needs just Invalidate.
    w->paint = [this, w](QPainter& p) {
        if (!transparent_) p.fillRect(w->rect(), ToQColor(EffectiveColor(*this)));
        p.setFont(ToQFont(Font()));
        p.setPen(ToQColor(Enabled() ? Font().Color() : clGrayText));
        // Without TextSingleLine, line breaks in the caption still start new lines; word wrap adds
        // breaks at the widget's width.
        int flags = int(ToAlign(alignment_) | Qt::AlignTop) | (wordWrap_ ? Qt::TextWordWrap : 0);
        QString t = Font().Name() == "Symbol" ? DisplayText(Caption(), Font()) : WithoutAccel(ToQ(Caption()));
        p.drawText(w->rect(), flags, t);
    };
    // Attach must come before AdjustSize, which returns at once while the control has no widget.
    Access::Attach(*this, w, false);
    AdjustSize();
}

// Keeps the top left corner and fits the width to the caption and the height to one line of the
// font. A wrapped label keeps its bounds, as its lines depend on the width it was given. An empty
// caption gives width 0 but still a line's height, so the label keeps its place in a row.
void TLabel::AdjustSize() {
    if (!autoSize_ || wordWrap_ || !Access::Widget(*this)) return;
    QFontMetrics fm(ToQFont(Font()));
    QString t = WithoutAccel(ToQ(Caption()));
    int w = t.isEmpty() ? 0 : fm.horizontalAdvance(t);
    SetBounds(Left(), Top(), w, fm.height());
}

void TLabel::SetAutoSize(bool v) { autoSize_ = v; AdjustSize(); }
void TLabel::SetTransparent(bool v) { transparent_ = v; Invalidate(); }
void TLabel::SetAlignment(TAlignment a) { alignment_ = a; Invalidate(); }
void TLabel::SetWordWrap(bool v) { wordWrap_ = v; Invalidate(); }
void TLabel::CaptionChanged() { AdjustSize(); }
void TLabel::FontChanged() { AdjustSize(); }

// ---- TStaticText ---------------------------------------------------------------------------------------------------

TStaticText::TStaticText(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().parentColor = true;
    auto* w = new CustomWidget;
    w->setFocusPolicy(Qt::NoFocus);
    w->paint = [this, w](QPainter& p) {
        QRect r = w->rect();
        p.fillRect(r, ToQColor(EffectiveColor(*this)));
        if (border_ == sbsSingle) {
            p.setPen(ToQColor(clWindowFrame));
            // A one-pixel pen draws the right and bottom edges just outside the rectangle it is
            // given, so the rectangle is made one pixel smaller to keep them within the widget.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            r.adjust(1, 1, -1, -1);
        } else if (border_ == sbsSunken) {
            DrawBevelFrame(p, r, false, 1);
            r.adjust(1, 1, -1, -1);
        }
        p.setFont(ToQFont(Font()));
        p.setPen(ToQColor(Enabled() ? Font().Color() : clGrayText));
        p.drawText(r, int(ToAlign(alignment_) | Qt::AlignTop | Qt::TextSingleLine), DisplayText(Caption(), Font()));
    };
    Access::Attach(*this, w, false);
    Impl().tabStop = false;
    AdjustSize();
}

void TStaticText::AdjustSize() {
    if (!autoSize_ || !Access::Widget(*this)) return;
    QFontMetrics fm(ToQFont(Font()));
    // One pixel of border on each side, matching what the painter takes off: a text 40 wide and 13
    // high gets bounds of 42 by 15.
    int extra = border_ == sbsNone ? 0 : 2;
    SetBounds(Left(), Top(), fm.horizontalAdvance(DisplayText(Caption(), Font())) + extra, fm.height() + extra);
}

// Going from single to sunken leaves the size as it was, as does a control without auto size, so
// the repaint is asked for separately.
void TStaticText::SetBorderStyle(TStaticBorderStyle b) { border_ = b; AdjustSize(); Invalidate(); }
void TStaticText::SetAlignment(TAlignment a) { alignment_ = a; Invalidate(); }
void TStaticText::SetAutoSize(bool v) { autoSize_ = v; AdjustSize(); }
void TStaticText::CaptionChanged() { AdjustSize(); }
void TStaticText::FontChanged() { AdjustSize(); }

}  // namespace latticor
