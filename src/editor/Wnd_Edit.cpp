// The edit window.
#include "editor/Wnd_Edit.h"

#include <algorithm>

#include "core/AuxSets.h"
#include "core/DebugWatches.h"
#include "core/Globals.h"
#include "core/GroupCodes.h"
#include "core/LatticeHelpers.h"
#include "core/ShellServices.h"
#include "datasheet/IndexPanel.h"
#include "datasheet/SheetGeometry.h"
#include "editor/BracketExpansion.h"
#include "editor/LatticeCheck.h"
#include "editor/LineCommands.h"
#include "editor/LineMemories.h"
#include "editor/PostEdit.h"
#include "frame/Wnd_Main.h"
#include "platform/MessageBox.h"

namespace latticor {

// Builds the three parts of the window in order: menus, the file dialog, then the click handlers.
// The menu items are kept as members because the check commands compare Sender with CheckDecom,
// SubdivUnit, SubdivAll and Combine to decide how they end.
TEdit_Window::TEdit_Window(TComponent* owner) : TQuarn_Window(owner) {
    SetHelpPage("edit.html");
    SetName("Edit_Window");
    SetCaption("EDIT WINDOW");
    SetColor(clOlive);
    SetClientWidth(1016);
    SetClientHeight(566);
    Font().SetName("Times New Roman");
    Font().SetHeight(-16);

    EditWndMenu = new TMainMenu(this);
    auto add = [](TMenuItem* menu, const char* caption, TShortCut shortCut = scNone) {
        return TMainMenu::AddItem(menu, caption, {}, shortCut);
    };
    auto key = [](WORD k, TShiftState s = {}) { return ShortCut(k, s); };
    OptionsM = EditWndMenu->AddMenu("Options");
    Prior = add(OptionsM, "Back to Main Window", key(VK_F9));
    N1 = add(OptionsM, "-");
    QuitQN = add(OptionsM, "&Quit Latticor", key(WORD('Q'), ssCtrl));
    EditM = EditWndMenu->AddMenu("Edit");
    Inslines = add(EditM, "Insert line(s)", key(VK_INSERT));
    DelLines = add(EditM, "Delete line(s)", key(VK_DELETE));
    UndelLines = add(EditM, "Undelete lines one by one", key(VK_F7));
    N2 = add(EditM, "-");
    Copylines = add(EditM, "Copy line(s)", key(WORD('C'), ssCtrl));
    Cutlines = add(EditM, "Cut line(s)", key(WORD('X'), ssCtrl));
    Pastelines = add(EditM, "Paste line(s)", key(WORD('V'), ssCtrl));
    N3 = add(EditM, "-");
    Inventory = add(EditM, "Inventories...");
    Gotoline = add(EditM, "Go to line...", key(VK_F3));
    FindCount = add(EditM, "Find and count...");
    N4 = add(EditM, "-");
    Globalrename = add(EditM, "Global renaming of units...");
    StructuresM = EditWndMenu->AddMenu("Structures");
    Repntimes = add(StructuresM, "Repeat 'n' times...");
    Invert = add(StructuresM, "Invert structure");
    Reflect = add(StructuresM, "Follow structure with refelction");
    N5 = add(StructuresM, "-");
    CustomCham = add(StructuresM,
                     "Set apertures (vac. chambers) using customised criteria (whole lattice or selected lines)...");
    CustomGap = add(StructuresM, "Set magnet gaps using customised criteria (in whole lattice or selected lines)...");
    AuxDataM = EditWndMenu->AddMenu("Auxiliary_Data");
    Absorbers = add(AuxDataM, "Edit/enter data for scatterers...");
    Matrices = add(AuxDataM, "Edit/enter user-specified matrices...");
    RFCavity = add(AuxDataM, "Edit/enter advanced RF cavity data...");
    RFQCell = add(AuxDataM, "Edit/enter additional data for RFQs...");
    HelicalDip = add(AuxDataM, "Edit/enter additional data for helical magnetic dipoles...");
    ElecBend = add(AuxDataM, "Edit/enter additional data for electrostatic bends...");
    Helical = add(AuxDataM, "Edit/enter additional data for helical quadrupoles...");
    Wiggler = add(AuxDataM, "Edit/enter additional data for magnetic wigglers/undulators...");
    CheckM = EditWndMenu->AddMenu("Check_Data");
    CheckDecom = add(CheckM, "Check with decompression (if needed)", key(VK_F2));
    CheckNodecom = add(CheckM, "Check without decompression", key(VK_F8));
    GoodiesM = EditWndMenu->AddMenu("Goodies");
    SubdivUnit = add(GoodiesM, "Sub-divide selected unit...", key(VK_F6));
    SubdivAll = add(GoodiesM, "Sub-divide all units...", key(VK_F12));
    Combine = add(GoodiesM, "Combine all divided units");
    ImportQN = add(GoodiesM, "Import Latticor lattice...", key(VK_F10));
    HelpM = EditWndMenu->AddMenu("Help");
    Content = add(HelpM, "Contents", key(VK_F1));
    SetMenu(EditWndMenu);

    OpenLatDialog = new TOpenDialog(this);
    OpenLatDialog->SetName("OpenLatDialog");
    OpenLatDialog->FileName = "*.lat";
    OpenLatDialog->Filter = "Lattice files (*.lat)|*.lat;*.LAT|All files (*.*)|*.*";
    OpenLatDialog->Title = "Open lattice file";

    // The lambda keeps this and the member pointer by value, so each item calls its handler on
    // this window and hands its own Sender through.
    auto on = [this](TMenuItem* item, void (TEdit_Window::*handler)(TObject*)) {
        item->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
    };
    on(Prior, &TEdit_Window::Prior_Click);
    on(QuitQN, &TEdit_Window::QuitQN_Click);
    on(Inslines, &TEdit_Window::InsLines_Click);
    on(DelLines, &TEdit_Window::DelLines_Click);
    on(UndelLines, &TEdit_Window::UnDelLines_Click);
    on(Copylines, &TEdit_Window::CopyLines_Click);
    on(Cutlines, &TEdit_Window::CutLines_Click);
    on(Pastelines, &TEdit_Window::PasteLines_Click);
    on(Inventory, &TEdit_Window::Inventory_Click);
    on(Gotoline, &TEdit_Window::GoToLine_Click);
    on(FindCount, &TEdit_Window::FindCount_Click);
    on(Invert, &TEdit_Window::Invert_Click);
    on(Reflect, &TEdit_Window::Reflect_Click);
    on(CheckDecom, &TEdit_Window::CheckDecom_Click);
    on(CheckNodecom, &TEdit_Window::CheckNodecom_Click);
    on(Content, &TEdit_Window::Contents_Click);
    on(Globalrename, &TEdit_Window::GlobalRename_Click);
    on(Repntimes, &TEdit_Window::RepNTimes_Click);
    on(CustomCham, &TEdit_Window::CustomCham_Click);
    on(CustomGap, &TEdit_Window::CustomGap_Click);
    on(SubdivUnit, &TEdit_Window::SubDivUnit_Click);
    on(SubdivAll, &TEdit_Window::SubDivAll_Click);
    on(Combine, &TEdit_Window::Combine_Click);
    on(ImportQN, &TEdit_Window::ImportQN_Click);
    // Their dialogs come with the auxiliary-data dialogs.
    for (TMenuItem* item : {Absorbers, Matrices, RFCavity, RFQCell, HelicalDip, ElecBend, Helical, Wiggler})
        item->SetEnabled(false);
    // This has to follow the loop above, since it enables the same eight items again; in the other
    // order they would stay greyed out.
    ConnectAuxDataItems();

    // EditCreate runs after QuarnCreate, so where both set the same state the editor's values are
    // the ones that stand.
    OnCreate = [this](TObject*) {
        QuarnCreate();
        EditCreate();
    };
}

TEdit_Window::~TEdit_Window() = default;

// Puts the shared editor state at its start: no brackets, nothing to paste or undelete, table 1 on
// show. LatticeChecked and LatticeCompressed both false mean a lattice still being typed, and
// Prior_Click and WithTypedUnits then take the unit count from the rows.
void TEdit_Window::EditCreate() {
    KeepPointerIn(Edit_Window);
    ScatterersOn = ScatterersPresent = RFOn = RFPresent = BunchedBeam = true;
    RotationPlanesOn = RotationPlanesPresent = CouplingElementsOn = CouplingElementsPresent = true;
    BracketCount = 0;
    PasteLineCount = 0;
    LatticeChecked = false;
    LatticeCompressed = false;
    DeletedLineMemory.Clear();
    PasteMemory.Clear();
    BracketOpenRow.Fill(0);
    BracketCloseRow.Fill(0);
    BracketRepeat.Fill(0);
    TableId = 1;
    TableRows = TableRowCount(1);
}

// Hands the base class the same leaving step that the Quit menu item uses, so both ways out go
// through LeaveForQuit.
void TEdit_Window::WndProc(TMessage& msg) {
    WorkingWndProc(msg, [this] { LeaveForQuit(); });
}

// A selection made upwards is put in order in the shared members themselves, so rows 9 to 4 become
// 4 to 9 for whoever reads the selection next as well.
bool TEdit_Window::TargetRows(int& first, int& last, const char* refusal, const char* caption) {
    if (SelRowFirst != 0) {
        if (SelRowLast < SelRowFirst) std::swap(SelRowFirst, SelRowLast);
        first = SelRowFirst;
        last = SelRowLast;
        return true;
    }
    // Reached only without selected rows. A pure column selection names no line, so it is refused
    // instead of falling back to the cursor line.
    if (SelColFirst != 0) {
        MessageBox(refusal, caption, MB_OK);
        return false;
    }
    first = last = TopRow + CursorRow - 1;
    return first >= 1;
}

// The selection is dropped first, so callers must have taken their rows into locals before they
// come here.
void TEdit_Window::FinishAt(int r, bool markGroups, bool refresh) {
    SelRowFirst = SelRowLast = SelColFirst = SelColLast = 0;
    CursorColumn = 2;
    ScrollUpToRow(r);
    // A row below the window is brought into view too, so that the cursor stays on the sheet.
    if (VisibleRows > 0 && r - TopRow + 1 > VisibleRows) TopRow = std::max(1, r - VisibleRows + 1);
    // Taken after both scrolling steps, because it depends on the final TopRow. For r 50, 20
    // visible rows and TopRow still 11 after ScrollUpToRow, the sheet moves to TopRow 31 and the
    // cursor to window row 20.
    CursorRow = r - TopRow + 1;
    if (markGroups) MarkElementGroups();
    if (refresh) RefreshDisplay(true);
}

// The size of the target is the number of lines inserted: with rows 4 to 6 selected, three lines
// go in at row 4, and with no selection one line goes in at the cursor. When there is no room,
// FinishAt is skipped.
void TEdit_Window::InsLines_Click(TObject*) {
    int f = 0, l = 0;
    if (!TargetRows(f, l, "Select line(s) starting where the insertion is to be made and continuing for the number "
                          "of lines to be inserted."))
        return;
    if (!InsertRows(f, l - f + 1)) return ReportNoRoom();
    DebugFlag1 = RFOn;
    DebugFlag2 = RFPresent;
    FinishAt(f, false);
}

// A null Sender marks the call from PasteLines_Click: the rows go and the cursor is placed, but
// the refresh is left to the paste, which does its own at the end.
void TEdit_Window::DelLines_Click(TObject* Sender) {
    int f = 0, l = 0;
    if (!TargetRows(f, l, "Select the line(s) to be deleted.")) return;
    DeleteRows(f, l, true);
    FinishAt(f, true, Sender != nullptr);
}

// Only the first target row counts; the rest of a selection has no effect on where the line is
// restored.
void TEdit_Window::UnDelLines_Click(TObject*) {
    int t = 0, l = 0;
    if (!TargetRows(t, l, "Select the line at which deleted line is to be restored.")) return;
    if (!UndeleteAt(t)) return ReportNoRoom();
    FinishAt(t, true);
}

void TEdit_Window::CopyLines_Click(TObject*) {
    int f = 0, l = 0;
    if (!TargetRows(f, l, "Select the line(s) to be copied.")) return;
    // Tested before PasteLineCount changes, so a refused copy leaves the earlier count in force. A
    // copy also ends without FinishAt, as no row has moved.
    if (PasteLimitExceeded()) return;
    PasteLineCount = l - f + 1;
    PasteStore(f, l, 1);
}

void TEdit_Window::CutLines_Click(TObject*) {
    int f = 0, l = 0;
    if (!TargetRows(f, l, "Select the line(s) to be cut.")) return;
    if (PasteLimitExceeded()) return;
    PasteLineCount = l - f + 1;
    // The rows must be stored before DeleteRows takes them off the sheet.
    PasteStore(f, l, 1);
    DeleteRows(f, l, false);
    FinishAt(f, true);
}

// Works in two ways: whole selected rows are replaced by the stored lines, while otherwise the
// lines are inserted at the cursor row and nothing is deleted.
void TEdit_Window::PasteLines_Click(TObject*) {
    int f = 0, l = 0;
    if (!TargetRows(f, l,
                    "EITHER select a cell to indicate line at which the \"paste\" is to made\r\nOR select line(s) "
                    "that are to be deleted and replaced by the \"paste\"."))
        return;
    if (PasteLineCount == 0) {
        MessageBox("No lines in store for pasting", "NO ACTION", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // A block with both rows and columns selected is not a replacement; it only leads to an
    // insertion at the cursor row, which may differ from f.
    const bool replace = SelRowFirst != 0 && SelColFirst == 0;
    const int p = replace ? f : TopRow + CursorRow - 1;
    // The fit is judged with the rows about to be freed, and before anything is deleted, so a
    // paste that is refused costs no lines.
    if (!PasteFits(p, PasteLineCount, replace ? f : 0, replace ? l : 0)) return ReportNoRoom();
    // DelLines_Click reads the same selection again through TargetRows, and its FinishAt then
    // clears it. The paste row p was fixed beforehand and is not affected.
    if (replace) DelLines_Click(nullptr);
    PasteAt(p);
    FinishAt(p, true);
}

void TEdit_Window::GoToLine_Click(TObject*) { ScrollToLine(0, 0); }
void TEdit_Window::Inventory_Click(TObject*) { ShowInventory(); }
void TEdit_Window::FindCount_Click(TObject*) { FindAndCount(); }

// Negative counts are codes and not repeats: Invert_Click passes -1 and Reflect_Click -2. Selected
// columns are not looked at here, so callers have to refuse them first.
void TEdit_Window::EncloseInBracket(int count) {
    if (SelRowLast < SelRowFirst) std::swap(SelRowFirst, SelRowLast);
    int first = 0, last = 0;
    if (SelRowFirst != 0) {
        first = SelRowFirst;
        last = SelRowLast;
    } else if (CursorRow > 0) {
        first = last = TopRow + CursorRow - 1;
    } else {
        return;
    }
    UnmarkSelection();
    if (!EncloseRows(first, last, count)) return ReportNoRoom();
    SelRowFirst = first;
    // The two bracket lines lengthen the block by two: rows 4 to 6 become rows 4 to 8, opening and
    // closing line included.
    SelRowLast = last + 2;
    ScrollUpToRow(first);
    MarkElementGroups();
    RefreshDisplay(true);
}

void TEdit_Window::Invert_Click(TObject*) {
    // Without this test EncloseInBracket would ignore the columns and bracket the cursor line
    // instead.
    if (SelRowFirst == 0 && SelColFirst != 0) {
        MessageBox("Then select the line(s) to be repeated.", "DE-SELECT COLUMNS", MB_OK);
        return;
    }
    EncloseInBracket(-1);
}

void TEdit_Window::Reflect_Click(TObject*) {
    if (SelRowFirst == 0 && SelColFirst != 0) {
        MessageBox("Then select the line(s) to be repeated.", "DE-SELECT COLUMNS", MB_OK);
        return;
    }
    EncloseInBracket(-2);
}

// CheckDecom is excluded because CheckDecom_Click passes that item on every round of its loop and
// opens the dialog itself once at the end. The subdivision and combining commands go on working
// after the check, so a question about leaving would interrupt them.
bool TEdit_Window::ShowsAfterEdit(TObject* Sender) const {
    return Sender != CheckDecom && Sender != SubdivUnit && Sender != SubdivAll && Sender != Combine;
}

// Follows a passed check. On Yes the check flags are still set when Prior_Click reads them, so the
// checked UnitCount is kept.
void TEdit_Window::AfterEditFlow(TObject* Sender) {
    // Only Yes goes back: No, Esc and the close box stay in the editor.
    if (ExecAfterEditDlg(this) != mrYes) {
        // Every row editable again.
        UnitCount = MaxUnits;
        // The flags have to fall together with the raised UnitCount; otherwise Prior_Click would
        // take MaxUnits for the real number of units.
        LatticeChecked = false;
        LatticeCompressed = false;
        TableRows = TableRowCount(1);
        RefreshDisplay(true);
        return;
    }
    Prior_Click(Sender);
}

// Checks the lattice as it stands, and also serves as one round of CheckDecom_Click. Callers learn
// the outcome from the flags: both false after a failure, LatticeChecked true after a pass.
void TEdit_Window::CheckNodecom_Click(TObject* Sender) {
    TLatticeFault fault;
    const bool forSubdivision = Sender == SubdivUnit || Sender == SubdivAll;
    if (!CheckLatticeData(forSubdivision, fault)) {
        LatticeChecked = false;
        LatticeCompressed = false;
        if (fault.Code != 0) {
            // The faulty place is brought into view and drawn before the message box holds up the
            // program. A fault code of 0 ends the check without moving the cursor or showing a
            // message.
            ScrollToLine(fault.Row, fault.Place);
            RefreshDisplay(true);
            MessageBox(LatticeFaultText(fault.Code), LatticeFaultCaption(fault.Code, fault.Row), MB_OK);
        }
        return;
    }
    HomeSheetCursor(2);
    TableRows = TableRowCount(1);
    RefreshDisplay(true);
    LatticeChecked = true;
    // A pass with brackets left sets both flags; without brackets only LatticeChecked is set.
    LatticeCompressed = BracketCount > 0;
    if (ShowsAfterEdit(Sender)) AfterEditFlow(Sender);
}

// Alternates a full check with the expansion of one bracket until no bracket is left, so each
// expansion starts from a lattice that has just passed.
void TEdit_Window::CheckDecom_Click(TObject* Sender) {
    bool helical = false;
    for (;;) {
        CheckNodecom_Click(CheckDecom);
        // Both flags are false only when the check failed, and CheckNodecom_Click has then already
        // reported any fault that has a code.
        if (!LatticeChecked && !LatticeCompressed) {
            RefreshDisplay(true);
            return;
        }
        if (BracketCount == 0) break;
        // Read before the expansion is tried, so that the cursor can be put on the bracket that
        // did not fit.
        const int closing = BracketCloseRow[1];
        if (!ExpandFirstBracket(helical)) {
            // Brackets expanded in earlier rounds stay expanded. The sheet goes back to the typing
            // state, with every row editable and the lattice unchecked.
            UnitCount = MaxUnits;
            SelRowFirst = SelRowLast = SelColFirst = SelColLast = 0;
            FirstDataColumn = 1;
            CursorColumn = 3;
            ScrollToLine(closing, 3);
            RefreshDisplay(true);
            MessageBox("Expansion of next bracket would overflow the memory.", "DECOMPRESSION ABORTED", MB_OK);
            LatticeChecked = false;
            LatticeCompressed = false;
            return;
        }
        HomeSheetCursor(2);
        RefreshDisplay(true);
    }
    // The flag is declared outside the loop, so the warning comes at most once, after the last
    // expansion.
    if (helical)
        MessageBox("Lattice contains one or more helical elements. \r\nThe routine is not equipped to inverted these "
                   "elements, i.e. reversed their sense of rotation.\r\nThis must be done by hand if needed.",
                   "WARNING", MB_OK | MB_ICONWARNING);
    MarkElementGroups();
    RefreshDisplay(true);
    // ShowsAfterEdit cannot be used here, as it also answers false for CheckDecom, the very item
    // that should open the dialog now.
    if (Sender != SubdivUnit && Sender != SubdivAll && Sender != Combine) AfterEditFlow(Sender);
}

// Settles the unit count first, then updates what is derived from the lattice, and switches
// windows last.
void TEdit_Window::Prior_Click(TObject*) {
    TableId = -11;
    MarkElementGroups();
    RefreshDisplay(false);
    // After a check UnitCount is real, and the entry behind the last unit receives the path length
    // over all units: with 120 units, entry 121. For an unchecked lattice UnitCount may still be
    // MaxUnits, so the units are counted instead.
    if (LatticeChecked || LatticeCompressed)
        UnitLength[UnitCount + 1] = PathLengthBetween(1, UnitCount + 1);
    else
        UnitCount = CountUnits();
    DropOrphanAuxSets();
    ScanLatticeContents();
    BeamIonConfirmed = false;
    StampRun();
    TableId = 1;
    HomeSheetCursor(2);
    // Must come after the count is settled, since a lattice is present from one unit upwards.
    StatusFlags[LatticePresent] = UnitCount >= 1;
    LabelClosingRows();
    TableRows = TableRowCount(TableId);
    SwitchTo("main", true);
}

void TEdit_Window::QuitQN_Click(TObject*) { LeaveForQuit(); }

namespace {

// Runs f with the unit count of the file a save would write: while the lattice is typed the sheet counts every
// row, and the file gets the rows up to the last unit, as the way back to the main window counts them. The
// editor's count returns for a user who stays.
template <class F>
void WithTypedUnits(F&& f) {
    const int shown = UnitCount;
    // UnitCount is shared state that f reads, so it is replaced for the length of the call. After
    // a check it is already right and stays as it is.
    if (!LatticeChecked && !LatticeCompressed) UnitCount = LastUnitRow();
    try {
        f();
    } catch (...) {
        // An exception from f must not leave the editor with the shortened count, so it is
        // restored here too before the exception goes on.
        UnitCount = shown;
        throw;
    }
    UnitCount = shown;
}

}  // namespace

// A sheet without any unit never counts as unsaved. Otherwise the comparison runs under the count
// that a save would use, so that unused rows do not look like changes.
bool TEdit_Window::LatticeUnsaved() const {
    if (LastUnitRow() < 1) return false;
    bool nothing = false;
    WithTypedUnits([&] { nothing = NothingUnsaved(DisplayCode.view()); });
    return !nothing;
}

// The base class does the saving; the wrapper makes the written file match what LatticeUnsaved
// compared.
void TEdit_Window::SaveBeforeClose(int& status) {
    WithTypedUnits([&] { TQuarn_Window::SaveBeforeClose(status); });
}

void TEdit_Window::Contents_Click(TObject*) { ShowHelpContents(); }

}  // namespace latticor
