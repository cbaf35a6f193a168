// The statistics dialog.
#include "errorsui/Dlg_Stat.h"

#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/Reset.h"
#include "errors/StatsRuns.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// Runs the settings dialog shared by several statistics runs and supplies the field check that the
// corrected-orbit dialog uses too. DisplayCode steers it throughout: it picks the wording at
// construction, the confirmation asked in OnClick_OK and the kind of kicks that ExecStatisticsDlg
// accepts. The path goes from the constructor through OnClick_OK, which validates and confirms, to
// ExecStatisticsDlg, which stores the numbers in globals and clears or checks the error memory.
// DisplayCode therefore has to name the run before the dialog is created.
struct TRunTexts {
    const char* Code;
    const char* Caption;
    const char* Prepare;
    const char* Use;
};
// A code without a row keeps the general captions set in the constructor. ES and BS have the same
// texts but need separate rows, because the lookup compares the whole code.
constexpr TRunTexts RunTexts[] = {
    {"TS", "STATISTICAL ANALYSIS OF TRAJECTORIES", "Prepare dipole kicks", "Use existing dipole kicks"},
    {"MS", "STATISTICAL TRACK ANALYSIS WITH MISALIGNMENTS", "Prepare misalignments", "Use existing misalignments"},
    {"CS", "STATISTICAL ANALYSIS OF CLOSED ORBITS", "Prepare dipole kicks", "Use existing dipole kicks"},
    {"ES", "STATISTICAL ANALYSIS OF BETA-MODULATION", "Prepare quadrupole kicks", "Use existing quadrupole kicks"},
    {"BS", "STATISTICAL ANALYSIS OF BETA-MODULATION", "Prepare quadrupole kicks", "Use existing quadrupole kicks"},
    {"JS", "STATISTICAL ANALYSIS OF COUPLING", "Prepare skew quad. kicks", "Use existing skew quad. kicks"},
};

}  // namespace

// Builds the form with general wording first and then replaces it for the current run. DisplayCode
// and UnitCount are read here once, so a later change of either does not reach the open dialog.
TStatisticsDlg::TStatisticsDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "StatisticsDlg", "STATISTICAL ANALYSIS ", 470, 500);
    SetColor(clSilver);
    b.At(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4, ScreenUnit200 - 2 * ScreenUnit4);
    GroupBox1 = b.GroupBox("GroupBox1", "PLEASE SELECT :", {12, 8, 446, 76});
    TFormBuilder g1 = b.Inside(GroupBox1);
    RadioButton1 = g1.RadioButton("RadioButton1", "Prepare kicks/misalignments ", {16, 20, 410, 22}, true);
    RadioButton2 = g1.RadioButton("RadioButton2", "Use existing kicks/misalignments", {16, 44, 410, 22});
    GroupBox2 = b.GroupBox("GroupBox2", "FOR STATISTICS :", {12, 92, 446, 176});
    TFormBuilder g2 = b.Inside(GroupBox2);
    Label1 = g2.Label("Label1", "Enter number of datasets to be calculated", {16, 24, 320, 20});
    Edit1 = g2.Edit("Edit1", {350, 20, 70, 24}, "10").MaxLength(4);
    Label2 = g2.Label("Label2", "PERFORM :", {16, 54, 200, 20});
    RadioButton3 = g2.RadioButton("RadioButton3", "Global statistics for whole lattice.", {16, 76, 420, 22}, true);
    RadioButton4 = g2.RadioButton("RadioButton4", "Local statistics at a specific point [enter lattice index below]",
                                  {16, 100, 420, 22});
    // The default is the lattice exit, one past the last unit: 50 units give 51.
    Edit2 = g2.Edit("Edit2", {16, 132, 70, 24}, StrInt(UnitCount + 1, 4));
    Label3 = g2.Label("Label3", "[ Default position is exit to lattice]", {100, 136, 320, 20});
    // Matches the preselected global statistics; the radio handlers enable the field when local
    // statistics are chosen.
    Edit2->SetEnabled(false);
    GroupBox3 = b.GroupBox("GroupBox3", "NOTES :", {12, 276, 446, 170});
    TFormBuilder g3 = b.Inside(GroupBox3);
    g3.Label("Note1", "- Hand-edited errors are not included in statistics.  Use only the Random and Systematic "
                      "Error routines offered by the program.", {12, 20, 424, 44});
    g3.Label("Note2", "- Do not add two sets of kicks of the same type to the same destination.  Only the last set "
                      "will be stored in the memory for generating more sets of data for statistics.",
             {12, 66, 424, 44});
    g3.Label("Note3", "- Kicks/misalignments must contain at least one random element in order to make a "
                      "statistical analysis.", {12, 112, 424, 44});
    OKBtn = b.Button("OKBtn", "OK", {130, 456, 90, 30}).Default().OnClick(this, &TStatisticsDlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {250, 456, 90, 30}, mrCancel).Cancel();
    RadioButton3->OnClick = [this](TObject* s) { RB3_OnClick(s); };
    RadioButton4->OnClick = [this](TObject* s) { RB4_OnClick(s); };

    // The codes in the table are distinct, so at most one row applies although the loop runs on to
    // the end.
    for (const TRunTexts& t : RunTexts) {
        if (DisplayCode.view() != t.Code) continue;
        SetCaption(t.Caption);
        RadioButton1->SetCaption(t.Prepare);
        RadioButton2->SetCaption(t.Use);
    }
    // The coupling run offers another pair of choices under the same two buttons; RadioButton4
    // still means that a position is read.
    if (DisplayCode.view() == "JS") {
        RadioButton3->SetCaption("Statistics for moduli of coupling coefficients.");
        RadioButton4->SetCaption("Statistics for coupling vectors [enter position index below].");
    }
}

