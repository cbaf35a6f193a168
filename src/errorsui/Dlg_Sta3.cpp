// The settings dialog of the corrected-orbit statistics.
#include "errorsui/Dlg_Sta3.h"

#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/Reset.h"
#include "errors/StatsRuns.h"
#include "errorsui/Dlg_EditPUCR.h"
#include "errorsui/Dlg_Stat.h"
#include "errorsui/PickupModes.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

// Lets the user set up a corrected-orbit statistics run and hands the accepted settings back to
// the caller. ExecCor_Stat_Dlg loads copies of the lists, method and corrector count into the
// form, and OnShow_Dlg fills the controls from them. Plane, monitor and corrector choices change
// Lists at once and are redrawn through RefreshOptions, while the typed numbers and the method are
// read only in OnClick_OK. Because the form works on copies, Cancel drops whatever was changed,
// and only an accepted result is written back.
TCor_Stat_Dlg::TCor_Stat_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "Cor_Stat_Dlg",
                   "STATISTICAL  ANALYSES  OF  CLOSED-ORBITS  BEFORE AND  AFTER  CORRECTION", 720, 600);
    b.At(ScreenUnit200 + ScreenUnit40, ScreenUnit200 - 2 * ScreenUnit4);
    TFormBuilder k = b.Inside(b.GroupBox("GroupBox1", "PLEASE SELECT :", {12, 8, 340, 76}));
    RadioButton1 = k.RadioButton("RadioButton1", "Prepare dipole error kicks", {12, 20, 316, 22}, true);
    RadioButton2 = k.RadioButton("RadioButton2", "Use existing dipole error kicks", {12, 44, 316, 22});

    TFormBuilder s = b.Inside(b.GroupBox("GroupBox2", "FOR STATISTICS :", {12, 92, 340, 170}));
    s.Label("Label1", "Enter number of datasets to be calculated", {12, 24, 250, 20});
    Edit1 = s.Edit("Edit1", {266, 20, 60, 24}, "10").MaxLength(4);
    RadioButton3 = s.RadioButton("RadioButton3", "Global statistics for whole lattice.", {12, 54, 316, 22}, true)
                       .OnClick(this, &TCor_Stat_Dlg::RB3_OnClick);
    RadioButton4 = s.RadioButton("RadioButton4", "Local statistics at a specific point [enter lattice index below]",
                                 {12, 78, 316, 40})
                       .OnClick(this, &TCor_Stat_Dlg::RB4_OnClick);
    Edit2 = s.Edit("Edit2", {12, 126, 60, 24});
    s.Label("Label2", "[ Default position is exit to lattice]", {84, 130, 244, 20});

    TFormBuilder p = b.Inside(b.GroupBox("GroupBox3", "PLANE :", {368, 8, 340, 76}));
    RadioButton5 = p.RadioButton("RadioButton5", "Correct HORIZONTAL plane", {12, 20, 316, 22}, true)
                       .OnClick(this, &TCor_Stat_Dlg::OnClick_RB5);
    RadioButton6 = p.RadioButton("RadioButton6", "Correct VERTICAL plane", {12, 44, 316, 22})
                       .OnClick(this, &TCor_Stat_Dlg::OnClick_RB6);

    // The last three arguments are the members that RefreshOptions later passes to
    // ShowPickupModes, so both groups have to be built before the dialog is shown.
    BuildPickupGroup(b, PuRole::Monitor,
                     {"GroupBox4", {368, 92, 340, 110}, "RadioButton10", "RadioButton11", "Label3", "StaticText1", 74},
                     [this](TObject* s) { OnClick_RB10(s); }, [this](TObject* s) { OnClick_RB11(s); },
                     RadioButton10, RadioButton11, StaticText1);
    BuildPickupGroup(b, PuRole::Corrector,
                     {"GroupBox5", {368, 210, 340, 110}, "RadioButton12", "RadioButton13", "Label4", "StaticText2", 74},
                     [this](TObject* s) { OnClick_RB12(s); }, [this](TObject* s) { OnClick_RB13(s); },
                     RadioButton12, RadioButton13, StaticText2);
    EditBtn = b.Button("EditBtn", "Edit monitor and/or corrector lists", {368, 328, 340, 30})
                  .OnClick(this, &TCor_Stat_Dlg::OnClick_Edit);

    b.Label("Label5", "Enter number of correctors to be used", {24, 276, 260, 20});
    Edit3 = b.Edit("Edit3", {290, 272, 60, 24});
    // The order of the items is part of the data: OnClick_OK stores the item index plus 1 as
    // StatMethod, so a reordered list would select other solvers.
    RadioGroup1 = b.RadioGroup("RadioGroup1", "METHOD :", {12, 306, 340, 96},
                               {"Least Squares Fit + Gauss-Jordan (fast)", "Singular Value Decomposition Fit (safe)",
                                "Least Squares Fit + Householder Trans. + Tri-diag."},
                               0);

    TFormBuilder n = b.Inside(b.GroupBox("GroupBox6", "NOTES:", {12, 410, 696, 140}));
    n.Label("Note1", "- Hand-edited errors are not included in statistics.  Use only the Random and Systematic "
                     "Error routines offered by the program.", {12, 18, 672, 20});
    n.Label("Note2", "- Do not add two sets of kicks of the same type to the same destination.  Only the last set "
                     "will be stored in the memory for generating more sets of data for statistics.",
            {12, 40, 672, 40});
    n.Label("Note3", "- Kicks/misalignments must contain at least one random element in order to make a "
                     "statistical analysis.", {12, 82, 672, 20});
    n.Label("Note4", "- A maximum of 1000 randomly generated orbits can be treated.", {12, 106, 672, 20});
    // Compute carries no modal result of its own, unlike Cancel. The dialog closes through it only
    // when OnClick_OK has passed every check and sets the result itself.
    OKBtn = b.Button("OKBtn", "Compute", {230, 560, 110, 30}).Default().OnClick(this, &TCor_Stat_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {380, 560, 110, 30}, mrCancel).Cancel();
    // Filling waits for the show event because ExecCor_Stat_Dlg assigns Lists, StatMethod and
    // StatCorrectors after the constructor has run.
    OnShow = [this](TObject* sender) { OnShow_Dlg(sender); };
}

