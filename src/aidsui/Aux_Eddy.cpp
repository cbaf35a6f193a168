// The eddy-current selection and summary dialogs.
#include "aidsui/Aux_Eddy.h"

#include <string>

#include "aidsui/AidEddy.h"
#include "aidsui/Plt_Eddy.h"
#include "beam/EddyUnits.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// Lets the user choose which dipoles and quadrupoles carry an eddy-current set, and opens the
// calculators and the error plot for them. The two left lists show the lattice's magnets, the two
// right ones mirror AuxEddySets. A list line is also the key to its unit: EddyLinePosition reads
// the unit index back from its start, and the set is found from that. Showing the form rebuilds
// all four lists; after that each handler that adds or deletes a set changes the list line with
// it. The summary form only reads the sets.
constexpr TColor Tint = TColor(0xFFFFCC);      // $CCFFFF
constexpr TColor Yellowish = TColor(0xFFFF80);  // $80FFFF
constexpr const char* ListHeading = "1st in series___Name____________No. in series";
constexpr const char* SelectionError = "Unexpected error when handling selection.";

void NoAction(std::string_view text) { MessageBox(text, "NO ACTION", MB_OK | MB_ICONINFORMATION); }

bool IsBend(int i) { return UnitType[i] == "SBEND" || UnitType[i] == "RBEND"; }

// Counts from the given index to the end of the lattice, that index included.
int CountNamed(const TUnitName& name, int from) {
    int n = 0;
    for (int i = from; i <= UnitCount; ++i) n += UnitName[i] == name;
    return n;
}

// Gives -1 for an empty list as well as for no selection, so callers need only one test.
int Selected(TListBox* list) { return list->Items().Count() > 0 ? list->ItemIndex() : -1; }

}  // namespace

std::string EddyListLine(int position, int count) {
    // The resize pads a short name and cuts one longer than 12 characters, so the name in a line
    // may be incomplete and the unit has to be found by its number. Position 7, name B1 and count
    // 12 give "   7____B1          ____  12".
    std::string name(UnitName[position].view());
    name.resize(12, ' ');
    std::string line = StrInt(position, 4) + "____" + name + "____" + StrInt(count, 4);
    if (line.size() > 41) line.resize(41);
    return line;
}

bool EddyLinePosition(const std::string& line, int& position) {
    // For "   7____B1" the part before the first underscore trims to "7". A line without an
    // underscore, such as "None", is taken whole and then fails as a number.
    const std::string head = Trim(line.substr(0, line.find('_')));
    long long v = 0;
    int errorPos = 0;
    // The range test matters because callers use the result directly as an index into the unit
    // arrays, which are counted from 1. On failure position keeps its old value.
    if (head.empty() || !ValInt(head, v, errorPos) || errorPos != 0 || v < 1 || v > UnitCount) return false;
    position = int(v);
    return true;
}

bool AddEddySet(const std::string& line) {
    int p = 0;
    const int k = FreeEddySet();
    // Both the line and the free slot are checked before anything is stored, so a refusal leaves
    // the sets unchanged. A full memory gives -1 and is caught by k < 1.
    if (!EddyLinePosition(line, p) || k < 1) {
        NoAction(SelectionError);
        return false;
    }
    // Fields not assigned below keep what ClearedEddySet gives them. The set is filled as a local
    // copy and stored in one step at the end.
    TEddySet s = ClearedEddySet();
    s.UnitIndex = p;
    s.Name = UnitName[p];
    s.TypeKey = UnitType[p];
    s.WallThickness = 0.0015;
    s.WallResistivity = 7.2e-7;
    s.LaminationThickness = 0.0015;
    s.EndPlateThickness = 0.05;
    s.LaminationResistivity = 1e-7;
    s.EndPlateResistivity = 1e-7;
    s.RampStartField = 0.5;
    s.RampEndField = 1.5;
    s.RampDuration = 1.0;
    AuxEddySets[k] = s;
    return true;
}

