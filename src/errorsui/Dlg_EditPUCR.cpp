// The monitor and corrector editor.
#include "errorsui/Dlg_EditPUCR.h"

#include <initializer_list>
#include <string>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// Lets the user change the status of each monitor and corrector of one plane, using the list boxes
// themselves as the editing state. Showing the form turns the numeric statuses of the working copy
// into seven-character texts at the end of each row, and the five buttons only rewrite those
// texts. OK parses the rows back into status numbers and counts, monitors first, and keeps the
// form open when a family has too many units left in use. A row's position is its link to the
// status list, so the order of rows must not change between showing and OK. The caller's lists are
// replaced only after a result other than Cancel.
constexpr int StatusTextLength = 7;  // every status text at the end of a line has 7 characters

// The length test has to come first: both sizes are unsigned, so for a line shorter than the text
// the subtraction would wrap to a huge start position and compare would throw.
bool EndsWith(const std::string& line, std::string_view text) {
    return line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0;
}

// Gives the text for a stored status, and WriteBack maps the same texts back to numbers, so the
// two must change together. -3 means removed for both roles, while 0 is known only for monitors
// and -1 and -2 only for correctors. Every other value shows as blank and is therefore written
// back as 1.
const char* StatusText(PuRole role, int status) {
    if (status == -3) return "Removed";
    if (role == PuRole::Monitor) return status == 0 ? "SetZero" : "";
    return status == -1 ? "Dis-Rem" : status == -2 ? "Dis-Use" : "";
}

// The button's toggle on the selected line: its own text is cut when the line ends with it; otherwise a text of
// the other buttons is cut and its own appended.
void Toggle(TListBox& box, std::string_view own, std::initializer_list<std::string_view> others) {
    // The index is negative when no row is selected, and the click then does nothing.
    const int i = box.ItemIndex();
    if (i < 0) return;
    std::string line = box.Items()[i];
    if (EndsWith(line, own)) {
        line.resize(line.size() - StatusTextLength);
    } else {
        // A row carries at most one status, so the old one is cut before the new one is added. For
        // example, ZERO-SET on a row ending in "___Removed" leaves "___" and then gives
        // "___SetZero"; a second click cuts that again and leaves the status blank.
        for (std::string_view other : others)
            if (EndsWith(line, other)) line.resize(line.size() - StatusTextLength);
        line += own;
    }
    box.Items().Put(i, line);
    // Selects the row again after its text was replaced, so that another click acts on the same
    // unit.
    box.SetItemIndex(i);
}

}  // namespace

