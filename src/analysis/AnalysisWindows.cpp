// The analysis library's entries in the window registry.
#include "analysis/AnalysisWindows.h"

#include "analysis/CalcOptionDlgs.h"
#include "analysis/Dlg_Geom.h"
#include "analysis/DlgSgMat.h"
#include "analysis/DlgSynPh.h"
#include "analysis/DlgTrMat.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Stab_Msg.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "core/WindowRegistry.h"
#include "frame/MainAnalysis.h"

namespace latticor {

// Makes the ring and line windows and their dialogs reachable by name or through a table of
// functions, so that callers need not include their headers. It has to run before anything looks
// these entries up. The lambdas adapt dialogs that report through a result argument to callers
// that expect a return value.
void RegisterAnalysisWindows() {
    RegisterWorkingWindow("ring", [](TComponent* owner) -> TForm* {
        return NewForm<TRing_Window>(owner);
    });
    RegisterWorkingWindow("line", [](TComponent* owner) -> TForm* {
        return NewForm<TLine_Window>(owner);
    });
    // The result is preset to 2, so a dialog that does not write it reports 2 instead of an
    // undefined value. The other adapters with a result do the same.
    RegisterLauncher("ExecGeomDlg", [](TComponent* owner) {
        int result = 2;
        ExecGeomDlg(owner, result);
        return result;
    });
    // This dialog delivers no result, so 1 is returned every time; ExecSigMat is treated alike.
    RegisterPositionLauncher("ExecTrMat", [](TComponent* owner, int position) {
        ExecTrMat(owner, position);
        return 1;
    });
    RegisterPositionLauncher("ExecSynPhaseDlg", [](TComponent* owner, int position) {
        int result = 2;
        ExecSynPhaseDlg(owner, position, result);
        return result;
    });
    RegisterPositionLauncher("ExecSigMat", [](TComponent* owner, int position) {
        ExecSigMat(owner, position);
        return 1;
    });
    // Bound by reference, so the assignments fill the shared table and not a local copy.
    TAnalysisDialogs& d = AnalysisDialogs();
    d.InputRing1 = [](TComponent* owner) {
        int r = 2;
        ExecInput_RingDlg1(owner, r);
        return r;
    };
    // The caller's own coupled variable is passed on, not a copy, so a change made to it reaches
    // the caller.
    d.InputRing2 = [](TComponent* owner, bool& coupled) {
        int r = 2;
        ExecInput_RingDlg2(owner, r, coupled);
        return r;
    };
    d.StabMessage = [](TComponent* owner, double cx, double cz, double cs) {
        int r = 2;
        ExecStabMessage(owner, r, cx, cz, cs);
        return r;
    };
    d.CalcStatus = [](TComponent* owner) {
        int r = 2;
        ExecCalcStatus_Dlg(owner, r);
        return r;
    };
    d.MatrixOnly = [](TComponent* owner) {
        int r = 2;
        ExecMatrixOnlyDlg(owner, r);
        return r;
    };
    d.InputLine = [](TComponent* owner, const std::string& caption) {
        int r = 2;
        ExecInput_LineDlg(owner, r, caption);
        return r;
    };
    d.Fringe = [](TComponent* owner) {
        int r = 2;
        ExecFringeDlg(owner, r);
        return r;
    };
    d.ChromForm = [](TComponent* owner) {
        int r = 2;
        ExecChromFormDlg(owner, r);
        return r;
    };
}

}  // namespace latticor
