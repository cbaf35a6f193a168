// The confirmation of the beam ion and entry energy before a calculation that needs them, and the same dialog
// as the main menu's command for setting them.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TIonConfirmDlg : public TForm {
public:
    explicit TIonConfirmDlg(TComponent* owner);

    TStaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5, *StaticText6;
    TButton *Button1, *Button2, *ContinueBtn;
    TGroupBox* NotesBox;
    TLabel *NotesLabel1, *NotesLabel2, *NotesLabel3;

    void OnCreate_IonConfirm(TObject* Sender);
    void OnClick_ChangeIon(TObject* Sender);
    void OnClick_ChangeKE(TObject* Sender);
    void OnClick_ContinueBtn(TObject* Sender);

    // The modal results of the ion and energy dialogs (0 while not opened).
    int IonResult = 0, EnergyResult = 0;
    TComponent* OwnerWindow = nullptr;
};

// "CONFIRM BEAM ION" before a calculation; result 2 is a refusal (both sub-dialogs opened and cancelled, or the
// close box or Esc, which give back an ion or energy set in the dialog), any other result a confirmation.
void ConfirmBeamIon(TComponent* owner, int& result);
// The same dialog as "SET/CHANGE BEAM ION AND ENERGY".
void SetBeamIonAndEnergy(TComponent* owner, int& result);

}  // namespace latticor
