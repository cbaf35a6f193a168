// Forms over Qt top-level windows: placement, border styles and the menu bar, showing and the focus, Enter and
// Esc for the dialog buttons, modal runs with their results, closing, the form canvas and window messages.
#include "platform/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenuBar>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

#include "platform/Answers.h"
#include "platform/Canvas.h"
#include "platform/ControlImpl.h"
#include "platform/Controls.h"
#include "platform/System.h"

namespace latticor {

using detail::Access;
using detail::ControlImpl;

// ---- TForm ---------------------------------------------------------------------------------------------------------

namespace {
// The shown forms, the one that was shown or activated last at the back: where the keyboard goes now.
std::vector<TForm*>& KeyboardOrder() {
    static std::vector<TForm*> order;
    return order;
}
void LeavesTheKeyboard(TForm* f) {
    auto& order = KeyboardOrder();
    order.erase(std::remove(order.begin(), order.end(), f), order.end());
}
void TakesTheKeyboard(TForm* f) {
    LeavesTheKeyboard(f);
    KeyboardOrder().push_back(f);
}

class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm* f) : QWidget(nullptr, Qt::Window), form_(f) {}
    TForm* form_;
    QWidget* client = nullptr;
    QMenuBar* menuBar = nullptr;
    QSize lastClient{-1, -1};

    // A modal dialog's opener: the window that had the keyboard when the dialog was shown, where it goes back.
    QPointer<FormWindow> opener;
    bool runsModal = false;  // shown by ShowModal, until its modal run has hidden it again
    // A form shown without a modal run: the window that had the keyboard when it was shown or brought to the front
    // last, where the keyboard goes back when the form is hidden.
    QPointer<FormWindow> shownFrom;
    bool fixedSize = false;  // a border the user cannot drag: the window keeps the size the program gives it
    bool shown = false;      // shown at least once: keys the window system still holds for it may come after its hide
    // Shown before the window manager framed it: kept on the screen once more when the frame is known.
    bool placing = false;
    void PlaceWhenFramed();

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
    void resizeEvent(QResizeEvent*) override {
        CheckResize();
        PlaceWhenFramed();
    }
    void moveEvent(QMoveEvent*) override { PlaceWhenFramed(); }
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
            PlaceWhenFramed();
            if (isActiveWindow() && isVisible()) TakesTheKeyboard(form_);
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

// The widget that takes the keys of a window that is no longer shown: in the modal box or dialog that is up, else
// in the form that was shown or activated last; nullptr when no other window shows.
QWidget* KeyboardNow(const QWidget* gone) {
    auto inWindow = [](QWidget* win) {
        QWidget* f = win->focusWidget();
        return f && f->window() == win && f->isVisible() ? f : win;
    };
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != gone && modal->isVisible())
        return inWindow(modal);
    const auto& order = KeyboardOrder();
    for (auto f = order.rbegin(); f != order.rend(); ++f)
        if (QWidget* w = Access::Widget(**f); w && w != gone && w->isVisible()) return inWindow(w);
    return nullptr;
}

// The window system goes on delivering keys to a window for a moment after the program hid it (a dialog that
// closed, a working window that a switch replaced): keys typed before the new window took the keyboard. They go
// on to the window that has the keyboard now, in their order. A release goes where its press went; the repeats
// of a key held down and the release of a key that the hidden window took itself (the Enter that pressed its OK)
// stay behind, so that no key acts twice.
bool PassOnStrayKey(QWidget* receiver, QKeyEvent* ev) {
    auto* from = dynamic_cast<FormWindow*>(receiver->window());
    if (!from || !from->shown || (from->form_ && from->isVisible())) return false;
    static std::vector<int> pressesPassedOn;
    auto passed = std::find(pressesPassedOn.begin(), pressesPassedOn.end(), ev->key());
    const bool press = ev->type() == QEvent::KeyPress;
    if (!press && passed == pressesPassedOn.end()) return false;
    if (press && ev->isAutoRepeat() && passed == pressesPassedOn.end()) return true;
    QWidget* to = KeyboardNow(from);
    if (!to) return false;
    if (!press) pressesPassedOn.erase(passed);
    else if (passed == pressesPassedOn.end()) pressesPassedOn.push_back(ev->key());
    QKeyEvent copy(ev->type(), ev->key(), ev->modifiers(), ev->nativeScanCode(), ev->nativeVirtualKey(),
                   ev->nativeModifiers(), ev->text(), ev->isAutoRepeat(), ev->count());
    QCoreApplication::sendEvent(to, &copy);
    return true;
}