// Redraws the plane buttons and both pickup groups from Lists, which is the one source of these
// settings; the buttons only mirror it.
void TCor_Stat_Dlg::RefreshOptions() {
    // While the flag is set, the plane and pickup handlers leave Lists alone, so a click event
    // raised by setting a button here can neither alter the lists nor call this method again.
    updating_ = true;
    const char plane = Lists.Plane;
    RadioButton5->SetChecked(plane == 'H');
    // A plane other than 'H' is shown as vertical, so one of the two buttons is always checked.
    RadioButton6->SetChecked(plane != 'H');
    ShowPickupModes(Lists, {RadioButton10, RadioButton11, StaticText1}, {RadioButton12, RadioButton13, StaticText2});
    updating_ = false;
}

// Restores the corrector count and the method from the caller's values, but resets the error
// source, the number of datasets and the global/local choice to their defaults at each showing.
void TCor_Stat_Dlg::OnShow_Dlg(TObject*) {
    RefreshOptions();
    Edit3->SetText(std::to_string(StatCorrectors));
    // Inverse of the index plus 1 in OnClick_OK: method 2 selects item 1, method 3 selects item 2,
    // and any other value falls back to item 0.
    RadioGroup1->SetItemIndex(StatMethod == 2 ? 1 : StatMethod == 3 ? 2 : 0);
    RadioButton1->SetChecked(true);
    Edit1->SetText("10");
    RadioButton3->SetChecked(true);
    // The exit of the lattice is one past the last unit: with 120 units the field shows 121. It
    // stays disabled until local statistics are chosen.
    Edit2->SetText(StrInt(UnitCount + 1, 4));
    Edit2->SetEnabled(false);
}

// Both handlers read RadioButton4 instead of the sender, so the field ends in the right state
// whichever of the two events arrives last.
void TCor_Stat_Dlg::RB3_OnClick(TObject*) { Edit2->SetEnabled(RadioButton4->Checked()); }
void TCor_Stat_Dlg::RB4_OnClick(TObject*) { Edit2->SetEnabled(RadioButton4->Checked()); }

