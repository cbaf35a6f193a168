// The inventory window.
#include "frame/Inventor.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "frame/FindUnit.h"
#include "platform/FormBuilder.h"

namespace latticor {

namespace {

// Whether unit i belongs to inventory entry 1..24 (the angle conditions test the stored angles).
bool InEntry(int entry, int i) {
    // The type key alone decides an entry except for the bends, whose keys serve both planes and
    // need an angle as well.
    const std::string_view t = UnitType[i].view();
    const bool bend = t == "SBEND" || t == "RBEND", ebend = t == "EBEND" || t == "EDEFL";
    switch (entry) {
        case 1: return t == "DRIFT";
        case 2: return t == "MARK";
        // The horizontal entry asks for a zero Z angle and the vertical one for a zero X angle. A
        // bend with X = 0.1 and Z = 0 is therefore horizontal, while one with both angles 0
        // answers to both entries.
        case 3: return bend && BendAngleZ[i] == 0;
        case 4: return bend && BendAngleX[i] == 0;
        case 5: return t == "QUADR";
        case 6: return t == "MHELQ";
        case 7: return t == "THINQ";
        case 8: return t == "SKEWQ";
        case 9: return t == "SEXTU";
        case 10: return t == "MPOLE";
        case 11: return t == "SOLEN";
        case 12: return t == "SCATR";
        case 13: return t == "MATRX";
        case 14: return t == "HPU" || t == "VPU" || t == "HVPU";
        case 15: return t == "HCORR" || t == "VCORR" || t == "HVCOR";
        case 16: return t == "ROTPL";
        case 17: return t == "RFCAV";
        case 18: return IsRfqCellKey(t);
        case 19: return ebend && EBendAngleZ[i] == 0;
        case 20: return ebend && EBendAngleX[i] == 0;
        case 21: return t == "EQUAD";
        case 22: return t == "EHELQ";
        case 23: return t == "EPOLE";
        case 24: return t == "DWIGG";
        default: return false;
    }
}

// An empty name counts as blank too, since the search returns npos for it just as for a name of
// spaces.
bool BlankUnitName(int i) { return UnitName[i].view().find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

TInventoryWnd::TInventoryWnd(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "InventoryWnd", "Inventory of named units", 400, 590);
    b.StayOnTop();
    // The form is 400 wide, so 8 pixels stay free at the right edge: on a screen 1920 wide it
    // starts at 1512.
    b.At(ScreenWidth - 400 - 8, ScreenUnit40);
    ListBox1 = b.ListBox("ListBox1", {10, 10, 380, 200});
    StaticText1 = b.StaticText("StaticText1", "", {10, 218, 380, 20});
    ListBox2 = b.ListBox("ListBox2", {10, 240, 380, 180});
    Label1 = b.Label("Label1", "Double clicking on selection closes dialog and goes to selection.", {10, 426, 380, 20});
    NotesBox = b.GroupBox("NotesBox", "", {10, 450, 380, 96});
    auto g = b.Inside(NotesBox);
    g.Label("Note1", "- Click item in top list box that is of interest.", {6, 6, 366, 18});
    g.Label("Note2", "- Lower list box shows first member of family found and number in family.", {6, 26, 366, 36});
    g.Label("Note3", "- Custom searchs can be made on names etc. with wild cards\"?\".", {6, 64, 366, 18});
    CloseBtn = b.Button("CloseBtn", "Close", {157, 554, 86, 28}, mrCancel).Default().Cancel();
    ListBox1->OnMouseUp = [this](TObject* s, TMouseButton button, TShiftState shift, int x, int y) {
        OnMouseUp_ListBox1(s, button, shift, x, y);
    };
    ListBox2->OnDblClick = [this](TObject* s) { OnDbClick_ListBox2(s); };
    // Enter in a list does what a click does there: the entry of the upper list is listed, the unit of the lower
    // one gone to; elsewhere it presses Close.
    ListBox1->OnKeyDown = [this](TObject* s, WORD& key, TShiftState) {
        if (key != VK_RETURN) return;
        // A key of 0 counts as handled, so this Enter does not go on to press Close, the default
        // button.
        key = 0;
        OnMouseUp_ListBox1(s, mbLeft, {}, 0, 0);
    };
    ListBox2->OnKeyDown = [this](TObject* s, WORD& key, TShiftState) {
        if (key != VK_RETURN) return;
        key = 0;
        OnDbClick_ListBox2(s);
    };
    OnCreate = [this](TObject* s) { OnCreate_Inventory(s); };
}

void TInventoryWnd::OnCreate_Inventory(TObject*) {
    // The row index is used as the entry number of InEntry, with 0 for the custom search, so the
    // rows must keep the order in which they are added. Row 5, the magnetic quadrupoles, is case
    // 5, QUADR; sorting would break this pairing.
    ListBox1->SetSorted(false);
    ListBox1->Items().BeginUpdate();
    for (const char* entry :
         {"Custom search", "Drift spaces", "Markers", "Horizontal magnetic bends", "Vertical magnetic bends",
          "Magnetic quadrupoles", "Helical magnetic quadrupoles", "Magnetic quadrupole thin lenses",
          "Magnetic skew quadrupoles", "Magnetic sextupoles", "Magnetic multi-pole thin lenses", "Solenoids",
          "Scatterers", "User-defined transfer matrices", "Beam position monitors", "Orbit correction dipoles",
          "Rotation planes", "RF cavities", "RFQs", "Horizontal electrostatic bends", "Vertical electrostatic bends",
          "Electrostatic quadrupoles", "Helical electrostatic quadrupoles", "Electrostatic multi-pole thin lenses",
          "Magnetic wiggler/undulator"})
        ListBox1->Items().Add(entry);
    ListBox1->Items().EndUpdate();
    StaticText1->SetCaption("1st index____Name____No. in family");
}

// Lists a name once, at the first unit that bears it, with the size of its family. Names are
// compared pairwise, so the work grows with the square of UnitCount.
void TInventoryWnd::ListFamilies(int entry) {
    ListBox2->Clear();
    const int N = UnitCount;
    for (int i = 1; i <= N; ++i) {
        if (BlankUnitName(i) || !InEntry(entry, i)) continue;
        bool earlier = false;
        for (int j = 1; j < i && !earlier; ++j) earlier = UnitName[j] == UnitName[i];
        if (earlier) continue;
        // The unit itself counts as one and the later namesakes are added. With one name at units
        // 3, 7 and 12, unit 3 gives a family of 3, and 7 and 12 are skipped by the test above.
        int family = 1;
        for (int j = i + 1; j <= N; ++j) family += UnitName[j] == UnitName[i];
        // The unit number has to stay in front of the first underscore, because OnDbClick_ListBox2
        // reads it back from there.
        ListBox2->Items().Add((StrInt(i, 5) + "____" + UnitName[i].str() + "___" + StrInt(family, 5)).substr(0, 30));
    }
    if (ListBox2->Items().Count() == 0) ListBox2->Items().Add("None");
    StaticText1->SetCaption("1st index____Name____No. in series");
}

void TInventoryWnd::CustomSearch() {
    // The cursor's screen row is turned into a table row: cursor row 3 with TopRow 10 is unit 12.
    // Without a cursor the first selected row is proposed.
    int unit = CursorRow > 0 ? CursorRow + TopRow - 1 : SelRowFirst;
    // A row past the last unit wraps round: with 10 units, row 23 becomes 22 % 10 + 1 = 3. The
    // clamp then catches 0, negative rows and an empty lattice.
    if (UnitCount >= 1 && unit > UnitCount) unit = (unit - 1) % UnitCount + 1;
    unit = std::clamp(unit, 1, MaxPositions);
    auto dialog = MakeForm<TUnitDialog>(nullptr);
    // Unit goes in before the basis, because the basis handler reads it to fill the edit.
    dialog->Unit = unit;
    dialog->RadioGroup1->SetItemIndex(ShowAlias ? 1 : 0);
    if (dialog->ShowModal() != mrOk) return;
    const int basis = dialog->RadioGroup1->ItemIndex();
    std::string text = dialog->Edit1->Text();
    // Type keys are upper case, so a type may be typed in either case; names and aliases are
    // matched as typed.
    if (basis == 2) text = UpperCase(text);
    dialog.reset();
    ListBox2->Clear();
    for (int f = 1; f <= UnitCount; ++f) {
        const std::string_view s = basis == 1 ? UnitAlias[f].view() : basis == 2 ? UnitType[f].view() : UnitName[f].view();
        // The cut at 30 characters can shorten a long alias in the list, but the match is made on
        // the whole text.
        if (MatchWildcard(text, s)) ListBox2->Items().Add((StrInt(f, 5) + "____" + std::string(s)).substr(0, 30));
    }
    if (ListBox2->Items().Count() == 0) ListBox2->Items().Add("None");
    StaticText1->SetCaption("Index_____Name/Alias/Type");
}

void TInventoryWnd::OnMouseUp_ListBox1(TObject*, TMouseButton button, TShiftState, int, int) {
    if (button != mbLeft) return;
    // The row comes from the list and not from the mouse position, which lets the Enter handler
    // call this with 0, 0.
    const int entry = ListBox1->ItemIndex();
    if (entry == 0) CustomSearch();
    else if (entry >= 1 && entry <= 24) ListFamilies(entry);
}

void TInventoryWnd::OnDbClick_ListBox2(TObject*) {
    const int k = ListBox2->ItemIndex();
    if (k < 0) return;
    const std::string line = ListBox2->Items()[k];
    if (line == "None") return;
    // Only the part before the first underscore is converted, and atoi skips its leading blanks: "
    // 12____QF" gives 12.
    int unit = std::atoi(line.substr(0, line.find('_')).c_str());
    if (unit < 1) unit = 1;
    InventoryChoice = std::min(unit, MaxPositions);
    SetModalResult(mrOk);
}

void ExecInventoryWnd(TComponent* owner) {
    // Cleared first, so that closing the window without a choice leaves -1 and not the unit of an
    // earlier visit.
    InventoryChoice = -1;
    auto w = MakeForm<TInventoryWnd>(owner);
    w->ShowModal();
}

}  // namespace latticor
