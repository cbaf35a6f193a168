// The MAD-X writing dialog.
#include "exchangeui/WritMAD8.h"

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "core/Startup.h"
#include "exchange/WritMAD8.h"
#include "exchangeui/ExchangeDialogs.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"

namespace latticor {

// A sign button builds the whole MAD-X file in memory, and a separate button saves it. Build is
// the meeting point: it fills FileLines, MessageList and FileReady, which OnClick_Save later
// relies on, so a sign choice has to come before saving. Pressing the other sign button builds
// everything again and replaces the earlier lines, so the last choice is the one saved. The group
// boxes come first because the two sign buttons are placed inside SignsBox.
TMADXDlg::TMADXDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "MADXDlg", std::string(MadxWriteCaption), MadxDialogWidth, MadxDialogHeight);
    b.Font("Arial", -12);
    Boxes = BuildMadxConventionBoxes(b);
    TFormBuilder signs = b.Inside(Boxes.SignsBox);
    NormalBtn = signs.Button("NormalBtn", "Normal signs", MadxNormalButtonBounds)
                    .Default()
                    .OnClick(this, &TMADXDlg::OnClick_Normal);
    StrictBtn = signs.Button("StrictBtn", "Strict signs", MadxStrictButtonBounds).OnClick(this, &TMADXDlg::OnClick_Strict);
    ProblemsLabel = b.Label("ProblemsLabel", "PROBLEMS AND ACTIONS :", {8, MadxListTop - 18, 240, 16});
    ListBox1 = b.ListBox("ListBox1", {8, MadxListTop, 704, MadxListHeight});
    CancelBtn = b.Button("CancelBtn", "Cancel", {8, MadxButtonTop, 180, 30}, mrCancel).Cancel();
    OKSaveBtn = b.Button("OKSaveBtn", "OK Save File", {532, MadxButtonTop, 180, 30}, mrOk)
                    .OnClick(this, &TMADXDlg::OnClick_Save);
    b.At(MadxDialogLeft(), MadxDialogTop());
    Messages = std::make_unique<TMessageLines>(*ListBox1);
    LetMessageListGrow(*this, *Messages, {CancelBtn, OKSaveBtn});
    SaveDialog1 = new TSaveDialog(this);
    SaveDialog1->SetName("SaveDialog1");
    SaveDialog1->Title = "Save MAD lattice file";
    SaveDialog1->Filter = "Text files|*.txt|All files|*.*|MAD files|*.mad";
    OnCreate = [this](TObject* s) { OnCreate_Write(s); };
}

// Drops the results of an earlier build; FileReady 2 means that there is nothing to save.
void TMADXDlg::OnCreate_Write(TObject*) {
    FileLines.clear();
    MessageList.clear();
    FileReady = 2;
    NamesEdited = false;
}

void TMADXDlg::Build(bool strict) {
    if (MadxCavitiesSliced()) MessageBox(MadxSliceWarning, "WARNING", MB_OKCANCEL | MB_ICONINFORMATION);
    StrictSigns = strict;
    TMadxFileResult r;
    MADFile(StrictSigns, r);
    FileLines = r.FileLines;
    MessageList = r.Messages;
    NamesEdited = r.NamesEdited;
    // A refused lattice (empty, or a strength that cannot be converted) leaves nothing to save.
    FileReady = r.Status == 0 ? 1 : 2;
    // A refused build disables saving again, even if an earlier sign choice had succeeded. The
    // messages are shown in both cases, so the reason for a refusal can be read in the list.
    OKSaveBtn->SetEnabled(FileReady == 1);
    Messages->Show(MessageList);
    if (FileReady == 1) GoOnWith(*this, *OKSaveBtn, false);
}

void TMADXDlg::OnClick_Normal(TObject*) { Build(false); }
void TMADXDlg::OnClick_Strict(TObject*) { Build(true); }

void TMADXDlg::OnClick_Save(TObject*) {
    // The button carries mrOk, which would close the dialog; mrNone keeps it open so that a sign
    // choice can still be made.
    if (FileReady != 1) {
        ShowMessage(MadxSelectSignsMessage);
        SetModalResult(mrNone);
        return;
    }
    // The dialog proposes a text file named after the lattice; a name typed without an extension gets ".txt".
    SaveDialog1->InitialDir = FileDialogFolder(Settings.MadxPath);
    // A slash in the lattice name would be taken as a folder separator, so "A/B" is proposed as
    // "A_B.txt". A blank name gives the pattern "*.txt" instead of a bare extension.
    std::string name = Trim(LatticeName.str());
    for (char& c : name)
        if (c == '/') c = '_';
    SaveDialog1->FileName = name.empty() ? std::string("*.txt") : name + ".txt";
    SaveDialog1->DefaultExt = "txt";
    if (!SaveDialog1->Execute()) return;
    const int status = SaveMadxFile(SaveDialog1->FileName, FileLines);
    if (status != 0) {
        ShowFileError("FAULT", status, SaveDialog1->FileName);
        return;
    }
    // Updated only after a successful save, since the folder proposed next time is derived from
    // this path.
    Settings.MadxPath = SaveDialog1->FileName;
    ShowMessage(MadxCreatedMessage);
}

// Hands on the raw modal result, without mapping it to 1 or 2 as the export dialog does.
void ExecMADXDlg(TComponent* owner, int& modalResult) {
    auto dialog = MakeForm<TMADXDlg>(owner);
    modalResult = dialog->ShowModal();
}

}  // namespace latticor
