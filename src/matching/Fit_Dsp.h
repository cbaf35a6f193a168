// The dialogs of the three- and four-parameter fits of the tunes and the horizontal dispersion of a closed ring
// (tunes and Dx; tunes, Dx and dDx/ds at one position) and their launchers.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TDxTuneFitDlg : public TForm {
public:
    explicit TDxTuneFitDlg(TComponent* owner) : TDxTuneFitDlg(owner, 3) {}
    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;
    // Targets: Edit1 Qx, Edit2 Qz, Edit7 position, Edit8 Dx, Edit11 dDx/ds (four parameters only).
    TEdit *Edit1, *Edit2, *Edit7, *Edit8, *Edit11 = nullptr;
    // Units Edit3, Edit4, Edit9, Edit12 (four only); steps Edit5, Edit6, Edit10, Edit13 (four only).
    TEdit *Edit3, *Edit4, *Edit9, *Edit12 = nullptr;
    TEdit *Edit5, *Edit6, *Edit10, *Edit13 = nullptr;
    TLabel* Label5;
    TListBox* ListBox1;
    TButton *Button1, *OKBtn, *CancelBtn;
    // Status: column heads, desired, obtained and residual values by quantity (Qx, Qz, Dx, dDx/ds).
    TLabel* Heads[4] = {};
    TLabel* Desired[4] = {};
    TLabel* Obtained[4] = {};
    TLabel* Residual[4] = {};

    double DesiredQx = 0, DesiredQz = 0, DesiredDx = 0, DesiredDDx = 0;
    int DxPosition = 1;
    int NextUnitSlot = 1;
    bool FitComputed = false;
    int LastFitResult = 0;  // the code of the last Compute's fit (0 before any)

    int ParameterCount() const { return m_; }
    void OnClick_ListBox1(TObject* Sender);
    void OnClick_Compute(TObject* Sender);
    void OnClick_Reset(TObject* Sender);
    void OnChange_EditBox(TObject* Sender);

protected:
    TDxTuneFitDlg(TComponent* owner, int m);

private:
    void Populate();
    void ClearStatus();
    TEdit* UnitEdit(int slot) const;
    TEdit* StepEdit(int slot) const;
    int m_;
};

class TDxDDxTuneFitDlg : public TDxTuneFitDlg {
public:
    explicit TDxDDxTuneFitDlg(TComponent* owner) : TDxTuneFitDlg(owner, 4) {}
};

// Save the gradient tables, run the dialog and return the outcome (1 accepted, 2 unchanged, 3 restored, 4
// restoring failed). The close box after a computation restores, as Reset and Esc do.
void ExecDxTuneFitDlg(TComponent* owner, int& outcome);
void ExecDxDDxTuneFitDlg(TComponent* owner, int& outcome);

}  // namespace latticor
