// The closure dialog of off-axis and distorted closed orbits.
#include "analysis/DlgClose.h"

#include "analysis/DlgClos2.h"
#include "beam/OffMomentum.h"
#include "beam/OrbitBumps.h"
#include "beam/OrbitClosure.h"
#include "beam/OrbitGeometry.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "platform/FormBuilder.h"
#include "shell/NumberBoxes.h"

namespace latticor {

// Finds a closed orbit for a given momentum deviation, shows how well it closes and records it
// when the user continues. Showing the form seeds the orbit tables, tracks a turn and runs the
// search; the two closure buttons repeat the search from the present or from hand-entered start
// values. The shared tables OrbitX, OrbitZ and OrbitLong carry the orbit between these steps.
// ClosedX and ClosedZ, set by the latest search, decide whether Continue stores the orbit or gives
// up.
TOffAxisClosingDlg1::TOffAxisClosingDlg1(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "OffAxisClosingDlg1", "OFF-AXIS  CLOSED  ORBIT", 440, 320);
    GroupBox1 = b.GroupBox("GroupBox1", "CLOSING ERRORS:", {12, 8, 416, 196});
    TFormBuilder g = b.Inside(GroupBox1);
    const char* captions[5] = {"Offset in x-coordinates [m] =", "Offset in z-coordinates [m] =",
                               "Offset in slope dx/ds   [rad] =", "Offset in slope dz/ds   [rad] =",
                               "Momentum deviation [dp/p] ="};
    TLabel** labels[5] = {&Label1, &Label2, &Label3, &Label4, &Label6};
    TStaticText** texts[5] = {&StaticText1, &StaticText2, &StaticText3, &StaticText4, &StaticText5};
    // The fifth row is Label6 because Label5 is the verdict line under the rows, so the label
    // names cannot be built from the index as those of the static texts are.
    const char* labelNames[5] = {"Label1", "Label2", "Label3", "Label4", "Label6"};
    for (int k = 0; k < 5; ++k) {
        const int top = 24 + 28 * k;
        *labels[k] = g.Label(labelNames[k], captions[k], {12, top + 2, 230, 20});
        *texts[k] = g.StaticText("StaticText" + std::to_string(k + 1), "", {250, top, 150, 22}).Border(sbsSunken);
    }
    StaticText5->SetColor(clYellow);
    Label5 = g.Label("Label5", "", {12, 166, 392, 22}).Alignment(taCenter);
    Button1 = b.Button("Button1", "RE-TRY  closure", {12, 214, 200, 30}).OnClick(this, &TOffAxisClosingDlg1::OnClick_Retry);
    Button2 = b.Button("Button2", "MANUAL improve closure", {228, 214, 200, 30})
                  .OnClick(this, &TOffAxisClosingDlg1::OnClick_Manual);
    // Enter goes on, whatever the verdict: the button records a good closure and gives up a poor one.
    Button3 = b.Button("Button3", "CONTINUE  if \"Closure good\" or CANCEL if \"Closure poor\"", {12, 256, 416, 50})
                  .Default()
                  .OnClick(this, &TOffAxisClosingDlg1::OnClick_Continue);
    OnCreate = [this](TObject*) {
        SetPosition(poDesigned);
        SetTop(ScreenUnit200 - 2 * ScreenUnit4);
        SetLeft(ScreenUnit200 + ScreenUnit100 - ScreenUnit4);
        MultiTurn = false;
        if (DistortedOrbitOn) Button2->SetEnabled(false);
    };
    OnShow = [this](TObject* s) { OnShow_Dlg(s); };
}

void TOffAxisClosingDlg1::OnShow_Dlg(TObject*) {
    const double dp = MomentumDeviation;
    if (DistortedOrbitOn) {
        // The linear orbit of the kicks gives the positions; the slopes keep their present values.
        const double xp = OrbitX[2], zp = OrbitZ[2];
        int status = OrbitDone;
        ClosedOrbitFromKicks(status);
        OrbitX[2] = xp;
        OrbitZ[2] = zp;
    } else {
        // Zeroing the start keeps values left by an earlier orbit out of the sums below.
        OrbitX[1] = OrbitX[2] = OrbitZ[1] = OrbitZ[2] = 0;
    }
    // The dispersion at position 1 adds the linear off-momentum shift: DispX[1] = 2 m and dp =
    // 0.005 move the start by 0.01 m.
    OrbitX[1] += DispX[1] * dp;
    OrbitX[2] += DispPrimeX[1] * dp;
    OrbitZ[1] += DispZ[1] * dp;
    OrbitZ[2] += DispPrimeZ[1] * dp;
    OrbitLong[1] = 0;
    OrbitLong[2] = dp;
    // TrackClosureTurn takes no arguments, so the complete start, including OrbitLong, must stand
    // in the tables before this call.
    TrackClosureTurn();
    SearchClosure();
}

void TOffAxisClosingDlg1::SearchClosure() {
    CloseOffAxisOrbit(ClosedX, ClosedZ);
    ShowClosure();
}