// Deletes a freed form's window once the window system has taken it off the screen. Until then keys typed into
// it are still read from it (and passed on, above); a window destroyed at once loses them below the program.
class RetiredWindow : public QObject {
public:
    explicit RetiredWindow(FormWindow* w) : QObject(w), w_(w) {
        w->setProperty("latticorRetired", true);
        QWindow* handle = w->windowHandle();
        if (!handle || !handle->isExposed()) {
            w->deleteLater();
            return;
        }
        handle->installEventFilter(this);
        // Bounds the wait where the window system never reports the window gone; the timer goes with the window.
        auto* bound = new QTimer(this);
        bound->setSingleShot(true);
        QObject::connect(bound, &QTimer::timeout, w, &QObject::deleteLater);
        bound->start(5000);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Expose && !static_cast<QWindow*>(o)->isExposed()) w_->deleteLater();
        return false;
    }

private:
    FormWindow* w_;
};

// The first usable control in tab order, depth first, that takes the focus and meets the test.
template <class Test>
TWinControl* FirstInTabOrder(TWinControl& w, const Test& test) {
    for (TControl* c : Access::Children(w)) {
        auto* wc = dynamic_cast<TWinControl*>(c);
        if (!wc || !wc->Visible() || !wc->Enabled()) continue;
        if (wc->TabStop() && wc->CanFocus() && Access::Widget(*wc)->focusPolicy() == Qt::StrongFocus && test(*wc))
            return wc;
        if (TWinControl* inner = FirstInTabOrder(*wc, test)) return inner;
    }
    return nullptr;
}

TWinControl* FirstFocusable(TWinControl& w) {
    return FirstInTabOrder(w, [](TWinControl&) { return true; });
}

// A control that takes the user's typing: an edit or text editor that is not read-only, an editable combo box.
bool EditableField(TWinControl& c) {
    if (auto* e = dynamic_cast<TEdit*>(&c)) return !e->ReadOnly();
    if (auto* r = dynamic_cast<TRichEdit*>(&c)) return !r->ReadOnly();
    if (auto* b = dynamic_cast<TComboBox*>(&c)) return b->Style() == csDropDown;
    return false;
}

// Selects the whole text of a one-line field that selects on entry, so that typing replaces it.
void SelectForTyping(TWinControl& c) {
    if (auto* e = dynamic_cast<TEdit*>(&c)) {
        if (e->AutoSelect()) e->SelectAll();
    } else if (auto* b = qobject_cast<QComboBox*>(Access::Widget(c)); b && b->lineEdit()) {
        b->lineEdit()->selectAll();
    }
}

// The first usable control, depth first, that the key presses as a dialog's button.
TWinControl* DialogKeyButton(TWinControl& w, WORD key);

// Where the keyboard rests in a form: the first field that takes typing, else the default button, else the first
// tab stop.
TWinControl* KeyboardHome(TForm& f) {
    TWinControl* home = FirstInTabOrder(f, EditableField);
    if (!home) home = DialogKeyButton(f, VK_RETURN);
    if (!home) home = FirstFocusable(f);
    return home;
}

// True when the key presses the control, shown and enabled, as a dialog's button.
bool AnswersDialogKey(const TWinControl& c, WORD key, bool focused) {
    const auto& answers = Access::Impl(c).answersDialogKey;
    return answers && answers(key, focused) && c.Showing() && c.Enabled();
}

