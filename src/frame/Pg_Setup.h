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

// The print choices of a dialog: the portrait and landscape boxes and the colour and black-and-white boxes
// exclude each other; they start from the printer's orientation and MonochromeOutput.
void LinkPrintChoices(TCheckBox* portrait, TCheckBox* landscape, TCheckBox* colour, TCheckBox* mono);
// Takes the four margin boxes [cm] (left, right, top, bottom) into the page margins and the choices into
// MonochromeOutput and the printer's orientation; false (and nothing taken) when a margin is not a
// non-negative number.
bool ApplyPrintChoices(TForm& dialog, TEdit* const (&margins)[4], TCheckBox* portrait, TCheckBox* colour);

}  // namespace latticor
