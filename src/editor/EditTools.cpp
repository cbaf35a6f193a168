// The edit window's tools: global renaming, the repeat bracket, the chamber and gap tools, the subdivision of
// one series or of all units, the combining of divided units and the import of a lattice file at the cursor.
#include <string>
#include <vector>

#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/GroupCodes.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "core/Subdivision.h"
#include "datasheet/SheetGeometry.h"
#include "editor/Combining.h"
#include "editor/DlgRenam.h"
#include "editor/Div_Unit.h"
#include "editor/Div__All.h"
#include "editor/LineCommands.h"
#include "editor/Mag_HGap.h"
#include "editor/RepNTime.h"
#include "editor/Vac_Cham.h"
#include "editor/Wnd_Edit.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// Runs the edit window's tools on the lattice held in the global tables. Cutting and combining
// follow one path: the lattice check, the refusals and the dialog where there are any, the core
// routine, MarkElementGroups, FinishSubdivision and then the messages. The check leaves its
// verdict in LatticeChecked and LatticeCompressed, and an exit after a passed check sets UnitCount
// back to MaxUnits and clears both flags. Renaming, the repeat bracket, the chamber and gap tools
// and the import do without that check and take the rows as they stand.
constexpr const char* CRLF = "\r\n";

std::string Count4(int n) { return StrInt(n, 4); }

// The explanation of "Sub-divide selected unit..." for a unit whose kind is sliced by its auxiliary data or
// cannot be cut; empty for a kind that the command cuts.
std::string NotCutText(int i) {
    const TTypeKey& t = UnitType[i];
    // Cavities, RFQ cells and scatterers have integration steps as well as slices, so they share
    // this wording; the helical kinds and wigglers report slices alone through the second lambda.
    const auto steps = [](int steps, int slices, const char* slicesEnd, const char* menuItem, const char* menu) {
        return "This unit is divided into " + Count4(steps) + " integration step(s) " +
               "and is presented in the lattice in " + Count4(slices) + slicesEnd + CRLF +
               "To change no. of integration steps or slices, go " + menuItem + menu;
    };
    const auto slices = [](int slices, const char* what) {
        return "This unit is subdivided into " + Count4(slices) + " slice(s}." + CRLF +
               "To change no. of slices, go to \"Edit/enter " + what + "Auxiliary_Data menu.";
    };
    if (t == "RFCAV") {
        // A set number that is not positive means that no set applies; the text then quotes 12
        // steps and 1 slice instead of reading the table.
        const int k = CavitySetOfUnit(i);
        return steps(k > 0 ? AuxCavitySets[k].Steps : 12, k > 0 ? AuxCavitySets[k].Slices : 1, " slice(s).",
                     "to \"Edit/enter advanced cavity data...\" in the ", "Auxiliary_Data menu.");
    }
    // Accepts exactly "RFQC1" to "RFQC8"; "RFQC" alone or "RFQC9" falls through to the later
    // tests. All these cells read the one AuxRFQData record, so no set is looked up.
    if (t.view().starts_with("RFQC") && t.view().size() == 5 && t.view()[4] >= '1' && t.view()[4] <= '8')
        return steps(AuxRFQData.Steps, AuxRFQData.Slices, " slice(s).", "to \"Edit/enter data for RFQ cells...\" in the ",
                     "Auxiliary_Data menu.");
    if (t == "SCATR") {
        const int k = ScatterSetOfUnit(i);
        return steps(k > 0 ? AuxScatterSets[k].Steps : 20, k > 0 ? AuxScatterSets[k].Slices : 1, " slice(s}.",
                     "to \"Edit/enter data for scatterers...\" in the ", "Auxiliary_data menu.");
    }
    if (t == "MATRX") return "User-defined matrices cannot be subdivided.";
    if (t == "EDEFL") return "Electrostatic deflectors cannot be subdivided.";
    if (t == "MHELB") {
        const int k = HelDipoleSetOfUnit(i);
        return slices(k > 0 ? AuxHelDipoleSets[k].Slices : 1, "additional data for helical dipoles...\" in the ");
    }
    if (t == "MHELQ" || t == "EHELQ") {
        const int k = HelQuadSetOfUnit(i);
        return slices(k > 0 ? AuxHelQuadSets[k].Slices : 1, "additional data for helical quadrupoles...\" in the ");
    }
    if (t == "DWIGG") {
        const int k = WigglerSetOfUnit(i);
        return slices(k > 0 ? AuxWigglerSets[k].Slices : 1, "additional data for wigglers/undulators...\" in the ");
    }
    // The empty answer lets SubDivUnit_Click go on to ask for the number of slices.
    return {};
}

