// The seed values of the closed-orbit search.
#include "analysis/DlgClos2.h"

#include <cmath>

#include "analysis/DlgOffAx.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "shell/InputCheck.h"
#include "shell/NumberBoxes.h"

namespace latticor {

// A modal dialog takes start values for the closed-orbit search and shows the nearest stored orbit
// beside them. The present deviation arrives in MomentumDeviation; showing the form fills both
// columns from it and from the shared orbit tables, and Re-try checks the entries and writes them
// back to the same tables. The search itself is left to the caller, which gets the deviation back
// through dpp.
TOffAxisClosingDlg2::TOffAxisClosingDlg2(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "OffAxisClosingDlg2", "MANUAL  CONTROL  OF  CLOSURE", 600, 380);
    GroupBox3 = b.GroupBox("GroupBox3", "ENTER \"SEED VALUES\" FOR SEARCH :", {12, 8, 300, 190});
    GroupBox2 = b.GroupBox("GroupBox2", "NEAREST ESTABLISHED CLOSED ORBIT :", {320, 8, 268, 190});
    TFormBuilder seeds = b.Inside(GroupBox3);
    TFormBuilder nearest = b.Inside(GroupBox2);
    const char* captions[5] = {"x-coordinate [m] = ", "z-coordinate [m] =", "Slope dx/ds [rad] = ",
                               "Slope dz/ds [rad] = ", "Momentum deviation [dp/p] ="};
    // Captions, edits and texts share one index, which fixes the row order x, z, dx/ds, dz/ds,
    // dp/p. OnShow_Dlg and OnClick_Retry count on this order when they address the boxes by
    // number.
    TEdit** edits[5] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5};
    TStaticText** texts[5] = {&StaticText1, &StaticText2, &StaticText3, &StaticText4, &StaticText5};
    for (int k = 0; k < 5; ++k) {
        const int top = 24 + 32 * k;
        seeds.Label(captions[k], 10, top + 3);
        *edits[k] = seeds.Edit("Edit" + std::to_string(k + 1), {186, top, 104, 24});
        *texts[k] = nearest.StaticText("StaticText" + std::to_string(k + 1), "None", {20, top, 228, 24})
                        .Color(clYellow)
                        .Border(sbsSunken);
    }
    GroupBox1 = b.GroupBox("GroupBox1", "NOTES :", {12, 206, 576, 120});
    TFormBuilder notes = b.Inside(GroupBox1);
    notes.Label("Label1", "Edit the \"Seed Values\" for the closed-orbit search routine. ", {10, 20, 556, 20});
    notes.Label("Label2",
                "It may be possible to \"walk\" the solution to the final orbit by using the nearest stable orbit as "
                "\"seed\" and changing in small steps. ",
                {10, 46, 556, 60})
        .WordWrap(true);
    RetryBtn = b.Button("RetryBtn", "Re-try", {170, 338, 110, 30}).Default().OnClick(this, &TOffAxisClosingDlg2::OnClick_Retry);
    CancelBtn = b.Button("CancelBtn", "Cancel", {320, 338, 110, 30}, mrCancel).Cancel();
    OnCreate = [this](TObject*) { PlaceOrbitDialog(*this); };
    OnShow = [this](TObject* s) { OnShow_Dlg(s); };
}

int NearestStoredOrbit(double dp) {
    int best = 1;
    double distance = std::fabs(dp);
    // The strict comparison keeps the lower index on a tie. With dp = 0.01 and stored deviations
    // 0, 0.008 and 0.02, the distance starts at 0.01, falls to 0.002 at k = 2 and is not beaten at
    // k = 3, so the result is 2.
    for (int k = 1; k <= LatticeCopyCount && k <= MaxOffAxisOrbits; ++k) {
        const double d = std::fabs(dp - OffAxisOrbits[k].DpP);
        if (d < distance) {
            distance = d;
            best = k;
        }
    }
    return best;
}

void TOffAxisClosingDlg2::OnShow_Dlg(TObject*) {
    const double dp = MomentumDeviation;
    const int best = NearestStoredOrbit(dp);
    // Index 1 means that no other orbit lies closer than the central one; the texts then keep the
    // "None" given by the constructor.
    if (best != 1) {
        const TOrbitRecord& r = OffAxisOrbits[best];
        ShowNumber(StaticText1, r.StartX, StrFixedFit(r.StartX, 10, 5));
        ShowNumber(StaticText2, r.StartZ, StrFixedFit(r.StartZ, 10, 5));
        ShowNumber(StaticText3, r.StartXP, StrFixedFit(r.StartXP, 10, 6));
        ShowNumber(StaticText4, r.StartZP, StrFixedFit(r.StartZP, 10, 6));
        ShowNumber(StaticText5, r.DpP, StrFixedFit(r.DpP, 10, 4));
    }
    // In the orbit tables entry 1 is the start coordinate and entry 2 the start slope, so these
    // boxes show the start the search would use now.
    Edit1->ShowValue(OrbitX[1], StrFixed(OrbitX[1], 10, 5));
    Edit2->ShowValue(OrbitZ[1], StrFixed(OrbitZ[1], 10, 5));
    Edit3->ShowValue(OrbitX[2], StrFixed(OrbitX[2], 10, 6));
    Edit4->ShowValue(OrbitZ[2], StrFixed(OrbitZ[2], 10, 6));
    Edit5->ShowValue(dp, StrFixed(dp, 10, 4));
}

void TOffAxisClosingDlg2::OnClick_Retry(TObject*) {
    TInputCheck in(*this);
    // The start of the closure is the start of the orbit tables, which the settings may keep as a default.
    const double x = in.Real(Edit1).Within(TrackOffsetRange), z = in.Real(Edit2).Within(TrackOffsetRange);
    const double xp = in.Real(Edit3).Within(TrackAngleRange), zp = in.Real(Edit4).Within(TrackAngleRange);
    const double dp = in.Real(Edit5);
    in.Require(dp >= -MaxOrbitMomentumDeviation && dp <= MaxOrbitMomentumDeviation,
               "The momentum cannot exceed +/-0.04", Edit5, "STOP");
    // All five entries are read and checked before anything is written, so a rejected value leaves
    // the tables and the deviation untouched and the dialog open.
    if (!in.Passed()) return;
    OrbitX[1] = x;
    OrbitX[2] = xp;
    OrbitZ[1] = z;
    OrbitZ[2] = zp;
    // The deviation is held twice, in the table and in the member returned through dpp, and the
    // two must agree.
    OrbitLong[2] = dp;
    MomentumDeviation = dp;
    SetModalResult(mrOk);
}

void ExecOffAxisClosingDlg2(TComponent* owner, double& dpp, int& modalResult) {
    auto d = MakeForm<TOffAxisClosingDlg2>(owner);
    d->MomentumDeviation = dpp;
    modalResult = d->ShowModal();
    // After Cancel the member still holds the value passed in, so dpp comes back unchanged and the
    // caller can compare it to detect a new deviation.
    dpp = d->MomentumDeviation;
}

}  // namespace latticor
