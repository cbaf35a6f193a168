// Run 1 of the minimisation window driven to the match, as the window tests and benchmarks press it.
#include "MatchingFixture.h"

#include <chrono>

#include "matching/MatchObjective.h"

namespace latticor::testing {

int MatchingWindowTest::RunOneUntilMatched(TMinWnd& w, double* afterStop) {
    using Clock = std::chrono::steady_clock;
    constexpr unsigned Watch = WM_USER + 77;
    Clock::time_point stopped{};
    double last = -1;
    int still = 0;
    w.SetMessageHandler(Watch, [&](TMessage&) {
        if (!w.Busy) return;
        // The canvas logs are for the tests that inspect drawings; a long run would only pile them up.
        w.Graph->Canvas().ClearDrawLog();
        w.Graph->Canvas().ClearTextLog();
        const double f = MismatchFactor();
        still = f == last ? still + 1 : 0;
        last = f;
        if (f < 1e-10 || still > 13) {
            stopped = Clock::now();
            MouseDown(*w.Touch[TouchU(3)], 5, 5);
            MouseUp(*w.Touch[TouchU(3)], 5, 5);
            return;
        }
        PostMessage(&w, Watch);
    });
    int runs = 0;
    for (; runs < 12 && MismatchFactor() >= 1e-10; ++runs) {
        if (runs > 0) w.RunTouch(TouchU(9));
        still = 0;
        PostMessage(&w, Watch);
        MouseDown(*w.Touch[TouchU(3)], 5, 5);
        MouseUp(*w.Touch[TouchU(3)], 5, 5);
        if (afterStop && stopped != Clock::time_point{})
            *afterStop += std::chrono::duration<double>(Clock::now() - stopped).count();
        stopped = {};
    }
    w.SetMessageHandler(Watch, nullptr);
    return runs;
}

}  // namespace latticor::testing
