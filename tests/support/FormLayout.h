// Checks of a window's layout as a user sees it, for the tests of the windows and dialogs: captions that need
// more room than their controls give them, controls outside their parent, and texts written over each other or
// over a group's frame.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor::testing {

inline std::string NameOf(const TControl* c) {
    if (!c) return "nothing";
    return c->Name().empty() ? "\"" + c->Caption() + "\"" : c->Name();
}

// The width and height that a text takes in a font, as the layer draws it; with a wrap width, the height of the
// text broken into lines of that width.
inline TSize Measured(const TFont& font, const std::string& text, int wrapWidth = 0) {
    static TBitmap bitmap(4, 4);
    TCanvas& c = bitmap.Canvas();
    c.Font().Assign(font);
    TRect r{0, 0, wrapWidth > 0 ? wrapWidth : 10000, 10};
    c.DrawText(text, r, DT_CALCRECT | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    return {r.Width(), r.Height()};
}

inline std::string RectText(const TRect& r) {
    return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ")-(" + std::to_string(r.Right) + ", " +
           std::to_string(r.Bottom) + ")";
}

// The room a control's caption has beside what the control draws round it (a button's frame, a check box's
// box, a group's frame, a panel's bevels).
inline int CaptionRoom(const TControl& c) {
    if (dynamic_cast<const TButton*>(&c)) return c.Width() - 6;
    if (dynamic_cast<const TCheckBox*>(&c) || dynamic_cast<const TRadioButton*>(&c)) return c.Width() - 20;
    if (dynamic_cast<const TGroupBox*>(&c) || dynamic_cast<const TRadioGroup*>(&c)) return c.Width() - 16;
    if (const auto* p = dynamic_cast<const TPanel*>(&c)) {
        // Inside its bevels and border, as the panel draws them.
        const int frame = (p->BevelOuter() != bvNone ? p->BevelWidth() : 0) +
                          (p->BevelInner() != bvNone ? p->BevelWidth() : 0) + p->BorderWidth();
        return c.Width() - 2 * frame;
    }
    return c.Width();
}

inline bool HasCaption(const TControl& c) {
    return dynamic_cast<const TLabel*>(&c) || dynamic_cast<const TStaticText*>(&c) ||
           dynamic_cast<const TButton*>(&c) || dynamic_cast<const TCheckBox*>(&c) ||
           dynamic_cast<const TRadioButton*>(&c) || dynamic_cast<const TGroupBox*>(&c) ||
           dynamic_cast<const TRadioGroup*>(&c) || dynamic_cast<const TPanel*>(&c);
}

// The faults of one control as it stands in its parent: the control outside the parent's client area, its caption
// larger than the control.
inline void ControlFaults(TWinControl& parent, TControl& c, std::vector<std::string>& faults) {
    const TRect area = parent.ClientRect();
    const TRect b = c.BoundsRect();
    if (b.Left < area.Left || b.Top < area.Top || b.Right > area.Right || b.Bottom > area.Bottom)
        faults.push_back(NameOf(&c) + " at " + RectText(b) + " lies outside " + NameOf(&parent) + " " +
                         RectText(area));
    if (HasCaption(c) && !c.Caption().empty()) {
        auto* label = dynamic_cast<TLabel*>(&c);
        const bool wraps = label && label->WordWrap();
        const TSize size = Measured(c.Font(), c.Caption(), wraps ? c.Width() : 0);
        const bool fits = wraps ? size.cy <= c.Height() : size.cx <= CaptionRoom(c) && size.cy <= c.Height() + 4;
        if (!fits)
            faults.push_back("\"" + c.Caption() + "\" needs " + std::to_string(size.cx) + " x " +
                             std::to_string(size.cy) + " px, " + NameOf(&c) + " gives it " +
                             std::to_string(CaptionRoom(c)) + " x " + std::to_string(c.Height()));
    }
}

// Faults of one control and those inside it: a control outside its parent's client area, a caption larger than
// its control.
inline void LayoutFaults(TWinControl& parent, std::vector<std::string>& faults) {
    for (int k = 0; k < parent.ControlCount(); ++k) {
        TControl& c = *parent.Controls(k);
        if (!c.Visible() || c.Width() <= 0 || c.Height() <= 0) continue;
        ControlFaults(parent, c, faults);
        if (auto* inner = dynamic_cast<TWinControl*>(&c)) LayoutFaults(*inner, faults);
    }
}

// The box that a control's text takes: a label's or static text's caption as it is laid out in the control (a
// wrapped label's lines), the whole control for any other kind.
inline TRect TextBox(const TControl& c) {
    const TRect b = c.BoundsRect();
    const auto* label = dynamic_cast<const TLabel*>(&c);
    if (!label && !dynamic_cast<const TStaticText*>(&c)) return b;
    if (c.Caption().empty()) return {b.Left, b.Top, b.Left, b.Top};
    const TSize size = Measured(c.Font(), c.Caption(), label && label->WordWrap() ? c.Width() : 0);
    return {b.Left, b.Top, b.Left + std::min(size.cx, c.Width()), b.Top + std::min(size.cy, c.Height())};
}

// Faults of the controls inside parent and within those: two texts written over each other, or a text over the
// frame of a group box beside it. Controls within a group box are checked among themselves.
inline void TextOverlapFaults(TWinControl& parent, std::vector<std::string>& faults) {
    const auto meet = [](const TRect& a, const TRect& b) {
        return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
    };
    std::vector<TControl*> shown;
    for (int k = 0; k < parent.ControlCount(); ++k) {
        TControl* c = parent.Controls(k);
        if (c->Visible() && c->Width() > 0 && c->Height() > 0) shown.push_back(c);
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        TControl& c = *shown[i];
        if (auto* inner = dynamic_cast<TWinControl*>(&c)) TextOverlapFaults(*inner, faults);
        for (std::size_t j = 0; j < i; ++j) {
            TControl& o = *shown[j];
            const bool cGroup = dynamic_cast<TGroupBox*>(&c) != nullptr, oGroup = dynamic_cast<TGroupBox*>(&o) != nullptr;
            if (cGroup && oGroup) continue;
            const TRect a = TextBox(c), b = TextBox(o);
            bool fault = meet(a, b);
            if (cGroup || oGroup) {
                // A text inside a group's frame, clear of its lines, leaves the frame whole.
                const TRect& g = cGroup ? a : b;
                const TRect& t = cGroup ? b : a;
                fault = fault && !(t.Left > g.Left + 1 && t.Right < g.Right - 1 && t.Top > g.Top + 1 && t.Bottom < g.Bottom - 1);
            }
            if (fault)
                faults.push_back(NameOf(&c) + " " + RectText(a) + " is written over " + NameOf(&o) + " " + RectText(b));
        }
    }
}

}  // namespace latticor::testing
