// Private to the widget layer: the Qt side of a control (its widget, container and state), the access the
// layer's files have to it, and what the menus hand to the controls and forms below them.
// Never included outside src/platform.
#pragma once

#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/QtBridge.h"

namespace latticor::detail {

// A control's Qt side.
struct ControlImpl {
    TControl* self = nullptr;
    QPointer<QWidget> widget;    // the control's widget (a form's top-level window)
    QPointer<QWidget> container; // where children are placed (the widget, or a form's client area)
    QPointer<QWidget> mouseWidget;
    TWinControl* parent = nullptr;
    std::string caption, hint;
    TColor color = clBtnFace;
    bool parentColor = false;
    TFont font;
    bool parentFont = true;
    bool propagating = false;
    bool visible = true;
    bool enabled = true;
    bool showHint = true;
    bool native = false;      // a Qt control that handles the mouse itself
    bool pressed = false;     // a button went down here and has not come up
    bool tabStop = true;
    TCursor cursor = crDefault;
    std::function<void()> onInvalidate;  // a paint box's request for OnPaint
    std::unique_ptr<Surface> surface;    // the picture of a paint box or form canvas
    // A form's answers, set by the form: the focus moved to one of its controls, one of them is going, Enter
    // or Esc was pressed (true when a button took the key).
    std::function<void(TWinControl*)> focusChanged, controlDestroyed;
    std::function<bool(WORD, TShiftState)> dialogKey;
    // A button's answer: true when the key presses it as a dialog's button (focused: while it has the focus).
    std::function<bool(WORD, bool focused)> answersDialogKey;
    bool wantsDialogKeys = false;  // the control takes Enter and Esc itself (a multi-line editor)
};

// Keys, shift states and cursors between the framework's values and Qt's.
WORD KeyFromQt(int qtKey);
int KeyToQt(WORD vk);
TShiftState ShiftFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = Qt::NoButton);
Qt::KeyboardModifiers ModifiersToQt(TShiftState s);
Qt::CursorShape CursorToQt(TCursor c);

// The parent a control gets when none is given: its owner, when that can hold controls.
TWinControl* DefaultParent(TComponent* owner, TWinControl* parent);
// The colour a control shows (its parent's while ParentColor holds).
TColor EffectiveColor(const TControl& c);
// The form of the control whose widget w is (or lies in).
TForm* FormOfWidget(QWidget* w);
// The room the window manager's frame takes round a top-level window on each side: its own frame once the
// window manager has framed it, else the frame it gave the last window it framed, else a title bar of the
// style's height with borders of a pixel (the frame of a display without a window manager, as the tests' one).
QMargins WindowFrameMargins(const QWidget* window);
// Where a top-level window lies on the screen with that frame: once framed, as the window manager shows it;
// before, with the frame's corner where the window was placed.
QRect WindowFrameRect(const QWidget* window);

struct Access {
    static ControlImpl& Impl(const TControl& c) { return *c.impl_; }
    static QWidget* Widget(const TControl& c) { return c.impl_->widget; }
    static QWidget* Container(const TControl& c) { return c.impl_->container; }
    // The control whose widget w is (or lies in).
    static TControl* ControlOf(QObject* w);
    // Makes w the control's widget: tags it, places it in the parent and applies the state.
    static void Attach(TControl& c, QWidget* w, bool native, QWidget* mouseWidget = nullptr);
    static std::vector<TControl*>& Children(TWinControl& w) { return w.controls_; }
    static void*& ModalLoop(TForm& f) { return f.modalLoop_; }
};

// What the controls and forms ask of the menus, which install it with their first main menu: the keys of a
// form's menu bar, in the order the key routing asks them (a key pressed in an open menu of the bar, a menu
// item's shortcut, the key that opens a title's menu: Alt + its letter, F10; each true when it took the key),
// and the menu bar widget of a main menu.
struct MenuHooks {
    std::function<bool(QMenu*, QKeyEvent*)> InOpenMenu;
    std::function<bool(TForm&, WORD, TShiftState)> ShortCut;
    std::function<bool(TForm&, WORD, TShiftState)> Title;
    std::function<QWidget*(TMainMenu&)> BarOf;
};
void SetMenuHooks(MenuHooks hooks);
const MenuHooks& Menus();

// The control c, which had the keyboard, was disabled or hidden: the keyboard goes to where it rests in its form
// (the first field that takes typing, else the default button), not to whatever control follows c.
void KeyboardLeft(TControl& c);

// Creates the Qt application and installs the control layer's key, focus and busy-cursor handlers (once).
void EnsureControlLayer();

}  // namespace latticor::detail