TEddyCurrentDlg::TEddyCurrentDlg(TComponent* owner) : TForm(owner), OwnerWindow(owner) {
    TFormBuilder b(*this, "EddyCurrentDlg", "SELECT/REVIEW  UNITS  FOR   EDDY  CURRENT CALCULATIONS", 868, 487);
    b.Colour(clSilver)
        .Font("Times New Roman", 13, fsBold)
        .Position(poDesigned)
        .At(ScreenUnit100 - ScreenUnit2, ScreenUnit200 - 2 * ScreenUnit4);
    const std::string hint = "Double click unit to transfer to the righthand list box.";
    Panel1 = b.Panel("Panel1", "", {8, 8, 424, 398});
    auto p1 = b.Inside(Panel1);
    p1.Label("Label13", "INVENTORIES :", {8, 6, 300, 18});
    p1.Label("Label1", "DIPOLES", {8, 28, 200, 18});
    p1.Label("Heading1", ListHeading, {8, 46, 404, 16});
    ListBox1 = p1.ListBox("ListBox1", {8, 64, 406, 140}).Hint(hint);
    p1.Label("Label2", "QUADRUPOLES", {8, 212, 200, 18});
    p1.Label("Heading3", ListHeading, {8, 230, 404, 16});
    ListBox3 = p1.ListBox("ListBox3", {8, 248, 406, 140}).Hint(hint);
    Panel2 = b.Panel("Panel2", "", {440, 8, 420, 398});
    auto p2 = b.Inside(Panel2);
    p2.Label("Label7", "UNITS  WITH,  OR SELECTED TO RECEIVE,  EDDY CURRENT DATA :", {8, 6, 404, 18});
    p2.Label("Label14", "DIPOLES", {8, 28, 200, 18});
    p2.Label("Heading2", ListHeading, {8, 46, 404, 16});
    ListBox2 = p2.ListBox("ListBox2", {8, 64, 402, 110}).Color(Tint);
    p2.Label("Label8", "QUADRUPOLES", {8, 180, 200, 18});
    p2.Label("Heading4", ListHeading, {8, 198, 404, 16});
    ListBox4 = p2.ListBox("ListBox4", {8, 216, 402, 110}).Color(Tint);
    p2.Label("Label9", "[Up to 25 units can be stored with eddy-current data.]", {8, 330, 404, 16});
    p2.Label("Label10", "[Double-clicking also calls eddy curent calculator.]", {8, 346, 404, 16});
    p2.Label("Label11", "SELECTED UNIT :", {8, 372, 110, 18});
    StaticText1 = p2.StaticText("StaticText1", "**None**", {120, 370, 290, 20}).Border(sbsSunken);
    b.Label("Label16",
            "WARNING :  Make sure magnets are not subdivided.  Subdivided units artificially alter the eddy current "
            "distribution!",
            {8, 414, 852, 18})
        .Color(Yellowish);
    Button1 = b.Button("Button1", "Delete selection", {8, 446, 150, 32}).OnClick(this, &TEddyCurrentDlg::OnClick_Delete);
    Button2 = b.Button("Button2", "Calculate eddy currents", {166, 446, 180, 32})
                  .OnClick(this, &TEddyCurrentDlg::OnClick_Calculate);
    Button3 = b.Button("Button3", "Show field errors", {354, 446, 150, 32})
                  .OnClick(this, &TEddyCurrentDlg::OnClick_ShowErrors);
    OKBtn = b.Button("OKBtn", "OK Finished ", {740, 446, 120, 32}).Default().OnClick(this, &TEddyCurrentDlg::OnClick_OK);

    // The flag passed along tells the shared handlers whether they serve dipoles or quadrupoles;
    // it selects the message texts and the calculator.
    ListBox1->OnDblClick = [this](TObject*) { OnDblClick_Inventory(ListBox1, ListBox2, true); };
    ListBox3->OnDblClick = [this](TObject*) { OnDblClick_Inventory(ListBox3, ListBox4, false); };
    ListBox2->OnDblClick = [this](TObject*) { OnDblClick_EddyList(ListBox2, true); };
    ListBox4->OnDblClick = [this](TObject*) { OnDblClick_EddyList(ListBox4, false); };
    ListBox2->OnClick = [this](TObject*) { OnClick_EddyList(ListBox2, ListBox4); };
    ListBox4->OnClick = [this](TObject*) { OnClick_EddyList(ListBox4, ListBox2); };
    OnShow = [this](TObject* s) { OnShow_Dlg(s); };
}

void TEddyCurrentDlg::OnShow_Dlg(TObject*) {
    ListBox1->Clear();
    ListBox3->Clear();
    for (int i = 1; i <= UnitCount; ++i) {
        if (UnitName[i] == BlankName || UnitName[i].view().empty() || !IsEddyMagnet(i)) continue;
        bool earlier = false;
        // Units with the same name form one series, listed once at its first member. With QF at 1
        // and 3, unit 1 gives a line with count 2, and unit 3 is skipped because the scan finds
        // unit 1. Counting from i therefore covers the whole series.
        for (int e = 1; e < i && !earlier; ++e) earlier = UnitName[e] == UnitName[i];
        if (earlier) continue;
        (IsBend(i) ? ListBox1 : ListBox3)->Items().Add(EddyListLine(i, CountNamed(UnitName[i], i)));
    }
    // This placeholder is not a unit; OnDblClick_Inventory compares with the same text to turn it
    // away.
    for (TListBox* l : {ListBox1, ListBox3})
        if (l->Items().Count() == 0) l->Items().Add("None");
    // Sets follow their magnets by name; a set whose magnet is gone is deleted.
    const int n = AnchorEddySetsByName();
    ListBox2->Clear();
    ListBox4->Clear();
    // Anchoring has to come first, since it can change both the unit indices and the number of
    // sets shown here.
    for (int k = 1; k <= n; ++k) {
        // The count starts at unit 1, not at p, so it covers the whole series even if p is not its
        // first member.
        const int p = AuxEddySets[k].UnitIndex;
        (IsBend(p) ? ListBox2 : ListBox4)->Items().Add(EddyListLine(p, CountNamed(UnitName[p], 1)));
    }
    StaticText1->SetCaption("**None**");
}

