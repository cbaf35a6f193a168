// The Qt bridge: the application object and its event hooks, conversions of texts, colours and fonts, the
// real message box, the palette made from the system colours, the screen metrics, and the paced screen updates
// of custom-drawn widgets and pictures. It calls nothing of the controls, forms or menus above it.
#include <QFontMetricsF>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QStyleOption>
#include <QSpacerItem>
#include <QStyle>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/QtBridge.h"
#include "platform/Strings.h"
#include "platform/System.h"
#include "platform/TypeAhead.h"

namespace latticor::detail {

namespace {

std::exception_ptr& Pending() {
    static std::exception_ptr p;
    return p;
}
bool& LogOn() {
    static bool on = false;
    return on;
}
std::vector<QPointer<QWidget>>& RightPresses() {
    static std::vector<QPointer<QWidget>> v;
    return v;
}

struct EventHooks {
    KeyEventHook strayKey, shortcutOverride, keyPress;
    std::function<void(QWidget*)> focus;
    std::function<QWidget*()> keyboardWindow;
};
EventHooks& Hooks() {
    static EventHooks h;
    return h;
}

// The style of the program's controls: the platform's own, with a dotted mark round the button, check box, radio
// button or list line that has the keyboard, drawn at all times (the style alone draws it only after Tab has been
// pressed in the window, and in its highlight colour, which the program's colours can make invisible).
class FocusMarkStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect) DrawMark(option, option->rect, painter);
        else QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_PushButton && (option->state & State_HasFocus))
            DrawMark(option, subElementRect(SE_PushButtonFocusRect, option, widget), painter);
    }

private:
    static void DrawMark(const QStyleOption* option, const QRect& r, QPainter* painter) {
        painter->save();
        // On the highlighted line of a list the mark takes the line's text colour, which shows on the highlight.
        const QPalette::ColorRole role = option->state & State_Selected ? QPalette::HighlightedText : QPalette::ButtonText;
        painter->setPen(QPen(option->palette.color(role), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

class LApplication : public QApplication {
public:
    LApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* e) override {
        if (receiver->isWidgetType()) {
            // The menu bar's keys come as ordinary key presses (below), not through Qt's own mnemonics, so that
            // the form and its controls see them first.
            const EventHooks& h = Hooks();
            if (e->type() == QEvent::KeyPress) {
                const auto* k = static_cast<QKeyEvent*>(e);
                KeyPressHandedOut(k->nativeScanCode(), static_cast<std::uint32_t>(k->timestamp()));
            }
            if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && h.strayKey &&
                h.strayKey(static_cast<QWidget*>(receiver), static_cast<QKeyEvent*>(e)))
                return true;
            if (e->type() == QEvent::ShortcutOverride && h.shortcutOverride &&
                h.shortcutOverride(static_cast<QWidget*>(receiver), static_cast<QKeyEvent*>(e))) {
                e->accept();
                return true;
            }
            if (e->type() == QEvent::KeyPress && h.keyPress &&
                h.keyPress(static_cast<QWidget*>(receiver), static_cast<QKeyEvent*>(e)))
                return true;
            if (e->type() == QEvent::UpdateRequest && HoldRepaint(static_cast<QWidget*>(receiver))) return true;
            if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton)
                RightPresses().push_back(static_cast<QWidget*>(receiver)->window());
        }
        return QApplication::notify(receiver, e);
    }
};

int argcStore = 1;
char arg0[] = "latticor";
char* argvStore[] = {arg0, nullptr};

std::string Normalise(std::string_view text) {
    std::string r;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        r += text[i] == '\r' ? '\n' : text[i];
    }
    return r;
}

int QtMessageBox(std::string_view text, std::string_view caption, unsigned flags) {
    if (NobodyToAnswer())
        throw UnansweredDialog("message box \"" + std::string(caption) + "\" shown with nobody to answer it: " +
                               std::string(text));
    return RealMessageBox(text, caption, flags, {});
}

