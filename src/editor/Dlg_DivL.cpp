// The sub-division offer.
#include "editor/Dlg_DivL.h"

#include <optional>
#include <string>
#include <vector>

#include "analysis/CalcDriver.h"
#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/Subdivision.h"
#include "core/TempStore.h"
#include "core/UnitRow.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {

constexpr int OfferStore = 190;

// The rows of the lattice saved in the offer's store that the rows cut since came from.
TSliceOrigins OfferedCuts;

// The suggested limit of a class [m] (nullptr for a letter without one) and its label text.
double* SuggestedLimit(char c) {
    switch (c) {
        case 'A': return &SliceLengthAll;
        case 'B': return &SliceLengthCage;
        case 'C': return &SliceLengthSkewSol;
        case 'D': return &SliceLengthDipole;
        default: return nullptr;
    }
}

const char* ClassText(char c) {
    switch (c) {
        case 'B': return "for all elements with a cage[m] =";
        case 'C': return "for skew quads and solenoids [m]=";
        case 'D': return "for dipoles [m]=";
        default: return "for all elements in lattice [m] =";
    }
}

// Cuts every series of the two types whose units are longer than the limit into trunc(L / limit) + 1 slices.
void CutSeriesOfTypes(const char* t1, const char* t2, double limit) {
    for (int i = 1; i <= UnitCount; ++i) {
        if (!(UnitType[i] == t1 || UnitType[i] == t2) || !(UnitLength[i] > limit)) continue;
        int status = 0;
        SubdivideUnits(status, i, false, limit, static_cast<int>(Trunc(UnitLength[i] / limit)) + 1, &OfferedCuts);
    }
}

}  // namespace

TDiv_LatticeDlg::TDiv_LatticeDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "Div_LatticeDlg", "SUB-DIVISION OF LATTICE", 520, 400);
    b.Font("Times New Roman", -14);
    GroupBox1 = b.GroupBox("GroupBox1", "RECOMMENDATION:", {16, 10, 488, 110});
    auto g1 = b.Inside(GroupBox1);
    Label1 = g1.Label("Label1", "Suggested maximum element size for this calculation is", {12, 22, 460, 20});
    Label2 = g1.Label("Label2", "", {12, 48, 260, 20});
    Label4 = g1.Label("Label4", "", {290, 48, 100, 20}).FontColor(clMaroon);
    Label3 = g1.Label("Label3", "Currently the largest element size is [m] =", {12, 78, 270, 20});
    Label5 = g1.Label("Label5", "", {290, 78, 100, 20}).FontColor(clMaroon);
    GroupBox2 = b.GroupBox("GroupBox2", "LATTICE SUB-DIVISION:", {16, 130, 488, 100});
    auto g2 = b.Inside(GroupBox2);
    Label6 = g2.Label("Label6", "If desired, edit limit for maximum size of slice [m]", {12, 26, 320, 20});
    Edit1 = g2.Edit("Edit1", {340, 22, 120, 24});
    Button1 = g2.Button("Button1", "Exercise option to sub-divide", {12, 58, 250, 30})
                  .OnClick(this, &TDiv_LatticeDlg::Click_Exercise);
    OKBtn = b.Button("OKBtn", "Continue", {110, 242, 130, 30}).Default().OnClick(this, &TDiv_LatticeDlg::Click_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel (Undo)", {270, 242, 140, 30})
                    .Cancel()
                    .OnClick(this, &TDiv_LatticeDlg::Click_Cancel);
    GroupBox3 = b.GroupBox("GroupBox3", "NOTES:", {16, 284, 488, 104});
    auto g3 = b.Inside(GroupBox3);
    Label7 = g3.Label("Label7", "- For quick or trial calculations ignore sub-dividion.", {12, 20, 466, 20});
    Label8 = g3.Label("Label8", "- Accuracy depends on element size.  Try sub-dividing until result is stable.",
                      {12, 44, 466, 20});
    Label9 = g3.Label("Label9", "- 'Cancel' will return the lattice to its condition on entry to the dialogue.",
                      {12, 68, 466, 20});
    OnCreate = [this](TObject* s) { OnCreate_DivL(s); };
    OnShow = [this](TObject* s) { OnShow_DivL(s); };
}

void TDiv_LatticeDlg::OnCreate_DivL(TObject*) {
    SetTop(ScreenUnit200 - 2 * ScreenUnit4);
    SetLeft(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4);
    Subdivided = false;
}

void TDiv_LatticeDlg::OnShow_DivL(TObject*) {
    LongestLength = LongestUnitOfClass(SliceClass);
    Label2->SetCaption(ClassText(SliceClass));
    const double* limit = SuggestedLimit(SliceClass);
    Label4->SetCaption(limit ? StrFixed(*limit, 8, 6) : "0.10");
    ShowNumber(Label5, LongestLength, StrFixedFit(LongestLength, 8, 6));
    Edit1->SetText(Label4->Caption());
}

