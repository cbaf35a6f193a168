// The longitudinal trajectory plot window: lead or lag [m] and dp/p [per mille] of OrbitLong with respect to
// the synchronous particle along s; display code "GK".
#pragma once

#include "graphs/OrbitGraphs.h"

namespace latticor {

class TTrackLongWnd : public TOrbitGraphWindow {
public:
    explicit TTrackLongWnd(TComponent* owner);

    void OnCreate_Track();
    void HandleTouch3U() override;
    void HandleTouch14U() override;
    void HandleTouch14L() override;

private:
    bool DrawPage(const TPlotPage& p) override;
};

// The newest longitudinal trajectory window.
inline TTrackLongWnd* TrackLongWnd = nullptr;

}  // namespace latticor