void ApplyPalette() {
    if (!qApp) return;
    auto c = [](int i) { return ToQColor(GetSysColor(i)); };
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Window, c(COLOR_BTNFACE));
    p.setColor(QPalette::Button, c(COLOR_BTNFACE));
    p.setColor(QPalette::WindowText, c(COLOR_WINDOWTEXT));
    p.setColor(QPalette::ButtonText, c(COLOR_BTNTEXT));
    p.setColor(QPalette::Base, c(COLOR_WINDOW));
    p.setColor(QPalette::Text, c(COLOR_WINDOWTEXT));
    p.setColor(QPalette::Highlight, c(COLOR_HIGHLIGHT));
    p.setColor(QPalette::HighlightedText, c(COLOR_HIGHLIGHTTEXT));
    p.setColor(QPalette::Dark, c(COLOR_BTNSHADOW));
    p.setColor(QPalette::Mid, c(COLOR_BTNSHADOW));
    p.setColor(QPalette::Light, c(COLOR_BTNHIGHLIGHT));
    p.setColor(QPalette::Shadow, c(COLOR_3DDKSHADOW));
    p.setColor(QPalette::ToolTipBase, c(COLOR_INFOBK));
    p.setColor(QPalette::ToolTipText, c(COLOR_INFOTEXT));
    p.setColor(QPalette::Disabled, QPalette::WindowText, c(COLOR_GRAYTEXT));
    p.setColor(QPalette::Disabled, QPalette::Text, c(COLOR_GRAYTEXT));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c(COLOR_GRAYTEXT));
    QApplication::setPalette(p);
}

int ScreenMetric(int index) {
    if (index == SM_CYCAPTION)
        return QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return index == SM_CXSCREEN || index == SM_CXFULLSCREEN ? 1024 : 768;
    QRect all = s->geometry(), avail = s->availableGeometry();
    switch (index) {
        case SM_CXSCREEN: return all.width();
        case SM_CYSCREEN: return all.height();
        case SM_CXFULLSCREEN: return avail.width();
        // The client height of a maximised window: the work area less a caption.
        case SM_CYFULLSCREEN: return avail.height() - ScreenMetric(SM_CYCAPTION);
        default: return 0;
    }
}

}  // namespace

// Room the window manager's title bar takes beside the caption (icon, minimise, maximise and close buttons).
constexpr int TitleBarButtonsWidth = 60;

