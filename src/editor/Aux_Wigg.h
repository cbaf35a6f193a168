// The wiggler and undulator data dialog: the field model of a dipole wiggler series (pole ratio, slices,
// maximum field, entry bend and the odd harmonics B1 .. B11), kept in its set of AuxWigglerSets, with the
// harmonics computed from the pole geometry and the magnet gap on request.
#pragma once

#include "editor/AuxUnitDlg.h"
#include "platform/Controls.h"

namespace latticor {

class TWigglerBDlg : public TAuxUnitDlg {
public:
    explicit TWigglerBDlg(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;
    TEdit *Edit1, *Edit2, *Edit3, *Edit10;
    TEdit* HarmonicEdits[6];  // Edit4 .. Edit9: B1, B3, .., B11
    TStaticText *StaticText1, *StaticText2;
    TRadioGroup* RadioGroup1;
    TButton *CalcAmpBtn, *ResetBtn, *SaveBtn, *QuitBtn;

    int SetNumber = -1;                  // the set of the selected unit (after a first Save the one assigned)
    double RememberedHarmonics[6][2]{};  // column 0 the current harmonics, column 1 the previous ones

    void OnCreate_Wiggler(TObject* Sender);
    void OnClick_Save(TObject* Sender);
    void OnClick_CalcAmpBtn(TObject* Sender);
    void OnClick_Reset(TObject* Sender);

protected:
    void ShowUnit(TUnitCase unitCase, bool opening) override;

private:
    void ShowDefaults();
    void SwapRemembered();
    // The pole ratio read and checked (below 1); false after its message.
    bool ReadPoleRatio(class TInputCheck& in, double& r);
};

// Harmonics B1, B3, .., B11 [T] of a wiggler period lambda [m] with pole length ratio r and half gap g [m]
// whose field Bz = sum Bn cos(n k s) gives sum Bn / n = b0 [T]; false when the ratio gives no net field.
bool WigglerHarmonics(double r, double g, double lambda, double b0, double harmonics[6]);

// Shows the dialog modally; result 1 Finished, 2 the close box.
void ExecWigglerBDlg(TComponent* owner, int& result);

}  // namespace latticor
