// The page set-up dialog: paper orientation, the four page margins of every printed page and the choice
// between colour and black-and-white printouts.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TPageSetUpDlg : public TForm {
public:
    explicit TPageSetUpDlg(TComponent* owner);
    TCheckBox *CB1, *CB2, *CB3, *CB4;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4;
    TButton *OKBtn, *CancelBtn;
    void OK_Click(TObject*);
};

int ExecPageSetUpDlg(TComponent* owner);

}  // namespace latticor
