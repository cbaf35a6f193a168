// The definition of a user ion: name, rest mass, charge state, neutron number and mass number.
#pragma once

#include <string>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TIonDefn : public TForm {
public:
    explicit TIonDefn(TComponent* owner);

    TLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5;
    TButton *OKBtn, *CancelBtn;
    TGroupBox* NotesBox;

    // The accepted definition (valid after OK).
    std::string IonName;
    double Mass = 0;
    int Charge = 0, Neutrons = 0, MassNumber = 0;

    // Checks the fields in order (mass, charge, neutrons, mass number); the first fault is shown under
    // "PLEASE RE-EDIT" with the focus on its field and the dialog stays open.
    void OnClick_OK(TObject* Sender);
};

}  // namespace latticor
