// The tracking environment dialog shown before distribution tracking opens: whether the dipole kicks,
// momentum kicks and misalignments in memory take part or are deleted, and how scatterers act in a line.
#pragma once

#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TTrckEnvironDlg : public TForm {
public:
    explicit TTrckEnvironDlg(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;
    TRadioButton *RadioButton1, *RadioButton2, *RadioButton4, *RadioButton5, *RadioButton7, *RadioButton8;
    TCheckBox *CheckBox1, *CheckBox2;
    TButton *OKBtn, *CancelBtn;
    bool WithDipoleKicks = false, WithMomentumKicks = false, WithMisalignments = false;
    bool AverageEnergyLoss = true, AverageScatterPosition = true;

    void OnCreate_Environ();
    void OnClick_OK(TObject* sender);
};

// The five tracking switches that Settings keeps between runs (there the last two as their opposites:
// randomised scattered position, randomised straggling).
struct TTrackingSwitches {
    bool WithDipoleKicks = false, WithMomentumKicks = false, WithMisalignments = false;
    bool AverageScatterPosition = false, AverageEnergyLoss = true;
};
TTrackingSwitches KeptTrackingSwitches();
// Keeps the switches in Settings, the two scattering switches only when withScattering.
void KeepTrackingSwitches(const TTrackingSwitches& s, bool withScattering);

// What the memories a run is not to use hold, named with their counts: the dipole kicks (also kicks of another
// kind when dipole kicks are to be used, which are none), the momentum kicks and the misalignments.
std::vector<std::string> UnusedMemoriesHeld(bool withDipoleKicks, bool withMomentumKicks, bool withMisalignments);
// Asks before those are deleted (MayDelete); true when nothing is held or the user agreed.
bool MayPurgeUnusedMemories(bool withDipoleKicks, bool withMomentumKicks, bool withMisalignments);
// The memories a run is not to use are emptied, each marked set.
void PurgeUnusedMemories(bool withDipoleKicks, bool withMomentumKicks, bool withMisalignments);

// Shows the dialog with the five switches; returns the modal result in result and the switches as the dialog
// leaves them (unchanged on Cancel).
void ExecTrckEnvironDlg(TComponent* owner, bool& withDipoleKicks, bool& withMomentumKicks, int& result,
                        bool& averageEnergyLoss, bool& averageScatterPosition, bool& withMisalignments);

}  // namespace latticor
