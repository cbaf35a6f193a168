// The longitudinal Twiss plot window: the longitudinal beta function along the lattice with the lattice bar,
// and the N-sigma longitudinal ellipse at the entry, at a chosen position and at the exit, in dp/p against ds,
// dE against dt or dE against RF phase.
#pragma once

#include "graphs/Wnd_Grph.h"

namespace latticor {

class TTwissLongWnd : public TGraphWindow {
public:
    explicit TTwissLongWnd(TComponent* owner);

    // 1 dp/p v ds, 2 dE v dt, 3 dE v RF degrees; -1 kind 3 refused for several RF frequencies (drawn as 1).
    int PhaseSpaceKind = 1;
    // Half ranges of the panels: ds [m], dp/p; dt [ns], dE [keV]; RF phase [deg], dE [keV].
    double DsScale = 1, DppScale = 1, DtScale = 1, DEScaleDt = 1, PhaseDegScale = 1, DEScaleDeg = 1;

    void OnCreate_Long();
    void OnDblClick_Graph() override;
    void HandleTouch1U() override;
    void HandleTouch4L() override;
    void HandleTouch5U() override;
    void HandleTouch5L() override;
    void HandleTouch9U() override;
    void HandleTouch14U() override;
    void HandleTouch14L() override;
    void PaintFooter() override;
    TPlotPage PrinterPage() override;

    // Energy half width [keV] of a momentum half width at position i: dE = beta^2 E_total dp/p, E_total the
    // total energy per nucleon.
    static double EnergyFromMomentum(double dpp, int i);
    // RF phase [deg] of a length ds [m] at position i: 360 degrees per RF period.
    static double DegreesFromLength(double ds, int i);

protected:
    bool DrawPage(const TPlotPage& p) override;

private:
    struct TPanels;
    TPanels PanelsOf(const TPlotPage& p) const;
    void DrawEllipse(TCanvas& c, int position, int xc, int yc, int half);
};

inline TTwissLongWnd* TwissLongWnd = nullptr;

}  // namespace latticor
