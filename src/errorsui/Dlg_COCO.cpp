// The closed-orbit correction dialog.
#include "errorsui/Dlg_COCO.h"

#include <string>
#include <utility>

#include "beam/OrbitBumps.h"
#include "beam/Tracker.h"
#include "core/GraphStore.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "errorsui/Dlg_EditPUCR.h"
#include "errorsui/PickupModes.h"
#include "optics/ArrayStatistics.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

namespace {

constexpr int CorrectionFamily = 300;  // file 300: the uncorrected state; 300 + n: the solution with n correctors

// Stores or restores the orbits and kicks of positions 1..N + 1. Restore modes of the graph store: 1 orbit and
// kicks, 2 the orbit only, -1 orbit and kicks then the file erased, 0 erased without reading.
void StoreState(int file) {
    // Positions 1..N + 1 are saved, so the closing pair of a ring comes back as well. The solution
    // with 4 correctors goes to file 304.
    int status = 1;
    const int count = UnitCount + 1;
    SaveTempGraph(status, CorrectionFamily, file, count, 1, count, 0, 0, 0, 0, 0, 0, 0, 0, 0, false);
}
void RestoreState(int file, int mode) {
    // The call also hands back the stored graph's count, clip range and scaling. They go into
    // locals and are dropped, as only the orbit and kick tables matter here.
    int status = 1, count = 0, clipFirst = 0, clipLast = 0;
    double hw[9] = {};
    bool flag = false;
    LoadTempGraph(status, CorrectionFamily, file, 0, count, clipFirst, clipLast, hw[0], hw[1], hw[2], hw[3], hw[4],
                  hw[5], hw[6], hw[7], hw[8], flag, mode);
}

double& PlaneOrbit(char plane, int i) { return plane == 'H' ? OrbitX[2 * i - 1] : OrbitZ[2 * i - 1]; }
double& PlaneKick(char plane, int i) { return plane == 'H' ? KickMemory[2 * i - 1] : KickMemory[2 * i]; }

// The orbit of the present kick memory: the closed orbit in the ring window, else the trajectory from the
// coordinates at position 1 (linear, with dipole and momentum kicks).
void RecomputeOrbit() {
    // This function also goes to FillResponseMatrix as the orbit calculation, so the responses and
    // the corrected orbits come from the same model.
    if (WorkingWindow.view() == "ring") {
        int status = 0;
        ClosedOrbitFromKicks(status);
        return;
    }
    TrackElements(1, UnitCount + 1, false, false, true, true, true, true, false);
}

// Peak-to-peak, mean and rms deviation [m] of the plane's orbit over positions 1..N (at the monitors for a
// measured orbit), each of width 8 with 6 decimals.
std::string OrbitStatistics(char plane) {
    const int N = UnitCount;
    double span, mean, rms;
    if (StatusFlags[MonitorOrbitValid]) {
        const bool h = plane == 'H';
        span = PickupSpan(1, N, h);
        mean = PickupMean(1, N, h);
        rms = PickupRmsDev(1, N, h, mean);
    } else {
        const PosPairTable& orbit = plane == 'H' ? OrbitX : OrbitZ;
        span = PairArraySpan(orbit, 1, N, 1);
        mean = PairArrayMean(orbit, 1, N, 1);
        rms = PairArrayRmsDev(orbit, 1, N, 1, mean);
    }
    // The separators are underscores and the row number stands before the first one. OnClick_OK
    // relies on that to read the number back, and the header label is laid out to match.
    return StrFixed(span, 8, 6) + "______" + StrFixed(mean, 8, 6) + "______" + StrFixed(rms, 8, 6);
}

}  // namespace

