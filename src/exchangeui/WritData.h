// The export dialog for the data in memory: 36 boxes in three exclusive groups (normal lattice data, condensed
// lattice data, separatrices), the separator, and the file. The files are written by exchange/WritData.
#pragma once

#include <array>

#include "exchange/WritData.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

namespace latticor {

class TWriteData_Dlg : public TForm {
public:
    explicit TWriteData_Dlg(TComponent* owner);

    TLabel *Label1, *Label2, *Label3;
    std::array<TCheckBox*, ExportBoxCount + 1> CheckBox{};  // CheckBox[1] to CheckBox[36]
    TRadioGroup* RadioGroup1;
    TButton *OKBtn, *CancelBtn;
    TGroupBox* GroupBox1;
    TSaveDialog* SaveFile;
    char SeparatorChar = ' ';

    void OnCreate_Data(TObject* Sender);
    // The handler of box n: keeps the groups exclusive when the box has just become ticked.
    void OnClick_CB(int n);
    void ClearNormalGroup();
    void ClearCondensedGroup();
    void OnClick_OK(TObject* Sender);

    TExportBoxes Ticked() const;
};

// Shows the dialog modally; result 1 only when a file was written, otherwise 2.
void ExecWriteData_Dlg(TComponent* owner, int& result);

}  // namespace latticor