TEditPUCR_Dlg::TEditPUCR_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "EditPUCR_Dlg", "EDIT  PICKUPS  AND  CORRECTORS", 760, 600);
    TBuilt<TGroupBox> monitors = b.GroupBox("GroupBox1", "EDIT BEAM MONITORS :", {12, 8, 360, 420});
    TFormBuilder m = b.Inside(monitors);
    Label1 = m.Label("Label1", "USING  QUADRUPOLE  POSITIONS  FOR  MONITORS", {12, 22, 336, 18}).FontColor(clMaroon);
    ListBox1 = m.ListBox("ListBox1", {12, 44, 336, 240}).FontName("Courier New");
    Button1 = m.Button("Button1", "REMOVE", {12, 294, 120, 26}).OnClick(this, &TEditPUCR_Dlg::OnClick_Bttn1);
    m.Label("Label3", "REMOVE/RESTORE monitor", {140, 298, 210, 18});
    Button2 = m.Button("Button2", "ZERO-SET", {12, 328, 120, 26}).OnClick(this, &TEditPUCR_Dlg::OnClick_Bttn2);
    m.Label("Label4", "ZERO-SET/RESTORE monitor, so that region is not corrected", {140, 326, 210, 36}).Get()->SetWordWrap(true);
    m.Label("Label5", "Note that buttons toggle status", {12, 386, 336, 18});

    TBuilt<TGroupBox> correctors = b.GroupBox("GroupBox2", "EDIT ORBIT CORRECTORS :", {388, 8, 360, 420});
    TFormBuilder c = b.Inside(correctors);
    Label2 = c.Label("Label2", "USING QUADRUPOLE  POSITIONS  FOR  CORRECTORS", {12, 22, 336, 18}).FontColor(clMaroon);
    ListBox2 = c.ListBox("ListBox2", {12, 44, 336, 240}).FontName("Courier New");
    Button3 = c.Button("Button3", "REMOVE", {12, 294, 120, 26}).OnClick(this, &TEditPUCR_Dlg::OnClick_Bttn3);
    c.Label("Label6", "REMOVE/RESTORE corrector", {140, 298, 210, 18});
    Button4 = c.Button("Button4", "DISCOUNT-REM", {12, 328, 120, 26}).OnClick(this, &TEditPUCR_Dlg::OnClick_Bttn4);
    c.Label("Label7", "DISCOUNT effect of current kick and then REMOVE or RESTORE", {140, 326, 210, 36})
        .Get()
        ->SetWordWrap(true);
    Button5 = c.Button("Button5", "DISCOUNT-USE", {12, 362, 120, 26}).OnClick(this, &TEditPUCR_Dlg::OnClick_Bttn5);
    c.Label("Label8", "DISCOUNT effect of current kick, but then USE for correction or RESTORE", {140, 360, 210, 36})
        .Get()
        ->SetWordWrap(true);
    c.Label("Label9", "Note that buttons toggle status", {12, 396, 336, 18});

    TBuilt<TGroupBox> notes = b.GroupBox("GroupBox3", "NOTES :", {12, 436, 736, 112});
    TFormBuilder n = b.Inside(notes);
    n.Label("Label10", "- To correct a local region, ZERO-SET the monitors that are outside that region.", {12, 20, 712, 20});
    n.Label("Label11", "- Use DISCOUNT-REM or DISCOUNT-USE to correct an orbit while leaving a local bump in place.",
            {12, 42, 712, 20});
    n.Label("Label12", "- DISCOUNT-REM discounts the effect of the current kick and then REMOVEs the correctorr. ",
            {12, 64, 712, 20});
    n.Label("Label13", "- DISCOUNT-USE discounts the effect of the current kick, but allows the corrector to be used.",
            {12, 86, 712, 20});

    // The button carries mrOk, but its handler can reset the modal result and so hold the form
    // open. Cancel needs no handler, because the edits live only in the boxes and the working
    // copy.
    OKBtn = b.Button("OKBtn", "OK", {264, 558, 100, 30}, mrOk).Default().OnClick(this, &TEditPUCR_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {396, 558, 100, 30}, mrCancel).Cancel();
    // The boxes are filled on show and not here, because Lists is assigned only after
    // construction.
    OnShow = [this](TObject* s) { OnShow_Dlg(s); };
}

// Rebuilds both boxes from the working copy. Clearing them first keeps rows from doubling if the
// form is shown again.
void TEditPUCR_Dlg::OnShow_Dlg(TObject*) {
    const char plane = Lists.Plane;
    // Sorting must be off in both boxes: WriteBack finds the status entry from the row number, so
    // sorted rows would give statuses to the wrong units.
    ListBox1->SetSorted(false);
    ListBox2->SetSorted(false);
    SetCaption(plane == 'H' ? "EDIT HORIZONTAL PICKUPS AND CORRECTORS" : "EDIT VERTICAL PICKUPS AND CORRECTORS");
    const bool monitorTypes = Lists.UseTypes(plane, PuRole::Monitor);
    const bool correctorTypes = Lists.UseTypes(plane, PuRole::Corrector);
    // The two labels about quadrupole positions apply only when the family is not chosen by unit
    // type.
    Label1->SetVisible(!monitorTypes);
    Label2->SetVisible(!correctorTypes);
    ListBox1->Clear();
    ListBox2->Clear();
    struct Family {
        TListBox* box;
        PuRole role;
        bool byType;
        int order = 0;
    } families[] = {{ListBox1, PuRole::Monitor, monitorTypes}, {ListBox2, PuRole::Corrector, correctorTypes}};
    // One pass over the units fills both boxes, each family keeping its own running order. A unit
    // that belongs to both families gets a row in each box.
    for (int a = 1; a <= UnitCount; ++a) {
        for (Family& f : families) {
            // A family's units beyond the last list entry have no status and are left out.
            if (!InPickupFamily(a, plane, f.role, f.byType) || f.order >= CorrectionListSize) continue;
            // The order is raised before it is used because status lists start at 1. The third
            // monitor found thus reads entry 3 and lands in row 2 of the box.
            const int status = Lists.Status(plane, f.role, f.byType)[++f.order];
            // The underscores after the name keep a unit whose own name ends like a status text
            // from being taken for one with that status.
            f.box->Items().Add(StrInt(a, 4) + "___" + UnitName[a].str() + "___" + StatusText(f.role, status));
        }
    }
}

