// The eddy-current calculators of a dipole and of a quadrupole: the chamber and yoke data of one magnet, its
// modal time constants computed on request, stored in the magnet's eddy-current set on "Finished".
#pragma once

#include <array>

#include "aids/EddyTimeConstants.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

// The form that both calculators share; IsDipole picks the modes, the texts and the defaults.
class TEddyInputDlg : public TForm {
public:
    TEddyInputDlg(TComponent* owner, bool isDipole);

    const bool IsDipole;
    int Position = 0;   // lattice position of the unit (in)
    int SetIndex = -1;  // its eddy-current set (out)

    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4, *GroupBox5, *GroupBox6, *GroupBox7;
    TStaticText* StaticText1;
    std::array<TLabel*, 12> Labels{};  // Labels[k]: the caption of Edit k (1..11)
    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9, *Edit10, *Edit11, *Edit12;
    TRadioButton *RadioButton1, *RadioButton2;
    // Shown values of the modes in set order (nine for a dipole, six for a quadrupole).
    std::array<TStaticText*, 9> ChamberTexts{}, SolidTexts{};
    TStaticText *LaminationText, *EndPlateText;
    TButton *Button1, *Button2, *Button3, *Button4, *Button5, *OKBtn, *CancelBtn;

    TEddyCalculatorResults Results;  // ChamberComputed, LaminatedComputed, SolidComputed and their data
    TStringList Block;

    TEdit* Field(int k) const;  // Edit1..Edit11
    int Modes() const { return IsDipole ? 9 : 6; }

    void OnShow_Dlg(TObject* Sender);
    void OnClick_Chamber(TObject* Sender);
    void OnClick_Yoke(TObject* Sender);
    void OnClick_YokeKind(TObject* Sender);
    void OnClick_OK(TObject* Sender);
    void OnClick_Clipboard(TObject* Sender);
    void OnClick_Notebook(TObject* Sender);
    void OnClick_Load(TObject* Sender);
    void DialogStrings();

private:
    void ClearChamber();
    void ClearYoke();
    bool ReadPlain(int field, double& value);
    bool ReadExpression(int field, double& value);
    void ShowFault(const TAidFault& fault);
};

class TEddyInputD_Dlg : public TEddyInputDlg {
public:
    explicit TEddyInputD_Dlg(TComponent* owner) : TEddyInputDlg(owner, true) {}
};
class TEddyInputQ_Dlg : public TEddyInputDlg {
public:
    explicit TEddyInputQ_Dlg(TComponent* owner) : TEddyInputDlg(owner, false) {}
};

// The result of "Cancel - Delete eddy data", on which the caller deletes the set. Esc and the close box give
// Cancel (2), which leaves the set as it was: they do not stand for a button that deletes data.
constexpr int EddyDataDeleted = mrAbort;

// Shows the calculator for the unit at position, which must have an eddy-current set; setIndex receives the
// set (-1 and EddyDataDeleted without a dialog when the unit has none), result 1 after "Finished - Save eddy
// data", EddyDataDeleted after "Cancel - Delete eddy data" and 2 after Esc or the close box.
void ExecEddyInputD_Dlg(TComponent* owner, int position, int& setIndex, int& result);
void ExecEddyInputQ_Dlg(TComponent* owner, int position, int& setIndex, int& result);

}  // namespace latticor
