// The selection part of the chamber and gap tools.
#include "editor/UnitSelection.h"

#include <algorithm>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"

namespace latticor {

// Lets dialogs derived from this class pick lattice units by a search text and an index range.
// BuildSelection creates the controls and routes clicks on the basis group to SetBasis.
// FirstIndex, LastIndex and UnitTotal must be set before ShowRange and SetBasis fill the fields
// from them. When an action starts, CheckRange turns the fields back into indices and
// TakeSearchText fixes the search text; after that Selected can be asked about one index at a
// time.
TRadioGroup* TCustomSelectDlg::BuildSelection(TFormBuilder& b, const char* groupName) {
    Label12 = b.Label("Label12", "1.  CHOOSE BASIS FOR SELECTION :", {16, 12, 330, 20}).FontColor(clNavy);
    basisGroup_ = b.RadioGroup(groupName, "", {16, 32, 330, 92},
                               {"Element name (12 char.max.)", "Alias name of element (30char. max.)",
                                "Element type (5 char. max.)"});
    Label11 = b.Label("Label11", "2.  ENTER SEARCH STRING :", {16, 134, 190, 20}).FontColor(clNavy);
    Edit0 = b.Edit("Edit0", {206, 130, 140, 24});
    GroupBox2 = b.GroupBox("GroupBox2", "3. DEFINE RANGE IN LATTICE :", {16, 166, 330, 116});
    auto g = b.Inside(GroupBox2);
    Label16 = g.Label("Label16", "Enter index of first element", {12, 24, 200, 20});
    Edit5 = g.Edit("Edit5", {220, 20, 96, 24});
    Label19 = g.Label("Label19", "Enter index of last element", {12, 56, 200, 20});
    Edit6 = g.Edit("Edit6", {220, 52, 96, 24});
    Label20 = g.Label("Label20", "", {12, 86, 310, 20});
    basisGroup_->OnClick = [this](TObject*) { SetBasis(basisGroup_->ItemIndex()); };
    return basisGroup_;
}

void TCustomSelectDlg::ShowRange() {
    Edit5->SetText(StrInt(FirstIndex, 5));
    Edit6->SetText(StrInt(LastIndex, 5));
    Label20->SetCaption("[For full lattice enter indices 1 to " + StrInt(UnitTotal, 5) + "]");
}

void TCustomSelectDlg::SetBasis(int basis) {
    SelectBasis = std::clamp(basis, 0, 2);
    // On a call from the group's own click handler the index already agrees and is not set again.
    if (basisGroup_->ItemIndex() != SelectBasis) basisGroup_->SetItemIndex(SelectBasis);
    // The clamp protects the array reads below; FirstIndex itself stays as it is.
    const int i = std::clamp(FirstIndex, 1, MaxPositions);
    switch (SelectBasis) {
        case 0:
            Edit0->SetMaxLength(12);
            Edit0->SetText(UnitName[i].view());
            break;
        case 1:
            Edit0->SetMaxLength(30);
            Edit0->SetText(UnitAlias[i].view());
            break;
        default:
            Edit0->SetMaxLength(5);
            Edit0->SetText(UnitType[i].view());
            break;
    }
    if (Visible()) Edit0->SetFocus();
}

void TCustomSelectDlg::CheckRange(TInputCheck& in) {
    int first = in.Integer(Edit5, CodeBadValue).Positive();
    int last = in.Integer(Edit6, CodeBadValue).Positive();
    if (!in.Passed()) return;
    // Indices typed as 40 and 10 are taken as 10 to 40. The texts change places too, so that Edit6
    // shows the larger index if the next test refuses it.
    if (last < first) {
        std::swap(first, last);
        const std::string t = Edit5->Text();
        Edit5->SetText(Edit6->Text());
        Edit6->SetText(t);
    }
    if (!in.Require(last <= UnitTotal, CodeOutOfRange, Edit6)) return;
    // The stored range changes only after the checks have passed, so a refusal leaves the former
    // one.
    FirstIndex = first;
    LastIndex = last;
}

// Has to run before Selected, which compares with the stored SearchText and not with the edit
// field.
void TCustomSelectDlg::TakeSearchText() {
    SearchText = Trim(Edit0->Text());
    if (SelectBasis == 2) SearchText = UpperCase(SearchText);
}

bool TCustomSelectDlg::Selected(int i) {
    switch (SelectBasis) {
        case 0: Candidate = UnitName[i].str(); break;
        case 1: Candidate = UnitAlias[i].str(); break;
        default: Candidate = UnitType[i].str(); break;
    }
    return MatchWildcard(SearchText, Candidate);
}

int TCustomSelectDlg::AskUnit(int i) {
    return MessageBox("Unit " + StrInt(i, 5) + " " + UnitName[i].str() + " " + UnitAlias[i].str() + " " +
                          UnitType[i].str(),
                      "Update this unit YES/NO?", MB_YESNOCANCEL | MB_ICONQUESTION);
}

std::string UpdatedText(int count) { return StrInt(count, 5) + " units found and updated."; }

}  // namespace latticor
