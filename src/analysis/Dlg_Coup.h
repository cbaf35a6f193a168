// The coupling and resonance dialogs of the ring window: the linear difference and sum coupling resonances
// (single harmonic or summed, unit Dlg_Coup) and a general resonance nx Qx + nz Qz = p of order up to 5 (unit
// Dlg_NLRs). Each computes its coefficients in its OK handler through the optics kernel.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TDlg_LinCoup : public TForm {
public:
    explicit TDlg_LinCoup(TComponent* owner);
    TGroupBox *GroupBox1, *GroupBox2;
    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10;
    TRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4;
    TEdit *Edit1, *Edit2;
    TButton *OKBtn, *CancelBtn;

    int DiffHarmonic = 0, SumHarmonic = 0;
    bool DiffSummed = false, SumSummed = false;

    void OnCreate_Dlg(TObject* Sender);
    void OnClick_Mode(TObject* Sender);
    void OnClick_OK(TObject* Sender);
};

// Result 1 computed (the four choices returned), 2 Cancel, 3 no coupling source in the lattice.
void ExecDlg_LinCoup(TComponent* window, int& modalResult, int& pDiff, int& pSum, bool& diffSummed, bool& sumSummed);

class TNonLinResDlg : public TForm {
public:
    explicit TNonLinResDlg(TComponent* owner);
    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;
    TRadioButton *RadioButton1, *RadioButton2;
    TEdit *Edit1, *Edit2, *Edit3;
    TButton *OKBtn, *CancelBtn;

    int ResonanceNx = 0, ResonanceNz = 0, ResonanceP = 0;
    bool ResonanceSummed = false;

    void OnCreate_Dlg(TObject* Sender);
    void OnClick_Mode(TObject* Sender);
    void OnClick_OK(TObject* Sender);
};

// Result 1 computed (the four choices returned), 2 Cancel, 3 nothing in the lattice drives the resonance.
void ExecNonLinResDlg(TComponent* window, int& modalResult, int& nx, int& nz, int& p, bool& summed);

}  // namespace latticor
