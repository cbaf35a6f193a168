// The synchronous phase of an RF cavity asked for at the cavity centre: the synchronous particle is tracked
// through the cavity step by step, the entrance phase that gives the wanted centre phase is searched, and the
// found entrance phase is loaded into the lattice.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TSynPhaseDlg : public TForm {
public:
    explicit TSynPhaseDlg(TComponent* owner);

    TLabel *Label3, *Label4, *Label8, *Label9;
    TGroupBox *GroupBox1, *GroupBox3, *GroupBox4;
    TEdit* Edit1;
    TButton *Calc_Btn, *OKLoadBtn, *CancelBtn;
    TStaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4;

    int CavitySet = -1;
    int CavityStepCount = 12;
    double CavityLength = 0;                       // m
    double EntryPhase = 0, CentrePhase = 0, ExitPhase = 0, NewEntryPhase = 0;  // rad
    double CavityMomentum = 0;                     // GeV/c per nucleon
    double CavityVoltage = 0, CavityFrequency = 0; // kV, MHz
    double CavityStepLength = 0;                   // m
    double DesiredCentrePhase = 0;                 // rad
    bool Calculated = false;
    int CavityPosition = 1;

    void OnShow_Dlg(TObject* Sender);
    void OnClick_Calculate(TObject* Sender);
    void OnChange_Edit1(TObject* Sender);
    void OnClick_OKLoad(TObject* Sender);

    // Tracks the synchronous particle from the cavity entrance at phase entryPhase [rad]: the phases at the
    // centre and the exit.
    void TrackCavityPhase(double entryPhase, double& centrePhase, double& exitPhase);
    // The centre phase of entrance phase x minus the wanted one (CentrePhase and ExitPhase are updated).
    double CentrePhaseError(double x);
    // Halves [a, b] (fa the error at a) at most 20 times until the centre phase of the midpoint lies within
    // tolerance of the wanted one; root: that midpoint, or the middle of the last interval.
    void BisectEntryPhase(double& root, double a, double b, double fa, double tolerance);

private:
    void ShowStatus(double entry);
    bool showing_ = false;
};

// Result 1 the phase was loaded, 2 cancelled, 3 no bracket of a solution was found.
void ExecSynPhaseDlg(TComponent* mainWindow, int position, int& modalResult);

}  // namespace latticor
