// The closed-orbit correction dialog: the response of the plane's monitors to its correctors, then solutions
// with a growing number of correctors, each corrector added being the one that alone best flattens the orbit
// left by the previous solution and all chosen correctors re-fitted together by least squares. Every solution
// is applied to the kick memory, summarised in the list and parked in the graph store (file 300 holds the
// uncorrected state, 300 + n the solution with n correctors); OK keeps the chosen one, Cancel the original.
#pragma once

#include "errors/CorrectorSelection.h"
#include "errors/PickupsCorrectors.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TCor_CO_Dlg : public TForm {
public:
    explicit TCor_CO_Dlg(TComponent* owner);

    TPickupCorrectorLists Lists;
    int MinCorrectors = 1;
    int MaxCorrectors = 1;
    int SolverMethod = 1;  // 1 Gauss-Jordan, 2 singular values, 3 Householder
    bool SolutionsReady = false;
    TSingleFits Fits;

    TRadioButton* RadioButton1 = nullptr;  // "Correct HORIZONTAL plane"
    TRadioButton* RadioButton2 = nullptr;  // "Correct VERTICAL plane"
    TRadioButton* RadioButton3 = nullptr;  // monitors on quadrupole entries (backup mode)
    TRadioButton* RadioButton4 = nullptr;  // monitors of types HPU, VPU, HVPU
    TRadioButton* RadioButton5 = nullptr;  // correctors on quadrupoles (backup mode)
    TRadioButton* RadioButton6 = nullptr;  // correctors of types HCORR, VCORR, HVCOR
    TStaticText* StaticText1 = nullptr;    // monitors available
    TStaticText* StaticText2 = nullptr;    // correctors available
    TStaticText* StaticText3 = nullptr;    // largest monitor array
    TStaticText* StaticText4 = nullptr;    // largest corrector array
    TButton* EditBtn = nullptr;            // "Edit monitor and/or corrector lists"
    TEdit* Edit1 = nullptr;                // fewest correctors
    TEdit* Edit2 = nullptr;                // most correctors
    TRadioGroup* RadioGroup1 = nullptr;    // solver method
    TButton* ComputeBtn = nullptr;
    TButton* AddBtn = nullptr;             // "Add a corrector"
    TLabel* HeaderLabel = nullptr;
    TListBox* ListBox1 = nullptr;          // one row per solution
    TButton* OKBtn = nullptr;
    TButton* CancelBtn = nullptr;

    void OnShow_Dlg(TObject* sender);
    void OnClick_RB1(TObject* sender);
    void OnClick_RB2(TObject* sender);
    void OnClick_RB3(TObject* sender);
    void OnClick_RB4(TObject* sender);
    void OnClick_RB5(TObject* sender);
    void OnClick_RB6(TObject* sender);
    void OnClick_Edit(TObject* sender);
    void OnClick_Compute(TObject* sender);
    void OnClick_Add(TObject* sender);
    void OnClick_Cancel(TObject* sender);
    void OnClick_OK(TObject* sender);

    // Brings back the uncorrected state when solutions are listed and removes every graph file of the
    // correction (the close box and Esc end here too).
    void ReleaseSolutions();

private:
    void DiscardSolutions();
    void RefreshModes();
    void SetPlane(char plane);
    void SetUseTypes(PuRole role, bool byType);
    // The solution with n correctors: picks its corrector when n is above the minimum, fits, applies, stores
    // file 300 + n and lists its row. False when the computation has to stop (after its message).
    bool Solve(int n);
    void AddRow(int n);
    void DeleteSolutionFiles();
    bool updating_ = false;
    int firstStored_ = 0, lastStored_ = -1;  // the graph files 300 + n held
};

// Runs the dialog on copies of the lists, the minimum and maximum counts and the method; unless result is 2
// (Cancel) they are copied back.
void ExecCor_CO_Dlg(TComponent* owner, int& result, TPickupCorrectorLists& lists, int& minCorrectors,
                    int& maxCorrectors, int& method);

}  // namespace latticor
