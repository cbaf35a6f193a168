// The longitudinal envelope plot window: upper edge, centre and lower edge of the bunch along s in one of five
// quantities (ds, dt, RF phase, dp/p, dE) chosen with touch 9U; display code "EL", graph family 500 shared
// with the transverse envelope window.
#pragma once

#include "graphs/OrbitGraphs.h"

namespace latticor {

class TEnvelopeLongWnd : public TOrbitGraphWindow {
public:
    explicit TEnvelopeLongWnd(TComponent* owner);

    void OnCreate_Envelope();
    void HandleTouch9U() override;
    void HandleTouch11U() override {}
    void HandleTouch11L() override {}
    void HandleTouch12U() override {}
    void HandleTouch14U() override;
    void HandleTouch14L() override;
    void OnDblClick_Graph() override;

    // The vertical axis title of view 5..9.
    static const char* ViewTitle(int view);

private:
    bool DrawPage(const TPlotPage& p) override;
};

inline TEnvelopeLongWnd* EnvelopeLongWnd = nullptr;

}  // namespace latticor
