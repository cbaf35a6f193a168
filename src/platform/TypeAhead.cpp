// Keys typed ahead into a modal dialog that is opening: the queue that holds them and, on an X display, the
// filter of the window system's events that feeds it and sends the keys again to the window that has the keyboard.
#include "platform/TypeAhead.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstring>
#include <xcb/xcb.h>

namespace latticor::detail {

bool TTypeAhead::IsPress(const Event& e) { return (e[0] & 0x7F) == 2; }

TTypeAhead::KeyId TTypeAhead::IdOf(const Event& e) {
    std::uint32_t time;
    std::memcpy(&time, e.data() + 4, sizeof time);
    return {e[1], time};
}

void TTypeAhead::Expire(long long now) {
    if (out_ > 0 && now - sentAt_ > ReturnWaitMs) out_ = 0;
    if (pending_ && now - pendingSince_ > HandOutWaitMs) pending_.reset();
    const std::size_t before = held_.size();
    held_.erase(std::remove_if(held_.begin(), held_.end(), [now](const Held& h) { return now - h.At > KeepMs; }),
                held_.end());
    if (held_.size() != before) reheld_ = std::min(reheld_, held_.size());
}

bool TTypeAhead::PassOn(const Event& e, long long now) {
    if (IsPress(e)) {
        pending_ = IdOf(e);
        pendingSince_ = now;
    }
    return false;
}

bool TTypeAhead::Arrive(const Event& e, bool resent, bool blocked, long long now) {
    Expire(now);
    // A key waits while its window is blocked, and behind a press the toolkit has not yet handed out: that press
    // may open the dialog that blocks it.
    const bool wait = blocked || pending_.has_value();
    if (resent) {
        // Back from the window system in its order.
        if (out_ > 0) --out_;
        if (!wait && reheld_ == 0) return PassOn(e, now);
        held_.insert(held_.begin() + static_cast<std::ptrdiff_t>(reheld_++), Held{e, now});
        return true;
    }
    // Behind keys held or on their way back a key waits its turn, wherever it goes.
    if (!wait && held_.empty() && out_ == 0) return PassOn(e, now);
    if (held_.size() >= MaxHeld) return false;
    held_.push_back(Held{e, now});
    return true;
}

void TTypeAhead::HandedOut(unsigned code, std::uint32_t time) {
    if (pending_ && pending_->Code == code && pending_->Time == time) pending_.reset();
}

std::vector<TTypeAhead::Event> TTypeAhead::Release(bool blocked, long long now) {
    Expire(now);
    if (blocked || pending_ || out_ > 0 || held_.empty()) return {};
    std::vector<Event> keys;
    keys.reserve(held_.size());
    for (const Held& h : held_) keys.push_back(h.Key);
    held_.clear();
    reheld_ = 0;
    out_ = keys.size();
    sentAt_ = now;
    return keys;
}

namespace {

// Reads the X events before the toolkit does: follows which window the toolkit gives the keys to (the one with the
// keyboard, else the one the event names), holds keys whose window a modal dialog blocks, and sends them again to
// the window with the keyboard once it may take them.
class TypeAheadFilter : public QObject, public QAbstractNativeEventFilter {
public:
    // Marks the keys sent again here in the last byte of the event, which the window system passes on unchanged.
    static constexpr std::uint8_t ResentMark = 0xA5;

    TypeAheadFilter(xcb_connection_t* c, QObject* parent) : QObject(parent), connection_(c) {
        clock_.start();
        retry_.setInterval(50);
        QObject::connect(&retry_, &QTimer::timeout, [this] { SendHeld(); });
        Installed() = this;
    }
    ~TypeAheadFilter() override { Installed() = nullptr; }

    static TypeAheadFilter*& Installed() {
        static TypeAheadFilter* filter = nullptr;
        return filter;
    }

    void HandedOut(unsigned code, std::uint32_t time) {
        queue_.HandedOut(code, time);
        if (queue_.Waiting()) SendHeld();
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* ev = static_cast<xcb_generic_event_t*>(message);
        bool held = false;
        switch (ev->response_type & 0x7F) {
            case XCB_FOCUS_IN: {
                const auto* f = reinterpret_cast<const xcb_focus_in_event_t*>(ev);
                // The toolkit passes a blocked window's focus on to the modal dialog and keeps its own.
                if (f->detail != XCB_NOTIFY_DETAIL_POINTER && !Blocked(f->event)) focus_ = f->event;
                break;
            }
            case XCB_FOCUS_OUT:
                if (reinterpret_cast<const xcb_focus_out_event_t*>(ev)->detail != XCB_NOTIFY_DETAIL_POINTER) focus_ = 0;
                break;
            case XCB_KEY_PRESS:
            case XCB_KEY_RELEASE: {
                const auto* k = reinterpret_cast<const xcb_key_press_event_t*>(ev);
                TTypeAhead::Event e;
                std::memcpy(e.data(), ev, e.size());
                const bool resent = (ev->response_type & 0x80) && k->pad0 == ResentMark;
                held = queue_.Arrive(e, resent, Blocked(focus_ ? focus_ : k->event), clock_.elapsed());
                break;
            }
            default: break;
        }
        if (queue_.Waiting()) SendHeld();
        return held;
    }

private:
    static QWindow* WindowOf(xcb_window_t id) {
        if (!id) return nullptr;
        for (QWindow* w : QGuiApplication::allWindows())
            if (w->handle() && w->winId() == id) return w;
        return nullptr;
    }

    // Whether the toolkit keeps keys from the window: a modal dialog is up that is neither the window nor one of
    // its parents, and no popup (a list dropped down) has the keyboard.
    static bool Blocked(xcb_window_t id) {
        QWindow* modal = QGuiApplication::modalWindow();
        QWindow* w = WindowOf(id);
        if (!modal || !w || w == modal || QApplication::activePopupWidget()) return false;
        if (w->type() == Qt::Popup || w->type() == Qt::ToolTip) return false;
        return !modal->isAncestorOf(w, QWindow::IncludeTransients);
    }

    void SendHeld() {
        const std::vector<TTypeAhead::Event> keys = queue_.Release(!focus_ || Blocked(focus_), clock_.elapsed());
        static_assert(sizeof(xcb_key_press_event_t) == sizeof(TTypeAhead::Event));
        for (const TTypeAhead::Event& e : keys) {
            xcb_key_press_event_t k;
            std::memcpy(&k, e.data(), sizeof k);
            k.response_type &= 0x7F;
            k.event = focus_;
            k.child = XCB_NONE;
            k.pad0 = ResentMark;
            // With no event mask the window system gives the event to the program that made the window: this one.
            xcb_send_event(connection_, 0, focus_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&k));
        }
        if (!keys.empty()) xcb_flush(connection_);
        if (queue_.Waiting() && !retry_.isActive()) retry_.start();
        else if (!queue_.Waiting()) retry_.stop();
    }

    xcb_connection_t* connection_;
    TTypeAhead queue_;
    xcb_window_t focus_ = 0;
    QElapsedTimer clock_;
    QTimer retry_;
};

}  // namespace

void InstallTypeAhead() {
    if (TypeAheadFilter::Installed() || QGuiApplication::platformName() != "xcb") return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    qApp->installNativeEventFilter(new TypeAheadFilter(x11->connection(), qApp));
}

void KeyPressHandedOut(unsigned code, std::uint32_t time) {
    if (TypeAheadFilter* f = TypeAheadFilter::Installed()) f->HandedOut(code, time);
}

}  // namespace latticor::detail
