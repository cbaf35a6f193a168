// The request for a point-to-point transfer matrix: the entry and exit positions.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TPt_PtTrMDlg : public TForm {
public:
    explicit TPt_PtTrMDlg(TComponent* owner);
    TEdit *Edit1, *Edit2;
    TButton *OKBtn, *CancelBtn;
    TLabel* Label5;
    int EntryIndex = 1, ExitIndex = 1;
    void OKBtnClick(TObject* Sender);
};

// Proposes the range from the selection or the cursor, asks for it and, unless cancelled (2), shows the
// point-to-point matrix. Returns the modal result.
void ExecPt_PtTrMDlg(TComponent* window, int& modalResult);

}  // namespace latticor
