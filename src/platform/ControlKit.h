// Private to the widget layer: what the control families share on the Qt side (bevel and group frames, the
// alignment and colours of a widget, list index checks, marking changes made by code, the widget of a control).
// Never included outside src/platform.
#pragma once

#include <QPainter>
#include <QRect>
#include <QWidget>

#include "platform/ControlImpl.h"

namespace latticor::detail::kit {

// The bridge's and the control layer's names that every family uses.
using detail::Access;
using detail::CustomWidget;
using detail::DisplayText;
using detail::EffectiveColor;
using detail::FromQ;
using detail::ToQ;
using detail::ToQColor;
using detail::ToQFont;
using detail::WithoutAccel;

// A bevel frame of width pixels around r, raised or lowered.
void DrawBevelFrame(QPainter& p, QRect r, bool raised, int width);
Qt::Alignment ToAlign(TAlignment a);
// Index i of a list control's lines must lie in 0..limit.
void CheckListIndex(int i, int limit);
void SetBackground(QWidget* w, TColor c);
void SetTextColor(QWidget* w, TColor c);
// A group frame with its caption, as group boxes and radio groups draw it.
void DrawGroupFrame(QPainter& p, const TControl& c, QWidget* w);

// Marks a list widget's changes as made by code while it lives, so that its signals run no event handler.
class ProgrammaticChange {
public:
    explicit ProgrammaticChange(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~ProgrammaticChange() { flag_ = old_; }
    ProgrammaticChange(const ProgrammaticChange&) = delete;
    ProgrammaticChange& operator=(const ProgrammaticChange&) = delete;

private:
    bool& flag_;
    bool old_;
};

// The control's widget as the Qt class it is.
template <class W>
W* Q(const TControl& c) {
    return static_cast<W*>(Access::Widget(c));
}

}  // namespace latticor::detail::kit
