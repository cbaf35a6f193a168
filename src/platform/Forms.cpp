// Components, controls, forms, window messages, the application and the screen over Qt widgets.
#include "platform/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

#include "platform/Controls.h"
#include "platform/Menus.h"
#include "platform/QtBridge.h"
#include "platform/System.h"
#include "platform/Testing.h"

namespace latticor {

using detail::Access;
using detail::ControlImpl;

// ---- Dispatch ------------------------------------------------------------------------------------------------------

void SafeCall(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const UnansweredDialog&) {
        detail::RecordPendingFailure(std::current_exception());
    } catch (const std::exception& e) {
        try {
            ApplicationInstance().ShowException(e);
        } catch (const UnansweredDialog&) {
            detail::RecordPendingFailure(std::current_exception());
        }
    } catch (...) {
        try {
            ApplicationInstance().ShowException(std::runtime_error("Unknown error"));
        } catch (const UnansweredDialog&) {
            detail::RecordPendingFailure(std::current_exception());
        }
    }
}

// ---- TComponent ----------------------------------------------------------------------------------------------------

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    *alive_ = false;
    DestroyComponents();
    if (owner_) {
        auto& v = owner_->components_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        TComponent* c = components_.back();
        c->owner_ = nullptr;
        components_.pop_back();
        delete c;
    }
}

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

}  // namespace detail

// ---- TControl ------------------------------------------------------------------------------------------------------

TControl::TControl(TComponent* owner, TWinControl* parent)
    : TComponent(owner), impl_(std::make_unique<ControlImpl>()) {
    detail::EnsureApp();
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

void TControl::SetVisible(bool v) {
    impl_->visible = v;
    if (impl_->widget) impl_->widget->setVisible(v);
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
        impl_->widget->setEnabled(v);
        impl_->widget->update();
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
    if (TForm* f = ParentForm()) f->ControlDestroyed(this);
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
    if (f && f != this) f->FocusChanged(this);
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

// ---- TForm ---------------------------------------------------------------------------------------------------------

namespace {
class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm* f) : QWidget(nullptr, Qt::Window), form_(f) {}
    TForm* form_;
    QWidget* client = nullptr;
    QMenuBar* menuBar = nullptr;
    QSize lastClient{-1, -1};

    bool fixedSize = false;  // a border the user cannot drag: the window keeps the size the program gives it

    int MenuHeight() const { return menuBar ? menuBar->sizeHint().height() : 0; }
    // Gives the window (client area and menu bar) the size w x h, also when its border fixes the size.
    void SetSize(int w, int h) {
        w = std::max(w, 1);
        h = std::max(h, 1);
        if (fixedSize) setFixedSize(w, h);
        else resize(w, h);
        CheckResize();
    }
    void LayoutClient() {
        int mh = MenuHeight();
        if (menuBar) menuBar->setGeometry(0, 0, width(), mh);
        if (client) client->setGeometry(0, mh, width(), std::max(0, height() - mh));
    }
    void CheckResize() {
        LayoutClient();
        if (!client) return;
        QSize s = client->size();
        if (s == lastClient) return;
        lastClient = s;
        if (form_ && form_->OnResize) SafeCall([this] { form_->OnResize(form_); });
    }

protected:
    void resizeEvent(QResizeEvent*) override { CheckResize(); }
    void wheelEvent(QWheelEvent* e) override {
        if (!form_ || !form_->OnMouseWheel) {
            e->ignore();
            return;
        }
        const QPoint d = e->angleDelta();
        TShiftState shift = detail::ShiftFromQt(e->modifiers(), e->buttons());
        int delta = d.y();
        // A sideways wheel, or a desktop that turns Shift and the wheel into one, scrolls as Shift and the wheel.
        if (delta == 0 && d.x() != 0) {
            delta = d.x();
            shift = shift | ssShift;
        }
        const QPoint g = e->globalPosition().toPoint();
        bool handled = false;
        TForm* f = form_;
        SafeCall([&] { f->OnMouseWheel(f, shift, delta, TPoint{g.x(), g.y()}, handled); });
        e->accept();
    }
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        if (!form_) return;
        TMessage m{WM_SYSCOMMAND, SC_CLOSE, 0, 0};
        SafeCall([&] { form_->WndProc(m); });
    }
    void changeEvent(QEvent* e) override {
        if (!form_) return;
        if (e->type() == QEvent::ActivationChange) {
            TNotifyEvent& h = isActiveWindow() ? form_->OnActivate : form_->OnDeactivate;
            if (h) SafeCall([&] { h(form_); });
        } else if (e->type() == QEvent::WindowStateChange) {
            auto* se = static_cast<QWindowStateChangeEvent*>(e);
            if ((se->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized) &&
                ApplicationInstance().OnRestore)
                SafeCall([] { ApplicationInstance().OnRestore(nullptr); });
        }
        QWidget::changeEvent(e);
    }
};