// Passing nullptr clears the selection in all four lists.
void TEddyCurrentDlg::ClearSelectionsBut(TListBox* keep) {
    for (TListBox* l : {ListBox1, ListBox2, ListBox3, ListBox4})
        if (l != keep) l->SetItemIndex(-1);
}

void TEddyCurrentDlg::OnDblClick_Inventory(TListBox* inventory, TListBox* eddyList, bool dipoles) {
    const int k = Selected(inventory);
    if (k < 0 || inventory->Items()[k] == "None") {
        NoAction(dipoles ? "No suitable dipoles available." : "No suitable quadrupoles available.");
        return;
    }
    // Tested ahead of AddEddySet, which would report a full memory only with its general selection
    // error.
    if (FreeEddySet() == -1) {
        NoAction("Eddy Current memory is full.");
        return;
    }
    const std::string line = inventory->Items()[k];
    // The comparison is on the whole line, which works because both lists are built by
    // EddyListLine: the same position, name and count give the same text.
    if (eddyList->Items().IndexOf(line) >= 0) {
        NoAction(dipoles ? "Selection is already in the eddy current memory."
                         : "Selection is already in theveddy current memory.");
        return;
    }
    // The right-hand list gets its line only after the set is stored, so a failure leaves no line
    // without a set.
    if (!AddEddySet(line)) return;
    const int added = eddyList->Items().Add(line);
    eddyList->SetItemIndex(added);
    StaticText1->SetCaption(line);
    ClearSelectionsBut(eddyList);
}

// Opens the calculator for the selected unit and then acts on how it was closed: cancelled, data
// deleted, or kept. The "Calculate eddy currents" button comes through here too.
void TEddyCurrentDlg::OnDblClick_EddyList(TListBox* eddyList, bool dipoles) {
    const int k = Selected(eddyList);
    if (k < 0) {
        NoAction("First select a magnet from one of the list boxes.");
        return;
    }
    int p = 0;
    if (!EddyLinePosition(eddyList->Items()[k], p)) {
        NoAction(SelectionError);
        return;
    }
    ClearSelectionsBut(eddyList);
    int setIndex = -1, result = 2;
    if (dipoles) ExecEddyInputD_Dlg(OwnerWindow, p, setIndex, result);
    else ExecEddyInputQ_Dlg(OwnerWindow, p, setIndex, result);
    if (result == mrCancel) return;  // Esc or the close box: the set as it was
    if (result == EddyDataDeleted) {
        // The set is deleted by the unit's name, and its line is removed with it to keep list and
        // sets in step.
        DeleteEddySet(-1, UnitName[p].view());
        eddyList->Items().Delete(k);
        eddyList->SetItemIndex(-1);
        StaticText1->SetCaption("**None**");
        return;
    }
    // The set is looked up again after the calculator closes, and without one there is nothing to
    // confirm.
    const int s = EddySetOfUnit(p);
    if (s < 1) return;
    const bool pipe = AuxEddySets[s].ChamberIncluded, yoke = AuxEddySets[s].YokeIncluded;
    // A set with neither pipe nor yoke included has no results to report, so no confirmation
    // appears.
    if (!pipe && !yoke) return;
    const std::string what = pipe && yoke ? "pipe and yoke" : (pipe ? "pipe" : "yoke");
    MessageBox("New " + std::string(dipoles ? "dipole " : "quadrupole ") + what + " data checked, calculated and stored.",
               "CONFIRMATION", MB_OK);
}

void TEddyCurrentDlg::OnClick_EddyList(TListBox* clicked, TListBox* other) {
    // Keeps at most one of the two right-hand lists selected. The buttons depend on this: delete
    // acts on both lists, while calculate and show errors look at the dipoles first.
    other->SetItemIndex(-1);
    const int k = Selected(clicked);
    if (k >= 0) StaticText1->SetCaption(clicked->Items()[k]);
}

