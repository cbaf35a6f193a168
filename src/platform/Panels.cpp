// Panels, bevels and group boxes, custom-drawn over a widget of their own, and the panel used as a button.
#include "platform/Controls.h"



#include <algorithm>

#include "platform/ControlKit.h"

namespace latticor {

using namespace detail::kit;

// ---- TPanel --------------------------------------------------------------------------------------------------------

TPanel::TPanel(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().color = clBtnFace;
    auto* w = new CustomWidget;
    w->setFocusPolicy(Qt::NoFocus);
    // The painter reads the panel's fields at each repaint, so the setters only store a value and
    // invalidate. It works from the outside in, shrinking r after each layer. With both bevels on,
    // bevelWidth_ 1 and borderWidth_ 2, the caption's rectangle is inset by 1 + 2 + 1 = 4 pixels
    // on each side, so a 100 by 40 panel leaves 92 by 32 for it.
    w->paint = [this, w](QPainter& p) {
        QRect r = w->rect();
        p.fillRect(r, ToQColor(EffectiveColor(*this)));
        if (bevelOuter_ == bvLowered || bevelOuter_ == bvRaised) {
            DrawBevelFrame(p, r, bevelOuter_ == bvRaised, bevelWidth_);
            r.adjust(bevelWidth_, bevelWidth_, -bevelWidth_, -bevelWidth_);
        }
        // The border width is taken off whether or not there is an outer bevel; it shows as a
        // plain gap in the panel's colour.
        r.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
        if (bevelInner_ == bvLowered || bevelInner_ == bvRaised) {
            DrawBevelFrame(p, r, bevelInner_ == bvRaised, bevelWidth_);
            r.adjust(bevelWidth_, bevelWidth_, -bevelWidth_, -bevelWidth_);
        }
        if (!Caption().empty()) {
            p.setFont(ToQFont(Font()));
            p.setPen(ToQColor(Font().Color()));
            p.drawText(r, int(ToAlign(alignment_) | Qt::AlignVCenter | Qt::TextSingleLine), DisplayText(Caption(), Font()));
        }
    };
    Access::Attach(*this, w, false);
}

void TPanel::SetBevelOuter(TPanelBevel b) { bevelOuter_ = b; Invalidate(); }
void TPanel::SetBevelInner(TPanelBevel b) { bevelInner_ = b; Invalidate(); }
// At least 1, so a bevel that is switched on stays visible; bvLowered and bvRaised alone decide
// whether one is drawn.
void TPanel::SetBevelWidth(int w) { bevelWidth_ = std::max(1, w); Invalidate(); }
// A negative width would make the painter's rectangle grow instead of shrink, so it is cut to 0.
void TPanel::SetBorderWidth(int w) { borderWidth_ = std::max(0, w); Invalidate(); }
void TPanel::SetAlignment(TAlignment a) { alignment_ = a; Invalidate(); }

// Assigns the panel's OnMouseDown and OnMouseUp, replacing handlers set before. The two lambdas
// share one State, which lives as long as either of them does. They keep a plain pointer to the
// panel, which holds because the panel itself owns them.
void MakePanelButton(TPanel& panel, std::function<void()> action, TPanelButtonCaptions captions) {
    struct State {
        bool held = false;
        std::string released;
    };
    auto state = std::make_shared<State>();
    TPanel* p = &panel;
    panel.OnMouseDown = [p, state, captions](TObject*, TMouseButton b, TShiftState, int, int) {
        if (b != mbLeft || !p->Enabled()) return;
        state->held = true;
        // Saved at each press, so a caption changed between two clicks is the one that comes back.
        // Without captions.Held the pressed text is the same one behind a space: "Run" becomes "
        // Run".
        state->released = p->Caption();
        p->SetBevelOuter(bvLowered);
        p->SetCaption(captions.Held ? captions.Held() : " " + state->released);
    };
    panel.OnMouseUp = [p, state, captions, action](TObject*, TMouseButton b, TShiftState, int, int) {
        // A release counts only after a press that was accepted, so one that follows a press on
        // the disabled panel does nothing.
        if (b != mbLeft || !state->held) return;
        state->held = false;
        // The raised look and the caption are restored before the action runs, so whatever the
        // action sets on the panel stays.
        p->SetBevelOuter(bvRaised);
        p->SetCaption(captions.Released ? captions.Released() : state->released);
        if (action) {
            const std::function<void()> run = action;  // the action may replace the panel's handlers
            run();
        }
    };
}

void SetPanelButtonLook(TPanel& panel, bool enabled) {
    // Disabled, the text gets the same clSilver as the ground, so the caption disappears into it.
    panel.SetColor(enabled ? clMaroon : clSilver);
    panel.Font().SetColor(enabled ? clYellow : clSilver);
    panel.SetEnabled(enabled);
}

// ---- TBevel --------------------------------------------------------------------------------------------------------

TBevel::TBevel(TComponent* owner, TWinControl* parent) : TControl(owner, detail::DefaultParent(owner, parent)) {
    auto* w = new CustomWidget;
    // The bevel's widget receives mouse events itself instead of letting them through to what lies
    // beneath.
    w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    w->paint = [this, w](QPainter& p) {
        QRect r = w->rect();
        bool raised = style_ == bsRaised;
        // In every shape but the box, a colours the upper or left line of a pair and b the lower
        // or right one. Swapping highlight and shadow turns raised into lowered.
        QColor a = ToQColor(raised ? clBtnHighlight : clBtnShadow), b = ToQColor(raised ? clBtnShadow : clBtnHighlight);
        switch (shape_) {
            case bsBox: DrawBevelFrame(p, r, raised, 1); break;
            case bsFrame:
                p.setPen(a);
                // Qt outlines a rectangle one pixel beyond its width and height. In a 100 by 50
                // bevel this one covers columns 0 to 98 and rows 0 to 48, and the next, shifted by
                // one pixel, 1 to 99 and 1 to 49, so the pair just fills the widget.
                p.drawRect(r.adjusted(0, 0, -2, -2));
                p.setPen(b);
                p.drawRect(r.adjusted(1, 1, -1, -1));
                break;
            case bsTopLine: p.fillRect(QRect(0, 0, r.width(), 1), a); p.fillRect(QRect(0, 1, r.width(), 1), b); break;
            case bsBottomLine:
                // The pair sits on the last two rows: 48 and 49 in a bevel 50 pixels high.
                p.fillRect(QRect(0, r.height() - 2, r.width(), 1), a);
                p.fillRect(QRect(0, r.height() - 1, r.width(), 1), b);
                break;
            case bsLeftLine: p.fillRect(QRect(0, 0, 1, r.height()), a); p.fillRect(QRect(1, 0, 1, r.height()), b); break;
            case bsRightLine:
                p.fillRect(QRect(r.width() - 2, 0, 1, r.height()), a);
                p.fillRect(QRect(r.width() - 1, 0, 1, r.height()), b);
                break;
            case bsSpacer: break;
        }
    };
    Access::Attach(*this, w, false);
}

void TBevel::SetShape(TBevelShape s) { shape_ = s; Invalidate(); }
void TBevel::SetStyle(TBevelStyle s) { style_ = s; Invalidate(); }

// ---- TGroupBox ----------------------------------------------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* owner, TWinControl* parent) : TWinControl(owner, detail::DefaultParent(owner, parent)) {
    Impl().parentColor = true;
    auto* w = new CustomWidget;
    w->setFocusPolicy(Qt::NoFocus);
    // The group itself is passed on, so the frame is drawn from its state at the time of the
    // repaint.
    w->paint = [this, w](QPainter& p) { DrawGroupFrame(p, *this, w); };
    Access::Attach(*this, w, false);
}

}  // namespace latticor