// The state comes from RadioButton4 in both handlers, so the order in which the two buttons report
// a change does not matter.
void TStatisticsDlg::RB3_OnClick(TObject*) { Edit2->SetEnabled(RadioButton4->Checked()); }
void TStatisticsDlg::RB4_OnClick(TObject*) { Edit2->SetEnabled(RadioButton4->Checked()); }

// Works on local values and assigns the two outputs only after all checks have passed, so a
// failure leaves the caller's numbers unchanged.
bool ReadStatisticsFields(TForm& dialog, TEdit* datasetsEdit, TEdit* positionEdit, bool local, int& datasets,
                          int& position) {
    TInputCheck in(dialog);
    // The count must be positive, and the maximum itself is still accepted.
    const int n = in.Integer(datasetsEdit)
                      .Positive()
                      .Satisfies([](int v) { return v <= MaxStatSets; },
                                 "No. of dataset to be calculated exceeds maximum of " + StrInt(MaxStatSets, 4));
    // Returning here keeps a bad count from being followed by a second complaint about the
    // position.
    if (!in.Passed()) return false;
    // For global statistics the position field is not read at all, so its content cannot block the
    // run, and 0 is reported as the position.
    int p = 0;
    if (local) {
        // With 50 units the accepted range is 1 to 51, where 51 is the lattice exit.
        p = in.Integer(positionEdit).InRange(1, UnitCount + 1, CodeOutOfRange);
        if (!in.Passed()) return false;
    }
    datasets = n;
    position = p;
    return true;
}

// Passes the members directly as outputs, which works because they are written only when both
// fields are valid. If the user then declines a question, the dialog stays open and the next OK
// reads the fields again.
void TStatisticsDlg::OnClick_OK(TObject*) {
    if (!ReadStatisticsFields(*this, Edit1, Edit2, RadioButton4->Checked(), Datasets, PositionIndex)) return;
    // Preparing new errors empties the memory of the run's kind, and a run with the stored errors replaces it by
    // its machines': kept, the dialog stays open.
    if (RadioButton1->Checked() && !MayClearStatsErrors(DisplayCode.view())) return;
    if (RadioButton2->Checked() && !MayRunOverHeldErrors(DisplayCode.view())) return;
    SetModalResult(RadioButton1->Checked() ? StatsPrepare : StatsUseStored);
}

// Turns every modal result other than the two run choices into mrCancel, so the caller has three
// outcomes to handle.
void ExecStatisticsDlg(TComponent* owner, int& result) {
    auto dialog = MakeForm<TStatisticsDlg>(owner);
    result = dialog->ShowModal();
    if (result != StatsUseStored && result != StatsPrepare) {
        result = mrCancel;
        return;
    }
    StatSetCount = dialog->Datasets;
    StatPosition = dialog->PositionIndex;
    const std::string_view code = DisplayCode.view();
    // Preparing clears the errors of this run's kind and returns before the checks below, which
    // concern only stored kicks.
    if (result == StatsPrepare) {
        ClearStatsErrors(code);
        return;
    }
    // Stays null when the stored kicks may be used. The code tests exclude each other, so at most
    // one text is set; MS works with misalignments and has no kick kind to compare.
    const char* refusal = nullptr;
    if ((code == "TS" || code == "CS") && KickMemoryHeldByOther(TKickKind::Dipole))
        refusal = "Abort. Existing kicks were not of dipole type.";
    if ((code == "ES" || code == "BS") && KickMemoryHeldByOther(TKickKind::Quad))
        refusal = "Abort. Existing kicks were not of quadrupole type.";
    if (code == "JS" && KickMemoryHeldByOther(TKickKind::Skew))
        refusal = "Abort. Existing kicks were not of skew quadrupole type.";
    // The refusal comes after the dialog has closed, so the user has to start the run again to
    // choose otherwise.
    if (refusal) {
        MessageBox(refusal, "NO ACTION", MB_OK | MB_ICONWARNING);
        result = mrCancel;
    }
}

}  // namespace latticor
