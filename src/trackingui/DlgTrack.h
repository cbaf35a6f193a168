// The single-particle tracking dialog "DATA  INPUT  FOR  SINGLE-PARTICLE  TRACKING": the start of one
// particle, what of the kicks and misalignments in memory takes part, the turns kept in a ring; Continue
// tracks the particle into the orbit pair tables.
#pragma once

#include <memory>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

class TTrack_Dlg : public TForm {
public:
    explicit TTrack_Dlg(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5, *GroupBox6, *GroupBox7, *GroupBox8;
    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10, *Label11,
        *Label12, *Label13, *Label14;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9, *Edit10;
    TRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4, *RadioButton5, *RadioButton6,
        *RadioButton7, *RadioButton8;
    TCheckBox *CheckBox1, *CheckBox2;
    TStaticText* StaticText1;
    TButton *OKBtn, *CancelBtn, *Button1, *Button2, *Button3;

    // The dialog values: start x [m], dx/ds, z [m], dz/ds, lead/lag [m], dp/p and the five switches.
    double StartX = 0.01, StartXSlope = 0, StartZ = 0, StartZSlope = 0, StartLeadLag = 0, StartDpP = 0;
    bool WithDipoleKicks = false, WithMomentumKicks = false, WithMisalignments = false;
    bool AverageScatterPosition = false, AverageEnergyLoss = true;

    void Oncreate(TObject* sender);
    void OnShow_Track(TObject* sender);
    void OnClick_OKBtn(TObject* sender);
    void DialogStrings();
    void OnClick_CopyToClipboard(TObject* sender);
    void OnClick_CopyToNotebook(TObject* sender);
    void OnClick_LoadFromNotebook(TObject* sender);
    const TStringList& DialogText() const { return *dialogText_; }

private:
    std::unique_ptr<TStringList> dialogText_;
};

// Shows the dialog with the eleven values, returns its modal result and copies the values back on result 1.
void ExecTrack_Dlg(TComponent* owner, double& x, double& dxds, double& z, double& dzds, double& leadLag,
                   double& dpp, bool& withDipoleKicks, bool& withMomentumKicks, bool& withMisalignments,
                   bool& averageScatterPosition, bool& averageEnergyLoss, int& modalResult);

// The command behind the ring and line windows' single-particle items: the dialog with the values kept in
// Settings, which take the accepted values back unless the run was cancelled. Returns the modal result.
int OpenSingleParticleTracking(TComponent* owner);

}  // namespace latticor
