// The line window: the working window of a lattice analysed as a transfer line.
#pragma once

#include "analysis/AnalysisWindow.h"

namespace latticor {

class TLine_Window : public TAnalysisWindow {
public:
    explicit TLine_Window(TComponent* owner);
    ~TLine_Window() override;

    int SpaceChargeUnitCount = 0;

    void LineCreate();
    void Recover_Click(TObject* Sender);
    // New initial conditions for the line, given at StartPosition and carried back to the entrance.
    void ChangeInput_Click(TObject* Sender);
    void UpdateLineMenus();
    void UpdateWindowMenus() override { UpdateLineMenus(); }
    // After a cell edit: the line's results are dropped and the entry conditions asked for again.
    void LineEdited();
    void EditFollowUp() override { LineEdited(); }
    // The space-charge and radiation options.
    void IncohSpch2D_Click(TObject* Sender);
    void CohSpch2D_Click(TObject* Sender);
    void AllSpchOFF_Click(TObject* Sender);
    void SROn_Click(TObject* Sender);
    void SROff_Click(TObject* Sender);
    void SpaceChargeOff() override;
    void RadiationOff() override;
};

inline TLine_Window* Line_Window = nullptr;

}  // namespace latticor
