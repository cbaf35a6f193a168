// The test API: scripted dialogs and user input delivered as Qt events to the controls' widgets, so that they run
// through the same routing and handlers as a user's input.
#include "platform/Testing.h"
#include "platform/TestingForms.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QListWidget>
#include <QMouseEvent>
#include <QFileDialog>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/Answers.h"
#include "platform/Canvas.h"
#include "platform/ControlImpl.h"
#include "platform/DialogsQt.h"
#include "platform/Printer.h"
#include "platform/QtBridge.h"
#include "platform/System.h"

namespace latticor::testing {

using detail::Access;

namespace {
// The innermost live session. Each session remembers the one it found here and puts it back when
// it ends.
Session*& CurrentSession() {
    static Session* s = nullptr;
    return s;
}

bool AnswerFits(unsigned flags, int r) {
    // The low four bits of the flags choose the set of buttons; icon and default-button bits lie
    // above them and do not matter here.
    switch (flags & 0x0F) {
        case MB_OKCANCEL: return r == IDOK || r == IDCANCEL;
        case MB_ABORTRETRYIGNORE: return r == IDABORT || r == IDRETRY || r == IDIGNORE;
        case MB_YESNOCANCEL: return r == IDYES || r == IDNO || r == IDCANCEL;
        case MB_YESNO: return r == IDYES || r == IDNO;
        case MB_RETRYCANCEL: return r == IDRETRY || r == IDCANCEL;
        default: return r == IDOK;
    }
}
}  // namespace

// One scripted reply. With byKey set, the real box is shown and gets the key; otherwise result is
// returned without showing a box.
struct MessageAnswer {
    int result = 0;
    bool byKey = false;
    WORD key = 0;
    TShiftState shift = {};
};

// The text a key types.
QString KeyText(WORD key, TShiftState shift);

// The session's answers as the dialogs ask for them.
class SessionAnswers : public detail::ScriptedAnswers {
public:
    // Holds a reference only: the object lives inside the session's State and must not be used
    // after the session.
    explicit SessionAnswers(Session& s) : s_(s) {}
    bool TakeModalAnswer(std::function<void(TForm&)>& out, const std::string& caption) override {
        return s_.TakeModalAnswer(out, caption);
    }
    bool TakeFileAnswer(std::function<bool(TFileDialog&)>& out) override { return s_.TakeFileAnswer(out); }
    bool TakeColorAnswer(bool& ok, TColor& color) override { return s_.TakeColorAnswer(ok, color); }
    bool TakePrintAnswer(bool& ok, std::string& pdfFile) override { return s_.TakePrintAnswer(ok, pdfFile); }

private:
    Session& s_;
};

// The scripted answers are queues: a dialog takes the oldest one of its kind, so a test must queue
// them in the order the dialogs will come up.
struct Session::State {
    explicit State(Session& s) : answers(s) {}
    SessionAnswers answers;
    std::deque<MessageAnswer> messageAnswers;
    std::vector<MessageRecord> messages;
    std::deque<std::function<void(TForm&)>> modal;
    std::vector<std::string> modalCaptions;
    std::deque<std::function<bool(TFileDialog&)>> files;
    std::deque<std::pair<bool, TColor>> colors;
    std::deque<std::pair<bool, std::string>> prints;
    MessageBoxHandler previousHandler;
    // The printer's job settings as the session found them: the printer is one for the whole process.
    std::string printerFile, printerLastFile, printerTitle;
    bool printerToFile = false;
    TPrinterOrientation printerOrientation = poPortrait;
};

Session::Session() : state_(new State(*this)), previous_(CurrentSession()) {
    // EnsureApp installs a message-box handler of its own on first use, so it must run before the
    // session sets its handler; otherwise it would replace the scripted one.
    detail::EnsureApp();
    state_->printerFile = Printer()->OutputFileName;
    state_->printerLastFile = Printer()->LastFileName;
    state_->printerToFile = Printer()->FileChosen;
    state_->printerTitle = Printer()->Title;
    state_->printerOrientation = Printer()->Orientation();
    CurrentSession() = this;
    detail::SetCurrentAnswers(&state_->answers);
    detail::SetCanvasLogEnabled(true);
    state_->previousHandler = SetMessageBoxHandler([this](std::string_view text, std::string_view caption, unsigned flags) {
        MessageRecord rec{std::string(caption), std::string(text), flags, 0};
        // Recorded before an answer is looked for, so a box that fails for want of one still
        // appears in Messages(), with Result 0.
        state_->messages.push_back(rec);
        if (state_->messageAnswers.empty())
            throw UnansweredDialog("message box \"" + rec.Caption + "\" shown with no answer left: " + rec.Text);
        const MessageAnswer a = state_->messageAnswers.front();
        // Taken off the queue before the box runs, so a second box opened meanwhile gets the next
        // answer, not this one again.
        state_->messageAnswers.pop_front();
        if (a.byKey) {
            // An index is kept, not a reference: other boxes may be recorded while the real box is
            // up, and the growing vector would move its records.
            const std::size_t index = state_->messages.size() - 1;
            bool open = false;  // set when the key left the box open
            int width = 0, captionWidth = 0;
            const int result = detail::RealMessageBox(
                text, caption, flags,
                [a, &open](QWidget& box) {
                    // The focus may still be in another window when the box has only just come up.
                    // The key then goes to the box's own focus widget, or to the box itself if it
                    // has none.
                    QWidget* target = QApplication::focusWidget();
                    if (!target || !box.isAncestorOf(target)) target = box.focusWidget() ? box.focusWidget() : &box;
                    const QString t = KeyText(a.key, a.shift);
                    QKeyEvent press(QEvent::KeyPress, detail::KeyToQt(a.key), detail::ModifiersToQt(a.shift), t);
                    QCoreApplication::sendEvent(target, &press);
                    QKeyEvent release(QEvent::KeyRelease, detail::KeyToQt(a.key), detail::ModifiersToQt(a.shift), t);
                    // The press may have moved the focus, so the release goes to the widget that
                    // has it now.
                    if (QApplication::focusWidget()) QCoreApplication::sendEvent(QApplication::focusWidget(), &release);
                    // A button pressed by its letter clicks after its pressed look has shown.
                    QTimer::singleShot(1000, &box, [&box, &open] {
                        // The box is the timer's context, so nothing runs once it is destroyed. If
                        // it is still up after 1000 ms, the key did not close it; closing it here
                        // lets RealMessageBox return, and the throw below reports the failure.
                        open = box.isVisible();
                        box.close();
                    });
                },
                &width, &captionWidth);
            MessageRecord& shown = state_->messages[index];
            shown.Width = width;
            shown.CaptionWidth = captionWidth;
            if (open) throw UnansweredDialog("key did not close message box \"" + rec.Caption + "\": " + rec.Text);
            shown.Result = result;
            return result;
        }
        const int r = a.result;
        // A result that the box has no button for, such as IDYES for an OK/Cancel box, fails here,
        // as no user could give it. The answer is used up all the same.
        if (!AnswerFits(flags, r))
            throw UnansweredDialog("answer " + std::to_string(r) + " is not a button of message box \"" + rec.Caption +
                                   "\": " + rec.Text);
        state_->messages.back().Result = r;
        return r;
    });
}

// Sessions must end in the reverse order of their creation, because each one hands back the
// handler, answers and current pointer that it found.
Session::~Session() {
    // The windows of forms freed during the test wait for the window system to take them off the screen and for
    // the deletion that the program's message loop does, neither of which a test waits for: they go now.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->property("latticorRetired").toBool()) w->deleteLater();
    // deleteLater only posts an event, so the deletions are delivered here. Just this kind of
    // event is sent; others stay in the queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetMessageBoxHandler(state_->previousHandler);
    CurrentSession() = previous_;
    detail::SetCurrentAnswers(previous_ ? &previous_->state_->answers : nullptr);
    detail::SetCanvasLogEnabled(previous_ != nullptr);
    // A nested session leaves the screen size alone, since the outer test may have set it.
    if (!previous_) ClearScreenSizeOverride();
    Printer()->OutputFileName = state_->printerFile;
    Printer()->LastFileName = state_->printerLastFile;
    Printer()->FileChosen = state_->printerToFile;
    Printer()->Title = state_->printerTitle;
    Printer()->SetOrientation(state_->printerOrientation);
    // Freed only after the handler and the answers that reach into it have been replaced and the
    // printer settings read back.
    delete state_;
    // An exception cannot leave a destructor without ending the program, so a failure that no call
    // rethrew is printed first and the process is then aborted. A test thus cannot pass with an
    // unanswered dialog.
    try {
        detail::RethrowPendingFailure();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Unanswered dialog left at the end of a test: %s\n", e.what());
        std::abort();
    }
}

Session* Session::Current() { return CurrentSession(); }

// The result is checked against the buttons when the box comes up, not here.
void Session::AnswerMessageBox(int result) { state_->messageAnswers.push_back({result, false, 0, {}}); }
void Session::AnswerMessageBoxes(std::initializer_list<int> results) {
    for (int r : results) state_->messageAnswers.push_back({r, false, 0, {}});
}
void Session::AnswerMessageBoxByKey(WORD key, TShiftState shift) {
    state_->messageAnswers.push_back({0, true, key, shift});
}
const std::vector<MessageRecord>& Session::Messages() const { return state_->messages; }
std::vector<std::string> Session::MessageTexts() const {
    std::vector<std::string> v;
    for (auto& m : state_->messages) v.push_back(m.Text);
    return v;
}
std::vector<std::string> Session::MessageCaptions() const {
    std::vector<std::string> v;
    for (auto& m : state_->messages) v.push_back(m.Caption);
    return v;
}
// Forgets the records only; queued answers stay.
void Session::ClearMessages() { state_->messages.clear(); }
int Session::PendingMessageAnswers() const { return int(state_->messageAnswers.size()); }

void Session::AnswerModal(std::function<void(TForm&)> answer) { state_->modal.push_back(std::move(answer)); }
int Session::PendingModalAnswers() const { return int(state_->modal.size()); }
const std::vector<std::string>& Session::ModalCaptions() const { return state_->modalCaptions; }

bool Session::TakeModalAnswer(std::function<void(TForm&)>& out, const std::string& caption) {
    // The caption is recorded even when no answer is queued, so ModalCaptions() lists that form
    // too.
    state_->modalCaptions.push_back(caption);
    if (state_->modal.empty()) return false;
    out = std::move(state_->modal.front());
    state_->modal.pop_front();
    return true;
}

void Session::AnswerFileDialog(std::string fileName, int filterIndex) {
    // The lambda owns copies, since the dialog opens long after this call. A filterIndex of 0 or
    // less keeps the filter the dialog already has. Returning true stands for OK, false for
    // Cancel.
    state_->files.push_back([fileName, filterIndex](TFileDialog& d) {
        d.FileName = fileName;
        if (filterIndex > 0) d.FilterIndex = filterIndex;
        return true;
    });
}
void Session::CancelFileDialog() {
    state_->files.push_back([](TFileDialog&) { return false; });
}
void Session::AnswerFileDialogByTyping(std::string name, int filterIndex) {
    // Unlike AnswerFileDialog, this runs the real dialog and hands it the name to type. The
    // pointer leads to the lambda's own copy, which outlives the call.
    state_->files.push_back(
        [name, filterIndex](TFileDialog& d) { return detail::RealFileDialog(d, &name, filterIndex); });
}
void Session::AnswerFileDialog(std::function<bool(TFileDialog&)> answer) { state_->files.push_back(std::move(answer)); }

void Session::AnswerPrintDialog(std::string pdfFile) { state_->prints.emplace_back(true, std::move(pdfFile)); }
void Session::CancelPrintDialog() { state_->prints.emplace_back(false, std::string()); }
bool Session::TakePrintAnswer(bool& ok, std::string& pdfFile) {
    // The return value says whether an answer was queued; ok says whether that answer accepts or
    // cancels the dialog.
    if (state_->prints.empty()) return false;
    ok = state_->prints.front().first;
    pdfFile = state_->prints.front().second;
    state_->prints.pop_front();
    return true;
}

bool Session::TakeFileAnswer(std::function<bool(TFileDialog&)>& out) {
    if (state_->files.empty()) return false;
    out = std::move(state_->files.front());
    state_->files.pop_front();
    return true;
}

void Session::AnswerColorDialog(TColor color) { state_->colors.emplace_back(true, color); }
void Session::CancelColorDialog() { state_->colors.emplace_back(false, 0); }

bool Session::TakeColorAnswer(bool& ok, TColor& color) {
    if (state_->colors.empty()) return false;
    ok = state_->colors.front().first;
    // A cancelled dialog leaves the caller's colour as it was.
    if (ok) color = state_->colors.front().second;
    state_->colors.pop_front();
    return true;
}

void SetScreenSize(int width, int height) { SetScreenSizeOverride(width, height); }

void ProcessEvents() {
    detail::EnsureApp();
    // Handling events can change pictures and post further events, which the next round picks up.
    // The fixed count ends even where events keep posting new ones.
    for (int i = 0; i < 3; ++i) {
        detail::FlushFrames();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    // Failures inside event handlers are only recorded there; this raises them in the test's own
    // call.
    detail::RethrowPendingFailure();
}

void EmptyToolkitCaches() {
    detail::EnsureApp();
    QPixmapCache::clear();
    // Drops the font cache; fonts in use find their engines again through a new one.
    QFont::cleanup();
}

long FramesDrawn() { return detail::FramesDrawn(); }

void QueueUserAction(std::function<void()> action, int rounds) {
    detail::EnsureApp();
    // Each delivery posts the action again with one round less, and a call posted during a
    // delivery waits for the next. With rounds 3 the action therefore runs at the third delivery;
    // with 1 or less, at the first.
    detail::PostToLayer([action = std::move(action), rounds]() mutable {
        if (rounds > 1) QueueUserAction(std::move(action), rounds - 1);
        else SafeCall(action);
    });
}

namespace {
// The widget that gets the control's mouse events and the point there of the control's (x, y).
QWidget* MouseTarget(TControl& c, int& x, int& y) {
    detail::ControlImpl& i = Access::Impl(c);
    // The point is given relative to the container where there is one, even if a widget inside it
    // takes the mouse.
    QWidget* base = i.container ? i.container.data() : i.widget.data();
    QWidget* mw = i.mouseWidget ? i.mouseWidget.data() : base;
    if (!mw) throw std::logic_error("control has no widget");
    // Only when both coordinates are negative is the centre meant.
    if (x < 0 && y < 0) {
        x = base->width() / 2;
        y = base->height() / 2;
    }
    // Moves the point into the inner widget's coordinates: with that widget at (2, 2), the point
    // (10, 10) becomes (8, 8). The references carry the result back to the caller.
    if (mw != base && base->isAncestorOf(mw)) {
        QPoint p = mw->mapFrom(base, QPoint(x, y));
        x = p.x();
        y = p.y();
    }
    return mw;
}

Qt::MouseButton ToQtButton(TMouseButton b) {
    return b == mbRight ? Qt::RightButton : b == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
}

// held is the state after the event, as Qt counts it: a press includes its own button, a release
// does not. sendEvent returns only when the event has been handled, so the event can live on the
// stack.
void Send(QWidget* w, QEvent::Type t, int x, int y, Qt::MouseButton b, Qt::MouseButtons held, TShiftState shift) {
    QPointF local(x, y);
    QMouseEvent e(t, local, w->mapToGlobal(local), b, held, detail::ModifiersToQt(shift));
    QCoreApplication::sendEvent(w, &e);
}

// Moves the focus as a click on c does; false when a handler sent it elsewhere.
bool FocusByClick(TControl& c) {
    auto* wc = dynamic_cast<TWinControl*>(&c);
    if (!wc || dynamic_cast<TForm*>(wc)) return true;
    QWidget* w = Access::Widget(*wc);
    // A control whose widget does not take the focus by a click, or that cannot have it now,
    // leaves the focus alone and still gets the click.
    if (!w || !(w->focusPolicy() & Qt::ClickFocus) || !wc->CanFocus()) return true;
    wc->SetFocus();
    detail::RethrowPendingFailure();
    TForm* f = wc->ParentForm();
    // A handler run by the change of focus may have sent the focus to another control; the caller
    // then drops the click.
    return !f || f->ActiveControl() == wc;
}
}  // namespace

// Sends the press alone. The focus is not moved beforehand, as Click does for the left button.
void MouseDown(TControl& c, int x, int y, TMouseButton button, TShiftState shift) {
    QWidget* w = MouseTarget(c, x, y);
    Send(w, QEvent::MouseButtonPress, x, y, ToQtButton(button), ToQtButton(button), shift);
    detail::RethrowPendingFailure();
}

void MouseMove(TControl& c, int x, int y, TShiftState shift) {
    QWidget* w = MouseTarget(c, x, y);
    Qt::MouseButtons held;
    // The held buttons come from ssLeft and ssRight in shift; the move itself names no button.
    if (shift.Contains(ssLeft)) held |= Qt::LeftButton;
    if (shift.Contains(ssRight)) held |= Qt::RightButton;
    Send(w, QEvent::MouseMove, x, y, Qt::NoButton, held, shift);
    detail::RethrowPendingFailure();
}

void MouseUp(TControl& c, int x, int y, TMouseButton button, TShiftState shift) {
    QWidget* w = MouseTarget(c, x, y);
    Send(w, QEvent::MouseButtonRelease, x, y, ToQtButton(button), Qt::NoButton, shift);
    detail::RethrowPendingFailure();
}

void Click(TControl& c, int x, int y, TMouseButton button, TShiftState shift) {
    // Only a left click moves the focus first. If a handler refuses the move, no mouse event is
    // sent.
    if (button == mbLeft && !FocusByClick(c)) return;
    auto alive = c.AliveToken();
    QWidget* w = MouseTarget(c, x, y);
    QPointer<QWidget> guard(w);
    Send(w, QEvent::MouseButtonPress, x, y, ToQtButton(button), ToQtButton(button), shift);
    detail::RethrowPendingFailure();
    // The press handler may have freed the control or its widget, for instance by closing the
    // form; the release then has nowhere to go.
    if (alive.expired() || !guard) return;
    Send(w, QEvent::MouseButtonRelease, x, y, ToQtButton(button), Qt::NoButton, shift);
    detail::RethrowPendingFailure();
}

void DoubleClick(TControl& c, int x, int y) {
    if (!FocusByClick(c)) return;
    auto alive = c.AliveToken();
    QWidget* w = MouseTarget(c, x, y);
    QPointer<QWidget> guard(w);
    // Qt reports the second press of a double click as MouseButtonDblClick in place of a plain
    // press, with a release after each.
    const QEvent::Type seq[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                QEvent::MouseButtonRelease};
    for (QEvent::Type t : seq) {
        // Any of the earlier events may have freed the control, so this is checked before each
        // one.
        if (alive.expired() || !guard) return;
        bool down = t != QEvent::MouseButtonRelease;
        Send(w, t, x, y, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, {});
        detail::RethrowPendingFailure();
    }
}

void MouseWheel(TControl& c, int notches, TShiftState shift, int x, int y) {
    QWidget* w = MouseTarget(c, x, y);
    const QPointF global = w->mapToGlobal(QPointF(x, y));
    // A wheel turn goes up from the widget under the mouse until one takes it, as the platform delivers it.
    for (QWidget* t = w; t; t = t->isWindow() ? nullptr : t->parentWidget()) {
        // One notch is 120 units, Qt's measure for a common wheel step; positive notches turn away
        // from the user. The global point stays fixed and is mapped anew for each widget on the
        // way up.
        QWheelEvent e(t->mapFromGlobal(global), global, QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      detail::ModifiersToQt(shift), Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(t, &e);
        detail::RethrowPendingFailure();
        if (e.isAccepted()) break;
    }
}

void Drag(TControl& c, TPoint from, TPoint to, int steps, TMouseButton button) {
    int x0 = from.X, y0 = from.Y;
    auto alive = c.AliveToken();
    QWidget* w = MouseTarget(c, x0, y0);
    QPointer<QWidget> guard(w);
    // Offsets between control and mouse-widget coordinates stay fixed during the drag.
    int dx = x0 - from.X, dy = y0 - from.Y;
    Qt::MouseButton b = ToQtButton(button);
    TShiftState held = button == mbRight ? TShiftState(ssRight) : TShiftState(ssLeft);
    Send(w, QEvent::MouseButtonPress, x0, y0, b, b, {});
    detail::RethrowPendingFailure();
    // At least one move is sent, which also keeps the division below from dividing by zero.
    steps = std::max(1, steps);
    for (int k = 1; k <= steps; ++k) {
        if (alive.expired() || !guard) return;
        // Multiplying before dividing spreads the rounding and makes the last step land exactly on
        // the target: 10 to 20 in 4 steps gives 12, 15, 17, 20.
        int x = from.X + (to.X - from.X) * k / steps + dx, y = from.Y + (to.Y - from.Y) * k / steps + dy;
        Send(w, QEvent::MouseMove, x, y, Qt::NoButton, b, {});
        detail::RethrowPendingFailure();
        (void)held;
    }
    if (alive.expired() || !guard) return;
    Send(w, QEvent::MouseButtonRelease, to.X + dx, to.Y + dy, b, Qt::NoButton, {});
    detail::RethrowPendingFailure();
}

namespace {
QWidget* KeyTarget(TControl& c) {
    if (auto* f = dynamic_cast<TForm*>(&c)) {
        // A menu bar that took the keyboard has a user's keys too.
        QWidget* container = Access::Container(*f);
        if (QWidget* fw = container ? container->window()->focusWidget() : nullptr; qobject_cast<QMenuBar*>(fw))
            return fw;
        // A form passes its keys to its active control; without one, the client area gets them.
        if (f->ActiveControl()) return Access::Widget(*f->ActiveControl());
        return Access::Container(*f);
    }
    return Access::Widget(c);
}

}  // namespace

// key is a virtual key code, where letters are upper case: 'A' types "a" without Shift.
// Combinations with Ctrl or Alt and keys outside these few type no text. Shift does not change a
// digit.
QString KeyText(WORD key, TShiftState shift) {
    if (shift.Contains(ssCtrl) || shift.Contains(ssAlt)) return {};
    if (key >= 'A' && key <= 'Z') return QString(QChar(shift.Contains(ssShift) ? key : key - 'A' + 'a'));
    if (key >= '0' && key <= '9') return QString(QChar(key));
    if (key == VK_SPACE) return " ";
    if (key == VK_RETURN) return "\r";
    return {};
}

namespace {
void SendKey(QWidget* w, int qtKey, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
    QCoreApplication::sendEvent(w, &press);
    // A failure during the press is thrown at once, and the release is then not sent.
    detail::RethrowPendingFailure();
    QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
    QCoreApplication::sendEvent(w, &release);
    detail::RethrowPendingFailure();
}

}  // namespace

void PressKey(TControl& c, WORD key, TShiftState shift) {
    // An open menu has the keyboard, as it has a user's.
    QWidget* w = QApplication::activePopupWidget();
    // A widget inside the popup that has the focus is preferred to the popup itself. The control c
    // matters only when no popup is open.
    if (w && w->focusWidget()) w = w->focusWidget();
    if (!w) w = KeyTarget(c);
    if (!w) throw std::logic_error("control has no widget");
    SendKey(w, detail::KeyToQt(key), detail::ModifiersToQt(shift), KeyText(key, shift));
}

namespace {
// Queues presses (the later ones flagged as repeats when repeated) and the release of a key for the form's window.
void QueueKeyEvents(TForm& form, WORD key, TShiftState shift, int presses, bool repeated) {
    QWidget* w = Access::Widget(form);
    // The native window exists only once the form has been shown, and the events need it as their
    // receiver.
    QWindow* handle = w ? w->windowHandle() : nullptr;
    if (!handle) throw std::logic_error("a key can be queued only for a form that has been shown");
    const QString t = KeyText(key, shift);
    const int qtKey = detail::KeyToQt(key);
    const Qt::KeyboardModifiers mods = detail::ModifiersToQt(shift);
    // Posted to the window, not a widget, so the receiving widget is chosen when the event is
    // delivered and not now. Each press carries the same repeated flag, the first included. Qt
    // owns posted events and deletes them, hence the new.
    for (int k = 0; k < presses; ++k)
        QCoreApplication::postEvent(handle, new QKeyEvent(QEvent::KeyPress, qtKey, mods, t, repeated));
    QCoreApplication::postEvent(handle, new QKeyEvent(QEvent::KeyRelease, qtKey, mods, t));
}
}  // namespace

void QueueKey(TForm& form, WORD key, TShiftState shift) { QueueKeyEvents(form, key, shift, 1, false); }

// A key held down: 5 repeats post five presses and a single release.
void QueueKeyRepeats(TForm& form, WORD key, int repeats) { QueueKeyEvents(form, key, {}, repeats, true); }

void TypeText(TControl& edit, std::string_view text, bool replace) {
    auto* wc = dynamic_cast<TWinControl*>(&edit);
    if (!wc) throw std::logic_error("TypeText needs a control that takes the focus");
    wc->SetFocus();
    detail::RethrowPendingFailure();
    QWidget* w = Access::Widget(*wc);
    // Selecting everything makes the first typed character replace the old text. With an empty
    // text nothing is typed, so the old content stays, selected.
    if (replace) {
        if (auto* le = qobject_cast<QLineEdit*>(w)) le->selectAll();
        if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) pe->selectAll();
    }
    QString q = detail::ToQ(text);
    for (QChar ch : q) {
        // Other characters, such as punctuation or accented letters, go out as Key_unknown: an
        // edit inserts the event's text, not its key code.
        int key = Qt::Key_unknown;
        QChar up = ch.toUpper();
        if (up >= 'A' && up <= 'Z') key = Qt::Key_A + (up.unicode() - 'A');
        else if (ch >= '0' && ch <= '9') key = Qt::Key_0 + (ch.unicode() - '0');
        else if (ch == ' ') key = Qt::Key_Space;
        else if (ch == '\n') key = Qt::Key_Return;
        Qt::KeyboardModifiers mods = ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        // A line feed is sent as "\r", the text that the Return key types.
        SendKey(w, key, mods, ch == '\n' ? QString("\r") : QString(ch));
    }
}

bool ClickMenu(TMenuItem& item) {
    // Returns false without running anything when the item cannot be reached or is a separator
    // line.
    if (!item.Reachable() || item.IsLine()) return false;
    if (QAction* a = item.Impl().action) a->trigger();
    detail::RethrowPendingFailure();
    return true;
}

namespace {
TMenuItem* MenuItemOf(QObject* o) {
    // The item's address is stored as a number in a property of the Qt object. A null object or
    // one without the property gives null.
    QVariant v = o ? o->property("latticorMenuItem") : QVariant();
    return v.isValid() ? reinterpret_cast<TMenuItem*>(v.value<quintptr>()) : nullptr;
}
}  // namespace

TMenuItem* OpenMenu() {
    // With submenus open, Qt's active popup is the one opened last, so the innermost menu is
    // found.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu ? MenuItemOf(menu) : nullptr;
}

TMenuItem* HighlightedMenuItem() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu ? MenuItemOf(menu->activeAction()) : nullptr;
}

void CloseBox(TForm& form) {
    // Sent straight to the form's widget, so its own close handling decides what happens; whether
    // the event was accepted is not looked at.
    QCloseEvent e;
    QCoreApplication::sendEvent(Access::Widget(form), &e);
    detail::RethrowPendingFailure();
}

TRect ScrollBarThumb(const TScrollBar& bar) {
    auto* s = qobject_cast<QScrollBar*>(Access::Widget(bar));
    if (!s) throw std::logic_error("scroll bar has no widget");
    // QScrollBar's own filling of a style option is protected, so the fields are copied by hand.
    // The style needs them to place the thumb.
    QStyleOptionSlider option;
    option.initFrom(s);
    option.orientation = s->orientation();
    option.minimum = s->minimum();
    option.maximum = s->maximum();
    option.sliderPosition = s->sliderPosition();
    option.sliderValue = s->value();
    option.singleStep = s->singleStep();
    option.pageStep = s->pageStep();
    option.upsideDown = s->invertedAppearance();
    if (s->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
    const QRect r = s->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, s);
    // QRect's right and bottom are the last pixels inside, while TRect's edges lie one past them:
    // a thumb at 20 that is 10 wide has right() 29 and gives 30.
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

void ClickUpDown(TUpDown& upDown, TUDBtnType button) {
    int w = upDown.Width(), h = upDown.Height();
    bool next = button == btNext;
    // Aims at the middle of the half that TUpDown::MouseDown takes for the button: on a horizontal
    // one 40 wide, 30 is next and 10 previous. On a vertical one the upper half is next.
    if (upDown.Horizontal()) Click(upDown, next ? w * 3 / 4 : w / 4, h / 2);
    else Click(upDown, w / 2, next ? h / 4 : h * 3 / 4);
}

namespace {
QWidget* ListPoint(TListBox& list, int index, int& x, int& y) {
    auto* l = qobject_cast<QListWidget*>(Access::Widget(list));
    if (!l || index < 0 || index >= l->count()) throw std::out_of_range("no list item " + std::to_string(index));
    // Scrolled into view before measuring, because the item's rectangle is relative to the
    // viewport and would lie outside it for a hidden line.
    l->scrollToItem(l->item(index));
    QRect r = l->visualItemRect(l->item(index));
    x = r.center().x();
    y = r.center().y();
    // A scroll area receives its mouse events on the viewport, not on the list widget itself.
    return l->viewport();
}
}  // namespace

void ClickListItem(TListBox& list, int index, TShiftState shift) {
    // The focus moves before the item is located, so that the point reflects whatever the focus
    // handlers changed in the list.
    if (!FocusByClick(list)) return;
    int x, y;
    QWidget* v = ListPoint(list, index, x, y);
    Send(v, QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton, shift);
    detail::RethrowPendingFailure();
    Send(v, QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton, shift);
    detail::RethrowPendingFailure();
}

void DoubleClickListItem(TListBox& list, int index) {
    if (!FocusByClick(list)) return;
    int x, y;
    QWidget* v = ListPoint(list, index, x, y);
    QPointer<QWidget> guard(v);
    const QEvent::Type seq[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                QEvent::MouseButtonRelease};
    for (QEvent::Type t : seq) {
        // A handler of an earlier click may have destroyed the list.
        if (!guard) return;
        bool down = t != QEvent::MouseButtonRelease;
        Send(v, t, x, y, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, {});
        detail::RethrowPendingFailure();
    }
}

void FireTimer(TTimer& timer) {
    // Ticks at once, without waiting for the interval to pass.
    SafeCall([&] { timer.Tick(); });
    detail::RethrowPendingFailure();
}

TColor ShownTextColor(const TControl& c) {
    QWidget* w = Access::Widget(c);
    if (!w) throw std::logic_error("control has no widget");
    // An enabled control is read from the active colours even when its window is not the active
    // one.
    const QPalette::ColorGroup group = w->isEnabled() ? QPalette::Active : QPalette::Disabled;
    return detail::FromQColor(w->palette().color(group, QPalette::WindowText));
}

std::string WindowTitle(const TForm& form) {
    QWidget* w = Access::Widget(form);
    return w ? detail::FromQ(w->windowTitle()) : std::string();
}

TRect WindowRect(const TForm& form) {
    QWidget* w = Access::Widget(form);
    if (!w) return {};
    // Without a window manager the window is framed as the layer expects.
    const QRect f = detail::WindowFrameRect(w);
    return {f.x(), f.y(), f.x() + f.width(), f.y() + f.height()};
}

void SaveWindowPng(TForm& form, const std::string& fileName) {
    // Pending changes reach the widgets first, so that the picture shows the current state.
    ProcessEvents();
    QWidget* w = Access::Widget(form);
    if (!w || !w->grab().save(QString::fromStdString(fileName), "PNG"))
        throw std::runtime_error("Cannot write \"" + fileName + "\".");
}

void SaveFileDialogPng(const TFileDialog& d, TForm& over, const std::string& fileName) {
    ProcessEvents();
    QWidget* w = Access::Widget(over);
    if (!w) throw std::runtime_error("Cannot write \"" + fileName + "\".");
    QFileDialog dialog(w);
    // A native dialog belongs to the system and is no Qt widget that could be grabbed.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    detail::ConfigureFileDialog(dialog, d);
    // The dialog is never smaller than 640 x 420, even if its content would allow it.
    dialog.resize(dialog.sizeHint().expandedTo(QSize(640, 420)));
    dialog.show();
    QApplication::processEvents();
    // Grabbing the form leaves out the dialog, which is a window of its own; it is drawn over the
    // picture below.
    QPixmap page = w->grab();
    const QPixmap shown = dialog.grab();
    // The dialog with a plain title bar of its caption, as a window manager frames it.
    const int bar = 24, x = (page.width() - shown.width()) / 2, y = (page.height() - shown.height() - bar) / 3;
    // The dialog is centred across and set a third of the way down the free height: 640 x 420 over
    // a page of 800 x 600 puts the title bar at (80, 52).
    QPainter p(&page);
    p.fillRect(x, y, shown.width(), bar, QColor(0x00, 0x00, 0x80));
    p.setPen(Qt::white);
    p.drawText(QRect(x + 8, y, shown.width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft, dialog.windowTitle());
    p.drawPixmap(x, y + bar, shown);
    p.setPen(Qt::black);
    // An outline drawn with a one-pixel pen covers one pixel more than its given size, hence the -
    // 1.
    p.drawRect(x, y, shown.width() - 1, shown.height() + bar - 1);
    p.end();
    dialog.hide();
    if (!page.save(QString::fromStdString(fileName), "PNG")) throw std::runtime_error("Cannot write \"" + fileName + "\".");
}

int TextWidth(const TFont& font, std::string_view text) {
    // One pixel is enough, as the bitmap only supplies a canvas to measure with.
    TBitmap scratch(1, 1);
    scratch.Canvas().Font().Assign(font);
    return scratch.Canvas().TextWidth(text);
}

TFont LoggedFont(const TTextLogEntry& e) {
    TFont font;
    font.SetName(e.FontName);
    font.SetHeight(e.FontHeight);
    font.SetStyle(e.FontStyle);
    font.SetColor(e.Color);
    return font;
}

TRect DrawnTextBox(const TTextLogEntry& e) {
    TBitmap scratch(1, 1);
    TCanvas& c = scratch.Canvas();
    c.Font().Assign(LoggedFont(e));
    // Text drawn at a point starts there and is as large as it measures; no layout flags apply.
    if (!e.InRect) return {e.X, e.Y, e.X + c.TextWidth(e.Text), e.Y + c.TextHeight(e.Text)};
    TRect size = e.Rect;
    // DT_CALCRECT measures without drawing and writes the extent into size. Word wrapping is taken
    // out, so the width is that of the unwrapped lines.
    c.DrawText(e.Text, size, (e.Format & ~DT_WORDBREAK) | DT_CALCRECT);
    const int w = size.Width(), h = size.Height();
    const TRect& r = e.Rect;
    // Only the measured size is used; the place is worked out here. In a rectangle from 0 to 100,
    // text 40 wide starts at 30 when centred and at 60 when aligned right.
    const int left = e.Format & DT_CENTER ? r.Left + (r.Width() - w) / 2 : e.Format & DT_RIGHT ? r.Right - w : r.Left;
    int top = r.Top;
    // DrawText honours vertical alignment only for single-line text; otherwise the text starts at
    // the top. A height of 16 centred in a rectangle of 30 from top 10 starts at 17.
    if (e.Format & DT_SINGLELINE) {
        if (e.Format & DT_VCENTER) top = r.Top + (r.Height() - h) / 2;
        else if (e.Format & DT_BOTTOM) top = r.Bottom - h;
    }
    return {left, top, left + w, top + h};
}

int WindowCount() {
    detail::EnsureApp();
    // Counts hidden top-level widgets too, so windows that are closed but not yet freed are
    // included.
    return int(QApplication::topLevelWidgets().size());
}

std::vector<TForm*> VisibleForms() {
    std::vector<TForm*> forms;
    // Top-level widgets that belong to no form, such as menus, fail the cast and are left out, as
    // are hidden forms. The order is Qt's own and says nothing about which form is in front.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (TForm* f = dynamic_cast<TForm*>(Access::ControlOf(w)); f && w->isVisible()) forms.push_back(f);
    return forms;
}

}  // namespace latticor::testing

// Under LeakSanitizer: the font configuration library keeps caches that it never frees; they are not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