// The first usable control, depth first, that the key presses as a dialog's button.
TWinControl* DialogKeyButton(TWinControl& w, WORD key) {
    for (TControl* c : Access::Children(w)) {
        auto* wc = dynamic_cast<TWinControl*>(c);
        if (!wc) continue;
        if (AnswersDialogKey(*wc, key, false)) return wc;
        if (TWinControl* inner = DialogKeyButton(*wc, key)) return inner;
    }
    return nullptr;
}
}  // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner, nullptr) {
    detail::EnsureApp();
    static const bool strayKeysPassedOn = [] {
        detail::SetStrayKeyHook(PassOnStrayKey);
        detail::SetKeyboardWindowHook([]() -> QWidget* {
            QWidget* w = KeyboardNow(nullptr);
            return w ? w->window() : nullptr;
        });
        return true;
    }();
    (void)strayKeysPassedOn;
    auto* win = new FormWindow(this);
    auto* client = new detail::CustomWidget(win);
    win->client = client;
    Impl().container = client;
    Impl().visible = false;
    Impl().color = clBtnFace;
    Impl().parentFont = false;
    Impl().focusChanged = [this](TWinControl* to) { FocusChanged(to); };
    Impl().controlDestroyed = [this](TWinControl* c) { ControlDestroyed(c); };
    Impl().dialogKey = [this](WORD key, TShiftState shift) { return HandleDialogKey(key, shift); };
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
    for (const auto& clear : pointersToClear_) clear();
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
    activeControl_ = namedControl_ = nullptr;
    if (ApplicationInstance().MainForm() == this) ApplicationInstance().SetMainForm(nullptr);
    canvas_.reset();
    LeavesTheKeyboard(this);
    if (FormWindow* w = Window(*this)) {
        // The window outlives the form for the keys still on their way to it.
        w->setProperty("latticorControl", QVariant());
        delete w->client;
        w->client = nullptr;
        Impl().widget = Impl().container = Impl().mouseWidget = nullptr;
        new RetiredWindow(w);
    }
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

void TForm::SetMinimumClientSize(int cw, int ch) {
    minimumClient_ = {std::max(cw, 0), std::max(ch, 0)};
    if (FormWindow* w = Window(*this); w && !w->fixedSize)
        w->setMinimumSize(minimumClient_.X, minimumClient_.Y + w->MenuHeight());
}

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
        w->setMinimumSize(minimumClient_.X, minimumClient_.Y > 0 ? minimumClient_.Y + w->MenuHeight() : 0);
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
        auto* bar = static_cast<QMenuBar*>(detail::Menus().BarOf(*menu));
        bar->setParent(w);
        bar->show();
        w->menuBar = bar;
    }
    // A form sized by its client area keeps that area; one sized by its outer bounds gives the menu its room.
    if (sizedByClient_) w->SetSize(w->width(), designClient_.Y + w->MenuHeight());
    else w->CheckResize();
}

void TForm::SetActiveControl(TWinControl* c) {
    namedControl_ = c != this ? c : nullptr;
    if (c && c != this) c->SetFocus();
    else activeControl_ = c;
}

bool TForm::Active() const { return Window(*this) && Window(*this)->isActiveWindow(); }