void TEddyCurrentDlg::OnClick_Delete(TObject*) {
    if (Selected(ListBox2) < 0 && Selected(ListBox4) < 0) {
        NoAction("First select a dipole or quadrupole to delete.");
        return;
    }
    for (TListBox* l : {ListBox2, ListBox4}) {
        const int k = Selected(l);
        if (k < 0) continue;
        int p = 0;
        // The unit is read from the line before that line is deleted, as the line is the only link
        // to the set.
        if (!EddyLinePosition(l->Items()[k], p)) {
            NoAction(SelectionError);
            return;
        }
        DeleteEddySet(-1, UnitName[p].view());
        l->Items().Delete(k);
    }
    ClearSelectionsBut(nullptr);
    StaticText1->SetCaption("**None**");
}

void TEddyCurrentDlg::OnClick_Calculate(TObject*) {
    // With nothing selected the call goes to the quadrupole list, where the handler shows the
    // request to select a magnet.
    if (Selected(ListBox2) >= 0) OnDblClick_EddyList(ListBox2, true);
    else OnDblClick_EddyList(ListBox4, false);
}

void TEddyCurrentDlg::OnClick_ShowErrors(TObject*) {
    TListBox* list = Selected(ListBox2) >= 0 ? ListBox2 : (Selected(ListBox4) >= 0 ? ListBox4 : nullptr);
    if (!list) {
        NoAction("First select a dipole or quadrupole.");
        return;
    }
    int p = 0;
    if (!EddyLinePosition(list->Items()[Selected(list)], p)) {
        NoAction(SelectionError);
        return;
    }
    const int k = EddySetOfUnit(p);
    // The index is tested first, so that AuxEddySets is not read when the unit has no set. A set
    // that was only selected, with neither part included, has nothing to plot.
    if (k < 1 || !(AuxEddySets[k].ChamberIncluded || AuxEddySets[k].YokeIncluded)) {
        MessageBox("Selected unit has no time constants. Click \"Calculate Eddy Currents\".",
                   "FIRST CALCULATE TIME CONSTANT(S)", MB_OK);
        return;
    }
    PlotWindow = ShowEddyWindow(this, p, k);
}

void TEddyCurrentDlg::OnClick_OK(TObject*) {
    // The first free slot is 1 only while slot 1 is empty, so the flag is true as soon as that
    // slot holds a set. The sets themselves were changed by the earlier handlers; OK adds only
    // this flag.
    StatusFlags[EddyDataPresent] = FreeEddySet() != 1;
    SetModalResult(mrOk);
}

TECSummary_Dlg::TECSummary_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "ECSummary_Dlg", "EDDY  CURRENT  SUMMARY", 313, 280);
    b.Colour(clSilver)
        .Font("Times New Roman", 13, fsBold)
        .Position(poDesigned)
        .At(ScreenUnit200 + ScreenUnit100 - 2 * ScreenUnit4, ScreenUnit100 + ScreenUnit40 - 2 * ScreenUnit4);
    b.Label("Label1", "Units with valid data for yoke and/or vacuum pipe", {8, 8, 297, 18});
    ListBox1 = b.ListBox("ListBox1", {8, 30, 297, 156});
    b.Label("Label2", "Data can be edited/created in the Main Window in the menu Aids/Eddy current calculator",
            {8, 192, 297, 36})
        ->SetWordWrap(true);
    CloseBtn = b.Button("CloseBtn", "Close", {106, 238, 100, 32}, mrOk).Default();
    // The list is filled once, during construction. All slots are visited, and those with neither
    // pipe nor yoke are passed over; a set named QF with only a pipe reads "QF_pipe_no yoke".
    for (int k = 1; k <= AuxSetCount; ++k) {
        const TEddySet& s = AuxEddySets[k];
        if (!s.ChamberIncluded && !s.YokeIncluded) continue;
        ListBox1->Items().Add(std::string(s.Name.view()) + "_" + (s.ChamberIncluded ? "pipe_" : "no pipe_") +
                              (s.YokeIncluded ? "yoke" : "no yoke"));
    }
    if (ListBox1->Items().Count() == 0) ListBox1->Items().Add("No units with EC data");
    ListBox1->SetItemIndex(-1);
}

int ExecEddyCurrentDlg(TComponent* owner) {
    auto dialog = MakeForm<TEddyCurrentDlg>(owner);
    return dialog->ShowModal();
}

int ExecECSummary_Dlg(TComponent* owner) {
    auto dialog = MakeForm<TECSummary_Dlg>(owner);
    return dialog->ShowModal();
}

}  // namespace latticor
