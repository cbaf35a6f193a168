// Controls and containers over Qt widgets: the Qt side of every control (its widget, mouse events, look and
// place), the routing of keys to forms, controls and the menu bar, and the focus. The control families and forms
// are built on it.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "platform/ControlImpl.h"
#include "platform/Forms.h"
#include "platform/HelpWindow.h"
#include "platform/System.h"

namespace latticor {

using detail::Access;
using detail::ControlImpl;

// ---- Helpers -------------------------------------------------------------------------------------------------------

namespace detail {

TWinControl* DefaultParent(TComponent* owner, TWinControl* parent) {
    return parent ? parent : dynamic_cast<TWinControl*>(owner);
}

TColor EffectiveColor(const TControl& c) {
    const ControlImpl& i = Access::Impl(c);
    if (i.parentColor && i.parent) return EffectiveColor(*i.parent);
    return i.color;
}

namespace {
// Turns the mouse events of a control's widget into the framework's events.
class MouseFilter : public QObject {
public:
    MouseFilter(TControl* c, QObject* parent) : QObject(parent), ctrl_(c) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        QEvent::Type t = e->type();
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick &&
            t != QEvent::MouseMove)
            return false;
        if (inner_) return false;
        ControlImpl& impl = Access::Impl(*ctrl_);
        auto* me = static_cast<QMouseEvent*>(e);
        auto* mw = static_cast<QWidget*>(o);
        QWidget* base = impl.container ? impl.container.data() : impl.widget.data();
        QPoint p = me->position().toPoint();
        if (base && mw != base && base->isAncestorOf(mw)) p = mw->mapTo(base, p);
        bool enabled = true;
        for (const TControl* c = ctrl_; c; c = c->Parent())
            if (!c->Enabled()) enabled = false;
        if (!enabled) return !impl.native;
        TMouseButton b = me->button() == Qt::RightButton ? mbRight : me->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
        TShiftState sh = ShiftFromQt(me->modifiers(), me->buttons());
        auto alive = ctrl_->AliveToken();
        TControl* c = ctrl_;
        switch (t) {
            case QEvent::MouseButtonPress:
                impl.pressed = b == mbLeft;
                SafeCall([&] { c->MouseDown(b, sh, p.x(), p.y()); });
                return !impl.native;
            case QEvent::MouseButtonDblClick:
                impl.pressed = false;
                if (impl.native) {
                    inner_ = true;
                    QCoreApplication::sendEvent(o, e);
                    inner_ = false;
                    if (alive.expired()) return true;
                }
                SafeCall([&] { c->DblClick(); });
                if (!alive.expired()) SafeCall([&] { c->MouseDown(b, sh | ssDouble, p.x(), p.y()); });
                return true;
            case QEvent::MouseMove:
                SafeCall([&] { c->MouseMove(sh, p.x(), p.y()); });
                return !impl.native;
            default: {
                if (impl.native) {
                    inner_ = true;
                    QCoreApplication::sendEvent(o, e);
                    inner_ = false;
                    if (!alive.expired()) SafeCall([&] { c->MouseUp(b, sh, p.x(), p.y()); });
                    return true;
                }
                bool click = impl.pressed && b == mbLeft && mw->rect().contains(me->position().toPoint());
                impl.pressed = false;
                if (click) SafeCall([&] { c->Click(); });
                if (!alive.expired()) SafeCall([&] { c->MouseUp(b, sh, p.x(), p.y()); });
                return true;
            }
        }
    }

private:
    TControl* ctrl_;
    bool inner_ = false;
};
}  // namespace

void Access::Attach(TControl& c, QWidget* w, bool native, QWidget* mouseWidget) {
    ControlImpl& impl = *c.impl_;
    impl.widget = w;
    if (!impl.container) impl.container = w;
    impl.native = native;
    impl.mouseWidget = mouseWidget ? mouseWidget : w;
    w->setProperty("latticorControl", QVariant::fromValue(quintptr(&c)));
    impl.mouseWidget->installEventFilter(new MouseFilter(&c, w));
    impl.mouseWidget->setMouseTracking(true);
    if (impl.parent) {
        Access::Children(*impl.parent).push_back(&c);
        w->setParent(Access::Container(*impl.parent));
        if (impl.parentFont) {
            impl.propagating = true;
            impl.font.Assign(impl.parent->Font());
            impl.propagating = false;
        }
        w->setVisible(impl.visible);
    }
    if (native) w->setFont(ToQFont(impl.font));
}

