// The export dialog.
#include "exchangeui/WritData.h"

#include <exception>
#include <string>

#include "core/Globals.h"
#include "core/Layout.h"
#include "core/ShellServices.h"
#include "frame/Wnd_Main.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// The user ticks items, picks a separator and a file, and the ticks are turned into one kind of
// file that is written at once. Box numbers tie everything together: the same n indexes CheckBox,
// the caption, enabling and group lookups, and the TExportBoxes passed to the writer. Each click
// clears the competing groups, so the ticks have already been reduced to one group when OK reads
// them. The modal result carries the outcome, and it becomes mrOk only after the writer has
// reported status 0.
constexpr int RowHeight = 18;
// The boxes of the left column from the top, and of the right column above and below Label2.
constexpr int LeftColumn[] = {2, 3, 27, 4, 5, 6, 7, 28, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
// The order here is only the order on screen. Together with LeftColumn and the separately placed
// boxes 26 and 36, each number from 1 to 36 must occur exactly once: a number left out would keep
// a null pointer in CheckBox, which the loops over all boxes dereference.
constexpr int CondensedColumn[] = {1, 35, 29, 30, 31, 32, 33, 34};

}  // namespace

TWriteData_Dlg::TWriteData_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "WriteData_Dlg", "WRITE  FILE FOR  DATA CURRENTLY  IN  MEMORY", 701, 529);
    b.Font("Times New Roman", -13);
    b.Colour(clSilver);
    // Stores the new box under its own number and captures n by value, so that one handler can
    // serve all boxes.
    auto box = [&](int n, int left, int top, int width) {
        CheckBox[n] = b.CheckBox("CheckBox" + std::to_string(n), std::string(ExportBoxCaption(n)),
                                 {left, top, width, RowHeight})
                          .OnClick([this, n](TObject*) { OnClick_CB(n); });
    };
    Label1 = b.Label("Label1", "1.  NORMAL  LATTICE DATA.", {8, 6, 340, 16}).FontStyle(fsBold);
    // The 26 rows of the left column take 26 * 18 = 468, from 24 down to 492, inside the client
    // height of 529.
    int top = 24;
    for (int n : LeftColumn) {
        box(n, 8, top, 340);
        top += RowHeight;
    }
    constexpr int right = 350, width = 349;
    box(36, right, 24, width);
    Label2 = b.Label("Label2", "2.  CONDENSED LATTICE DATA", {right, 50, width, 16}).FontStyle(fsBold);
    // After the eight condensed rows top is 68 + 8 * 18 = 212, and everything further down the
    // column is placed relative to it. The notes box then starts at 380 with height 529 - 212 -
    // 174 = 143 and ends at 523. Another row in CondensedColumn shifts the controls down and
    // shrinks the notes.
    top = 68;
    for (int n : CondensedColumn) {
        box(n, right, top, width);
        top += RowHeight;
    }
    Label3 = b.Label("Label3", "3.  SEPARATRIX DATA", {right, top + 8, width, 16}).FontStyle(fsBold);
    box(26, right, top + 26, width);
    RadioGroup1 = b.RadioGroup("RadioGroup1", "4.  SELECT DATA SEPARATOR FOR FILE:", {right, top + 52, width, 78},
                               {"Space", "Comma", "Tab (use for MS-EXCEL)"}, 0);
    OKBtn = b.Button("OKBtn", "OK", {right, top + 136, 100, 26}, mrOk).Default().OnClick(this, &TWriteData_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {right + 110, top + 136, 100, 26}, mrCancel).Cancel();
    GroupBox1 = b.GroupBox("GroupBox1", "NOTES:", {right, top + 168, width, 529 - top - 174});
    TFormBuilder notes = b.Inside(GroupBox1);
    notes.Label("Note1", "- A data file can contain any number of items providing they are from the same group.",
                {8, 18, width - 16, 32});
    notes.Label("Note2",
                "- Selecting items from more than one group will cause the program to deselect the items selected "
                "earlier.",
                {8, 52, width - 16, 32});
    notes.Label("Note3",
                "- For multi-turn trajectories, create the file while the display is on the screen.  This ensures the "
                "program finds the correct number of steps. ",
                {8, 86, width - 16, 48});
    b.At(ScreenUnit200, ScreenUnit40);
    SaveFile = new TSaveDialog(this);
    SaveFile->SetName("SaveFile");
    SaveFile->Title = "WRITE DATA FILE";
    SaveFile->DefaultExt = "dat";
    SaveFile->Filter = "Data files (*.dat)|*.dat|All files (*.*)|*.*";
    SaveFile->Options |= ofOverwritePrompt;
    // Attached last, when all the controls that OnCreate_Data touches exist.
    OnCreate = [this](TObject* s) { OnCreate_Data(s); };
}

