// The dialog that decouples the one-turn matrix at one position with four skew-quadrupole or solenoid series,
// and its launcher.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TDecoupMatrixDlg : public TForm {
public:
    explicit TDecoupMatrixDlg(TComponent* owner);
    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5;
    TEdit* Edit7;                                  // the position
    TEdit *Edit3, *Edit4, *Edit9, *Edit12;         // units of rows 1..4
    TEdit *Edit5, *Edit6, *Edit10, *Edit13;        // steps of rows 1..4
    TListBox* ListBox1;
    TButton *Button1, *Button2, *Button3;
    // Status by column hv11, hv12, hv21, hv22.
    TLabel* Desired[4] = {};
    TLabel* Obtained[4] = {};
    TLabel* Residual[4] = {};

    int DecoupPosition = 1;
    int NextUnitSlot = 1;
    bool FitComputed = false;

    void OnClick_ListBox1(TObject* Sender);
    void OnClick_Compute(TObject* Sender);
    void OnClick_Reset(TObject* Sender);
    void OnChange_EditBox(TObject* Sender);

private:
    void ClearResults();
    TEdit* UnitEdit(int row) const;
    TEdit* StepEdit(int row) const;
};

// Saves SkewQuadK and SolenoidK (114, 115), runs the dialog and returns the outcome (1 accepted; 2 unchanged;
// 3 restored and the coupled optics recomputed, by Reset, Esc or the close box after a computation; 4 restoring
// failed) and, on 1, the position whose one-turn matrix was decoupled.
void ExecDecoupMatrixDlg(TComponent* owner, int& outcome, int& position);

}  // namespace latticor