TCor_CO_Dlg::TCor_CO_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "Cor_CO_Dlg", "CORRECTION  OF  A  CLOSED ORBIT", 720, 640);
    TBuilt<TGroupBox> planes = b.GroupBox("GroupBox1", "PLANE :", {12, 8, 340, 76});
    TFormBuilder p = b.Inside(planes);
    RadioButton1 = p.RadioButton("RadioButton1", "Correct HORIZONTAL plane", {12, 20, 300, 22}, true)
                       .OnClick(this, &TCor_CO_Dlg::OnClick_RB1);
    RadioButton2 =
        p.RadioButton("RadioButton2", "Correct VERTICAL plane", {12, 44, 300, 22}).OnClick(this, &TCor_CO_Dlg::OnClick_RB2);

    BuildPickupGroup(b, PuRole::Monitor,
                     {"GroupBox2", {12, 92, 340, 120}, "RadioButton3", "RadioButton4", "Label1", "StaticText1", 78},
                     [this](TObject* s) { OnClick_RB3(s); }, [this](TObject* s) { OnClick_RB4(s); },
                     RadioButton3, RadioButton4, StaticText1);
    BuildPickupGroup(b, PuRole::Corrector,
                     {"GroupBox3", {368, 92, 340, 120}, "RadioButton5", "RadioButton6", "Label2", "StaticText2", 78},
                     [this](TObject* s) { OnClick_RB5(s); }, [this](TObject* s) { OnClick_RB6(s); },
                     RadioButton5, RadioButton6, StaticText2);

    b.Label("Label3", "Max. size of \"monitor\" array =", {24, 222, 230, 20});
    // A placeholder caption, replaced by SolverSize when the dialog is shown.
    StaticText3 = b.StaticText("StaticText3", "103", {262, 220, 70, 22});
    b.Label("Label4", "Max. size of \"corrector\" array =", {380, 222, 230, 20});
    StaticText4 = b.StaticText("StaticText4", "103", {618, 220, 70, 22});
    EditBtn = b.Button("EditBtn", "Edit monitor and/or corrector lists", {368, 24, 340, 30})
                  .OnClick(this, &TCor_CO_Dlg::OnClick_Edit);

    b.Label("Label5", "Enter min. no. of correctors to be used", {24, 258, 280, 20});
    Edit1 = b.Edit("Edit1", {310, 254, 60, 24});
    b.Label("Label6", "Enter max. no. of correctors to be used", {24, 290, 280, 20});
    Edit2 = b.Edit("Edit2", {310, 286, 60, 24});
    // The order of the entries matters: the entry index plus 1 is the method number passed to
    // SolveCorrectors.
    RadioGroup1 = b.RadioGroup("RadioGroup1", "METHOD :", {390, 248, 318, 96},
                               {"Least Squares Fit + Gauss-Jordan (fast)", "Singular Value Decomposition Fit (safe)",
                                "Least Squares Fit + Householder Trans. + Tri-diag."},
                               0);
    ComputeBtn = b.Button("ComputeBtn", "Compute", {24, 322, 150, 30}).OnClick(this, &TCor_CO_Dlg::OnClick_Compute);
    AddBtn = b.Button("AddBtn", "Add a corrector", {190, 322, 180, 30}).OnClick(this, &TCor_CO_Dlg::OnClick_Add);

    HeaderLabel = b.Label("HeaderLabel", "_# corr______Pk-Pk [m]______Mean [m]_______RMS  [m]_____", {24, 362, 672, 20})
                      .FontName("Courier New");
    ListBox1 = b.ListBox("ListBox1", {24, 384, 672, 196}).FontName("Courier New");
    // The button has no modal result of its own. OnClick_OK sets it at its end, so a missing or
    // unsuitable selection keeps the dialog open.
    OKBtn = b.Button("OKBtn", "OK", {230, 594, 110, 32}).Default().OnClick(this, &TCor_CO_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {380, 594, 110, 32}, mrCancel)
                    .Cancel()
                    .OnClick(this, &TCor_CO_Dlg::OnClick_Cancel);
    b.At(GraphUnit100, GraphUnit40);
    OnShow = [this](TObject* s) { OnShow_Dlg(s); };
}

void TCor_CO_Dlg::RefreshModes() {
    // While this flag is set, SetPlane and SetUseTypes return at once. Otherwise a click event
    // raised by setting a button from code would discard the solutions and refresh again.
    updating_ = true;
    const char plane = Lists.Plane;
    RadioButton1->SetChecked(plane == 'H');
    RadioButton2->SetChecked(plane != 'H');
    // A measured orbit belongs to one plane, so the button of the other plane is disabled.
    if (StatusFlags[MonitorOrbitValid]) (plane == 'H' ? RadioButton2 : RadioButton1)->SetEnabled(false);
    ShowPickupModes(Lists, {RadioButton3, RadioButton4, StaticText1}, {RadioButton5, RadioButton6, StaticText2});
    updating_ = false;
}