// Each handler names its own status text and the rival texts of the same box. A text missing from
// the rivals would stay in the row with the new one appended behind it.
void TEditPUCR_Dlg::OnClick_Bttn1(TObject*) { Toggle(*ListBox1, "Removed", {"SetZero"}); }
void TEditPUCR_Dlg::OnClick_Bttn2(TObject*) { Toggle(*ListBox1, "SetZero", {"Removed"}); }
void TEditPUCR_Dlg::OnClick_Bttn3(TObject*) { Toggle(*ListBox2, "Removed", {"Dis-Rem", "Dis-Use"}); }
void TEditPUCR_Dlg::OnClick_Bttn4(TObject*) { Toggle(*ListBox2, "Dis-Rem", {"Removed", "Dis-Use"}); }
void TEditPUCR_Dlg::OnClick_Bttn5(TObject*) { Toggle(*ListBox2, "Dis-Use", {"Removed", "Dis-Rem"}); }

// Relies on the rows still standing in the order in which OnShow_Dlg added them; the unit number
// in the text is not read.
bool TEditPUCR_Dlg::WriteBack(TListBox& box, PuRole role, const char* tooMany) {
    const char plane = Lists.Plane;
    const bool byType = Lists.UseTypes(plane, role);
    TCorrectionInts& list = Lists.Status(plane, role, byType);
    // Sets every entry to 1 first, which is the value for rows with a blank status and also for
    // entries beyond the last row.
    for (int o = 1; o <= CorrectionListSize; ++o) list[o] = 1;
    int count = 0;
    for (int i = 0; i < box.Items().Count() && i < CorrectionListSize; ++i) {
        const std::string line = box.Items()[i];
        // Removed rows skip the count below, so they take no place in the solver's limit.
        if (EndsWith(line, "Removed")) {
            list[i + 1] = -3;
            continue;
        }
        if (role == PuRole::Monitor && EndsWith(line, "SetZero")) list[i + 1] = 0;
        if (role == PuRole::Corrector && EndsWith(line, "Dis-Rem")) list[i + 1] = -1;
        if (role == PuRole::Corrector && EndsWith(line, "Dis-Use")) list[i + 1] = -2;
        // Zero-set and discounted rows count as well as blank ones. With the limit of 103, 105
        // rows with two removed pass, but with only one removed the 104th counted row stops the
        // loop.
        if (++count > SolverSize) {
            MessageBox(std::string(tooMany) + StrInt(SolverSize, 5) +
                           (role == PuRole::Monitor ? " Remove pickups." : " Remove correctors"),
                       "INFORMATION", MB_OK | MB_ICONINFORMATION);
            // Replaces the button's mrOk, so the form stays open with the rows as the user left
            // them.
            SetModalResult(mrNone);
            return false;
        }
    }
    // Reached only when all rows fit. After a failure the statuses in the working copy are partly
    // rewritten but the count is still the old one, until a later OK succeeds.
    Lists.Count(plane, role, byType) = count;
    return true;
}

void TEditPUCR_Dlg::OnClick_OK(TObject*) {
    // Correctors are not looked at while the monitors exceed the limit, so only one message
    // appears per click.
    if (!WriteBack(*ListBox1, PuRole::Monitor, "Too many pickups selected. Max.=")) return;
    // The result can be ignored, since nothing follows and WriteBack has already reset the modal
    // result on failure.
    WriteBack(*ListBox2, PuRole::Corrector, "Too many correctors selected. Max.=");
}

void ExecEditPUCR_Dlg(TComponent* owner, int& result, TPickupCorrectorLists& lists) {
    // The form edits its own copy, so even a failed OK followed by Cancel leaves the caller's
    // lists untouched.
    auto dialog = MakeForm<TEditPUCR_Dlg>(owner);
    dialog->Lists = lists;
    result = dialog->ShowModal();
    if (result != mrCancel) lists = dialog->Lists;
}

}  // namespace latticor
