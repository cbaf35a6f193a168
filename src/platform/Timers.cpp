// Timers over Qt timers.
#include "platform/Controls.h"

#include <QTimer>

#include <algorithm>

#include "platform/ControlKit.h"
#include "platform/QtBridge.h"

namespace latticor {

using namespace detail::kit;

// ---- TTimer --------------------------------------------------------------------------------------------------------

struct TTimer::Impl {
    QTimer timer;
};

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
    detail::EnsureApp();
    impl_ = std::make_unique<Impl>();
    QObject::connect(&impl_->timer, &QTimer::timeout, [this] {
        Due();
        SafeCall([this] { Tick(); });
    });
    Restart();
}

TTimer::~TTimer() { detail::TimerStopped(this); }

void TTimer::Restart() {
    impl_->timer.stop();
    detail::TimerStopped(this);
    if (enabled_ && interval_ > 0) {
        impl_->timer.start(interval_);
        Due();
    }
}

// Tells the message processing of a long run when the next tick is due, so that it polls for it on time.
void TTimer::Due() {
    detail::TimerDueAt(this, std::chrono::steady_clock::now() + std::chrono::milliseconds(interval_));
}

void TTimer::SetEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    Restart();
}

void TTimer::SetInterval(int ms) {
    interval_ = ms;
    Restart();
}

void TTimer::Tick() {
    if (enabled_ && OnTimer) OnTimer(this);
}

}  // namespace latticor