FormWindow* Window(const TForm& f) { return static_cast<FormWindow*>(Access::Widget(f)); }

TWinControl* FirstFocusable(TWinControl& w) {
    for (TControl* c : Access::Children(w)) {
        auto* wc = dynamic_cast<TWinControl*>(c);
        if (!wc || !wc->Visible() || !wc->Enabled()) continue;
        if (wc->TabStop() && wc->CanFocus() && Access::Widget(*wc)->focusPolicy() == Qt::StrongFocus) return wc;
        if (TWinControl* inner = FirstFocusable(*wc)) return inner;
    }
    return nullptr;
}

TButton* DefaultButton(TWinControl& w) {
    for (TControl* c : Access::Children(w)) {
        if (auto* b = dynamic_cast<TButton*>(c); b && b->Default() && b->Showing() && b->Enabled()) return b;
        if (auto* wc = dynamic_cast<TWinControl*>(c))
            if (TButton* inner = DefaultButton(*wc)) return inner;
    }
    return nullptr;
}
}  // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner, nullptr) {
    auto* win = new FormWindow(this);
    auto* client = new detail::CustomWidget(win);
    win->client = client;
    Impl().container = client;
    Impl().visible = false;
    Impl().color = clBtnFace;
    Impl().parentFont = false;
    client->paint = [this, client](QPainter& p) {
        ControlImpl& i = Impl();
        if (i.surface) {
            if (i.surface->needPaint) {
                i.surface->needPaint = false;
                if (OnPaint) SafeCall([this] { OnPaint(this); });
            }
            const QRect r = client->PaintRect();
            p.drawImage(r, i.surface->target.image, r);
        } else {
            p.fillRect(client->rect(), detail::ToQColor(detail::EffectiveColor(*this)));
            if (OnPaint) {
                Canvas();
                client->update();
            }
        }
    };
    client->resized = [this, client] {
        ControlImpl& i = Impl();
        if (i.surface) {
            i.surface->target.Resize(client->width(), client->height(), detail::EffectiveColor(*this));
            i.surface->needPaint = true;
        }
    };
    Access::Attach(*this, win, false, client);
    win->resize(320, 240);
    win->LayoutClient();
}

TForm::~TForm() {
    if (OnDestroy) SafeCall([this] { OnDestroy(this); });
    if (modalLoop_) static_cast<QEventLoop*>(modalLoop_)->quit();
    if (FormWindow* w = Window(*this)) {
        w->form_ = nullptr;
        w->hide();
        // Windows of this form belong to their own forms, which destroy them.
        for (QObject* o : w->children())
            if (auto* child = dynamic_cast<FormWindow*>(o)) child->setParent(nullptr, child->windowFlags());
    }
    while (!Access::Children(*this).empty()) delete Access::Children(*this).back();
    activeControl_ = nullptr;
    if (ApplicationInstance().MainForm() == this) ApplicationInstance().SetMainForm(nullptr);
    canvas_.reset();
}

void TForm::AfterConstruction() {
    if (created_) return;
    created_ = true;
    if (FormWindow* w = Window(*this)) w->lastClient = w->client->size();
    if (OnCreate) SafeCall([this] { OnCreate(this); });
}

void TForm::SetBounds(int left, int top, int width, int height) {
    FormWindow* w = Window(*this);
    if (!w) return;
    w->move(left, top);
    positioned_ = true;
    w->SetSize(width, height);
    designClient_ = {std::max(width, 1), std::max(height, 1) - w->MenuHeight()};
    sizedByClient_ = false;
}

