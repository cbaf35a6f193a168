// The magnet gap tool.
#include "editor/Mag_HGap.h"

#include <string_view>

#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

// Writes one half gap to the units of an index range that match the search and whose type uses gap
// data. Both buttons follow the same path: CheckData validates the entries and stores them, the
// loop filters by Selected and then by NeedsGapData, and Summary reports the counts. One button
// writes to every such unit at once, the other asks before each. The range must be set before the
// dialog is shown, because the show handler reads FirstIndex.
bool NeedsGapData(int i) {
    const std::string_view t = UnitType[i].view();
    // A closing line carries its repeat count after the two brackets, so bracket lines are
    // recognised by prefix, while the types below must match exactly.
    if (t.empty() || UnitType[i] == BlankType || t.starts_with("((") || t.starts_with("))")) return false;
    for (std::string_view k : {"DRIFT", "HPU", "VPU", "HVPU", "MARK", "SCATR", "THINQ", "MPOLE", "EPOLE"})
        if (t == k) return false;
    return true;
}

TCustomGapDlg::TCustomGapDlg(TComponent* owner) : TCustomSelectDlg(owner) {
    TFormBuilder b(*this, "CustomGapDlg", "SET  MAGNET  GAPS  IN  CUSTOM-SELECTED  UNITS", 760, 420);
    b.Font("Times New Roman", -14);
    b.At(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4, ScreenUnit200 - 2 * ScreenUnit4);
    RadioGroup1 = BuildSelection(b, "RadioGroup1");
    GroupBox1 = b.GroupBox("GroupBox1", "4. ENTER GAP DATA :", {362, 12, 382, 150});
    auto g = b.Inside(GroupBox1);
    Label1 = g.Label("Label1", "For dipoles enter half-height of magnet gap [m]", {12, 26, 360, 20});
    Label3 = g.Label("Label3", "OR", {12, 52, 60, 20});
    Label2 = g.Label("Label2", "For lenses enter radius of inscribed circle [m]", {12, 78, 360, 20});
    Edit1 = g.Edit("Edit1", {12, 108, 140, 24}).MaxLength(12);
    GroupBox0 = b.GroupBox("GroupBox0", "NOTES:", {16, 292, 728, 78});
    auto n = b.Inside(GroupBox0);
    Label14 = n.Label("Label14",
                      "- The question mark \"?\" may be used as a wild card. The search string is case sensitive.",
                      {10, 18, 708, 18});
    Label6 = n.Label("Label6",
                     "- Gap data is used for the calculation of pole-tip fields, magnetic images, electric gradients "
                     "and Einzel lenses.",
                     {10, 36, 708, 18});
    Label4 = n.Label("Label4", "- Gap data is not needed for drift spaces or thin lenses .", {10, 54, 708, 18});
    ApplyBtn = b.Button("ApplyBtn", "Apply to all units found", {16, 380, 210, 30})
                   .Default()
                   .OnClick(this, &TCustomGapDlg::Click_Apply);
    Button1 = b.Button("Button1", "Confirm one by one", {240, 380, 180, 30}).OnClick(this, &TCustomGapDlg::Click_OneByOne);
    OKBtn = b.Button("OKBtn", "Quit", {604, 380, 140, 30}, mrOk);
    OnShow = [this](TObject* s) { OnShow_Gap(s); };
}

void TCustomGapDlg::OnShow_Gap(TObject*) {
    ShowRange();
    SetBasis(2);
    const int i = FirstIndex;
    // The range test comes first because NeedsGapData indexes the unit table with i. If the first
    // unit is outside the table or uses no gap data, the fields start from a lens type and 0.1 m
    // instead.
    if (i >= 1 && i <= MaxPositions && NeedsGapData(i)) {
        Edit1->ShowValue(HalfGap[i], FitNumber(HalfGap[i], FloatToStr(HalfGap[i]), 12));
    } else {
        Edit0->SetText("QUADR");
        Edit1->SetText("0.1");
    }
}

bool TCustomGapDlg::CheckData() {
    TInputCheck in(*this);
    const double gap = in.Real(Edit1).NotNegative(632);
    CheckRange(in);
    // GapValue and the search text are taken over only after all checks have passed, so a rejected
    // entry leaves the earlier values in force. A gap of 0 is accepted.
    if (!in.Passed()) return false;
    GapValue = gap;
    TakeSearchText();
    return true;
}

// Separates a search that matched nothing from one that matched only types without gap data. An
// updated count of 0 can still reach the last branch, when each unit was answered with No.
void TCustomGapDlg::Summary(int found, int gapUnits, int updated) {
    if (found == 0) ShowMessage("No units found with criteria.");
    else if (gapUnits == 0) ShowMessage("Units found but not types needing magnet gap data.");
    else ShowMessage(UpdatedText(updated));
}

// Units of the other types keep their half gap: a field-defined electric multipole's strength is divided by it.
void TCustomGapDlg::Click_Apply(TObject*) {
    if (!CheckData()) return;
    int found = 0, gapUnits = 0;
    for (int i = FirstIndex; i <= LastIndex; ++i) {
        if (!Selected(i)) continue;
        ++found;
        if (!NeedsGapData(i)) continue;
        HalfGap[i] = GapValue;
        ++gapUnits;
    }
    // The gap unit count also serves as the updated count, since each unit counted here was
    // written.
    Summary(found, gapUnits, gapUnits);
}

void TCustomGapDlg::Click_OneByOne(TObject*) {
    if (!CheckData()) return;
    int found = 0, gapUnits = 0, updated = 0;
    for (int i = FirstIndex; i <= LastIndex; ++i) {
        if (!Selected(i)) continue;
        ++found;
        if (!NeedsGapData(i)) continue;
        ++gapUnits;
        const int answer = AskUnit(i);
        // Cancel ends the run without a summary, and units already confirmed keep their new gap.
        // Without a cancel, the answers Yes, No, Yes give 3 gap units and 2 updated.
        if (answer == IDCANCEL) return;
        if (answer == IDYES) {
            HalfGap[i] = GapValue;
            ++updated;
        }
    }
    Summary(found, gapUnits, updated);
}

void ExecCustomGapDlg(TComponent* owner, int first, int last, int& modalResult, int unitCount) {
    auto dialog = MakeForm<TCustomGapDlg>(owner);
    dialog->FirstIndex = first;
    dialog->LastIndex = last;
    dialog->UnitTotal = unitCount;
    modalResult = dialog->ShowModal();
}

}  // namespace latticor
