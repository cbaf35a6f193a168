// The dialog that writes the current lattice, beam and entry conditions as an equivalent TRACE-3D input file:
// "Write Trace3D file" builds the file and lists its problems, "OK Save file" saves it. The file itself is
// built by exchange/WritTr3D.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "exchangeui/ExchangeDialogs.h"
#include "exchangeui/Trace3DConventions.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

namespace latticor {

class TTrace3D_Dlg : public TForm {
public:
    explicit TTrace3D_Dlg(TComponent* owner);

    TTrace3DConventionBoxes Boxes;
    TButton *ContinueBtn, *OKSaveBtn, *CancelBtn;
    TLabel* ProblemsLabel;
    TListBox* ListBox1;
    std::unique_ptr<TMessageLines> Messages;  // the lines ListBox1 shows
    TSaveDialog* SaveDialog1;

    std::vector<std::string> FileLines;    // one item per line of the file
    std::vector<std::string> MessageList;  // the lines of ListBox1
    bool FileReady = false;                // "Write Trace3D file" has built the file

    void OnCreate_Write(TObject* Sender);
    void Continue_Click(TObject* Sender);
    void OnClick_Save(TObject* Sender);
};

// Shows the dialog modally with the given owner; modalResult is its modal result.
void ExecTrace3D_Dlg(TComponent* owner, int& modalResult);

}  // namespace latticor
