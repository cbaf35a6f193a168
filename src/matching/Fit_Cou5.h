// The dialog that decouples the one-turn matrix at one position with four skew-quadrupole or solenoid series
// while two gradient series hold the normal-mode tunes at wanted values, and its launcher.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TDecoupMatrixQDlg : public TForm {
public:
    explicit TDecoupMatrixQDlg(TComponent* owner);
    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5, *GroupBox6;
    TEdit *Edit7, *Edit1, *Edit2;                         // the position and the wanted mode tunes
    TEdit *Edit3, *Edit4, *Edit9, *Edit12, *Edit8, *Edit14;  // units of rows 1..6
    TEdit *Edit5, *Edit6, *Edit10, *Edit13, *Edit11, *Edit15;  // steps of rows 1..6
    TListBox *ListBox1, *ListBox2;
    TButton *Button1, *OKBtn, *CancelBtn;
    // Status by column hv11, hv12, hv21, hv22, Q1 mode, Q2 mode.
    TLabel* Desired[6] = {};
    TLabel* Obtained[6] = {};
    TLabel* Residual[6] = {};

    double Q1Wanted = 0, Q2Wanted = 0;
    int DecouplePosition = 1;
    double CouplingBlock[4] = {0, 0, 0, 0};
    int NextSkewSlot = 1;
    int NextGradientSlot = 1;
    TComponent* OwnerWindow = nullptr;

    void OnCkick_ListBox1(TObject* Sender);
    void OnClick_ListBox2(TObject* Sender);
    void OnClick_Compute(TObject* Sender);
    void OnChange_EditBox(TObject* Sender);

    TEdit* UnitEdit(int row) const;
    TEdit* StepEdit(int row) const;

private:
    void ClearResults();
    void FillRow(int row, const std::string& entry, double strength);
};

// Saves SkewQuadK, SolenoidK, QuadK and ThinQuadKL (114, 115, 109, 111), runs the dialog and returns the outcome
// (1 accepted, with the position whose one-turn matrix was decoupled; 3 restored and the coupled optics
// recomputed; 4 a saved table was not read back).
void ExecDecoupMatrixQDlg(TComponent* owner, int& result, int& position);

}  // namespace latticor
