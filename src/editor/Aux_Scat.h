// The scatterer data dialog: the material of a foil, window, gas or absorber series with its Coulomb and
// nuclear scattering constants, integration steps and slices, kept in the series' set of AuxScatterSets.
#pragma once

#include "editor/AuxUnitDlg.h"
#include "platform/Controls.h"

namespace latticor {

// One material of the built-in table.
struct TScatterMaterial {
    const char* Caption;        // the list's caption
    const char* Name;           // the stored name
    const char* Density;        // g/cm^3
    const char* RadiationMeV;   // g/cm^2
    const char* RadiationGeV;
    const char* Collision;      // g/cm^2
    const char* InelasticMeV;   // g/cm^2
    const char* InelasticGeV;
    double RecommendedStep;     // m
    int Z;
    double A;
};
inline constexpr int VacuumItem = 11;
// Items 0 .. 11 of the material list; item 11 is Vacuum.
const TScatterMaterial& ScatterMaterial(int item);

class TAuxScatDlg : public TAuxUnitDlg {
public:
    explicit TAuxScatDlg(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox3, *GroupBox4, *GroupBox5, *GroupBox6, *GroupBox7;
    TEdit* Edit1;
    TStaticText *StaticText1, *StaticText2;
    TRadioGroup* RadioGroup1;
    TEdit *Edit5, *Edit6, *Edit7, *Edit8, *Edit9, *Edit14, *Edit15, *Edit16;
    TLabel* Label22;
    TButton *MeVBtn, *GeVBtn, *DeleteBtn, *SaveBtn, *OKBtn, *Button1, *Button2, *Button3;
    int EnergyRange = 1;  // 1 MeV defaults, 2 GeV defaults

    void OnCreate_AuxScat(TObject* Sender);
    void OnClick_RadGroup1(TObject* Sender);
    void OnClick_SetMev(TObject* Sender);
    void OnClick_SetGeV(TObject* Sender);
    void OnClick_Save(TObject* Sender);
    void OnClick_Delete(TObject* Sender);
    void OnClick_LoadFromNotebook(TObject* Sender);

protected:
    void ShowUnit(TUnitCase unitCase, bool opening) override;
    void DialogStrings() override;

private:
    void SelectMaterial(int item);
};

// Fills the atomic number, mass and elastic slope of every named set from its material (Vacuum zeroes them
// and the three lengths); a material outside the table keeps its values.
void CompleteScatterSets();

// Shows the dialog modally and then completes the sets; result 1 Finished, 2 the close box.
void ExecAuxScatDlg(TComponent* owner, int& result);

}  // namespace latticor