// ---- Keys ---------------------------------------------------------------------------------------------------------

WORD KeyFromQt(int k) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return WORD(k);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return WORD(k);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return WORD(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Alt: return VK_MENU;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Delete: return VK_DELETE;
        default: return 0;
    }
}

int KeyToQt(WORD vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
    if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
    switch (vk) {
        case VK_BACK: return Qt::Key_Backspace;
        case VK_TAB: return Qt::Key_Tab;
        case VK_RETURN: return Qt::Key_Return;
        case VK_SHIFT: return Qt::Key_Shift;
        case VK_CONTROL: return Qt::Key_Control;
        case VK_MENU: return Qt::Key_Alt;
        case VK_ESCAPE: return Qt::Key_Escape;
        case VK_SPACE: return Qt::Key_Space;
        case VK_PRIOR: return Qt::Key_PageUp;
        case VK_NEXT: return Qt::Key_PageDown;
        case VK_END: return Qt::Key_End;
        case VK_HOME: return Qt::Key_Home;
        case VK_LEFT: return Qt::Key_Left;
        case VK_UP: return Qt::Key_Up;
        case VK_RIGHT: return Qt::Key_Right;
        case VK_DOWN: return Qt::Key_Down;
        case VK_INSERT: return Qt::Key_Insert;
        case VK_DELETE: return Qt::Key_Delete;
        default: return vk;
    }
}

TShiftState ShiftFromQt(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
    TShiftState s;
    if (m & Qt::ShiftModifier) s = s | ssShift;
    if (m & Qt::AltModifier) s = s | ssAlt;
    if (m & Qt::ControlModifier) s = s | ssCtrl;
    if (b & Qt::LeftButton) s = s | ssLeft;
    if (b & Qt::RightButton) s = s | ssRight;
    if (b & Qt::MiddleButton) s = s | ssMiddle;
    return s;
}

Qt::KeyboardModifiers ModifiersToQt(TShiftState s) {
    Qt::KeyboardModifiers m;
    if (s.Contains(ssShift)) m |= Qt::ShiftModifier;
    if (s.Contains(ssAlt)) m |= Qt::AltModifier;
    if (s.Contains(ssCtrl)) m |= Qt::ControlModifier;
    return m;
}

// ---- Key routing and focus -----------------------------------------------------------------------------------------