int RealMessageBox(std::string_view text, std::string_view caption, unsigned flags,
                   const std::function<void(QWidget&)>& whenShown, int* width, int* captionWidth) {
    const KeyboardReturns back;
    QMessageBox box(back.Opener());
    box.setWindowTitle(ToQ(caption));
    box.setText(ToQ(Normalise(text)));
    switch (flags & 0xF0) {
        case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
    }
    std::vector<std::pair<QPushButton*, int>> buttons;
    // The underlined letters are answered by the key routing, as in the program's own dialogs.
    auto add = [&](const char* label, QMessageBox::ButtonRole role, int id) {
        QPushButton* b = box.addButton(QString(), role);
        SetButtonText(*b, label);
        buttons.emplace_back(b, id);
    };
    switch (flags & 0x0F) {
        case MB_OKCANCEL: add("OK", QMessageBox::AcceptRole, IDOK); add("&Cancel", QMessageBox::RejectRole, IDCANCEL); break;
        case MB_ABORTRETRYIGNORE:
            add("&Abort", QMessageBox::RejectRole, IDABORT); add("&Retry", QMessageBox::AcceptRole, IDRETRY);
            add("&Ignore", QMessageBox::AcceptRole, IDIGNORE); break;
        case MB_YESNOCANCEL:
            add("&Yes", QMessageBox::YesRole, IDYES); add("&No", QMessageBox::NoRole, IDNO);
            add("&Cancel", QMessageBox::RejectRole, IDCANCEL); break;
        case MB_YESNO: add("&Yes", QMessageBox::YesRole, IDYES); add("&No", QMessageBox::NoRole, IDNO); break;
        case MB_RETRYCANCEL: add("&Retry", QMessageBox::AcceptRole, IDRETRY); add("&Cancel", QMessageBox::RejectRole, IDCANCEL); break;
        default: add("OK", QMessageBox::AcceptRole, IDOK); break;
    }
    std::size_t def = (flags >> 8) & 0x0F;
    if (def < buttons.size()) box.setDefaultButton(buttons[def].first);
    // The box is at least as wide as its caption in the title bar, with room for the frame's buttons.
    const int titleWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box.windowTitle());
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleWidth + 2 * TitleBarButtonsWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    if (whenShown) QTimer::singleShot(0, &box, [&box, &whenShown] { whenShown(box); });
    box.exec();
    if (width) *width = box.width();
    if (captionWidth) *captionWidth = titleWidth;
    for (auto& [b, id] : buttons)
        if (box.clickedButton() == b) return id;
    // Closed by its close box: Cancel where there is one, else the only answer the box allows.
    for (auto& [b, id] : buttons)
        if (id == IDCANCEL) return id;
    return (flags & 0x0F) == MB_OK ? IDOK : (flags & 0x0F) == MB_YESNO ? IDNO : buttons.back().second;
}

void EnsureApp() {
    if (QApplication::instance()) return;
    new LApplication(argcStore, argvStore);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(new FocusMarkStyle);
    // The style would keep each bevel, frame and scroll bar it draws in the process-wide picture cache, under a
    // key that holds the palette of the window it drew in. Every window sets palettes of its own, so each new
    // window adds pictures that are never drawn again, and the cache keeps the key of every picture it drops: the
    // memory would grow with every window opened. Drawing them anew each time costs little.
    QPixmapCache::setCacheLimit(0);
    SetSysColorListener([] { ApplyPalette(); });
    ApplyPalette();
    SetScreenMetricsProvider(ScreenMetric);
    if (!SetMessageBoxHandler({})) {
        SetMessageBoxHandler(QtMessageBox);
    } else {
        // A handler was installed before the application existed (a test's): keep it.
        MessageBoxHandler h = SetMessageBoxHandler({});
        SetMessageBoxHandler(h);
    }
    QObject::connect(qApp, &QApplication::focusChanged, [](QWidget*, QWidget* now) {
        if (Hooks().focus) Hooks().focus(now);
    });
    InstallTypeAhead();
}

void SetStrayKeyHook(KeyEventHook hook) { Hooks().strayKey = std::move(hook); }
void SetShortcutOverrideHook(KeyEventHook hook) { Hooks().shortcutOverride = std::move(hook); }
void SetKeyPressHook(KeyEventHook hook) { Hooks().keyPress = std::move(hook); }
void SetFocusHook(std::function<void(QWidget*)> hook) { Hooks().focus = std::move(hook); }
void SetKeyboardWindowHook(std::function<QWidget*()> hook) { Hooks().keyboardWindow = std::move(hook); }

QWidget* KeyboardWindow() {
    QWidget* w = Hooks().keyboardWindow ? Hooks().keyboardWindow() : nullptr;
    return w ? w : QApplication::activeWindow();
}

bool NobodyToAnswer() {
    EnsureApp();
    QString p = QGuiApplication::platformName();
    return p == "offscreen" || p == "minimal";
}

void RecordPendingFailure(std::exception_ptr e) {
    if (!Pending()) Pending() = e;
}

void RethrowPendingFailure() {
    if (Pending()) {
        std::exception_ptr e = Pending();
        Pending() = nullptr;
        std::rethrow_exception(e);
    }
}

bool CanvasLogEnabled() { return LogOn(); }
void SetCanvasLogEnabled(bool on) { LogOn() = on; }