namespace {
// The form of the first control up the owner chain of form that lies on another form (on a shown one with
// shownOnly), or nullptr.
TForm* OwnerChainForm(const TForm& form, bool shownOnly) {
    for (TComponent* o = form.Owner(); o; o = o->Owner())
        if (auto* c = dynamic_cast<TControl*>(o); c && c->ParentForm() && c->ParentForm() != &form &&
                                                   (!shownOnly || Window(*c->ParentForm())->isVisible()))
            return c->ParentForm();
    return nullptr;
}

// The window a dialog was opened from: for a modal dialog the window that had the keyboard when it was shown
// (a dialog made without an owner, such as a sheet cell's entry box, belongs to the window the user worked in, not
// to the main form), else the first shown form up its owner chain, else the main form.
TForm* OpeningWindow(const TForm& dialog) {
    if (const FormWindow* w = Window(dialog); w && w->opener && w->opener->form_ && w->opener->isVisible())
        return w->opener->form_;
    if (TForm* opener = OwnerChainForm(dialog, true)) return opener;
    TForm* main = ApplicationInstance().MainForm();
    return main && main != &dialog && Window(*main)->isVisible() ? main : nullptr;
}

// No window runs past the screen: a sizeable one taller than the screen's work area takes its height, and each
// moves up and left as far as it must to fit with its frame (the one the window manager is going to give it,
// while it has none yet). A modal dialog stays within the window it was opened from where it fits there.
void KeepOnScreen(FormWindow* w) {
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    const QMargins frame = detail::WindowFrameMargins(w);
    const int frameW = frame.left() + frame.right(), frameH = frame.top() + frame.bottom();
    const int maxH = std::min(GetSystemMetrics(SM_CYFULLSCREEN), screenH - frameH);
    if (!w->fixedSize && w->height() > maxH && maxH > 0) w->SetSize(w->width(), maxH);
    QRect area(0, 0, screenW, screenH);
    if (TForm* opener = w->form_ && w->form_->Modal() ? OpeningWindow(*w->form_) : nullptr) {
        const QRect inside = detail::WindowFrameRect(Window(*opener)).intersected(area);
        if (w->width() + frameW <= inside.width() && w->height() + frameH <= inside.height()) area = inside;
    }
    w->move(std::clamp(w->x(), area.left(), std::max(area.left(), area.right() + 1 - frameW - w->width())),
            std::clamp(w->y(), area.top(), std::max(area.top(), area.bottom() + 1 - frameH - w->height())));
}

// The shown form other than form that had the keyboard last, or nullptr.
FormWindow* KeyboardHolderBesides(const TForm& form) {
    for (auto f = KeyboardOrder().rbegin(); f != KeyboardOrder().rend(); ++f)
        if (FormWindow* had = Window(**f); *f != &form && had && had->isVisible()) return had;
    return nullptr;
}

// Where the keyboard goes back from a form shown without a modal run: the shown form up its owner chain (a plot
// goes back to its working window), else the window it was shown from, which the user returns to (the notebook
// and the help, which the main form or nobody owns, go back to the working window they were shown from, not to
// the main form), else the window shown or activated last, else the main form.
TForm* ReturnFromModeless(const TForm& gone) {
    TForm* main = ApplicationInstance().MainForm();
    if (TForm* owner = OwnerChainForm(gone, true); owner && owner != main) return owner;
    if (const FormWindow* w = Window(gone); w && w->shownFrom && w->shownFrom->form_ && w->shownFrom->isVisible())
        return w->shownFrom->form_;
    if (FormWindow* last = KeyboardHolderBesides(gone); last && last->form_) return last->form_;
    return main && main != &gone && Window(*main)->isVisible() ? main : nullptr;
}

// The form, which had the keyboard, is hidden: the keyboard goes back to the window it was opened from, else to
// the window shown or activated last. Left to the window manager, it would go to the window that had it before,
// such as the help window read before the closed window was clicked again, where the keys typed next do nothing.
// A window that goes back from a form without a modal run also comes to the front, over any window that the user
// brought up meanwhile.
void KeyboardBackFrom(const TForm& gone) {
    const bool modal = Window(gone) && Window(gone)->runsModal;
    TForm* back = modal ? OpeningWindow(gone) : ReturnFromModeless(gone);
    if (!back && !KeyboardOrder().empty()) back = KeyboardOrder().back();
    FormWindow* w = back ? Window(*back) : nullptr;
    if (!w || !w->isVisible()) return;
    TakesTheKeyboard(back);
    if (!modal) w->raise();
    w->activateWindow();
}

void FormWindow::PlaceWhenFramed() {
    if (!placing || frameGeometry() == geometry()) return;
    placing = false;
    KeepOnScreen(this);
}
}  // namespace

namespace detail {
QMargins WindowFrameMargins(const QWidget* w) {
    static QMargins seen;
    if (w->windowFlags() & Qt::FramelessWindowHint) return {};
    const QRect g = w->geometry(), f = w->frameGeometry();
    if (f != g)
        return seen = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    if (!seen.isNull()) return seen;
    return {1, GetSystemMetrics(SM_CYCAPTION), 1, 1};
}

QRect WindowFrameRect(const QWidget* w) {
    const QRect f = w->frameGeometry();
    if (f != w->geometry()) return f;
    const QMargins m = WindowFrameMargins(w);
    return {f.topLeft(), QSize(f.width() + m.left() + m.right(), f.height() + m.top() + m.bottom())};
}
}  // namespace detail

