// The main window's relativistic data calculator and conventional magnet estimate.
#include <string>

#include "beam/MagnetEstimate.h"
#include "beamui/AidRelat.h"
#include "core/Globals.h"
#include "core/Reset.h"
#include "frame/Wnd_Main.h"
#include "platform/MessageBox.h"

namespace latticor {

void TMain_Window::RelatData_Click(TObject*) {
    int result = mrCancel;
    ExecRelativisticDlg(this, result);
    if (result == mrCancel) return;
    // A new beam: the ion must be confirmed again and every beam-dependent result recomputed.
    BeamIonConfirmed = false;
    StatusFlags[1] = false;
    InvalidateResults(2);
    UpdateMenus();
    if (StatusFlags[LatticePresent]) ShowLatticeTable();
}

void TMain_Window::MagnetAid_Click(TObject*) {
    // The lattice must be ready and the ion confirmed: the estimate is for the rigidity of the confirmed beam.
    bool confirmedHere = false;
    if (!AnalysisPreamble(confirmedHere)) return;
    const std::string missing = MissingGapText();
    if (!missing.empty()) {
        MessageBox(missing, "NO ACTION", MB_OK | MB_ICONERROR);
        return;
    }
    int status = 0;
    EstimateConventionalMagnets(status);
    if (status != MagnetEstimateDone) return;
    StampRun();
    TopRow = 0;
    ShowMagnetTable();
}

}  // namespace latticor