namespace {

MenuHooks& MenuHooksStore() {
    static MenuHooks h;
    return h;
}

// A letter or digit answers a dialog as the desktop's dialogs do: with Alt it presses the button whose caption
// underlines it, and alone too while every control of the window that takes the focus is a button (a message
// box, a question answered by Yes or No). True when a button took the key.
bool PressUnderlinedButton(QWidget* window, const QKeyEvent* ev) {
    const int key = ev->key();
    const bool letter = (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
    const Qt::KeyboardModifiers mods = ev->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (!window || !letter || (mods != Qt::NoModifier && mods != Qt::AltModifier)) return false;
    QPushButton* match = nullptr;
    bool onlyButtons = true;
    for (QWidget* c : window->findChildren<QWidget*>()) {
        if (c->window() != window || !c->isVisibleTo(window) || !c->isEnabled() || !(c->focusPolicy() & Qt::TabFocus))
            continue;
        auto* b = qobject_cast<QPushButton*>(c);
        if (!b) {
            onlyButtons = false;
            continue;
        }
        const QKeySequence mnemonic = QKeySequence::mnemonic(b->text());
        if (!match && !mnemonic.isEmpty() && mnemonic[0].key() == key) match = b;
    }
    if (!match || (mods == Qt::NoModifier && !onlyButtons)) return false;
    match->click();
    return true;
}

// A control that a key can give the keyboard to: shown, enabled, taking the focus by Tab, in the window.
bool TakesTabFocus(const QWidget* c, const QWidget* window) {
    return c->window() == window && c->isVisibleTo(window) && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus) &&
           !c->focusProxy();
}

// Gives the keyboard to a widget, through its control where it has one, so that its form hears of it at once.
void GiveKeyboard(QWidget* to, Qt::FocusReason reason) {
    if (auto* wc = dynamic_cast<TWinControl*>(Access::ControlOf(to))) wc->SetFocus();
    else to->setFocus(reason);
}

// The radio groups of a window (the usable radio buttons that share a parent), in the window's order.
std::vector<std::vector<QRadioButton*>> RadioGroups(QWidget* window) {
    std::vector<std::vector<QRadioButton*>> groups;
    std::vector<QWidget*> parents;
    for (QRadioButton* r : window->findChildren<QRadioButton*>()) {
        if (r->window() != window || !r->isVisibleTo(window) || !r->isEnabled() || !r->autoExclusive()) continue;
        const auto at = std::find(parents.begin(), parents.end(), r->parentWidget());
        if (at == parents.end()) {
            parents.push_back(r->parentWidget());
            groups.push_back({r});
        } else {
            groups[std::size_t(at - parents.begin())].push_back(r);
        }
    }
    return groups;
}

// The chosen option of a radio group; its end when none is chosen.
std::vector<QRadioButton*>::const_iterator ChosenIn(const std::vector<QRadioButton*>& g) {
    return std::find_if(g.begin(), g.end(), [](QRadioButton* r) { return r->isChecked(); });
}

// Chooses the option before or after the chosen one of a radio group (the first or last when none is chosen; the
// end stays where it is) and gives it the keyboard.
void StepInGroup(const std::vector<QRadioButton*>& g, bool forward) {
    const auto checked = ChosenIn(g);
    QRadioButton* to = nullptr;
    if (checked == g.end()) to = forward ? g.front() : g.back();
    else if (forward) to = checked + 1 == g.end() ? *checked : *(checked + 1);
    else to = checked == g.begin() ? *checked : *(checked - 1);
    GiveKeyboard(to, Qt::TabFocusReason);
    if (!to->isChecked()) to->click();
}

// An arrow key on a button. On a radio button it chooses the option before or after in its group. On a push
// button of a window with one radio group it does the same there, and with several groups it goes to the chosen
// option of the group after (before) the button in the tab order: left to the buttons, it would move the
// keyboard among the buttons beside it only, so that the options in a box of their own could not be reached,
// and Enter then pressed whichever button it had come to. Otherwise, on a push button or check box, it moves the
// keyboard to the control before or after in the tab order, as Shift+Tab and Tab do. True when the key was taken.
bool ArrowOnButton(QWidget* w, WORD key) {
    if (!qobject_cast<QAbstractButton*>(w)) return false;
    const bool forward = key == VK_DOWN || key == VK_RIGHT;
    QWidget* window = w->window();
    const auto groups = RadioGroups(window);
    auto groupOf = [&groups](const QWidget* c) -> const std::vector<QRadioButton*>* {
        for (const auto& g : groups)
            if (std::find(g.begin(), g.end(), c) != g.end()) return &g;
        return nullptr;
    };
    const bool push = qobject_cast<QPushButton*>(w) != nullptr;
    if (qobject_cast<QRadioButton*>(w) || (push && groups.size() == 1)) {
        if (const auto* g = qobject_cast<QRadioButton*>(w) ? groupOf(w) : &groups.front()) StepInGroup(*g, forward);
        return true;
    }
    QWidget* next = w;
    for (int k = 0; k < 10000; ++k) {
        next = forward ? next->nextInFocusChain() : next->previousInFocusChain();
        if (!next || next == w) return true;
        // A group is entered at its chosen option, as Tab enters it.
        if (const auto* g = groupOf(next)) {
            const auto chosen = ChosenIn(*g);
            GiveKeyboard(chosen != g->end() ? *chosen : g->front(), Qt::TabFocusReason);
            return true;
        }
        if (!(push && !groups.empty()) && TakesTabFocus(next, window)) break;
    }
    GiveKeyboard(next, forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Keys: the form's preview first, then the menu's shortcuts, the control's own handler, the menu bar's keys,
// the arrows on buttons, Enter, Esc and the buttons' underlined letters. A message box takes the same letters.
bool RouteKeyPress(QWidget* w, QKeyEvent* ev) {
    const MenuHooks& menus = Menus();
    // The menu bar and its menus handle their own keys; an open menu hands the bar its left and right arrows.
    if (auto* menu = qobject_cast<QMenu*>(w)) return menus.InOpenMenu && menus.InOpenMenu(menu, ev);
    if (auto* bar = qobject_cast<QMenuBar*>(w)) {
        // The bar has the keyboard only while one of its menus is open, and then the menu takes the keys. A key
        // that reaches the bar was left there by a menu that closed (a form often has no control with the focus
        // for Qt to give it back to): the form takes the keyboard back and the key goes on to it.
        TForm* form = FormOfWidget(bar->parentWidget());
        if (!form || QApplication::activePopupWidget()) return false;
        QWidget* back = form->ActiveControl() ? Access::Widget(*form->ActiveControl()) : Access::Container(*form);
        if (!back || back == bar) return false;
        back->setFocus(Qt::OtherFocusReason);
        QCoreApplication::sendEvent(back, ev);
        return true;
    }
    TControl* c = Access::ControlOf(w);
    if (!c) return qobject_cast<QMessageBox*>(w->window()) && PressUnderlinedButton(w->window(), ev);
    WORD key = KeyFromQt(ev->key());
    if (key == 0) return false;
    TShiftState shift = ShiftFromQt(ev->modifiers());
    TForm* form = dynamic_cast<TForm*>(c);
    if (!form) form = c->ParentForm();
    auto alive = c->AliveToken();
    bool handled = false;
    if (form && form != c && form->KeyPreview() && form->OnKeyDown) {
        WORD k = key;
        SafeCall([&] { form->KeyDown(k, shift); });
        if (k == 0 || alive.expired()) return true;
        key = k;
    }
    if (form && form->Menu() && menus.ShortCut && menus.ShortCut(*form, key, shift)) return true;
    // F1 that no menu item takes opens the help on the page of the form, of its window, or of the window beneath
    // the dialog.
    if (form && key == VK_F1 && shift.Keys().Empty()) {
        if (const std::string page = form->HelpPageHere(); !page.empty()) {
            SafeCall([&] { ShowHelpPage(page, form); });
            return true;
        }
    }
    auto* wc = dynamic_cast<TWinControl*>(c);
    if (wc && wc->OnKeyDown) {
        WORD k = key;
        SafeCall([&] { wc->KeyDown(k, shift); });
        if (k == 0 || alive.expired()) return true;
        key = k;
    }
    if (form && form->Menu() && menus.Title && menus.Title(*form, key, shift)) return true;
    if ((key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT) && shift.Keys().Empty() &&
        ArrowOnButton(w, key))
        return true;
    if (form && (key == VK_RETURN || key == VK_ESCAPE) && !Access::Impl(*c).wantsDialogKeys) {
        const std::function<bool(WORD, TShiftState)> dialogKey = Access::Impl(*form).dialogKey;
        if (dialogKey) SafeCall([&] { handled = dialogKey(key, shift); });
        if (handled) return true;
    }
    const bool pressed = form && PressUnderlinedButton(Access::Widget(*form), ev);
    RethrowPendingFailure();
    return pressed;
}

// The focus moved to widget now: the form of its control hears of it.
void FocusMoved(QWidget* now) {
    auto* wc = dynamic_cast<TWinControl*>(Access::ControlOf(now));
    if (!wc) return;
    TForm* f = wc->ParentForm();
    if (f && f != wc && Access::Impl(*f).focusChanged) Access::Impl(*f).focusChanged(wc);
}

}  // namespace

void SetMenuHooks(MenuHooks hooks) { MenuHooksStore() = std::move(hooks); }
const MenuHooks& Menus() { return MenuHooksStore(); }

void EnsureControlLayer() {
    EnsureApp();
    static const bool installed = [] {
        SetKeyPressHook(RouteKeyPress);
        SetFocusHook(FocusMoved);
        SetBusyCursorHandler([](bool busy) { ScreenInstance().SetCursor(busy ? crHourGlass : crDefault); });
        return true;
    }();
    (void)installed;
}

TForm* FormOfWidget(QWidget* w) {
    TControl* c = Access::ControlOf(w);
    if (!c) return nullptr;
    if (auto* f = dynamic_cast<TForm*>(c)) return f;
    return c->ParentForm();
}

}  // namespace detail

// ---- TControl ------------------------------------------------------------------------------------------------------

TControl::TControl(TComponent* owner, TWinControl* parent)
    : TComponent(owner), impl_(std::make_unique<ControlImpl>()) {
    detail::EnsureControlLayer();
    impl_->self = this;
    impl_->parent = parent;
    impl_->font.OnChange = [this] {
        if (!impl_->propagating) impl_->parentFont = false;
        if (impl_->native && impl_->widget) impl_->widget->setFont(detail::ToQFont(impl_->font));
        if (impl_->widget) impl_->widget->update();
        FontChanged();
        PropagateParentLook();
    };
}

TControl::~TControl() {
    DestroyComponents();
    if (impl_->parent) {
        auto& v = Access::Children(*impl_->parent);
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    if (impl_->widget) {
        impl_->widget->setProperty("latticorControl", QVariant());
        delete impl_->widget.data();
    }
}

void TControl::PropagateParentLook() {
    auto* wc = dynamic_cast<TWinControl*>(this);
    if (!wc) return;
    for (TControl* child : Access::Children(*wc)) {
        ControlImpl& ci = *child->impl_;
        if (ci.parentFont && !ci.font.SameAs(impl_->font)) {
            ci.propagating = true;
            ci.font.Assign(impl_->font);
            ci.propagating = false;
        }
        if (ci.parentColor) {
            if (ci.widget) ci.widget->update();
            child->ColorChanged();
            child->PropagateParentLook();
        }
    }
}

TWinControl* TControl::Parent() const { return impl_->parent; }

void TControl::SetParent(TWinControl* parent) {
    if (parent == impl_->parent) return;
    if (impl_->parent) {
        auto& v = Access::Children(*impl_->parent);
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    impl_->parent = parent;
    if (!impl_->widget) return;
    if (parent) {
        Access::Children(*parent).push_back(this);
        QRect g = impl_->widget->geometry();
        impl_->widget->setParent(Access::Container(*parent));
        impl_->widget->setGeometry(g);
        if (impl_->parentFont) {
            impl_->propagating = true;
            impl_->font.Assign(parent->Font());
            impl_->propagating = false;
        }
        impl_->widget->setVisible(impl_->visible);
    } else {
        impl_->widget->setParent(nullptr);
    }
}

TForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (c) {
        if (auto* f = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(f);
        c = c->impl_->parent;
    }
    return nullptr;
}

int TControl::Left() const { return impl_->widget ? impl_->widget->x() : 0; }
int TControl::Top() const { return impl_->widget ? impl_->widget->y() : 0; }
int TControl::Width() const { return impl_->widget ? impl_->widget->width() : 0; }
int TControl::Height() const { return impl_->widget ? impl_->widget->height() : 0; }
void TControl::SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
void TControl::SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
void TControl::SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
void TControl::SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }

void TControl::SetBounds(int left, int top, int width, int height) {
    if (impl_->widget) impl_->widget->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
}

int TControl::ClientWidth() const { return impl_->container ? impl_->container->width() : Width(); }
int TControl::ClientHeight() const { return impl_->container ? impl_->container->height() : Height(); }

TPoint TControl::ClientToScreen(TPoint p) const {
    QWidget* w = impl_->container ? impl_->container.data() : impl_->widget.data();
    if (!w) return p;
    QPoint g = w->mapToGlobal(QPoint(p.X, p.Y));
    return {g.x(), g.y()};
}

TPoint TControl::ScreenToClient(TPoint p) const {
    QWidget* w = impl_->container ? impl_->container.data() : impl_->widget.data();
    if (!w) return p;
    QPoint g = w->mapFromGlobal(QPoint(p.X, p.Y));
    return {g.x(), g.y()};
}

bool TControl::Visible() const { return impl_->visible; }

namespace {
// True when hiding or disabling the control c (usable false), whose widget is w, takes the keyboard from it: the
// keyboard of w's window is in w or in a control inside it. A form hands its keyboard on by itself.
bool LosesKeyboard(const TControl& c, const QWidget* w, bool usable) {
    if (usable || dynamic_cast<const TForm*>(&c)) return false;
    const QWidget* f = w->window()->focusWidget();
    return f && (f == w || w->isAncestorOf(f));
}
}  // namespace

void TControl::SetVisible(bool v) {
    impl_->visible = v;
    if (!impl_->widget) return;
    const bool had = LosesKeyboard(*this, impl_->widget, v);
    impl_->widget->setVisible(v);
    if (had) detail::KeyboardLeft(*this);
}

bool TControl::Showing() const {
    for (const TControl* c = this; c; c = c->impl_->parent)
        if (!c->impl_->visible) return false;
    return true;
}

bool TControl::Enabled() const { return impl_->enabled; }

void TControl::SetEnabled(bool v) {
    impl_->enabled = v;
    if (impl_->widget) {
        const bool had = LosesKeyboard(*this, impl_->widget, v);
        impl_->widget->setEnabled(v);
        impl_->widget->update();
        if (had) detail::KeyboardLeft(*this);
    }
}

TColor TControl::Color() const { return detail::EffectiveColor(*this); }

void TControl::SetColor(TColor c) {
    impl_->color = c;
    impl_->parentColor = false;
    if (impl_->widget) impl_->widget->update();
    ColorChanged();
    PropagateParentLook();
}

bool TControl::ParentColor() const { return impl_->parentColor; }

void TControl::SetParentColor(bool v) {
    impl_->parentColor = v;
    if (impl_->widget) impl_->widget->update();
    ColorChanged();
    PropagateParentLook();
}

TFont& TControl::Font() { return impl_->font; }
const TFont& TControl::Font() const { return impl_->font; }
bool TControl::ParentFont() const { return impl_->parentFont; }

void TControl::SetParentFont(bool v) {
    impl_->parentFont = v;
    if (v && impl_->parent) {
        impl_->propagating = true;
        impl_->font.Assign(impl_->parent->Font());
        impl_->propagating = false;
    }
}

const std::string& TControl::Caption() const { return impl_->caption; }

void TControl::SetCaption(std::string caption) {
    if (caption == impl_->caption) return;
    impl_->caption = std::move(caption);
    if (impl_->widget) impl_->widget->update();
    CaptionChanged();
}

const std::string& TControl::Hint() const { return impl_->hint; }

void TControl::SetHint(std::string hint) {
    impl_->hint = std::move(hint);
    if (impl_->widget) impl_->widget->setToolTip(impl_->showHint ? detail::ToQ(impl_->hint) : QString());
}

bool TControl::ShowHint() const { return impl_->showHint; }

void TControl::SetShowHint(bool v) {
    impl_->showHint = v;
    SetHint(impl_->hint);
}

TCursor TControl::Cursor() const { return impl_->cursor; }

void TControl::SetCursor(TCursor c) {
    impl_->cursor = c;
    if (impl_->mouseWidget) impl_->mouseWidget->setCursor(detail::CursorToQt(c));
}

void TControl::Invalidate() {
    if (impl_->onInvalidate) impl_->onInvalidate();
    if (impl_->widget) impl_->widget->update();
}

void TControl::Repaint() {
    if (impl_->onInvalidate) impl_->onInvalidate();
    if (impl_->widget) {
        if (impl_->widget->isVisible()) impl_->widget->repaint();
        else impl_->widget->update();
    }
}

void TControl::Update() {
    if (impl_->widget && impl_->widget->isVisible()) impl_->widget->repaint();
}

void TControl::BringToFront() {
    if (impl_->widget) impl_->widget->raise();
}

void TControl::SendToBack() {
    if (impl_->widget) impl_->widget->lower();
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}
void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, b, s, x, y);
}
void TControl::MouseMove(TShiftState s, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, s, x, y);
}
void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, b, s, x, y);
}

