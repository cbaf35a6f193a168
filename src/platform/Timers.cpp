// Timers over Qt timers.
#include "platform/Controls.h"

#include <QTimer>

#include <algorithm>

#include "platform/ControlKit.h"

namespace latticor {

using namespace detail::kit;

// ---- TTimer --------------------------------------------------------------------------------------------------------

struct TTimer::Impl {
    QTimer timer;
};

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
    detail::EnsureApp();
    impl_ = std::make_unique<Impl>();
    // The connection ends with its sender, the timer in impl_, so the captured this is not called
    // after destruction.
    QObject::connect(&impl_->timer, &QTimer::timeout, [this] { SafeCall([this] { Tick(); }); });
    Restart();
}

TTimer::~TTimer() = default;

// Stops first, so a disabled timer or an interval of 0 or less stays stopped.
void TTimer::Restart() {
    impl_->timer.stop();
    if (enabled_ && interval_ > 0) impl_->timer.start(interval_);
}

void TTimer::SetEnabled(bool v) {
    if (v == enabled_) return;
    enabled_ = v;
    Restart();
}

// Unlike SetEnabled, setting the same value again still restarts the countdown from the full
// interval.
void TTimer::SetInterval(int ms) {
    interval_ = ms;
    Restart();
}

void TTimer::Tick() {
    if (enabled_ && OnTimer) OnTimer(this);
}

}  // namespace latticor