void TCor_Stat_Dlg::OnClick_RB5(TObject*) {
    // Also stops when the plane is already horizontal, as nothing would need redrawing.
    if (updating_ || Lists.Plane == 'H') return;
    Lists.Plane = 'H';
    RefreshOptions();
}
void TCor_Stat_Dlg::OnClick_RB6(TObject*) {
    if (updating_ || Lists.Plane == 'V') return;
    Lists.Plane = 'V';
    RefreshOptions();
}

// The choice is kept per plane and per role, so this changes the current plane only; switching
// planes brings back the other plane's own choice through RefreshOptions.
void TCor_Stat_Dlg::SetUseTypes(PuRole role, bool byType) {
    if (updating_) return;
    Lists.UseTypes(Lists.Plane, role) = byType;
    RefreshOptions();
}
// These four handlers act only when their button is the checked one, so an event from a button
// being switched off does not overwrite the new choice.
void TCor_Stat_Dlg::OnClick_RB10(TObject*) { if (RadioButton10->Checked()) SetUseTypes(PuRole::Monitor, false); }
void TCor_Stat_Dlg::OnClick_RB11(TObject*) { if (RadioButton11->Checked()) SetUseTypes(PuRole::Monitor, true); }
void TCor_Stat_Dlg::OnClick_RB12(TObject*) { if (RadioButton12->Checked()) SetUseTypes(PuRole::Corrector, false); }
void TCor_Stat_Dlg::OnClick_RB13(TObject*) { if (RadioButton13->Checked()) SetUseTypes(PuRole::Corrector, true); }

void TCor_Stat_Dlg::OnClick_Edit(TObject*) {
    int result = 0;
    // The editor gets this dialog's copy of the lists, not the caller's. Its result is not
    // examined: the options are redrawn however it ends.
    ExecEditPUCR_Dlg(this, result, Lists);
    RefreshOptions();
}

// Checks everything before storing anything, then asks about the errors held in memory. An early
// return leaves the modal result unset, so the user can correct the entry.
void TCor_Stat_Dlg::OnClick_OK(TObject*) {
    int datasets = 0, position = 0;
    if (!ReadStatisticsFields(*this, Edit1, Edit2, RadioButton4->Checked(), datasets, position)) return;
    TInputCheck in(*this);
    const int correctors = in.Integer(Edit3).Positive();
    if (!in.Passed()) return;
    StatDatasets = datasets;
    StatLocalPosition = position;
    // A number above the available correctors is lowered without a message: 12 entered with 8 in
    // the lattice gives 8.
    StatCorrectors = correctors > CorrectorCount ? CorrectorCount : correctors;
    StatMethod = RadioGroup1->ItemIndex() + 1;
    // Preparing new errors empties the kick memory, and a run with the stored errors replaces it by its
    // machines': kept, the dialog stays open.
    if (RadioButton1->Checked() && !MayClearStatsErrors("CC")) return;
    // Just one of the two questions can apply, since the buttons exclude each other. The clearing
    // itself waits for ExecCor_Stat_Dlg.
    if (RadioButton2->Checked() && !MayRunOverHeldErrors("CC")) return;
    SetModalResult(RadioButton1->Checked() ? StatsPrepare : StatsUseStored);
}

// Writes to the caller's variables and the statistics globals only at the end, so a cancelled or
// refused run leaves them as they were.
void ExecCor_Stat_Dlg(TComponent* owner, int& result, TPickupCorrectorLists& lists, int& method,
                      int& statCorrectors) {
    auto dialog = MakeForm<TCor_Stat_Dlg>(owner);
    dialog->Lists = lists;
    dialog->StatMethod = method;
    dialog->StatCorrectors = statCorrectors;
    result = dialog->ShowModal();
    if (result != StatsUseStored && result != StatsPrepare) {
        result = mrCancel;
        return;
    }
    // The kind matters only when stored kicks are to be used; preparing new ones empties the
    // memory first.
    if (result == StatsUseStored && KickMemoryHeldByOther(TKickKind::Dipole)) {
        MessageBox("Abort. Existing kicks were not of dipole type.", "NO ACTION", MB_OK | MB_ICONWARNING);
        result = mrCancel;
        return;
    }
    if (result == StatsPrepare) ClearStatsErrors("CC");
    StatSetCount = dialog->StatDatasets;
    StatPosition = dialog->StatLocalPosition;
    lists = dialog->Lists;
    method = dialog->StatMethod;
    statCorrectors = dialog->StatCorrectors;
}

}  // namespace latticor
