// The geometry fit closing a ring.
#include "matching/FitGeom2.h"

#include "core/Globals.h"
#include "platform/FormBuilder.h"

namespace latticor {

// Runs the dialog that closes a ring by fitting the survey's end to its own entry point. No
// numbers are typed: OnCreate takes the entry from the survey tables, uses it as the target as
// well and goes straight to the first stage. Finished lays the survey out from that entry and
// stores it.
TGeomFit2Dlg::TGeomFit2Dlg(TComponent* owner) : TGeomFitDlg(owner, true) {
    TFormBuilder b(*this, "GeomFit2Dlg", "CLOSE  LATTICE  GEOMETRY  TO  FORM  A  RING", 558, 549);
    b.Colour(clSilver);
    b.Font("Times New Roman", -13, fsBold);
    BuildStrategy(b, "1.  STRATEGY:", {8, 8, 542, 112}, "B  Horizontal angle,");
    BuildStageBox(b, "2.  CHOOSE A DIPOLE TO ADJUST ELEVATION ANGLE:", {8, 126, 542, 290});
    OKBtn = b.Button("OKBtn", "FINISHED", {8, 424, 160, 30}, mrOk).Default().OnClick(this, &TGeomFit2Dlg::OnClick_Finished);
    CancelBtn = b.Button("CancelBtn", "RESET - QUIT", {176, 424, 160, 30}, mrCancel)
                    .Cancel()
                    .OnClick([this](TObject* s) { OnClick_Reset(s); });
    BuildNotes(b, {8, 462, 542, 80});

    OnCreate = [this](TObject*) {
        SaveResetCopies();
        if (CannotContinue) return;
        // The entry is read from the tables next, so they must hold a valid survey first.
        if (!StatusFlags[GeometryValid]) LayOutSurvey(StoredSurveyEntry());
        FitEntry = SurveyEntryOfTables();
        // The target has no roll, so only position, horizontal angle and elevation are asked to
        // close.
        TargetX = FitEntry.X;
        TargetY = FitEntry.Y;
        TargetZ = FitEntry.Z;
        TargetHorAngle = FitEntry.HorAngle;
        TargetElevAngle = FitEntry.ElevAngle;
        PickFirstNext = true;
        ShowStage(0);
        FitStage = 1;
        AngleNote->SetVisible(false);
    };
    OnClose = [this](TObject*, TCloseAction&) { CloseFit(); };
}

void TGeomFit2Dlg::OnClick_Finished(TObject*) {
    LayOutSurvey(FitEntry);
    StoreSurveyEntry();
}

void ExecGeomFit2Dlg(TComponent* owner, int& result) { ExecGeomFitDlg<TGeomFit2Dlg>(owner, result); }

}  // namespace latticor
