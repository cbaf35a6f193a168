// The line window's entry into numerical matching.
#include "analysis/MatchEntry.h"

#include <string_view>

#include "analysis/Wnd_Line.h"
#include "core/Globals.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "datasheet/MatchMarks.h"
#include "datasheet/SheetGeometry.h"
#include "frame/Wnd_Main.h"
#include "platform/MessageBox.h"

namespace latticor {

void NMatch_Click(TLine_Window& window) {
    // The matched lattice becomes the central one, which an off-axis or distorted orbit still returns to.
    if (RefuseWhileOrbitSet()) return;
    if (SynchrotronRadiationOn)
        MessageBox("Please note that synchrotron radiation will be switched off for matching!",
                   "INFORMATION AND WARNING", MB_OK | MB_ICONINFORMATION);
    if (UnitCount > MatchMarkPositions) {
        MessageBox("For reasons of speed, matching is limited to lattices with a maximum of \r\n1000 elements.",
                   "NO ACTION", MB_OK | MB_ICONERROR);
        return;
    }
    if (!StatusFlags[MatchParamsSet]) {
        ResetMatchSelection();
        StatusFlags[MatchParamsSet] = true;
        window.UpdateLineMenus();
    }
    StampRun();
    DirectEditing = false;
    SetDisplayCode("MM");
    TableId = -15;
    ResetSheetView();
    window.SwitchTo("mtch", true);
}

}  // namespace latticor