bool TakeRightPress(QWidget* window) {
    auto& v = RightPresses();
    bool found = false;
    for (auto it = v.begin(); it != v.end();) {
        if (it->isNull()) { it = v.erase(it); continue; }
        if (*it == window) { found = true; it = v.erase(it); continue; }
        ++it;
    }
    return found;
}

QString ToQ(std::string_view text) { return QString::fromStdString(Cp1252ToUtf8(text)); }
std::string FromQ(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

QColor ToQColor(TColor c) {
    TColor v = ColorToRGB(c);
    return QColor(GetRValue(v), GetGValue(v), GetBValue(v));
}
TColor FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

QString MapFontFamily(const std::string& name) {
    std::string l;
    for (char ch : name) l += (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch;
    if (l == "times new roman" || l == "times" || l == "tms rmn" || l == "ms serif" || l == "symbol")
        return "Liberation Serif";
    if (l == "arial" || l == "helvetica" || l == "ms sans serif" || l == "small fonts" || l == "system" ||
        l == "ms shell dlg")
        return "Liberation Sans";
    if (l == "arial narrow") return "Liberation Sans Narrow";
    if (l == "courier new" || l == "courier" || l == "fixedsys" || l == "terminal") return "Liberation Mono";
    return ToQ(name);
}

namespace {
double EmPerCell(const QFont& base) {
    static std::map<QString, double> cache;
    QString key = base.family() + (base.bold() ? "|b" : "|") + (base.italic() ? "i" : "");
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    QFont f = base;
    f.setPixelSize(1000);
    QFontMetricsF fm(f);
    double cell = fm.ascent() + fm.descent();
    double r = cell > 0 ? 1000.0 / cell : 1.0;
    cache[key] = r;
    return r;
}
}  // namespace

namespace {
QFont MakeQFont(const TFont& f) {
    QFont q(MapFontFamily(f.Name()));
    q.setBold(f.Style().Contains(fsBold));
    q.setItalic(f.Style().Contains(fsItalic));
    q.setUnderline(f.Style().Contains(fsUnderline));
    q.setStrikeOut(f.Style().Contains(fsStrikeOut));
    q.setKerning(false);
    int h = f.Height();
    if (h < 0) {
        q.setPixelSize(-h);
    } else {
        if (h == 0) h = 16;
        q.setPixelSize(std::max(1, int(std::lround(h * EmPerCell(q)))));
    }
    return q;
}
}  // namespace

QFont ToQFont(const TFont& f) {
    // Drawing code switches among a few fonts; each built once (a positive height needs the face's metrics).
    struct Entry {
        std::string name;
        int style, height;
        QFont font;
    };
    static std::vector<Entry> cache;
    const int style = (f.Style().Contains(fsBold) ? 1 : 0) | (f.Style().Contains(fsItalic) ? 2 : 0) |
                      (f.Style().Contains(fsUnderline) ? 4 : 0) | (f.Style().Contains(fsStrikeOut) ? 8 : 0);
    for (const Entry& e : cache)
        if (e.height == f.Height() && e.style == style && e.name == f.Name()) return e.font;
    if (cache.size() >= 32) cache.erase(cache.begin());
    cache.push_back({f.Name(), style, f.Height(), MakeQFont(f)});
    return cache.back().font;
}

QString SymbolToGreek(std::string_view text) {
    static const char32_t upper[26] = {0x391, 0x392, 0x3A7, 0x394, 0x395, 0x3A6, 0x393, 0x397, 0x399,
                                       0x3D1, 0x39A, 0x39B, 0x39C, 0x39D, 0x39F, 0x3A0, 0x398, 0x3A1,
                                       0x3A3, 0x3A4, 0x3A5, 0x3C2, 0x3A9, 0x39E, 0x3A8, 0x396};
    static const char32_t lower[26] = {0x3B1, 0x3B2, 0x3C7, 0x3B4, 0x3B5, 0x3C6, 0x3B3, 0x3B7, 0x3B9,
                                       0x3D5, 0x3BA, 0x3BB, 0x3BC, 0x3BD, 0x3BF, 0x3C0, 0x3B8, 0x3C1,
                                       0x3C3, 0x3C4, 0x3C5, 0x3D6, 0x3C9, 0x3BE, 0x3C8, 0x3B6};
    QString out;
    for (unsigned char b : text) {
        char32_t c;
        if (b >= 'A' && b <= 'Z') c = upper[b - 'A'];
        else if (b >= 'a' && b <= 'z') c = lower[b - 'a'];
        else switch (b) {
            case 0xA3: c = 0x2264; break;  // less or equal
            case 0xB3: c = 0x2265; break;  // greater or equal
            case 0xB9: c = 0x2260; break;  // not equal
            case 0xBB: c = 0x2248; break;  // almost equal
            case 0xA5: c = 0x221E; break;  // infinity
            case 0xB6: c = 0x2202; break;  // partial
            case 0xD6: c = 0x221A; break;  // square root
            case 0xE5: c = 0x2211; break;  // sum
            case 0xF2: c = 0x222B; break;  // integral
            case 0xB4: c = 0x00D7; break;  // times
            case 0xB8: c = 0x00F7; break;  // divide
            case 0xAE: c = 0x2192; break;  // right arrow
            default: c = b; break;
        }
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

QString DisplayText(std::string_view text, const TFont& f) {
    std::string l;
    for (char ch : f.Name()) l += (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch;
    return l == "symbol" ? SymbolToGreek(text) : ToQ(text);
}

QString WithoutAccel(const QString& text) {
    QString r;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') { r += '&'; ++i; }
            continue;
        }
        r += text[i];
    }
    return r;
}

void SetButtonText(QPushButton& button, const QString& text) {
    button.setText(text);
    button.setShortcut(QKeySequence());
}

// ---- Frames --------------------------------------------------------------------------------------------------------

namespace {

using FrameClock = std::chrono::steady_clock;

struct FramePacer {
    bool paced = false;    // a paced message processing is running
    bool open = false;     // a frame is being drawn: update requests pass
    bool posted = false;   // something was posted through the layer since the last poll
    FrameClock::time_point lastFrame{}, lastPaced{}, lastPoll{};
    std::vector<std::pair<const void*, FrameClock::time_point>> timers;  // the running timers and when they are due
    std::deque<std::function<void()>> queue;  // what was posted through the layer, in order
    bool pumpQueued = false;                   // a call that delivers the queue waits in the event loop
    int pacedLevel = -1;                       // the event-loop level of the paced processing in progress
    std::vector<QPointer<CustomWidget>> pictures;  // widgets whose picture changed since the last frame
    std::vector<QPointer<QWidget>> windows;        // windows whose update request was held back
    QTimer* timer = nullptr;
    long frames = 0;
};

FramePacer& Pacer() {
    static FramePacer p;
    return p;
}

// The frame period of the display, kept between 1/60 s and 1/30 s.
FrameClock::duration FramePeriod() {
    static const FrameClock::duration period = [] {
        const QScreen* s = QGuiApplication::primaryScreen();
        const double rate = std::clamp(s ? s->refreshRate() : 60.0, 30.0, 60.0);
        return std::chrono::duration_cast<FrameClock::duration>(std::chrono::duration<double>(1.0 / rate));
    }();
    return period;
}

// True while a long run processes its messages: it did so less than a few frames ago.
bool InLongRun(FrameClock::time_point now) {
    FramePacer& p = Pacer();
    return p.paced || now - p.lastPaced < 4 * FramePeriod();
}

void DrawFrame() {
    FramePacer& p = Pacer();
    // A frame drawn between steps serves the one the timer waits for; a change after it arms the timer again.
    if (p.timer) p.timer->stop();
    p.lastFrame = FrameClock::now();
    p.open = true;
    ++p.frames;
    std::vector<QPointer<CustomWidget>> pictures;
    std::vector<QPointer<QWidget>> windows;
    pictures.swap(p.pictures);
    windows.swap(p.windows);
    for (const QPointer<CustomWidget>& w : pictures)
        if (w) w->UpdateChanged();
    for (const QPointer<QWidget>& w : windows)
        if (w) QCoreApplication::postEvent(w, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    if (!p.paced) p.open = false;
}

// Arms the frame timer: at once outside long runs, at the next frame during them.
void ScheduleFrame() {
    FramePacer& p = Pacer();
    if (!p.timer) {
        p.timer = new QTimer(qApp);
        p.timer->setSingleShot(true);
        p.timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(p.timer, &QTimer::timeout, [] { DrawFrame(); });
    }
    const auto now = FrameClock::now();
    int ms = 0;
    if (InLongRun(now)) {
        const auto due = p.lastFrame + FramePeriod();
        if (due > now) ms = int(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
    }
    if (!p.timer->isActive() || p.timer->remainingTime() > ms) p.timer->start(ms);
}

// Delivers what was posted through the layer before this call; what it posts waits for the next delivery.
void DeliverPosted() {
    std::deque<std::function<void()>> round;
    round.swap(Pacer().queue);
    for (const auto& f : round) f();
}

// Queues the event-loop call that delivers the layer's queue outside long runs (and in nested loops).
void ArmPump() {
    FramePacer& p = Pacer();
    if (p.pumpQueued) return;
    p.pumpQueued = true;
    QMetaObject::invokeMethod(
        qApp,
        [] {
            FramePacer& q = Pacer();
            q.pumpQueued = false;
            // A paced processing at this loop level has delivered this round already.
            if (q.paced && QThread::currentThread()->loopLevel() == q.pacedLevel) {
                if (!q.queue.empty()) ArmPump();
                return;
            }
            DeliverPosted();
            if (!q.queue.empty()) ArmPump();
        },
        Qt::QueuedConnection);
}

// True when a message processing now polls the whole queue: a frame has passed since the last poll, or a
// timer is due.
bool PollDue(FrameClock::time_point now) {
    const FramePacer& p = Pacer();
    if (now - p.lastPoll >= FramePeriod()) return true;
    for (const auto& t : p.timers)
        if (t.second <= now) return true;
    return false;
}

}  // namespace

bool FrameDue() {
    const auto now = FrameClock::now();
    return now - Pacer().lastFrame >= FramePeriod() && PollDue(now);
}

void ProcessMessagesPaced() {
    EnsureApp();
    FramePacer& p = Pacer();
    const bool outer = !p.paced;
    const auto now = FrameClock::now();
    // Between frames a long run's call costs a clock reading: the queue is polled once a frame, so that input (a
    // Stop) still answers within one, and when a timer is due. What was posted through the layer since (a
    // window's own message, a stop) is delivered at once, without a poll of the system's queue.
    if (outer && !PollDue(now)) {
        p.lastPaced = now;
        if (!p.posted && p.queue.empty()) return;
        const bool queued = p.posted;
        p.posted = false;
        p.paced = true;
        p.pacedLevel = QThread::currentThread()->loopLevel();
        DeliverPosted();
        if (queued) QCoreApplication::sendPostedEvents();
        p.paced = false;
        p.open = false;
        p.lastPaced = FrameClock::now();
        return;
    }
    p.posted = false;
    p.lastPoll = now;
    p.paced = true;
    if (outer) p.pacedLevel = QThread::currentThread()->loopLevel();
    p.lastPaced = now;
    if (outer && p.lastPaced - p.lastFrame >= FramePeriod() && (!p.pictures.empty() || !p.windows.empty()))
        DrawFrame();
    if (outer) DeliverPosted();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (outer) {
        p.paced = false;
        p.open = false;
        p.lastPaced = FrameClock::now();
    }
}

void FlushFrames() {
    EnsureApp();
    FramePacer& p = Pacer();
    if (!p.pictures.empty() || !p.windows.empty()) DrawFrame();
}

long FramesDrawn() { return Pacer().frames; }

void MessagePosted() { Pacer().posted = true; }

void PostToLayer(std::function<void()> call) {
    EnsureApp();
    Pacer().queue.push_back(std::move(call));
    ArmPump();
}

void TimerDueAt(const void* timer, std::chrono::steady_clock::time_point due) {
    auto& timers = Pacer().timers;
    for (auto& t : timers)
        if (t.first == timer) {
            t.second = due;
            return;
        }
    timers.emplace_back(timer, due);
}

void TimerStopped(const void* timer) {
    auto& timers = Pacer().timers;
    std::erase_if(timers, [timer](const auto& t) { return t.first == timer; });
}

bool HoldRepaint(QWidget* w) {
    FramePacer& p = Pacer();
    if (!p.paced || p.open || !w->isWindow()) return false;
    if (FrameClock::now() - p.lastFrame >= FramePeriod()) {
        p.open = true;
        p.lastFrame = FrameClock::now();
        ++p.frames;
        return false;
    }
    p.windows.emplace_back(w);
    ScheduleFrame();
    return true;
}

void CustomWidget::PictureChanged(const QRect& r) {
    if (changed_.isEmpty()) {
        Pacer().pictures.emplace_back(this);
        ScheduleFrame();
    }
    changed_ |= r;
}

void CustomWidget::UpdateChanged() {
    const QRect r = changed_ & rect();
    changed_ = QRect();
    if (!r.isEmpty()) update(r);
}

void CustomWidget::paintEvent(QPaintEvent* e) {
    paintRect_ = e->rect();
    QPainter p(this);
    if (paint) paint(p);
}
void CustomWidget::resizeEvent(QResizeEvent*) {
    if (resized) resized();
}
void CustomWidget::showEvent(QShowEvent*) {
    if (shown) shown();
}

QRect TextMeasures::Of(const TFont& font, const QFontMetrics& fm, const QString& text, int flags, QSize box) {
    Key k{font.Name(), font.Style().Bits, font.Height(), flags, box.width(), box.height(), text};
    auto it = measures_.find(k);
    if (it != measures_.end()) return it->second;
    if (measures_.size() >= 8192) measures_.clear();
    const QRect r = flags < 0 ? QRect(0, 0, fm.horizontalAdvance(text), fm.height())
                              : fm.boundingRect(QRect(QPoint(0, 0), box), flags, text);
    measures_.emplace(std::move(k), r);
    return r;
}

std::size_t TextMeasures::KeyHash::operator()(const Key& k) const {
    return qHash(k.text) ^ (std::hash<std::string>()(k.font) * 31 + k.style * 131 + std::size_t(k.height) * 8191 +
                            std::size_t(k.flags) * 524287 + std::size_t(k.w) * 17 + std::size_t(k.h) * 65537);
}

QPainter* CanvasTarget::Begin() { return new QPainter(Device()); }
void CanvasTarget::End(QPainter* p, const QRect&) { delete p; }

ImageTarget::ImageTarget(int w, int h, TColor fill) : image(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32) {
    image.fill(ToQColor(fill));
}

void ImageTarget::End(QPainter* p, const QRect& area) {
    delete p;
    if (changed) changed(area);
}

void ImageTarget::Resize(int w, int h, TColor fill) {
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (w == image.width() && h == image.height()) return;
    QImage n(w, h, QImage::Format_RGB32);
    n.fill(ToQColor(fill));
    {
        QPainter p(&n);
        p.drawImage(0, 0, image);
    }
    image = n;
}

}  // namespace latticor::detail