void TCor_CO_Dlg::OnShow_Dlg(TObject*) {
    RefreshModes();
    Edit1->SetText(std::to_string(MinCorrectors));
    Edit2->SetText(std::to_string(MaxCorrectors));
    // The reverse of the mapping in Solve: method 2 selects entry 1, method 3 entry 2, and any
    // other value the first entry.
    RadioGroup1->SetItemIndex(SolverMethod == 2 ? 1 : SolverMethod == 3 ? 2 : 0);
    StaticText3->SetCaption(std::to_string(SolverSize));
    StaticText4->SetCaption(std::to_string(SolverSize));
    SolutionsReady = false;
}

void TCor_CO_Dlg::DeleteSolutionFiles() {
    // Mode 0 erases the files without touching the present orbit and kicks. Afterwards the range
    // is set to 0..-1, which is empty, so a second call does nothing.
    for (int n = firstStored_; n <= lastStored_; ++n) RestoreState(CorrectionFamily + n, 0);
    firstStored_ = 0;
    lastStored_ = -1;
}

void TCor_CO_Dlg::ReleaseSolutions() {
    // Rows in the list mean that file 300 exists, as OnClick_Compute makes both together. Mode -1
    // brings back the uncorrected orbit and kicks and erases that file. Since the list is emptied,
    // a repeated call restores nothing, which lets both Cancel and ExecCor_CO_Dlg call this.
    if (ListBox1->Items().Count() > 0) {
        ListBox1->Clear();
        RestoreState(CorrectionFamily, -1);
        DeleteSolutionFiles();
    }
    SolutionsReady = false;
}

void TCor_CO_Dlg::DiscardSolutions() {
    ReleaseSolutions();
    RefreshModes();
}

void TCor_CO_Dlg::SetPlane(char plane) {
    // Clicking the plane already in use must not throw away the computed solutions.
    if (updating_ || Lists.Plane == plane) return;
    Lists.Plane = plane;
    DiscardSolutions();
}
void TCor_CO_Dlg::OnClick_RB1(TObject*) { SetPlane('H'); }
void TCor_CO_Dlg::OnClick_RB2(TObject*) { SetPlane('V'); }

void TCor_CO_Dlg::SetUseTypes(PuRole role, bool byType) {
    if (updating_) return;
    // The choice between list and types is kept separately for each plane and role, so changing
    // the plane brings back that plane's own modes.
    Lists.UseTypes(Lists.Plane, role) = byType;
    DiscardSolutions();
}
void TCor_CO_Dlg::OnClick_RB3(TObject*) { SetUseTypes(PuRole::Monitor, false); }
void TCor_CO_Dlg::OnClick_RB4(TObject*) { SetUseTypes(PuRole::Monitor, true); }
void TCor_CO_Dlg::OnClick_RB5(TObject*) { SetUseTypes(PuRole::Corrector, false); }
void TCor_CO_Dlg::OnClick_RB6(TObject*) { SetUseTypes(PuRole::Corrector, true); }

void TCor_CO_Dlg::OnClick_Edit(TObject*) {
    int result = 0;
    ExecEditPUCR_Dlg(this, result, Lists);
    // The result of the edit dialog is not looked at: the solutions are dropped however it was
    // closed, because they were computed from the lists as they stood before.
    DiscardSolutions();
}

void TCor_CO_Dlg::AddRow(int n) {
    // The number fills four characters, for example "  12". Row 0 is the uncorrected orbit, and
    // row 1 belongs to MinCorrectors, so the row index is generally not the number of correctors.
    const std::string number = n == 0 ? std::string("   0") : StrInt(n, 4);
    ListBox1->Items().Add(number + "_______" + OrbitStatistics(Lists.Plane));
}

