// The transverse trajectory plot window: the horizontal and vertical trajectory of OrbitX and OrbitZ along s
// or in phase space, plain or normalised by the beta functions, with the chamber wall; display code "GH"
// (phase space "GI").
#pragma once

#include "graphs/OrbitGraphs.h"

namespace latticor {

class TTrackTranWnd : public TOrbitGraphWindow {
public:
    explicit TTrackTranWnd(TComponent* owner);

    void OnCreate_Track();
    void HandleTouch3U() override;
    void HandleTouch3L() override;
    void HandleTouch11U() override;
    void HandleTouch11L() override;
    void HandleTouch12U() override;
    void HandleTouch14U() override;
    void HandleTouch14L() override;

private:
    // The axis scales of the present view from the scale memories.
    void ApplyScales();
    // Starts the clip range of the graph just read at its trajectory's start position.
    void StartAtTrajectory();
    bool DrawPage(const TPlotPage& p) override;
};

// The newest transverse trajectory window.
inline TTrackTranWnd* TrackTranWnd = nullptr;

}  // namespace latticor
