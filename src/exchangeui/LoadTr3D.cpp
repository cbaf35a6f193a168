// The TRACE-3D loading dialog.
#include "exchangeui/LoadTr3D.h"

#include "core/Globals.h"
#include "core/ShellServices.h"
#include "exchange/LoadTr3D.h"
#include "exchangeui/ExchangeDialogs.h"
#include "exchangeui/MadxConventions.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"

namespace latticor {

TTrace3DDlg::TTrace3DDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "Trace3DDlg", std::string(Trace3DLoadCaption), 560, 560);
    b.Font("Arial", -12);
    b.Colour(clSilver);
    Boxes = BuildTrace3DConventionBoxes(b, false);
    ContinueBtn = b.Button("ContinueBtn", "Load Trace3D File", {156, 524, 168, 28})
                      .Default()
                      .OnClick(this, &TTrace3DDlg::OnClick_Load);
    ProblemsLabel = b.Label("ProblemsLabel", "PROBLEMS AND ACTIONS:", {8, Trace3DBoxesBottom + 6, 240, 16});
    ListBox1 = b.ListBox("ListBox1", {8, Trace3DBoxesBottom + 24, 544, 116});
    Cancel = b.Button("Cancel", "Cancel", {8, 524, 140, 28}, mrCancel).Cancel().OnClick(this, &TTrace3DDlg::OnClick_Cancel);
    OKSaveBtn = b.Button("OKSaveBtn", "OK - Return to Main Window", {332, 524, 220, 28}, mrOk);
    b.At(MadxDialogLeft(), MadxDialogTop());
    Messages = std::make_unique<TMessageLines>(*ListBox1);
    LetMessageListGrow(*this, *Messages, {ContinueBtn, Cancel, OKSaveBtn});
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName("OpenDialog1");
    // The patterns of one entry are separated by ";" for the file dialog.
    OpenDialog1->Filter = "Trace3D files (*.t3d)|*.t3d;*.T3D|All files (*.*)|*.*";
    OnCreate = [this](TObject* s) { OnCreate_Load(s); };
}

void TTrace3DDlg::OnCreate_Load(TObject*) { ResultCode = Trace3DNotLoaded; }

void TTrace3DDlg::OnClick_Load(TObject*) {
    OpenDialog1->Title = "Open a TRACE-3D lattice file";
    OpenDialog1->InitialDir = Settings.CurrentDir;
    OpenDialog1->FileName = "*.t3d";
    if (!OpenDialog1->Execute()) {
        ResultCode = Trace3DCancelled;
        return;
    }
    const std::string path = OpenDialog1->FileName;
    if (path.empty()) {
        ResultCode = Trace3DNotLoaded;
        return;
    }
    TTrace3DDecodeResult r;
    if (const int e = LoadTrace3DFile(path, r); e != 0) {
        // Nothing was taken and the lattice is as it was: the user may choose another file. A file cut short
        // is named with the line where it ends.
        MessageBox(FileErrorTextAt(e, path, r.StopLine, MaxTrace3DFileBytes), "FAULT", MB_OK);
        return;
    }
    if (!r.Refused) ResultCode = Trace3DDecoded;
    // The list opens at the first line of this load, where what changes the lattice stands.
    std::vector<std::string> lines = r.Messages;
    for (const std::string& line : Trace3DClosingLines()) lines.push_back(line);
    Messages->Add(lines);
    if (ResultCode == Trace3DDecoded) GoOnWith(*this, *OKSaveBtn, true);
}

void TTrace3DDlg::OnClick_Cancel(TObject*) {
    Purged = true;
    SetModalResult(mrCancel);
}

void ExecTrace3DDlg(TComponent* owner, int& result) {
    auto dialog = MakeForm<TTrace3DDlg>(owner);
    const int modal = dialog->ShowModal();
    // Only "Cancel" gives up a decoded lattice; the close box leaves with it, as Esc does.
    result = modal == mrCancel && (dialog->Purged || dialog->ResultCode != Trace3DDecoded) ? 2 : dialog->ResultCode;
}

}  // namespace latticor
