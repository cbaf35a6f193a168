// The TRACE-3D writing dialog.
#include "exchangeui/WritTr3D.h"

#include "core/Globals.h"
#include "core/ShellServices.h"
#include "exchange/ExchangeFiles.h"
#include "exchange/WritMAD8.h"
#include "exchangeui/ExchangeDialogs.h"
#include "exchange/WritTr3D.h"
#include "exchangeui/MadxConventions.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"

namespace latticor {

// Writing takes two steps: Continue_Click builds the TRACE-3D lines in memory and shows the
// messages, then OnClick_Save puts those lines into a chosen file. FileReady links the steps and
// is true only while the latest build has status 0. The message list must exist before its
// TMessageLines wrapper, and the wrapper before LetMessageListGrow receives it. Vertically the
// list runs from 378 + 24 = 402 to 532, which leaves 6 above the button row at 538.
TTrace3D_Dlg::TTrace3D_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "Trace3D_Dlg", std::string(Trace3DWriteCaption), 561, 574);
    b.Font("Arial", -12);
    b.Colour(clSilver);
    Boxes = BuildTrace3DConventionBoxes(b, true);
    ProblemsLabel = b.Label("ProblemsLabel", "PROBLEMS AND ACTIONS:", {8, Trace3DBoxesBottom + 6, 240, 16});
    ListBox1 = b.ListBox("ListBox1", {8, Trace3DBoxesBottom + 24, 545, 130});
    CancelBtn = b.Button("CancelBtn", "Cancel", {8, 538, 140, 28}, mrCancel).Cancel();
    ContinueBtn = b.Button("ContinueBtn", "Write Trace3D file", {196, 538, 168, 28})
                      .Default()
                      .OnClick(this, &TTrace3D_Dlg::Continue_Click);
    OKSaveBtn = b.Button("OKSaveBtn", "OK Save file", {413, 538, 140, 28}, mrOk).OnClick(this, &TTrace3D_Dlg::OnClick_Save);
    b.At(MadxDialogLeft(), MadxDialogTop());
    Messages = std::make_unique<TMessageLines>(*ListBox1);
    LetMessageListGrow(*this, *Messages, {CancelBtn, ContinueBtn, OKSaveBtn});
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName("SaveDialog1");
    SaveDialog1->Title = "Save TRACE-3D lattice file";
    SaveDialog1->DefaultExt = "t3d";
    SaveDialog1->Filter = "Trace-3D files (*.t3d)|*.T3D|All files (*.*)|*.*";
    SaveDialog1->Options |= ofOverwritePrompt;
    OnCreate = [this](TObject* s) { OnCreate_Write(s); };
}

// Begins with no built file, so saving is refused until Continue_Click has succeeded.
void TTrace3D_Dlg::OnCreate_Write(TObject*) {
    FileLines.clear();
    MessageList.clear();
    FileReady = false;
}

// The slice warnings come before the build and are independent, so both can appear. An RFQ with a
// single slice gives none. Each press builds again from the current data and replaces the earlier
// lines.
void TTrace3D_Dlg::Continue_Click(TObject*) {
    if (AuxRFQData.Slices > 1) MessageBox(Trace3DRfqSliceWarning, "WARNING", MB_OKCANCEL | MB_ICONINFORMATION);
    if (MadxCavitiesSliced()) MessageBox(Trace3DCavitySliceWarning, "WARNING", MB_OKCANCEL | MB_ICONINFORMATION);
    TTrace3DFileResult r;
    Trace3DFile(r);
    FileLines = r.FileLines;
    MessageList = r.Messages;
    // FileLines is copied whatever the status, so this flag, not the presence of lines, decides
    // whether saving may go ahead.
    FileReady = r.Status == 0;
    Messages->Show(MessageList);
    if (FileReady) GoOnWith(*this, *OKSaveBtn, false);
}

void TTrace3D_Dlg::OnClick_Save(TObject*) {
    if (!FileReady) {
        ShowMessage(Trace3DSelectMessage);
        // Replaces the button's mrOk, so the dialog stays open for the file to be built first.
        SetModalResult(mrNone);
        return;
    }
    SaveDialog1->InitialDir = Settings.CurrentDir;
    // Proposes the last saved file by its stored path; ofOverwritePrompt makes the dialog ask
    // before an existing file is chosen.
    SaveDialog1->FileName = Settings.Trace3DPath;
    if (!SaveDialog1->Execute()) return;
    const int status = SaveLinesReplacing(SaveDialog1->FileName, FileLines);
    if (status != 0) {
        ShowFileError("FAULT", status, SaveDialog1->FileName);
        return;
    }
    // Reached only when the save reported status 0; a cancelled or failed save keeps the former
    // path.
    Settings.Trace3DPath = SaveDialog1->FileName;
}

void ExecTrace3D_Dlg(TComponent* owner, int& modalResult) {
    auto dialog = MakeForm<TTrace3D_Dlg>(owner);
    modalResult = dialog->ShowModal();
}

}  // namespace latticor