// Starts from an empty selection and enables only the boxes that ExportBoxEnabled allows at this
// moment. Counting begins at 1 because CheckBox[0] stays null.
void TWriteData_Dlg::OnCreate_Data(TObject*) {
    for (int n = 1; n <= ExportBoxCount; ++n) {
        CheckBox[n]->SetChecked(false);
        CheckBox[n]->SetEnabled(ExportBoxEnabled(n));
    }
    RadioGroup1->SetItemIndex(0);
}

void TWriteData_Dlg::ClearNormalGroup() {
    for (int n = 1; n <= ExportBoxCount; ++n)
        if (ExportBoxGroup(n) == ExportNormalGroup) CheckBox[n]->SetChecked(false);
}

void TWriteData_Dlg::ClearCondensedGroup() {
    for (int n = 1; n <= ExportBoxCount; ++n)
        if (ExportBoxGroup(n) == ExportCondensedGroup) CheckBox[n]->SetChecked(false);
}

// Acts only on a box that has just become ticked. Unticking returns at once, so the clearing done
// below cannot set off further clearing through this handler. Other ticks in the same group are
// kept, which lets one file hold several items.
void TWriteData_Dlg::OnClick_CB(int n) {
    if (!CheckBox[n]->Checked()) return;
    switch (ExportBoxGroup(n)) {
        case ExportNormalGroup:
            CheckBox[26]->SetChecked(false);
            ClearCondensedGroup();
            break;
        case ExportCondensedGroup:
            CheckBox[26]->SetChecked(false);
            ClearNormalGroup();
            break;
        // Box 26 stands alone in its group, so only the two larger groups have to be cleared.
        default:
            ClearNormalGroup();
            ClearCondensedGroup();
            break;
    }
}

// The value-initialised result leaves the unused entry 0 false; the other entries use the box
// numbers as they are.
TExportBoxes TWriteData_Dlg::Ticked() const {
    TExportBoxes t{};
    for (int n = 1; n <= ExportBoxCount; ++n) t[n] = CheckBox[n]->Checked();
    return t;
}

void TWriteData_Dlg::OnClick_OK(TObject*) {
    // Only a written file closes the dialog with OK: the callers mark the display as written on 1.
    SetModalResult(mrCancel);
    // Read before the early returns, so SeparatorChar follows the radio group even when no file
    // gets written.
    SeparatorChar = ExportSeparator(RadioGroup1->ItemIndex());
    const TExportBoxes ticked = Ticked();
    const int kind = ExportFileKind(ticked);
    if (kind == ExportNothing) {
        MessageBox("No selection has been made.\r\nClosing dialogue box.", "NO ACTION", MB_OK);
        return;
    }
    SaveFile->FileName = Settings.ExportPath;
    // Cancelling the file choice leaves the mrCancel set above, so the caller receives 2.
    if (!SaveFile->Execute()) return;
    StampRun();
    int status = 0;
    // Writing can fail in two ways, by an exception or by a non-zero status. Both are reported and
    // return before the path is remembered and before mrOk is set.
    try {
        status = kind == ExportSeparatrixFile ? WriteSeparatrixFile(SaveFile->FileName, SeparatorChar)
                                              : WriteColumnFile(SaveFile->FileName, ticked, SeparatorChar);
    } catch (const std::exception& e) {
        MessageBox(e.what(), "ABORTING", MB_OK | MB_ICONERROR);
        return;
    }
    if (status != 0) {
        ShowFileError("ABORTING", status, SaveFile->FileName);
        return;
    }
    // Remembered only after success, so the next export proposes the last file that was really
    // written.
    Settings.ExportPath = SaveFile->FileName;
    SetModalResult(mrOk);
}

// Any modal result other than mrOk, including that of a closed window, becomes 2.
void ExecWriteData_Dlg(TComponent* owner, int& result) {
    auto dialog = MakeForm<TWriteData_Dlg>(owner);
    result = dialog->ShowModal() == mrOk ? 1 : 2;
}

}  // namespace latticor