// ---- TWinControl ---------------------------------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner, TWinControl* parent) : TControl(owner, parent) {}

TWinControl::~TWinControl() {
    while (!controls_.empty()) delete controls_.back();
    if (TForm* f = ParentForm(); f && Access::Impl(*f).controlDestroyed) Access::Impl(*f).controlDestroyed(this);
}

bool TWinControl::TabStop() const { return Impl().tabStop; }

void TWinControl::SetTabStop(bool v) {
    Impl().tabStop = v;
    if (QWidget* w = Access::Widget(*this)) {
        if (!v) w->setFocusPolicy(Qt::ClickFocus);
        else if (w->focusPolicy() != Qt::NoFocus) w->setFocusPolicy(Qt::StrongFocus);
    }
}

bool TWinControl::CanFocus() const {
    QWidget* w = Access::Widget(*this);
    if (!w || w->focusPolicy() == Qt::NoFocus) return false;
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

bool TWinControl::Focused() const {
    TForm* f = ParentForm();
    return f && f->ActiveControl() == this;
}

void TWinControl::SetFocus() {
    TForm* f = ParentForm();
    if (f && f != this && Access::Impl(*f).focusChanged) Access::Impl(*f).focusChanged(this);
    if (QWidget* w = Access::Widget(*this)) w->setFocus(Qt::OtherFocusReason);
}

void TWinControl::DoEnter() {
    if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
    if (OnExit) OnExit(this);
}
void TWinControl::KeyDown(WORD& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
}
void TWinControl::KeyUp(WORD& key, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
}

}  // namespace latticor
