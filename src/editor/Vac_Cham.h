// The chamber tool of the edit window: gives the units chosen by name, alias or type (wild card "?") in an
// index range the same four wall positions and chamber form.
#pragma once

#include "editor/UnitSelection.h"

namespace latticor {

class TCustomChamDlg : public TCustomSelectDlg {
public:
    explicit TCustomChamDlg(TComponent* owner);

    TRadioGroup *RadioGroup0, *RadioGroup1;
    TGroupBox *GroupBox1, *GroupBox0;
    TLabel *Label1, *Label2, *Label3, *Label4, *Label9, *Label10, *Label13, *Label14, *Label17, *Label18, *Label21;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4;
    TStaticText *StaticText1, *StaticText2;
    TButton *ApplyBtn, *Button1, *Button2;

    double LeftWall = -0.1, RightWall = 0.1, LowerWall = -0.1, UpperWall = 0.1;  // m from the central orbit
    char Shape1 = 'R', Shape2 = 'R', Shape3 = 'R', Shape4 = 'R';

    void OnShow_Cham(TObject* Sender);
    // A form choice sets the four letters; "Compound shape." opens the compound chamber dialog.
    void Click_Form(TObject* Sender);
    // "Apply to all units found".
    void Click_Apply(TObject* Sender);
    // "Confirm one by one".
    void Click_OneByOne(TObject* Sender);

private:
    // The data check of both actions; false (message shown, dialog open) on a refusal.
    bool CheckData();
    void Update(int i) const;
    void ShowLetters();
};

// Shows the tool for the range first..last of a lattice of unitCount units; modalResult 1 after "Quit".
void ExecCustomChamDlg(TComponent* owner, int first, int last, int& modalResult, int unitCount);

}  // namespace latticor
