// The dialog of the two-variable tune fit (phase advances in a line) and its launcher.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TInputCheck;

class TTuneFitDlg : public TForm {
public:
    explicit TTuneFitDlg(TComponent* owner);
    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5;
    TLabel *Label1, *Label2, *Label6, *Label8, *Label9, *Label10, *Label21;
    TLabel *Label12, *Label13, *Label15, *Label16, *Label18, *Label19;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6;
    TListBox* ListBox1;
    TButton *Button1, *OKBtn, *CancelBtn;
    double DesiredQx = 0, DesiredQz = 0;
    bool FillFirstUnit = true;
    bool FitComputed = false;
    int LastFitResult = 0;  // the code of the last Compute's fit (0 before any)

    void OnClick_ListBox1(TObject* Sender);
    virtual void OnClick_Compute(TObject* Sender);
    void OnClick_Reset(TObject* Sender);
    void OnChange_EditBox(TObject* Sender);

protected:
    void ClearStatus();
    // Texts, inventory and start values at creation.
    virtual void Populate();
    // The captions of the two target fields and of their status rows.
    struct TTargetCaptions {
        const char *FieldX, *FieldZ, *RowX, *RowZ;
    };
    // Resets the fit state and fills the inputs: the inventory of units that accept() takes, the captions of
    // a ring or of a line, the present values as targets, no units chosen and both steps set to step.
    void FillInputs(bool (*accept)(int), const TTargetCaptions& ring, const TTargetCaptions& line, double targetX,
                    double targetZ, const char* step);
    // The units and steps of a Compute: lattice positions that accept() takes (the refusals name the strength,
    // such as "k-gradient"), steps not zero; false when a field was refused.
    bool ReadUnitsAndSteps(TInputCheck& in, bool (*accept)(int), const char* strength, int& u1, int& u2, double& s1,
                           double& s2);
    // The step an inventory click proposes for the unit at i.
    virtual double ProposedStep(int i) const;
    // The status rows after a Compute.
    void ShowStatus(double desiredX, double desiredZ, double obtainedX, double obtainedZ, double residualX,
                    double residualZ);
};

// Saves the gradient tables, runs the dialog and returns the outcome (1 accepted, 2 unchanged, 3 restored,
// 4 restoring failed) in outcome. The close box acts as "Reset original values", as Esc does: after a
// computation it restores, before one it leaves the lattice unchanged.
void ExecTuneFitDlg(TComponent* owner, int& outcome);

}  // namespace latticor
