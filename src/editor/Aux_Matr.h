// The user matrix dialog: a first-order 6x6 transfer matrix given element by element, with the closed-orbit
// shifts and the momentum gain that the matrix cannot carry, kept in the series' set of AuxMatrixSets.
#pragma once

#include "editor/AuxUnitDlg.h"
#include "platform/Controls.h"

namespace latticor {

class TAuxMatrDlg : public TAuxUnitDlg {
public:
    explicit TAuxMatrDlg(TComponent* owner);

    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3, *GroupBox4;
    TEdit* Edit37;
    TStaticText *StaticText1, *StaticText2;
    TLabel* MatrixLabels[36];
    TEdit* MatrixEdits[36];  // Edit1 .. Edit36: R11 .. R66 row by row
    TLabel* ShiftLabels[7];
    TEdit* ShiftEdits[7];    // Edit38 .. Edit43 and Edit45: x, s, z, horizontal angle, roll, elevation, gain
    TEdit* Edit44;
    TButton *SaveBtn, *OKBtn, *Button1, *Button2, *Button3;

    void OnCreate_AuxMatr(TObject* Sender);
    void OnClick_Save(TObject* Sender);
    void OnClick_LoadFromNotebook(TObject* Sender);

protected:
    void ShowUnit(TUnitCase unitCase, bool opening) override;
    void DialogStrings() override;
};

// The determinant of the transverse 4x4 block (rows and columns x, x', z, z') of a matrix stored row by row.
double TransverseDeterminant(const Table<double, 1, 36>& m);

// Shows the dialog modally; result 1 Finished, 2 the close box.
void ExecAuxMatrDlg(TComponent* owner, int& result);

}  // namespace latticor