void TForm::SetVisible(bool v) {
    FormWindow* w = Window(*this);
    if (!w) return;
    if (!v) {
        bool was = Impl().visible;
        const bool hadKeyboard = was && w->isVisible() && !KeyboardOrder().empty() && KeyboardOrder().back() == this;
        Impl().visible = false;
        w->hide();
        LeavesTheKeyboard(this);
        if (hadKeyboard) KeyboardBackFrom(*this);
        // Shown again, the form starts from the control the program named, else from its first field as it did
        // the first time.
        if (was) activeControl_ = namedControl_;
        if (was && OnHide) SafeCall([this] { OnHide(this); });
        return;
    }
    // A modal dialog goes back to its opener; any other form to the window it was shown from, named anew when
    // another window brings it to the front.
    const bool hasKeyboard = w->isVisible() && !KeyboardOrder().empty() && KeyboardOrder().back() == this;
    if (!w->runsModal && !hasKeyboard) w->shownFrom = KeyboardHolderBesides(*this);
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
    w->shown = true;
    TakesTheKeyboard(this);
    KeepOnScreen(w);
    w->placing = true;
    w->raise();
    w->activateWindow();
    // The keyboard goes to the control the program named (ActiveControl, or a SetFocus while the form was
    // hidden or in OnShow), else to where it rests in the form.
    TWinControl* target = activeControl_ && activeControl_->CanFocus() ? activeControl_ : nullptr;
    if (!target) target = KeyboardHome(*this);
    if (!target) return;
    target->SetFocus();
    SelectForTyping(*target);
}

namespace detail {
void KeyboardLeft(TControl& c) {
    TForm* f = c.ParentForm();
    if (!f || !f->Visible()) return;
    TWinControl* home = KeyboardHome(*f);
    if (!home) return;
    home->SetFocus();
    SelectForTyping(*home);
}
}  // namespace detail

TForm* TForm::CentringForm() const {
    TForm* over = nullptr;
    if (position_ == poMainFormCenter) {
        over = ApplicationInstance().MainForm();
    } else if (position_ == poOwnerFormCenter) {
        over = OwnerChainForm(*this, false);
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
    if (namedControl_ == c) namedControl_ = nullptr;
}

bool TForm::HandleDialogKey(WORD key, TShiftState) {
    if (key != VK_RETURN && key != VK_ESCAPE) return false;
    TWinControl* button = nullptr;
    if (key == VK_RETURN && activeControl_ && AnswersDialogKey(*activeControl_, key, true)) button = activeControl_;
    if (!button) button = DialogKeyButton(*this, key);
    if (!button && key == VK_ESCAPE && modal_) {
        // A dialog without a cancel button takes Esc as its close box: it closes with Cancel, unless its close
        // handlers keep it open.
        TMessage m{WM_SYSCOMMAND, SC_CLOSE, 0, 0};
        WndProc(m);
        return true;
    }
    if (!button) return false;
    button->Click();
    return true;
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
    detail::MessagePosted();
}

bool TForm::ShowsAWindow() const {
    if (Visible()) return true;
    for (int k = 0; k < ComponentCount(); ++k)
        if (const auto* owned = dynamic_cast<const TForm*>(Components(k)); owned && owned->ShowsAWindow()) return true;
    return false;
}

void TFormsToRelease::Add(TForm& form) { held_.push_back({&form, form.AliveToken()}); }

void TFormsToRelease::ReleaseUnused(const TForm* spare) {
    std::vector<Held> kept;
    for (const Held& h : held_) {
        if (h.Alive.expired()) continue;
        if (h.Form == spare || h.Form->ShowsAWindow()) kept.push_back(h);
        else h.Form->Release();
    }
    held_ = std::move(kept);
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

std::string TForm::HelpPageHere() const {
    for (const TComponent* c = this; c; c = c->Owner())
        if (auto* f = dynamic_cast<const TForm*>(c); f && !f->helpPage_.empty()) return f->helpPage_;
    return modal_ ? pageBeneath_ : "";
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
            if (FormWindow* w = Window(*f)) {
                w->setWindowModality(Qt::NonModal);
                w->opener = nullptr;
                w->runsModal = false;
            }
        }
    } guard{this, alive};
    pageBeneath_.clear();
    if (QWidget* active = QApplication::activeWindow(); active && active != w)
        if (TForm* beneath = detail::FormOfWidget(active)) pageBeneath_ = beneath->HelpPageHere();
    if (w) {
        w->opener = KeyboardHolderBesides(*this);
        w->runsModal = true;
        w->setWindowModality(Qt::ApplicationModal);
    }
    Show();
    if (detail::ScriptedAnswers* s = detail::CurrentAnswers()) {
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
    detail::PostToLayer([alive, form, m]() mutable {
        if (!alive.expired()) SafeCall([&] { form->WndProc(m); });
    });
}

}  // namespace latticor