// Names the magnets that a subdivision or the combining passed over for the orbit paths they carry.
void SayLeftWhole(const std::vector<int>& positions, bool combining) {
    // An empty text means there is nothing to report, so callers can pass their list without
    // testing it first.
    if (const std::string text = PathMagnetsLeftWholeText(positions, combining); !text.empty())
        MessageBox(text, "INFORMATION", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

void TEdit_Window::GlobalRename_Click(TObject*) {
    auto dialog = MakeForm<TGlobRenamDlg>(nullptr);
    dialog->Edit1->SetAutoSelect(true);
    if (dialog->ShowModal() != mrOk) return;
    // Both names are cut to 12 characters and copied here because dialog.reset() destroys the edit
    // boxes they come from.
    const std::string present = dialog->Edit1->Text().substr(0, 12), wanted = dialog->Edit2->Text().substr(0, 12);
    dialog.reset();
    const int count = RenameUnits(present, wanted);
    RefreshDisplay(false);
    MessageBox("Number of units updated =" + StrInt(count, 5), "GLOBAL NAME CHANGE", MB_OK);
}

void TEdit_Window::RepNTimes_Click(TObject*) {
    // Row 0 together with a column means that whole columns are selected, which names no lines to
    // enclose; a block with rows passes.
    if (SelRowFirst == 0 && SelColFirst != 0) {
        MessageBox("Then select the line(s) to be repeated.", "DE-SELECT COLUMNS", MB_OK);
        return;
    }
    auto dialog = MakeForm<TRepNTimeDlg>(nullptr);
    dialog->Edit1->SetText("1");
    dialog->Edit1->SetAutoSelect(true);
    if (dialog->ShowModal() != mrOk) return;
    // Read before the reset, since RepeatCount goes with the dialog.
    const int count = dialog->RepeatCount;
    dialog.reset();
    EncloseInBracket(count);
}

void TEdit_Window::ToolRange(int& first, int& last, int& count) const {
    count = CountUnits();
    if (SelRowFirst != 0) {
        // The two ends can come in either order: a selection from row 9 back to row 4 gives 4 to
        // 9. With no row selected the range is the whole lattice, 1 to count.
        first = std::min(SelRowFirst, SelRowLast);
        last = std::max(SelRowFirst, SelRowLast);
    } else {
        first = 1;
        last = count;
    }
}

void TEdit_Window::ShowDataColumn(int column) {
    // Between columns 11 and 40 the view moves in groups of five: 11 to 15 start at 8, and 34
    // gives (34 - 11) / 5 = 4, hence 8 + 20 = 28.
    if (column <= 10) FirstDataColumn = 1;
    else if (column <= 40) FirstDataColumn = 8 + 5 * ((column - 11) / 5);
    else FirstDataColumn = 36;
}

void TEdit_Window::CustomCham_Click(TObject*) {
    int first = 1, last = 1, count = 0, result = 0;
    ToolRange(first, last, count);
    ExecCustomChamDlg(this, first, last, result, count);
    if (result == mrCancel) return;
    // Scrolls the first of the wall columns into view, so that the change just made can be seen
    // after the redraw.
    ShowDataColumn(34);
    RefreshDisplay(true);
}

void TEdit_Window::CustomGap_Click(TObject*) {
    int first = 1, last = 1, count = 0, result = 0;
    ToolRange(first, last, count);
    ExecCustomGapDlg(this, first, last, result, count);
    if (result == mrCancel) return;
    ShowDataColumn(30);
    RefreshDisplay(true);
}

bool TEdit_Window::CheckForSubdivision(TObject* Sender) {
    // The check may move the cursor, the selection and the scroll position, and the caller still
    // needs them to find the unit the user marked.
    const int cursorRow = CursorRow, cursorColumn = CursorColumn, selRowFirst = SelRowFirst, selRowLast = SelRowLast,
              selColFirst = SelColFirst, selColLast = SelColLast, topRow = TopRow, firstColumn = FirstDataColumn;
    CheckNodecom_Click(Sender);
    // Either flag is enough to go on. With neither set, the view stays where the check left it and
    // the saved position is dropped.
    if (!LatticeChecked && !LatticeCompressed) return false;
    CursorRow = cursorRow;
    CursorColumn = cursorColumn;
    SelRowFirst = selRowFirst;
    SelRowLast = selRowLast;
    SelColFirst = selColFirst;
    SelColLast = selColLast;
    TopRow = topRow;
    FirstDataColumn = firstColumn;
    RefreshDisplay(true);
    return true;
}

void TEdit_Window::FinishSubdivision() {
    HomeSheetCursor(2);
    // Editing works on the table's full MaxUnits rows again, not just on the lattice's length. The
    // two flags are cleared because the rows have changed since the check, so the next tool has to
    // check anew.
    UnitCount = MaxUnits;
    LatticeChecked = false;
    LatticeCompressed = false;
    TableRows = TableRowCount(1);
    RefreshDisplay(true);
}

void TEdit_Window::SubDivUnit_Click(TObject*) {
    if (SelRowFirst == 0 && SelColFirst != 0) {
        MessageBox("Then select a box to mark element that is to be sub-divided.", "DE-SELECT COLUMNS", MB_OK);
        return;
    }
    // A range of rows is refused because the cut starts from a single unit; one selected row has
    // equal ends and passes.
    if (SelRowFirst != 0 && SelRowLast != SelRowFirst) {
        MessageBox("Then select a single line/box to mark element that is to be sub-divided.", "DE-SELECT LINES/BLOCK",
                   MB_OK);
        return;
    }
    if (!CheckForSubdivision(SubdivUnit)) return;
    // A selected row wins over the cursor. Otherwise the screen row is turned into a table row:
    // TopRow 21 with CursorRow 3 gives 23. A cursor above the first data row gives 0, which the
    // next test rejects.
    const int row = SelRowFirst != 0 ? SelRowFirst : (CursorRow > 0 ? TopRow + CursorRow - 1 : 0);
    if (row < 1 || row > UnitCount) {
        // The cursor is below the lattice: no unit to cut.
        UnitCount = MaxUnits;
        LatticeChecked = LatticeCompressed = false;
        return;
    }
    if (UnitLength[row] == 0.0) {
        MessageBox("This unit has zero length and cannot be subdivided", "NO ACTION", MB_OK | MB_ICONINFORMATION);
        UnitCount = MaxUnits;
        LatticeChecked = LatticeCompressed = false;
        return;
    }
    // Asked before the dialog opens, so that no slice count is requested for a kind this command
    // does not cut.
    const std::string why = NotCutText(row);
    if (!why.empty()) {
        MessageBox(why, "NO ACTION", MB_OK | MB_ICONINFORMATION);
        LatticeChecked = LatticeCompressed = false;
        UnitCount = MaxUnits;
        return;
    }
    int result = 0, slices = 2;
    ExecNumberSlices(this, result, slices);
    if (result != mrOk) {
        LatticeChecked = LatticeCompressed = false;
        UnitCount = MaxUnits;
        return;
    }
    int status = 0;
    // Copied before the cut rearranges the rows, because the later search for magnets left whole
    // goes by name.
    const std::string name(UnitName[row].view());
    // With false, the series at this row is cut into the given number of slices; SubDivAll_Click
    // passes true and lets a length limit decide.
    SubdivideUnits(status, row, false, 0.1, slices);
    if (status == 3) {
        UnitCount = MaxUnits;
        LatticeChecked = LatticeCompressed = false;
        return;
    }
    // Collected before FinishSubdivision raises UnitCount to MaxUnits, but shown only after the
    // redraw, so the box appears over the updated sheet.
    const std::vector<int> whole = PathMagnetsLeftWhole(false, name, 0.0);
    MarkElementGroups();
    FinishSubdivision();
    SayLeftWhole(whole, false);
}

void TEdit_Window::SubDivAll_Click(TObject*) {
    if (!CheckForSubdivision(SubdivAll)) return;
    int result = 0;
    // The starting value handed to ExecMaxSlice, which puts the user's limit in its place.
    double length = 0.025;
    ExecMaxSlice(this, result, length);
    if (result != mrOk) {
        UnitCount = MaxUnits;
        LatticeChecked = LatticeCompressed = false;
        return;
    }
    int status = 0;
    SubdivideUnits(status, 1, true, length, 2);
    const std::vector<int> whole = PathMagnetsLeftWhole(true, {}, length);
    MarkElementGroups();
    FinishSubdivision();
    SayLeftWhole(whole, false);
    // Shown only when the lattice holds a kind that the general cut passes over, and after the
    // list of magnets left whole, so the two messages come one after the other.
    if (HoldsUncutKinds(false))
        MessageBox(std::string("This routine cannot subdivide RF cavities, RFQs, Scatterers, Helical elements, "
                               "Wiggler/Undulators,") +
                       CRLF + "Electrostatic deflectors or User matrices." + CRLF + "\n" +
                       "To subdivide -RF cavities, -RFQ cells, -Scatterers, -Helical elements or -Wiggler/Undulators "
                       "go to the \"Auxiliary_data\" menu and click the relevant menu item...\"." +
                       CRLF + "\n" +
                       "No solution is available for subdividing or combining User matrices and Electrostatic "
                       "deflectors.",
                   "INFORMATION", MB_OK | MB_ICONINFORMATION);
}

void TEdit_Window::Combine_Click(TObject*) {
    // Called directly rather than through CheckForSubdivision: combining takes no marked unit, and
    // FinishSubdivision sends the cursor home in the end, so there is no view to keep.
    CheckNodecom_Click(Combine);
    if (!LatticeChecked && !LatticeCompressed) {
        MessageBox("Once lattice errors have been corected, please relaunch the \"Goodies|Combine divided units\" "
                   "routine.",
                   "LATTICE CONTAINS ERRORS", MB_OK);
        // Only UnitCount needs resetting here, as the test above has just found both flags false.
        UnitCount = MaxUnits;
        return;
    }
    Screen->SetCursor(crHourGlass);
    CombineDividedUnits();
    const std::vector<int> whole = PathRunsLeftWhole();
    MarkElementGroups();
    FinishSubdivision();
    // The normal cursor returns before the message boxes, which wait for the user.
    Screen->SetCursor(crDefault);
    SayLeftWhole(whole, true);
    if (HoldsUncutKinds(true))
        MessageBox(std::string("This routine cannot re-combine RF cavities, RFQs, Scatterers, Helical elements, "
                               "Wiggler/Undulators,") +
                       CRLF + "ends into solenoids, edge angles into bends, Electrostatic deflectors or User matrices." +
                       CRLF + "\n" +
                       "To change the subdivision of -RF cavities, -RFQ cells, -Scatterers, -Helical elements or "
                       "-Wiggler/Undulators go to the \"Auxiliary_Data\" menu and click the relevant menu item...\"." +
                       CRLF + "\n" + "To combine ends into solenoids and edge angles into bends please edit by hand." +
                       CRLF + "\n" +
                       "No solution is available for subdividing or combining User matrices and Electrostatic "
                       "deflectors.",
                   "INFORMATION", MB_OK | MB_ICONINFORMATION);
}

void TEdit_Window::ImportQN_Click(TObject*) {
    if (SelRowFirst == 0 && SelColFirst != 0) {
        MessageBox("Then select box or line at which lattice is to be inserted.", "DE-SELECT COLUMNS", MB_OK);
        return;
    }
    // The cursor decides here and the selection is the fallback, the reverse of SubDivUnit_Click.
    // With neither, row is 0 and the command ends without a message.
    const int row = CursorRow > 0 ? TopRow + CursorRow - 1 : SelRowFirst;
    if (row < 1) return;
    OpenLatDialog->FileName = "*.lat";
    OpenLatDialog->InitialDir = Settings.CurrentDir;
    if (!OpenLatDialog->Execute()) return;
    const std::string file = OpenLatDialog->FileName;
    int status = 0, stopLine = 0;
    std::vector<std::string> renamed;
    // The first call passes false, so a file of a newer format comes back as StatusNewerFormat;
    // only the user's consent leads to the second call with true, which reads it all the same.
    ImportLatticeFile(file, status, row, false, stopLine, &renamed);
    if (status == StatusNewerFormat) {
        if (MessageBox("WARNING - File was made by a more recent version and may not execute correctly.", "CONTINUE?",
                       MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
            return;
        ImportLatticeFile(file, status, row, true, stopLine, &renamed);
    }
    // A cancelled import needs no error box; other non-zero codes are reported below with the line
    // at which reading stopped.
    if (status == StatusImportCancelled1 || status == StatusImportCancelled2) return;
    if (status != 0) {
        MessageBox(FileErrorTextAt(status, file, stopLine), "ABORTING", MB_OK);
        return;
    }
    // The inserted rows bring elements that the present group marks do not cover, so the marks are
    // made before the redraw.
    MarkElementGroups();
    // Shrinks the selection to its first row, because the old range no longer spans the same units
    // after the insertion.
    SelRowLast = SelRowFirst;
    RefreshDisplay(true);
    if (!renamed.empty()) {
        std::string text;
        for (const std::string& line : renamed) text += line + "\r\n";
        MessageBox(text + "File: " + file, "INFORMATION", MB_OK | MB_ICONINFORMATION);
    }
}

}  // namespace latticor
