// The chromaticity fit dialog.
#include "matching/Fit_Sext.h"

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "core/TempStore.h"
#include "matching/ChromFit.h"
#include "matching/FitCommon.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {
// Given as both kind arguments of the save and load calls, which confines them to this one table.
constexpr int SextKind = 110;
bool AcceptSextupole(int i) { return IsSextupoleUnit(i); }
}  // namespace

// The base constructor has already built the controls and attached the handlers, so this one just
// renames. Compute, Populate and ProposedStep are reached through virtual calls.
TSextFitDlg::TSextFitDlg(TComponent* owner) : TTuneFitDlg(owner) {
    SetName("SextFitDlg");
    SetCaption("2-PARAMETER FIT FOR CHROMATICITIES");
    GroupBox1->SetCaption("1. ENTER DESIRED CHROMATICITIES:");
    Label6->SetCaption("Index of 2nd unit or unit in 2nd series =");
    Label8->SetCaption("Step-size for 2nd unit/sereis =");
    Label9->SetCaption("dQx/dp/p");
    Label10->SetCaption("dQz/dp/p");
    Label21->SetCaption(
        "- The inventory box shows only named units, but any unit with a sextupole gradient can be used by "
        "entering its index directly.");
}

void TSextFitDlg::Populate() {
    FillInputs(&AcceptSextupole, {"Horizontal, dQx/dp/p =", "Vertical, dQz/dp/p =", "dQx/dp/p", "dQz/dp/p"},
               {"Horizontal, dmux/dp/p [rad] =", "Vertical, dmuz/dp/p [rad] =", "dmux/dp/p", "dmuz/dp/p"}, ChromX,
               ChromZ, "0.01");
}

// One percent of the strength's magnitude with a floor of 0.01: -3 proposes 0.03, and 0.5 proposes
// 0.01 instead of 0.005.
double TSextFitDlg::ProposedStep(int i) const { return std::max(0.01 * std::fabs(SextK[i]), 0.01); }

void TSextFitDlg::OnClick_Compute(TObject*) {
    TInputCheck in(*this);
    // No sign check follows, unlike for tunes, because a chromaticity may be negative or zero.
    const double cx = in.Expression(Edit1, CodeBadValue);
    const double cz = in.Expression(Edit2, CodeBadValue);
    int u1 = 0, u2 = 0;
    double s1 = 0, s2 = 0;
    // The check object is shared, so a bad chromaticity entry also ends the run here.
    if (!ReadUnitsAndSteps(in, &AcceptSextupole, "kk-gradient", u1, u2, s1, s2)) return;
    DesiredChromX = cx;
    DesiredChromZ = cz;
    Screen->SetCursor(crHourGlass);
    FitComputed = true;
    LastFitResult = RunChromFit({u1, u2, s1, s2, cx, cz}) ? 2 : 1;
    ShowStatus(cx, cz, ChromX, ChromZ, cx - ChromX, cz - ChromZ);
    Screen->SetCursor(crDefault);
}

void ExecSextFitDlg(TComponent* owner, int& outcome) {
    int status = 0;
    SaveTempTables(status, SextKind, SextKind, UnitCount);
    auto d = MakeForm<TSextFitDlg>(owner);
    const int result = d->ShowModal();
    int count = 0;
    if (FitGivesStrengthsBack(result, d->FitComputed)) {
        LoadTempTables(status, SextKind, SextKind, count, -1);
        // If the table was not read back, the launcher reports that and skips the update, which
        // would otherwise work from strengths that were not restored.
        if (status != StatusStoreOk) {
            outcome = FitRestoreFailed;
            return;
        }
        // Must follow the load, so that the chromaticities are brought into line with the restored
        // strengths.
        FitChromaticityUpdate();
        outcome = FitRestored;
        return;
    }
    LoadTempTables(status, SextKind, SextKind, count, 0);
    outcome = FitKeptOutcome(result);
}

}  // namespace latticor