void TDiv_LatticeDlg::Click_Exercise(TObject* Sender) {
    TInputCheck in(*this);
    const double limit = in.Real(Edit1).Positive();
    if (!in.Passed()) return;
    MaxSliceLength = limit;
    if (double* g = SuggestedLimit(SliceClass)) *g = limit;
    int status = 0;
    switch (SliceClass) {
        case 'A':
        case 'B': SubdivideUnits(status, 1, true, MaxSliceLength, 2, &OfferedCuts); break;
        case 'C': CutSeriesOfTypes("SKEWQ", "SOLEN", MaxSliceLength); break;
        case 'D': CutSeriesOfTypes("SBEND", "RBEND", MaxSliceLength); break;
        default: break;
    }
    // The magnets that carry an orbit's path stay whole: the message names those of the class asked for.
    std::vector<int> whole = PathMagnetsLeftWhole(true, {}, MaxSliceLength);
    if (SliceClass == 'C' || SliceClass == 'D') {
        const char* t1 = SliceClass == 'C' ? "SKEWQ" : "SBEND";
        const char* t2 = SliceClass == 'C' ? "SOLEN" : "RBEND";
        std::erase_if(whole, [&](int i) { return !(UnitType[i] == t1 || UnitType[i] == t2); });
    }
    if (const std::string text = PathMagnetsLeftWholeText(whole, false); !text.empty())
        MessageBox(text, "INFORMATION", MB_OK | MB_ICONINFORMATION);
    Subdivided = true;
    Click_OK(Sender);
}

void TDiv_LatticeDlg::Click_OK(TObject*) { SetModalResult(Subdivided ? 4 : mrOk); }

void TDiv_LatticeDlg::Click_Cancel(TObject*) { SetModalResult(Subdivided ? 3 : mrCancel); }

void RestoreOfferedLattice(int& status, int fileNumber) {
    int count = 0;
    TStateBackup before;
    before.KeepRowTables();
    before.Keep(UnitCount);
    // The store holds the unit data only: the kicks and misalignments of the cut lattice go back to the rows
    // that its slices were cut from.
    std::optional<TUncutInputs> uncut;
    if (fileNumber == OfferStore && OfferedCuts.Holds(UnitCount)) uncut.emplace(OfferedCuts);
    LoadTempTables(status, 190, fileNumber, count, 1);
    if (status != StatusStoreOk) return before.Restore();
    // The store holds units 1..count; the rows a cut added after them are cleared.
    for (int j = count + 1; j <= MaxPositions; ++j)
        if (!(UnitType[j] == BlankType) || !(UnitName[j] == BlankName)) ClearUnitAndInput(j);
    if (uncut && count == OfferedCuts.Units()) uncut->Put();
    if (fileNumber == OfferStore) OfferedCuts.Clear();
    UnitCount = count;
}

void ExecDiv_LatticeDlg(TComponent* window, int& result, char classLetter) {
    // A sub-divided lattice would become the central one, which a set orbit still returns to.
    if (RefuseWhileOrbitSet()) {
        result = mrCancel;
        return;
    }
    int status = 0;
    SaveTempTables(status, 190, OfferStore, UnitCount);
    if (status == StatusStoreOk) OfferedCuts.Start(UnitCount);
    else OfferedCuts.Clear();
    // The store holds the unit data; the kicks and misalignments that a cut moves are kept here.
    TStateBackup inputs;
    ForEachRowTable(RowRole::UnitInput, [&](auto& t) { inputs.Keep(t); });

    auto dialog = MakeForm<TDiv_LatticeDlg>(window);
    dialog->SliceClass = classLetter;
    result = dialog->ShowModal();
    dialog.reset();

    if (result == 3) {
        RestoreOfferedLattice(status, OfferStore);
        if (status == StatusStoreOk) inputs.Restore();
        return;
    }
    if (result != 4) return;

    StatusFlags[LatticePresent] = true;
    for (int k = 4; k <= 39; ++k)
        if (k < 25 || (k >= 28 && k <= 32) || k >= 34) StatusFlags[k] = false;
    bool failed = false;
    if (StatusFlags[TwissValid]) {
        CalcOptics(status, window, StatusFlags[MatricesValid], StatusFlags[GeometryValid], StatusFlags[TwissValid],
                   StatusFlags[SigmaValid]);
        failed = status != 1;
    } else {
        CalcCoupledOptics(status, window, StatusFlags[MatricesValid], StatusFlags[GeometryValid],
                          StatusFlags[TengEdwardsValid], StatusFlags[SigmaValid]);
        failed = status != 1;
    }
    if (!failed) {
        CalcLongTwiss(status, window);
        failed = status != 1;
    }
    if (failed) {
        result = 3;
        MessageBox("Lattice may be damaged or lost. It may be necessary to use \"Recovery of original lattice\" in "
                   "Menu \"File\".",
                   "UNFORESEEN ERROR", MB_OK | MB_ICONERROR);
        return;
    }
    KeepRecoveryLattice(status);
    OffAxisOrbits[1].PhaseX = MuX[UnitCount + 1];
    OffAxisOrbits[1].PhaseZ = MuZ[UnitCount + 1];
    // The lattice now differs from its file: the last character of the name before ".lat" becomes '*'.
    std::string& name = Settings.LatticePath;
    if (name.size() > 4) name[name.size() - 5] = '*';
}

}  // namespace latticor
