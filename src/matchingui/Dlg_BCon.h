// The boundary-conditions dialog of the matching window: the kind of conditions, the optional intermediate
// points and the special conditions at the exit.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TBoundCond_Dlg : public TForm {
public:
    explicit TBoundCond_Dlg(TComponent* owner);

    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label9, *Label10;
    TRadioButton *RadioButton1, *RadioButton2;
    TCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox6, *CheckBox10, *CheckBox11;
    TEdit *Edit1, *Edit2;
    TButton *OKBtn, *CancelBtn;

    void OnClick_CB2(TObject* Sender);
    void OnClick_CB3(TObject* Sender);
    void OnClick_CB10(TObject* Sender);
    void OnClick_CB11(TObject* Sender);
    void OnClick_OK(TObject* Sender);

private:
    void Fill();
};

// Shows the dialog modally; result 1 after NEXT, 2 after Cancel.
void ExecBoundCond_Dlg(TComponent* window, int& result);

}  // namespace latticor