void TOffAxisClosingDlg1::ShowClosure() {
    // Each position n has its coordinate at entry 2n - 1 and its slope at 2n, and the turn ends at
    // position UnitCount + 1. With 10 units e is 22, so the end coordinate is entry 21 and the end
    // slope entry 22.
    const int e = 2 * (UnitCount + 1);
    OrbitErrorX = OrbitX[e - 1] - OrbitX[1];
    OrbitErrorXP = OrbitX[e] - OrbitX[2];
    OrbitErrorZ = OrbitZ[e - 1] - OrbitZ[1];
    OrbitErrorZP = OrbitZ[e] - OrbitZ[2];
    ShowNumber(StaticText1, OrbitErrorX, StrFixedFit(OrbitErrorX, 12, 6));
    ShowNumber(StaticText2, OrbitErrorZ, StrFixedFit(OrbitErrorZ, 12, 6));
    ShowNumber(StaticText3, OrbitErrorXP, StrFixedFit(OrbitErrorXP, 12, 8));
    ShowNumber(StaticText4, OrbitErrorZP, StrFixedFit(OrbitErrorZP, 12, 8));
    ShowNumber(StaticText5, MomentumDeviation, StrFixedFit(MomentumDeviation, 12, 8));
    // Both planes must close for a good verdict. The caption is display only; OnClick_Continue
    // tests the flags themselves.
    Label5->SetCaption(ClosedX && ClosedZ ? "Closure good" : "Closure poor");
}

// Nothing is seeded again here: the search works on the tables as they stand, which lets the
// manual path reuse this handler after changing them.
void TOffAxisClosingDlg1::OnClick_Retry(TObject*) {
    Screen->SetCursor(crHourGlass);
    SearchClosure();
    Screen->SetCursor(crDefault);
}

void TOffAxisClosingDlg1::OnClick_Manual(TObject*) {
    // The seed dialog overwrites OrbitLong[2] on Re-try, so the old value is kept to be put back
    // if the new matrices cannot be made.
    const double oldDp = MomentumDeviation, oldLong = OrbitLong[2];
    double dp = oldDp;
    int result = mrCancel;
    ExecOffAxisClosingDlg2(this, dp, result);
    // The matrices belong to one deviation and are remade only when it changes. After Cancel dp
    // still equals oldDp, so this block is skipped and the turn is tracked and searched again with
    // the same matrices.
    if (dp != oldDp) {
        int status = OffMomentumDone;
        OffReferenceMatrices(status, 1, dp);
        if (status != OffMomentumDone) {
            ShowErrorCode("ABORTING", 100);
            OrbitLong[2] = oldLong;
            return;
        }
        // The new deviation is taken over only after its matrices exist, so a failure leaves the
        // member at the old value.
        MomentumDeviation = dp;
    }
    TrackClosureTurn();
    OnClick_Retry(nullptr);
}

void TOffAxisClosingDlg1::OnClick_Continue(TObject*) {
    if (!(ClosedX && ClosedZ)) {
        int status = OffMomentumDone;
        // Giving up restores the nominal matrices before the form closes. Result 3 differs from
        // both mrOk and mrCancel, so the caller can tell this exit apart.
        RestoreNominalMatrices(status, -1);
        SetModalResult(3);
        return;
    }
    // A distorted orbit, also one made on an off-axis orbit, is recorded apart from the stored orbits.
    TOrbitRecord& r = OffAxisOrbitOn && !DistortedOrbitOn ? OffAxisOrbits[LatticeCopyCount + 1] : CurrentOrbit;
    // r is a reference, so these assignments fill the chosen record directly. With three stored
    // orbits the off-axis case writes slot 4; LatticeCopyCount is not raised here, so
    // NearestStoredOrbit does not see the slot until it is.
    r.Position = 1;
    r.DpP = MomentumDeviation;
    r.StartX = OrbitX[1];
    r.StartXP = OrbitX[2];
    r.StartZ = OrbitZ[1];
    r.StartZP = OrbitZ[2];
    // These errors are the ones ShowClosure last computed, so the record agrees with the figures
    // on display.
    r.ErrorX = OrbitErrorX;
    r.ErrorXP = OrbitErrorXP;
    r.ErrorZ = OrbitErrorZ;
    r.ErrorZP = OrbitErrorZP;
    double d1 = 0, d2 = 0, d3 = 0;
    // The global position and angles are taken at position 1, the start of the orbit; d1 to d3
    // only receive outputs that the record does not keep.
    OrbitPoint(r.GlobalX, r.GlobalY, r.GlobalZ, r.GlobalAngleH, r.GlobalAngleV, d1, d2, d3, 1, 0);
    SetModalResult(mrOk);
}

void ExecOffAxisClosingDlg1(TComponent* owner, double& dpp, int& modalResult) {
    auto d = MakeForm<TOffAxisClosingDlg1>(owner);
    d->MomentumDeviation = dpp;
    modalResult = d->ShowModal();
    // The deviation is returned on every exit, also after giving up, so modalResult must be
    // checked before dpp is taken as that of a closed orbit.
    dpp = d->MomentumDeviation;
}

}  // namespace latticor
