// The bottom of the form layer: event dispatch (SafeCall), components and their owners, the application and the
// screen, and finding the control of a widget. Calls only the Qt bridge and the Qt-free services.
#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <stdexcept>

#include "platform/ControlImpl.h"
#include "platform/Forms.h"
#include "platform/System.h"

namespace latticor {

using detail::Access;

// ---- Dispatch ------------------------------------------------------------------------------------------------------

void SafeCall(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const UnansweredDialog&) {
        // Kept for RethrowPendingFailure instead of shown, since another message box would have
        // nobody to answer it either. The first failure recorded wins.
        detail::RecordPendingFailure(std::current_exception());
    } catch (const std::exception& e) {
        // ShowException opens a message box, which itself throws UnansweredDialog when nobody can
        // answer. The inner try keeps that from escaping into the event loop.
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

// Children go first, while this component is still in its owner's list; only then does it take
// itself out.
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
        // With the owner cleared and the entry popped before the delete, the child's destructor
        // does not search this list. The loop rereads the list on each pass, so a child may delete
        // its siblings, and the newest goes first.
        c->owner_ = nullptr;
        components_.pop_back();
        delete c;
    }
}

// ---- Finding controls ----------------------------------------------------------------------------------------------

namespace detail {

TControl* Access::ControlOf(QObject* o) {
    while (o) {
        // Tested before the window check below, so a form's own window still yields its control.
        QVariant v = o->property("latticorControl");
        if (v.isValid()) return reinterpret_cast<TControl*>(v.value<quintptr>());
        // A window of its own (a message box, a file dialog) is no part of the form it was opened over: its keys
        // and clicks never reach that form.
        if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) return nullptr;
        o = o->parent();
    }
    return nullptr;
}


Qt::CursorShape CursorToQt(TCursor c) {
    switch (c) {
        case crNone: return Qt::BlankCursor;
        case crCross: return Qt::CrossCursor;
        case crIBeam: return Qt::IBeamCursor;
        case crSizeNESW: return Qt::SizeBDiagCursor;
        case crSizeNS: case crVSplit: return Qt::SizeVerCursor;
        case crSizeNWSE: return Qt::SizeFDiagCursor;
        case crSizeWE: case crHSplit: return Qt::SizeHorCursor;
        case crUpArrow: return Qt::UpArrowCursor;
        case crHourGlass: return Qt::WaitCursor;
        case crDrag: case crMultiDrag: return Qt::DragMoveCursor;
        case crNoDrop: case crNo: return Qt::ForbiddenCursor;
        case crAppStart: return Qt::BusyCursor;
        case crHelp: return Qt::WhatsThisCursor;
        case crHandPoint: return Qt::PointingHandCursor;
        case crSizeAll: return Qt::SizeAllCursor;
        default: return Qt::ArrowCursor;
    }
}

}  // namespace detail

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
    // Element 0 is the program name. Qt gets the fixed argument list of EnsureApp, not this one.
    if (argc > 0 && argv) params_.assign(argv, argv + argc);
}

std::string TApplication::ParamStr(int i) const {
    return i >= 0 && i < int(params_.size()) ? params_[std::size_t(i)] : std::string();
}

void TApplication::Run() {
    // An exit request made before the loop runs has no effect in Qt, so a Terminate during
    // start-up is honoured through this flag.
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
    // Adds a full stop after letters and digits, which sort above '.': "Unknown error" becomes
    // "Unknown error.", while a text ending in '!' (33, below 46) stays. The unsigned cast keeps
    // accented letters from comparing as negative.
    if (!msg.empty() && static_cast<unsigned char>(msg.back()) > '.') msg += '.';
    MessageBox(msg, title_, MB_OK | MB_ICONERROR);
}

bool TApplication::RightButtonPressed(const TControl& window) {
    // Lets waiting presses be recorded first. TakeRightPress then removes all those of this
    // window, so several clicks count once and those on other windows stay recorded.
    ProcessMessages();
    QWidget* w = Access::Widget(window);
    return w && detail::TakeRightPress(w->window());
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

void TScreen::SetCursor(TCursor c) {
    // Qt stacks override cursors. Emptying the stack leaves at most one in force, and with
    // crDefault none, so widgets show their own cursors again.
    cursor_ = c;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    if (c != crDefault) QApplication::setOverrideCursor(QCursor(detail::CursorToQt(c)));
}

TForm* TScreen::ActiveForm() const {
    // Null when no window of the program is active or the active one is not a form, such as a
    // message box.
    return dynamic_cast<TForm*>(Access::ControlOf(QApplication::activeWindow()));
}

}  // namespace latticor
