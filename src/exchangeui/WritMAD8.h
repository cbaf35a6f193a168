// The dialog that writes the current lattice, beam and entry conditions as an equivalent MAD-X input file:
// the choice of normal or strict signs builds the file, the list shows its problems and actions, and
// "OK Save File" saves it. The file itself is built by exchange/WritMAD8.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "exchangeui/ExchangeDialogs.h"
#include "exchangeui/MadxConventions.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

namespace latticor {

class TMADXDlg : public TForm {
public:
    explicit TMADXDlg(TComponent* owner);

    TMadxConventionBoxes Boxes;
    TButton *NormalBtn, *StrictBtn, *CancelBtn, *OKSaveBtn;
    TLabel* ProblemsLabel;
    TListBox* ListBox1;
    std::unique_ptr<TMessageLines> Messages;  // the lines ListBox1 shows
    TSaveDialog* SaveDialog1;

    bool StrictSigns = false;
    bool NamesEdited = false;
    std::vector<std::string> FileLines;    // one item per line of the file
    std::vector<std::string> MessageList;  // the lines of ListBox1
    int FileReady = 2;                     // 1 once a sign button has built the file

    void OnCreate_Write(TObject* Sender);
    void OnClick_Normal(TObject* Sender);
    void OnClick_Strict(TObject* Sender);
    void OnClick_Save(TObject* Sender);

private:
    void Build(bool strict);
};

// Shows the dialog modally with the given owner; modalResult is its modal result.
void ExecMADXDlg(TComponent* owner, int& modalResult);

}  // namespace latticor
