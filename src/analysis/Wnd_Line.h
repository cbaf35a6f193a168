// The line window: the working window of a lattice analysed as a transfer line.
#pragma once

#include "analysis/AnalysisWindow.h"

namespace latticor {

class TLine_Window : public TAnalysisWindow {
public:
    explicit TLine_Window(TComponent* owner);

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
};

inline TLine_Window* Line_Window = nullptr;

}  // namespace latticor
