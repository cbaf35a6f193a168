// The ring window: the working window of a lattice analysed as a circular machine or a matched section, with
// its menu update from the dataset flags, the re-analysis after a cell edit and the hand-over to the main window.
#pragma once

#include <vector>

#include "analysis/AnalysisWindow.h"

namespace latticor {

class TRing_Window : public TAnalysisWindow {
public:
    explicit TRing_Window(TComponent* owner);
    ~TRing_Window() override;

    int SpaceChargeUnitCount = 0;
    int MapStartPosition = 1;
    double RampTime = 0.02, RampDuration = 0.5;  // s
    double RampStartMomentum = 0.1, RampEndMomentum = 0.5;  // GeV/c per nucleon
    bool RampsAligned = false;
    double SavedEmittanceX = 0, SavedEmittanceZ = 0, SavedEmittanceLong = 0;
    bool EquilibriumEmittances = false;
    // Cavity voltages [kV] and phases [rad] of positions 1..N before the RF was adjusted to the radiation loss.
    std::vector<double> SavedRFVoltage, SavedSyncPhase;

    void RingCreate();
    void CO_Click(TObject* Sender);
    void MeasCO_Click(TObject* Sender);
    void COcorrect_Click(TObject* Sender);
    void Recover_Click(TObject* Sender);
    void UpdateRingMenus();
    void UpdateWindowMenus() override { UpdateRingMenus(); }
    // The full re-analysis of the ring after a cell edit.
    void RecalculateRing();
    void EditFollowUp() override;
    // The coupling fit (also resumed by the code "FJ") and the decoupling of the one-turn matrix.
    void FitCoupling_Click(TObject* Sender);
    void DecoupMat_Click(TObject* Sender);
    void DecoupMatTune_Click(TObject* Sender);
    void RunDecoupling(const char* launcher, bool tuneControl);
    // The space-charge and radiation options.
    void IncohSpch2D_Click(TObject* Sender);
    void CohSpch2D_Click(TObject* Sender);
    void AllSpChOff_Click(TObject* Sender);
    void SROn_Click(TObject* Sender);
    void SROff_click(TObject* Sender);
    void SpaceChargeOff() override;
    void EddyCurrentsOff() override;
    void RadiationOff() override;
    // The coupling and resonance commands ("JR", "JS", "AT" / "DT").
    void LinCoup_Click(TObject* Sender);
    void LinCoupStats_Click(TObject* Sender);
    void ResonDriving_Click(TObject* Sender);
    // ClosedRing, else message 601 "Lattice must be a closed ring." under "NO ACTION".
    bool RequireClosedRing();
};

inline TRing_Window* Ring_Window = nullptr;

}  // namespace latticor
