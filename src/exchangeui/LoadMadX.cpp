// The MAD-X loading dialog.
#include "exchangeui/LoadMadX.h"

#include "core/Globals.h"
#include "core/ShellServices.h"
#include "exchange/LoadMadX.h"
#include "exchangeui/ExchangeDialogs.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"

namespace latticor {

// Runs the MAD-X loading dialog from the choice of signs to the result handed to the caller.
// Either load button leads to Load, which asks for a file, has it decoded and, on success, stores
// the result, lists the messages and makes the OK button the way on. ExecLoadMADXDlg reads the
// stored values once the modal loop has ended, with Purged telling a deliberate discard from other
// ways of closing.
TLoadMADXDlg::TLoadMADXDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "LoadMADXDlg", std::string(MadxLoadCaption), MadxDialogWidth, MadxDialogHeight);
    b.Font("Arial", -12);
    Boxes = BuildMadxConventionBoxes(b);
    TFormBuilder signs = b.Inside(Boxes.SignsBox);
    NormBtn = signs.Button("NormBtn", "Load with normal signs", MadxNormalButtonBounds)
                  .Default()
                  .OnClick(this, &TLoadMADXDlg::OnClick_Normal);
    StrictBtn = signs.Button("StrictBtn", "Load with strict signs", MadxStrictButtonBounds)
                    .OnClick(this, &TLoadMADXDlg::OnClick_Strict);
    MessagesLabel = b.Label("MessagesLabel", "MESSAGES:", {8, MadxListTop - 18, 200, 16});
    ListBox1 = b.ListBox("ListBox1", {8, MadxListTop, 704, MadxListHeight});
    CancelBtn = b.Button("CancelBtn", "Purge and Quit", {8, MadxButtonTop, 180, 30}, mrCancel)
                    .Cancel()
                    .OnClick(this, &TLoadMADXDlg::OnClick_Cancel);
    OKLoadBtn = b.Button("OKLoadBtn", "OK - Return to Main Window", {492, MadxButtonTop, 220, 30}, mrOk);
    b.At(MadxDialogLeft(), MadxDialogTop());
    Messages = std::make_unique<TMessageLines>(*ListBox1);
    // Comes after the list and both buttons are built, because their present bounds become the
    // margins kept on resizing.
    LetMessageListGrow(*this, *Messages, {CancelBtn, OKLoadBtn});
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->SetName("OpenDialog1");
    OpenDialog1->Title = "Open a MADX lattice file";
    // The patterns of one entry are separated by ";" for the file dialog.
    OpenDialog1->Filter = "MADX files (*.mad)|*.mad;*.MAD|All files (*.*)|*.*";
    // The index counts from 1, so the dialog opens on "All files".
    OpenDialog1->FilterIndex = 2;
    OnCreate = [this](TObject* s) { OnCreate_Load(s); };
}

void TLoadMADXDlg::OnCreate_Load(TObject*) {
    ResultCode = 2;
    BeamItems = 0;
    MessageList.clear();
}

int TLoadMADXDlg::ChooseMadxFile(std::string& path) {
    OpenDialog1->InitialDir = Settings.CurrentDir;
    OpenDialog1->FileName = "*.*";
    if (!OpenDialog1->Execute()) return 3;
    path = OpenDialog1->FileName;
    return path.empty() ? 2 : 1;
}

// Cancelling the file choice closes this dialog too, with ResultCode still 2. A file error leaves
// it open with both load buttons usable.
void TLoadMADXDlg::Load(bool strict) {
    std::string path;
    if (ChooseMadxFile(path) != 1) {
        SetModalResult(mrCancel);
        return;
    }
    StrictSigns = strict;
    TMadxDecodeResult r;
    if (const int e = LoadMadxFile(path, StrictSigns, r); e != 0) {
        // Nothing was taken: the user may choose another file. A file cut short is named with the line where it
        // ends.
        MessageBox(FileErrorTextAt(e, path, r.StopLine, MaxMadxFileBytes), "FAULT", MB_OK);
        return;
    }
    ResultCode = r.ResultCode;
    BeamItems = r.BeamItems;
    MessageList = r.Messages;
    Messages->Show(MadxResultLines(r, StrictSigns));
    // Moves the keyboard to the OK button before the load buttons are disabled, as one of them may
    // hold it. Esc now closes with mrOk instead of pressing "Purge and Quit".
    GoOnWith(*this, *OKLoadBtn, true);
    // One successful load per dialog: a second would need the dialog opened again.
    NormBtn->SetEnabled(false);
    StrictBtn->SetEnabled(false);
}

void TLoadMADXDlg::OnClick_Normal(TObject*) { Load(false); }
void TLoadMADXDlg::OnClick_Strict(TObject*) { Load(true); }
void TLoadMADXDlg::OnClick_Cancel(TObject*) {
    Purged = true;
    SetModalResult(mrCancel);
}

// If decoding gave 4, purging returns 2 while OK, Esc or the close box returns 4. beamItems is
// passed on as decoded even after a purge, so result has to be looked at first.
void ExecLoadMADXDlg(TComponent* owner, int& result, int& beamItems) {
    auto dialog = MakeForm<TLoadMADXDlg>(owner);
    const int modal = dialog->ShowModal();
    // Only "Purge and Quit" gives up a decoded lattice; the close box leaves with it, as Esc does.
    result = modal == mrCancel && dialog->Purged ? 2 : dialog->ResultCode;
    beamItems = dialog->BeamItems;
}

}  // namespace latticor