bool TCor_CO_Dlg::Solve(int n) {
    const char plane = Lists.Plane;
    int picked = 0;
    // OnClick_Compute has already picked the first MinCorrectors. Beyond that, one more is chosen
    // for each n from the orbit that the previous solution left, so the calls must come in rising
    // order of n.
    if (n > MinCorrectors) {
        TCorrectionValues y;
        MonitorOrbit(plane, y);
        SingleCorrectorFits(y, Fits);
        picked = PickBestCorrector(Fits);
        if (picked == 0) {
            MessageBox("No more correctors available.", "NO ACTION", MB_OK | MB_ICONINFORMATION);
            return false;
        }
    }
    // The solver works from the uncorrected state and fits all picked correctors together. The
    // case n = 1 arises only as the first solution, when OnClick_Compute has just restored that
    // state and Fits still belongs to it.
    if (n != 1) {
        RestoreState(CorrectionFamily, 1);
        LoadSolverInputs(plane);
        // Read again at each solution, so a method changed before "Add a corrector" applies to the
        // added one.
        SolverMethod = RadioGroup1->ItemIndex() + 1;
        int status = 1;
        SolveCorrectors(status, SolverMethod);
        if (status == 3) {
            MessageBox("Sorry the routine has failed.", "PROBLEM", MB_OK | MB_ICONINFORMATION);
            return false;
        }
        ApplyCorrectorSolution(plane);
    } else {
        // One corrector alone: its single-corrector kick, without the solver.
        for (int k = 1; k <= CorrectorCount; ++k)
            if (CorrectorFitted(CorrectorStatus[k])) PlaneKick(plane, CorrectorPos[k]) -= Fits.SingleFitKick[k];
    }
    RecomputeOrbit();
    if (StatusFlags[MonitorOrbitValid]) {
        // The kicks' orbit change is added to the measured orbit.
        const PosPairTable& source = plane == 'H' ? OrbitX : OrbitZ;
        Table<double, 1, MaxPositions> change;
        // The computed change has to be saved first, because the restore below overwrites the same
        // table. Mode 2 brings back only the measured orbit and leaves the new kicks in place. A
        // reading of 0.003 with a change of -0.002 becomes 0.001.
        for (int i = 1; i <= UnitCount + 1; ++i) change[i] = source[2 * i - 1];
        RestoreState(CorrectionFamily, 2);
        for (int i = 1; i <= UnitCount + 1; ++i) PlaneOrbit(plane, i) += change[i];
    }
    StoreState(CorrectionFamily + n);
    // An empty range means that this is the first solution. With 2 to 4 correctors the files are
    // 302 to 304; if the last one fails, the range ends at 303 and the clean-up still finds every
    // file.
    if (lastStored_ < firstStored_) firstStored_ = n;
    lastStored_ = n;
    AddRow(n);
    return true;
}

