// The coupling fit: the choice dialog (which resonances, single or summed, with or without the tunes) and the
// fit dialog (observer position, wanted coefficients, units and steps, "(Re-) Compute"), with their launchers.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TFitCoupQxzDlg : public TForm {
public:
    explicit TFitCoupQxzDlg(TComponent* owner);
    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5;
    TCheckBox *CheckBox1, *CheckBox2, *CheckBox3;
    TRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4;
    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
    TEdit *Edit1, *Edit2;
    TButton *OKBtn, *CancelBtn;
    bool FitGroupDiff = false, FitGroupSum = false, FitGroupTunes = false;

    void OnClick_CheckBox1(TObject* Sender);
    void OnClick_CheckBox2(TObject* Sender);
    void OnClick_RadioButton1(TObject* Sender);
    void OnClick_RadioButton2(TObject* Sender);
    void OnClick_RadioButton3(TObject* Sender);
    void OnClick_RadioButton4(TObject* Sender);
    void OnClick_OK(TObject* Sender);
};

class TFitCoupQxz2Dlg : public TForm {
public:
    explicit TFitCoupQxz2Dlg(TComponent* owner);
    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox6;
    // Edit1 position; Edit2..Edit5 C real, C imag, K real, K imag; Edit6, Edit7 Qx, Qz; Edit8..Edit13 units;
    // Edit14..Edit19 steps (index k for Editk).
    TEdit* Edits[20] = {};
    TLabel* TargetLabels[8] = {};  // Label1 .. Label7 at [1..7]
    TLabel* UnitLabels[6] = {};    // Label8 .. Label13
    TLabel* StepLabels[6] = {};    // Label14 .. Label19
    TLabel* Heads[6] = {};         // Label33 .. Label38
    TLabel* Desired[6] = {};       // Label39 .. Label44
    TLabel* Obtained[6] = {};      // Label45 .. Label50
    TLabel* Residuals[6] = {};     // Label51 .. Label56
    TListBox *ListBox1, *ListBox2;
    TButton *Button1, *Button2, *Button3;

    TComponent* OwnerWindow = nullptr;
    bool FitGroupDiff = false, FitGroupSum = false, FitGroupTunes = false;
    int ObserverPosition = 1;
    double DesiredQx = 0, DesiredQz = 0;
    double CurrentCReal = 0, CurrentCImag = 0, CurrentKReal = 0, CurrentKImag = 0;
    double StrengthAtCompute[6] = {0, 0, 0, 0, 0, 0};
    int NextUnitSlot = 1, NextGradientSlot = 1;
    bool FitComputed = false;
    bool NoCoupling = false;  // the lattice holds no coupling element: the dialog closes at once

    void OnShow_Dialog(TObject* Sender);
    void OnClick_ListBox1(TObject* Sender);
    void OnClick_ListBox2(TObject* Sender);
    void OnChange_EditBox(TObject* Sender);
    void OnClick_Compute(TObject* Sender);
    void OnClick_Reset(TObject* Sender);

private:
    void Populate();
    void ClearStatus();
    bool Chosen(int row) const;  // row 1..6
};

// The choice dialog: modal result, and on 1 the three choices.
void ExecFitCoupQxzDlg(TComponent* owner, int& result, bool& difference, bool& sum, bool& tunes);
// The fit dialog with the tables 114, 115, 109, 111 saved and restored on Reset, Esc or the close box after a
// computation: outcome 1 accepted, 2 unchanged, 3 restored, 4 restoring failed.
void ExecFitCoupQxz2Dlg(TComponent* owner, int& outcome, bool& difference, bool& sum, bool& tunes);

}  // namespace latticor