int TForm::ClientWidth() const { return Window(*this) ? Window(*this)->client->width() : 0; }
int TForm::ClientHeight() const { return Window(*this) ? Window(*this)->client->height() : 0; }

void TForm::SetClientWidth(int cw) {
    FormWindow* w = Window(*this);
    if (!w) return;
    w->SetSize(cw, w->height());
    designClient_.X = std::max(cw, 1);
    designClient_.Y = w->client->height();
    sizedByClient_ = true;
}

void TForm::SetClientHeight(int ch) {
    FormWindow* w = Window(*this);
    if (!w) return;
    w->SetSize(w->width(), std::max(ch, 0) + w->MenuHeight());
    designClient_.X = w->width();
    designClient_.Y = std::max(ch, 0);
    sizedByClient_ = true;
}

TPoint TForm::DesignClientSize() const { return designClient_; }

void TForm::CaptionChanged() {
    if (FormWindow* w = Window(*this)) w->setWindowTitle(detail::ToQ(Caption()));
}

void TForm::ApplyWindowFlags() {
    FormWindow* w = Window(*this);
    if (!w) return;
    Qt::WindowFlags f = Qt::Window;
    switch (borderStyle_) {
        case bsNone: f |= Qt::FramelessWindowHint; break;
        case bsDialog: f = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
        case bsToolWindow: case bsSizeToolWin: f = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
        default:
            f |= Qt::WindowTitleHint;
            if (borderIcons_ & biSystemMenu) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (borderIcons_ & biMinimize) f |= Qt::WindowMinimizeButtonHint;
            if (borderIcons_ & biMaximize) f |= Qt::WindowMaximizeButtonHint;
            break;
    }
    if (formStyle_ == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
    bool wasVisible = w->isVisible();
    if (w->windowFlags() != f) {
        w->setWindowFlags(f);
        if (wasVisible) w->show();
    }
    w->fixedSize = borderStyle_ == bsSingle || borderStyle_ == bsDialog || borderStyle_ == bsToolWindow;
    if (w->fixedSize) {
        w->setFixedSize(w->size());
    } else {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void TForm::SetBorderStyle(TFormBorderStyle s) {
    borderStyle_ = s;
    ApplyWindowFlags();
}
void TForm::SetBorderIcons(unsigned icons) {
    borderIcons_ = icons;
    ApplyWindowFlags();
}
void TForm::SetFormStyle(TFormStyle s) {
    formStyle_ = s;
    ApplyWindowFlags();
}

TWindowState TForm::WindowState() const {
    FormWindow* w = Window(*this);
    if (!w) return wsNormal;
    if (w->windowState() & Qt::WindowMinimized) return wsMinimized;
    if (w->windowState() & Qt::WindowMaximized) return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState s) {
    FormWindow* w = Window(*this);
    if (!w) return;
    Qt::WindowStates st = s == wsMinimized ? Qt::WindowMinimized : s == wsMaximized ? Qt::WindowMaximized : Qt::WindowNoState;
    w->setWindowState(st);
}

void TForm::SetMenu(TMainMenu* menu) {
    FormWindow* w = Window(*this);
    menu_ = menu;
    if (!w) return;
    if (w->menuBar) {
        w->menuBar->hide();
        w->menuBar->setParent(nullptr);
        w->menuBar = nullptr;
    }
    if (menu) {
        auto* bar = static_cast<QMenuBar*>(menu->Items().Impl().container.data());
        bar->setParent(w);
        bar->show();
        w->menuBar = bar;
    }
    // A form sized by its client area keeps that area; one sized by its outer bounds gives the menu its room.
    if (sizedByClient_) w->SetSize(w->width(), designClient_.Y + w->MenuHeight());
    else w->CheckResize();
}

void TForm::SetActiveControl(TWinControl* c) {
    if (c && c != this) c->SetFocus();
    else activeControl_ = c;
}

bool TForm::Active() const { return Window(*this) && Window(*this)->isActiveWindow(); }

// No window runs past the screen: a sizeable one taller than the screen's work area takes its height, and each
// moves up and left as far as it must to fit, its frame too once the frame is known.
void KeepOnScreen(FormWindow* w) {
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    const QRect frame = w->frameGeometry();
    const int frameW = frame.width() - w->width(), frameH = frame.height() - w->height();
    const int maxH = std::min(GetSystemMetrics(SM_CYFULLSCREEN), screenH - frameH);
    if (!w->fixedSize && w->height() > maxH && maxH > 0) w->SetSize(w->width(), maxH);
    w->move(std::clamp(w->x(), 0, std::max(0, screenW - frameW - w->width())),
            std::clamp(w->y(), 0, std::max(0, screenH - frameH - w->height())));
}

void TForm::SetVisible(bool v) {
    FormWindow* w = Window(*this);
    if (!w) return;
    if (!v) {
        bool was = Impl().visible;
        Impl().visible = false;
        w->hide();
        if (was && OnHide) SafeCall([this] { OnHide(this); });
        return;
    }
    if (Impl().visible && w->isVisible()) {
        w->raise();
        w->activateWindow();
        return;
    }
    Impl().visible = true;
    PlaceForShow();
    if (OnShow) SafeCall([this] { OnShow(this); });
    if (!Impl().visible) return;
    ApplyWindowFlags();
    w->show();
    KeepOnScreen(w);
    w->raise();
    w->activateWindow();
    // The focus goes to the form's active control, else to its default button, else to its first tab stop.
    TWinControl* target = activeControl_ ? activeControl_ : DefaultButton(*this);
    if (!target) target = FirstFocusable(*this);
    if (target && target->CanFocus()) target->SetFocus();
}

TForm* TForm::CentringForm() const {
    TForm* over = nullptr;
    if (position_ == poMainFormCenter) {
        over = ApplicationInstance().MainForm();
    } else if (position_ == poOwnerFormCenter) {
        for (TComponent* o = Owner(); o && !over; o = o->Owner())
            if (auto* c = dynamic_cast<TControl*>(o)) over = c->ParentForm();
    }
    if (over == this || (over && !Window(*over)->isVisible())) over = nullptr;
    return over;
}


void TForm::PlaceForShow() {
    FormWindow* w = Window(*this);
    const bool centred = position_ == poScreenCenter || position_ == poDesktopCenter || position_ == poMainFormCenter ||
                         position_ == poOwnerFormCenter;
    if (centred) {
        // Over the main or owner form when it is shown, else in the middle of the screen.
        QRect area(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        if (TForm* over = CentringForm()) area = Window(*over)->geometry();
        w->move(std::max(0, area.x() + (area.width() - w->width()) / 2),
                std::max(0, area.y() + (area.height() - w->height()) / 2));
    }
    KeepOnScreen(w);
    positioned_ = true;
}

void TForm::SetFocus() {
    if (FormWindow* w = Window(*this)) {
        w->raise();
        w->activateWindow();
    }
}

void TForm::FocusChanged(TWinControl* to) {
    if (to == activeControl_) return;
    TWinControl* old = activeControl_;
    activeControl_ = to;
    auto alive = AliveToken();
    if (old) SafeCall([old] { old->DoExit(); });
    if (alive.expired() || activeControl_ != to) return;
    if (to) SafeCall([to] { to->DoEnter(); });
}

void TForm::ControlDestroyed(TWinControl* c) {
    if (activeControl_ == c) activeControl_ = nullptr;
}

bool TForm::HandleDialogKey(WORD key, TShiftState) {
    std::vector<TButton*> buttons;
    std::function<void(TWinControl&)> collect = [&](TWinControl& w) {
        for (TControl* c : Access::Children(w)) {
            if (auto* b = dynamic_cast<TButton*>(c)) buttons.push_back(b);
            if (auto* wc = dynamic_cast<TWinControl*>(c)) collect(*wc);
        }
    };
    collect(*this);
    auto usable = [](TButton* b) { return b->Showing() && b->Enabled(); };
    if (key == VK_RETURN) {
        if (auto* focused = dynamic_cast<TButton*>(activeControl_); focused && usable(focused)) {
            focused->Click();
            return true;
        }
        for (TButton* b : buttons)
            if (b->Default() && usable(b)) {
                b->Click();
                return true;
            }
    } else if (key == VK_ESCAPE) {
        for (TButton* b : buttons)
            if (b->Cancel() && usable(b)) {
                b->Click();
                return true;
            }
    }
    return false;
}

void TForm::SetModalResult(int r) {
    modalResult_ = r;
    if (modal_ && r != 0 && modalLoop_) static_cast<QEventLoop*>(modalLoop_)->quit();
}

bool TForm::CloseQuery() {
    bool can = true;
    if (OnCloseQuery) OnCloseQuery(this, can);
    return can;
}

void TForm::DoClose(TCloseAction& action) {
    if (OnClose) OnClose(this, action);
}

void TForm::Close() {
    if (modal_) {
        SetModalResult(mrCancel);
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction a = caHide;
    DoClose(a);
    switch (a) {
        case caNone: return;
        case caHide: Hide(); break;
        case caMinimize: SetWindowState(wsMinimized); break;
        case caFree: Hide(); Release(); break;
    }
    if (ApplicationInstance().MainForm() == this) ApplicationInstance().Terminate();
}

void TForm::Release() {
    std::weak_ptr<bool> alive = AliveToken();
    TForm* self = this;
    QMetaObject::invokeMethod(
        qApp, [alive, self] {
            if (!alive.expired()) delete self;
        },
        Qt::QueuedConnection);
}

void TForm::CheckModalClose() {
    if (modalResult_ == 0) return;
    TCloseAction a = caNone;
    bool failed = true;
    SafeCall([&] {
        if (CloseQuery()) {
            a = caHide;
            DoClose(a);
        }
        failed = false;
    });
    if (failed || a == caNone) modalResult_ = 0;
    if (a == caFree) Release();
}

void TForm::SetPopupParent(TForm* parent) {
    FormWindow* w = Window(*this);
    if (!w || parent == this) return;
    const bool shown = w->isVisible();
    w->setParent(parent ? Window(*parent) : nullptr, w->windowFlags() | Qt::Window);
    if (shown) w->show();
}

bool TForm::BlockedByModal() const {
    const FormWindow* w = Window(*this);
    QWidget* modal = QApplication::activeModalWidget();
    if (!w || !modal || modal == w) return false;
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (p == modal) return false;
    return true;
}

int TForm::ShowModal() {
    if (modal_) throw std::logic_error("Cannot make a visible window modal");
    FormWindow* w = Window(*this);
    modal_ = true;
    modalResult_ = 0;
    auto alive = AliveToken();
    struct EndModal {
        TForm* f;
        std::weak_ptr<bool> alive;
        ~EndModal() {
            if (alive.expired()) return;
            f->modal_ = false;
            f->modalLoop_ = nullptr;
            f->Hide();
            if (FormWindow* w = Window(*f)) w->setWindowModality(Qt::NonModal);
        }
    } guard{this, alive};
    if (w) w->setWindowModality(Qt::ApplicationModal);
    Show();
    if (testing::Session* s = testing::Session::Current()) {
        for (;;) {
            std::function<void(TForm&)> answer;
            if (!s->TakeModalAnswer(answer, Caption()))
                throw UnansweredDialog("modal dialog \"" + Caption() + "\" shown with no answer left");
            answer(*this);
            detail::RethrowPendingFailure();
            if (alive.expired()) throw UnansweredDialog("modal dialog destroyed while it was shown");
            CheckModalClose();
            if (modalResult_ != 0) break;
        }
    } else if (detail::NobodyToAnswer()) {
        throw UnansweredDialog("modal dialog \"" + Caption() + "\" shown with nobody to answer it");
    } else {
        QEventLoop loop;
        modalLoop_ = &loop;
        while (!alive.expired()) {
            if (modalResult_ == 0) loop.exec();
            if (alive.expired()) break;
            CheckModalClose();
            if (modalResult_ != 0) break;
        }
        if (alive.expired()) return mrCancel;
    }
    return modalResult_;
}

TCanvas& TForm::Canvas() {
    ControlImpl& i = Impl();
    if (!i.surface) {
        i.surface = std::make_unique<detail::Surface>();
        FormWindow* w = Window(*this);
        i.surface->target.Resize(w->client->width(), w->client->height(), detail::EffectiveColor(*this));
        i.surface->target.image.fill(detail::ToQColor(detail::EffectiveColor(*this)));
        auto* client = static_cast<detail::CustomWidget*>(w->client);
        i.surface->target.changed = [client](const QRect& r) { client->PictureChanged(r); };
        canvas_ = std::make_unique<TCanvas>(&i.surface->target);
        canvas_->Font().Assign(Font());
        canvas_->Brush().SetColor(Color());
    }
    return *canvas_;
}

void TForm::WndProc(TMessage& msg) {
    if (msg.Msg == WM_SYSCOMMAND) {
        switch (msg.WParam & 0xFFF0) {
            case SC_CLOSE: Close(); return;
            case SC_MINIMIZE: SetWindowState(wsMinimized); return;
            case SC_MAXIMIZE: SetWindowState(wsMaximized); return;
            case SC_RESTORE: SetWindowState(wsNormal); return;
            default: return;
        }
    }
    for (auto& [m, h] : messageHandlers_)
        if (m == msg.Msg && h) {
            h(msg);
            return;
        }
}

void TForm::SetMessageHandler(unsigned msg, std::function<void(TMessage&)> handler) {
    for (auto& [m, h] : messageHandlers_)
        if (m == msg) {
            h = std::move(handler);
            return;
        }
    messageHandlers_.emplace_back(msg, std::move(handler));
}

std::intptr_t SendMessage(TForm* form, unsigned msg, std::intptr_t wParam, std::intptr_t lParam) {
    if (!form) return 0;
    TMessage m{msg, wParam, lParam, 0};
    form->WndProc(m);
    return m.Result;
}

void PostMessage(TForm* form, unsigned msg, std::intptr_t wParam, std::intptr_t lParam) {
    if (!form) return;
    detail::EnsureApp();
    std::weak_ptr<bool> alive = form->AliveToken();
    TMessage m{msg, wParam, lParam, 0};
    QMetaObject::invokeMethod(
        qApp, [alive, form, m]() mutable {
            if (!alive.expired()) SafeCall([&] { form->WndProc(m); });
        },
        Qt::QueuedConnection);
}

// ---- Application and screen ----------------------------------------------------------------------------------------

TApplication& ApplicationInstance() {
    detail::EnsureApp();
    static TApplication app;
    return app;
}

TScreen& ScreenInstance() {
    detail::EnsureApp();
    static TScreen screen;
    return screen;
}

void TApplication::Initialize(int argc, char** argv) {
    detail::EnsureApp();
    if (argc > 0 && argv) params_.assign(argv, argv + argc);
}

std::string TApplication::ParamStr(int i) const {
    return i >= 0 && i < int(params_.size()) ? params_[std::size_t(i)] : std::string();
}

void TApplication::Run() {
    if (terminated_ || !mainForm_) return;
    QApplication::exec();
}

void TApplication::Terminate() {
    terminated_ = true;
    QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() { detail::ProcessMessagesPaced(); }

void TApplication::Minimize() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->showMinimized();
    if (OnMinimize) SafeCall([this] { OnMinimize(nullptr); });
}

void TApplication::Restore() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isMinimized()) w->showNormal();
}

void TApplication::ShowException(const std::exception& e) {
    std::string msg = e.what();
    if (!msg.empty() && static_cast<unsigned char>(msg.back()) > '.') msg += '.';
    MessageBox(msg, title_, MB_OK | MB_ICONERROR);
}

bool TApplication::RightButtonPressed(const TControl& window) {
    ProcessMessages();
    QWidget* w = Access::Widget(window);
    return w && detail::TakeRightPress(w->window());
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

void TScreen::SetCursor(TCursor c) {
    cursor_ = c;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    if (c != crDefault) QApplication::setOverrideCursor(QCursor(detail::CursorToQt(c)));
}

TForm* TScreen::ActiveForm() const {
    return dynamic_cast<TForm*>(Access::ControlOf(QApplication::activeWindow()));
}

}  // namespace latticor
