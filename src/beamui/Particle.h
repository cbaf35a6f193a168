// The beam ion choice: eight named particles (the proton and the electron also as their antiparticles), two
// user-defined ions and the ions of the elements hydrogen to uranium in any charge state and neutron number,
// with the rest mass built from the nuclide mass excesses.
#pragma once

#include <string>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TParticleDlg : public TForm {
public:
    explicit TParticleDlg(TComponent* owner);

    TListBox* ListBox1;
    TUpDown *UpDown1, *UpDown2;
    TStaticText *ST1, *ST2, *ST3, *ST4, *ST5;
    TButton *User1, *User2, *OKBtn, *CancelBtn;
    TLabel *ChargeLabel, *NeutronLabel, *IonLabel, *MassLabel, *NoteLabel1, *NoteLabel2;

    void OnCreate_ParticleDlg(TObject* Sender);
    void OnClick_ListBox(TObject* Sender);
    void OnClick_UpDown1(TObject* Sender, TUDBtnType Button);
    void OnClick_UpDown2(TObject* Sender, TUDBtnType Button);
    void OnClick_User1(TObject* Sender);
    void OnClick_User2(TObject* Sender);
    void OnClick_OKBtn(TObject* Sender);

    // Charge limits and default neutron number of the working species; the working charge becomes the species'
    // own (the highest for an element).
    void GetChargeLimits();
    // Rest mass of the working selection, and whether it was estimated.
    void GetIonMass();
    // Name of the working selection, shown in ST3.
    void GetIonName();
    void SetListBoxStrings();
    void SetAtomicData();

    // The working selection.
    int Species = 1;  // 1..102
    int Charge = 1, Neutrons = 0;
    int HighestCharge = 1, LowestCharge = 1;
    int LowestNeutrons = 0, HighestNeutrons = 0, DefaultNeutrons = 0;
    long double Mass = 0;
    bool Estimated = false;

private:
    void DefineUserIon(int which);
    void ShowMass();
    // Per species 1..10: charge limits, mass, neutrons.
    struct TNamedData {
        int Charge;
        double Mass;
        int Neutrons;
    };
    TNamedData named_[10]{};
};

// Shows the beam ion dialog owned by owner; result 1 copies the selection into the beam state and recomputes
// the entry kinematics, any other result leaves the beam as it was.
void ExecParticleDlg(TComponent* owner, int& result);

}  // namespace latticor