void TCor_CO_Dlg::OnClick_Compute(TObject*) {
    SolutionsReady = false;
    const char plane = Lists.Plane;
    FindMonitorsAndCorrectors(plane, Lists);
    if (MonitorCount == 0) {
        // Nothing can be fitted without a reading.
        MessageBox("There are no monitors in this plane.\nPlease choose another monitor mode or edit the monitor list.",
                   "CANNOT CONTINUE", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // On a line, a kick at or after the last monitor cannot change any reading. The loop drops
    // such correctors from the end, which relies on rising positions: with the last monitor at 40,
    // correctors at 10, 25, 40 and 52 become 10 and 25.
    if (WorkingWindow.view() == "line")
        while (CorrectorCount > 0 && CorrectorPos[CorrectorCount] >= MonitorPos[MonitorCount]) {
            CorrectorPos[CorrectorCount] = 0;
            --CorrectorCount;
        }
    // A new computation starts again from the uncorrected state, so that file 300 keeps holding it.
    if (ListBox1->Items().Count() > 0) RestoreState(CorrectionFamily, 1);
    ListBox1->Clear();
    DeleteSolutionFiles();
    Screen->SetCursor(crHourGlass);
    // The row and file 300 must be made before the response matrix is filled, because that
    // calculation overwrites the orbit. The restore after it brings the uncorrected state back.
    AddRow(0);
    StoreState(CorrectionFamily);
    StoredTurns = 1;
    MultiTurn = false;
    FillResponseMatrix(plane, RecomputeOrbit);
    RestoreState(CorrectionFamily, 1);

    TInputCheck in(*this);
    const int low = in.Integer(Edit1).Positive();
    const int high = in.Integer(Edit2).Positive();
    // The inputs are checked only now. Leaving here keeps row 0 and file 300, which
    // ReleaseSolutions or the next computation deals with, and SolutionsReady is still false.
    if (!in.Passed()) {
        Screen->SetCursor(crDefault);
        return;
    }
    // This also catches a lattice without usable correctors, where any positive maximum is too
    // large.
    if (CorrectorCount < high) {
        Screen->SetCursor(crDefault);
        MessageBox("Cannot exceed maximum number of correctors.", "INFORMATION", MB_OK | MB_ICONINFORMATION);
        Edit2->SetFocus();
        return;
    }
    // The minimum is cut to the available number before the two are put in order. With 5
    // correctors, a minimum of 8 and a maximum of 4 become 5 and 4, then 4 and 5 after the swap,
    // so the maximum never exceeds CorrectorCount.
    MinCorrectors = low < CorrectorCount ? low : CorrectorCount;
    MaxCorrectors = high;
    if (MaxCorrectors < MinCorrectors) std::swap(MinCorrectors, MaxCorrectors);
    if (MinCorrectors != low || MaxCorrectors != high) {
        Edit1->SetText(std::to_string(MinCorrectors));
        Edit2->SetText(std::to_string(MaxCorrectors));
    }

    ResetCorrectorCandidates();
    TCorrectionValues y;
    MonitorOrbit(plane, y);
    SingleCorrectorFits(y, Fits);
    // The first group is picked from one set of fits to the uncorrected orbit. Later correctors
    // are picked in Solve, from fits to the orbit that remains.
    for (int j = 1; j <= MinCorrectors; ++j) {
        if (PickBestCorrector(Fits) == 0) {
            Screen->SetCursor(crDefault);
            MessageBox("No more correctors available.", "NO ACTION", MB_OK | MB_ICONINFORMATION);
            return;
        }
    }
    for (int n = MinCorrectors; n <= MaxCorrectors; ++n)
        if (!Solve(n)) {
            Screen->SetCursor(crDefault);
            return;
        }
    ListBox1->SetItemIndex(ListBox1->Items().Count() - 1);
    SolutionsReady = true;
    Screen->SetCursor(crDefault);
}

void TCor_CO_Dlg::OnClick_Add(TObject*) {
    // Adding goes on from the state the last solution left in memory, so it needs a completed
    // computation.
    if (!SolutionsReady || MaxCorrectors >= CorrectorCount) {
        MessageBox("No more correctors available.", "NO ACTION", MB_OK | MB_ICONINFORMATION);
        return;
    }
    ++MaxCorrectors;
    Edit2->SetText(std::to_string(MaxCorrectors));
    Screen->SetCursor(crHourGlass);
    // Cleared before the attempt and set again only on success. After a failure no further
    // corrector can be added until a new computation succeeds.
    SolutionsReady = false;
    if (Solve(MaxCorrectors)) {
        ListBox1->SetItemIndex(ListBox1->Items().Count() - 1);
        SolutionsReady = true;
    }
    Screen->SetCursor(crDefault);
}

void TCor_CO_Dlg::OnClick_OK(TObject*) {
    if (ListBox1->Items().Count() == 0) {
        MessageBox("Please check the number of correctors to used is specified \r\nthen click \"Compute\" to calculate "
                   "corrections.",
                   "NO CORRECTIONS CALCULATED", MB_OK | MB_ICONINFORMATION);
        ComputeBtn->SetFocus();
        return;
    }
    const int row = ListBox1->ItemIndex();
    // Row 0 is the uncorrected orbit and no selection gives a negative index, so both are turned
    // away.
    if (row < 1) {
        MessageBox("Please select a result in the list box.", "CANNOT CONTINUE", MB_OK | MB_ICONINFORMATION);
        ListBox1->SetFocus();
        return;
    }
    const std::string line = ListBox1->Items()[row];
    // The number is taken from the row text, as the row index need not match it: "   3_______..."
    // gives 3 and so file 303.
    const int n = std::stoi(Trim(line.substr(0, line.find('_'))));
    // The chosen solution has to be loaded before the files are erased. File 300 goes without
    // being read, so the corrected orbit and kicks remain in memory.
    RestoreState(CorrectionFamily + n, 1);
    RestoreState(CorrectionFamily, 0);
    DeleteSolutionFiles();
    ListBox1->Clear();
    SetModalResult(mrOk);
}

void TCor_CO_Dlg::OnClick_Cancel(TObject*) { ReleaseSolutions(); }

void ExecCor_CO_Dlg(TComponent* owner, int& result, TPickupCorrectorLists& lists, int& minCorrectors,
                    int& maxCorrectors, int& method) {
    auto dialog = MakeForm<TCor_CO_Dlg>(owner);
    // The dialog works on copies, so the caller's lists, limits and method stay unchanged when it
    // ends with mrCancel.
    dialog->Lists = lists;
    dialog->MinCorrectors = minCorrectors;
    dialog->MaxCorrectors = maxCorrectors;
    dialog->SolverMethod = method;
    result = dialog->ShowModal();
    // The close box and Esc leave as Cancel does: the uncorrected state, no graph file left.
    if (result != mrOk) dialog->ReleaseSolutions();
    if (result == mrCancel) return;
    lists = dialog->Lists;
    minCorrectors = dialog->MinCorrectors;
    maxCorrectors = dialog->MaxCorrectors;
    method = dialog->SolverMethod;
}

}  // namespace latticor
