// The measured closed-orbit import dialog.
#include "errorsui/Inpt_MCO.h"

#include <filesystem>

#include "core/Globals.h"
#include "core/ShellServices.h"
#include "errors/McoFile.h"
#include "platform/FileAccess.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// Fills OrbitX or OrbitZ from a file of monitor readings and lets the caller proceed only when the
// last load placed them all. A load stores its outcome in lastOutcome_, and Continue accepts
// nothing but McoLoaded. Choosing a plane empties both orbit tables and resets that outcome, so
// the plane must be picked before the file is loaded. Cancel and the close box also empty the
// tables, because these are shared with the program outside the dialog and outlive it.
constexpr TColor OutcomeBackground = 0xCCFFFF;  // RGB(255, 255, 204)

}  // namespace

// The tables hold two numbers for each position and are used from index 1. With UnitCount = 3 the
// loop clears 1 to 8, which is four positions.
void ClearOrbitTables() {
    for (int k = 1; k <= 2 * (UnitCount + 1); ++k) OrbitX[k] = OrbitZ[k] = 0;
}

TMCO_Dlg::TMCO_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "MCO_Dlg", "IMPORT  CLOSED-ORBIT  MONITOR READINGS...", 520, 330);
    b.Label("MONITOR READINGS :", 16, 12).FontStyle({fsBold});
    b.Label("- Readings should be in [m] and be in beam order.", 24, 34);
    b.Label("- Separrate readings by spaces/commas/carriage returns.  No special termination needed.", 24, 52);
    b.Label("   e.g. 0.001,-0.002,-0.001, ... 0.0024,0.001", 24, 70);
    b.Label("Label5",
            "- If a reading is missing or invalid enter 0.0.  All monitors must be represented.  The list can be "
            "edited later. ",
            {24, 88, 480, 34});
    RadioGroup1 = b.RadioGroup("RadioGroup1", "SPECIFY PLANE :", {16, 130, 488, 64},
                               {"Treat data as a horizontal closed orbit.", "Treat Data as a vertical closed orbit."},
                               0);
    b.Label("LOAD DISK FILE :", 16, 208).FontStyle({fsBold});
    LoadBtn = b.Button("LoadBtn", "GET DISK FILE", {150, 202, 140, 28}).OnClick(this, &TMCO_Dlg::OnClick_Load);
    StaticText1 = b.StaticText("StaticText1", "", {16, 242, 488, 24}).Color(OutcomeBackground);
    ContinueBtn = b.Button("ContinueBtn", "Continue", {130, 284, 120, 30}, mrOk)
                      .Default()
                      .OnClick(this, &TMCO_Dlg::OnClick_Continue);
    CancelBtn = b.Button("CancelBtn", "Cancel", {270, 284, 120, 30}, mrCancel)
                    .Cancel()
                    .OnClick(this, &TMCO_Dlg::OnClick_Cancel);
    RadioGroup1->OnClick = [this](TObject* s) { OnClick_Plane(s); };
    OpenDialog1 = new TOpenDialog(this);
    // The close box leaves no readings of a load behind, as Cancel does.
    OnClose = [this](TObject*, TCloseAction&) {
        if (ModalResult() == mrCancel) ClearOrbitTables();
    };
}

void TMCO_Dlg::ShowOutcome(const std::string& text, bool success) {
    StaticText1->SetCaption(text);
    StaticText1->Font().SetColor(success ? clOlive : clMaroon);
}

void TMCO_Dlg::OnClick_Load(TObject*) {
    // The plane is read at each load, so the flag agrees with the table that this file fills.
    HorizontalReadings = RadioGroup1->ItemIndex() == 0;
    // The text of an earlier load must not stand for this one.
    StaticText1->SetCaption("");
    lastOutcome_ = 0;
    OpenDialog1->Filter = "Closed-orbit monitor readings (*.mco)|*.mco";
    OpenDialog1->DefaultExt = "mco";
    // Takes the folder of the stored path: "orbits/run1.mco" gives "orbits", and an empty path
    // leaves InitialDir empty.
    OpenDialog1->InitialDir =
        Settings.OrbitPath.empty() ? std::string() : std::filesystem::path(Settings.OrbitPath).parent_path().string();
    // The outcome is already 0 here, so backing out of the file choice makes Continue refuse even
    // after an earlier successful load.
    if (!OpenDialog1->Execute()) {
        ShowOutcome(McoUserAbortText, false);
        return;
    }
    int outcome = 0, fileStatus = 0, stopLine = 0;
    const std::string file = OpenDialog1->FileName;
    ReadMcoFile(outcome, file, HorizontalReadings, &fileStatus, &stopLine);
    lastOutcome_ = outcome;
    ShowOutcome(McoOutcomeText(outcome), outcome == McoLoaded);
    // The file and why it could not be read, or where its readings were refused.
    if (fileStatus != 0) {
        ShowFileError("FAULT", fileStatus, file);
    } else if (stopLine > 0) {
        const std::string reason = outcome == McoLastLineOpen ? FileStatusText(StatusLastLineOpen)
                                                              : McoOutcomeText(outcome);
        MessageBox(FileRefusalText(reason, file, stopLine), "FAULT", MB_OK);
    }
}

void TMCO_Dlg::OnClick_Plane(TObject*) {
    ClearOrbitTables();
    StaticText1->SetCaption("");
    lastOutcome_ = 0;
}

void TMCO_Dlg::OnClick_Continue(TObject*) {
    // A failed or missing load must not be handed over as a measured orbit.
    if (lastOutcome_ == McoLoaded) return;
    // The button carries mrOk, which would close the dialog; mrNone keeps it open so that another
    // file can be loaded.
    SetModalResult(mrNone);
    MessageBox("No file of monitor readings has been loaded successfully.\n"
               "Load a file that gives a reading for every monitor, or Cancel.",
               "CANNOT CONTINUE", MB_OK | MB_ICONWARNING);
}

void TMCO_Dlg::OnClick_Cancel(TObject*) {
    ClearOrbitTables();
    SetModalResult(mrCancel);
}

void ExecMCO_Dlg(TComponent* owner, int& result) {
    auto dialog = MakeForm<TMCO_Dlg>(owner);
    // The flag and the radio group start on the same plane, index 0 being horizontal.
    dialog->HorizontalReadings = true;
    dialog->RadioGroup1->SetItemIndex(0);
    result = dialog->ShowModal();
}

}  // namespace latticor
