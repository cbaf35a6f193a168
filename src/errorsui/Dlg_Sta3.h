// The settings of the statistics of closed orbits before and after correction: new or existing dipole error
// kicks, the number of machines, global or local statistics, the plane, the monitor and corrector options and
// lists, the number of correctors and the solver method.
#pragma once

#include "errors/PickupsCorrectors.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TCor_Stat_Dlg : public TForm {
public:
    explicit TCor_Stat_Dlg(TComponent* owner);

    TPickupCorrectorLists Lists;
    int StatCorrectors = 2;
    int StatMethod = 1;
    int StatDatasets = 10;
    int StatLocalPosition = 0;

    TRadioButton* RadioButton1 = nullptr;  // "Prepare dipole error kicks"
    TRadioButton* RadioButton2 = nullptr;  // "Use existing dipole error kicks"
    TEdit* Edit1 = nullptr;                // number of machines
    TRadioButton* RadioButton3 = nullptr;  // global
    TRadioButton* RadioButton4 = nullptr;  // local
    TEdit* Edit2 = nullptr;                // position
    TRadioButton* RadioButton5 = nullptr;  // horizontal plane
    TRadioButton* RadioButton6 = nullptr;  // vertical plane
    TRadioButton* RadioButton10 = nullptr;  // monitors on quadrupole entries (backup)
    TRadioButton* RadioButton11 = nullptr;  // monitors by type
    TRadioButton* RadioButton12 = nullptr;  // correctors on quadrupoles (backup)
    TRadioButton* RadioButton13 = nullptr;  // correctors by type
    TStaticText* StaticText1 = nullptr;     // monitors in use
    TStaticText* StaticText2 = nullptr;     // correctors in use
    TButton* EditBtn = nullptr;
    TEdit* Edit3 = nullptr;  // number of correctors
    TRadioGroup* RadioGroup1 = nullptr;
    TButton* OKBtn = nullptr;  // "Compute"
    TButton* CancelBtn = nullptr;

    void OnShow_Dlg(TObject* sender);
    void RB3_OnClick(TObject* sender);
    void RB4_OnClick(TObject* sender);
    void OnClick_RB5(TObject* sender);
    void OnClick_RB6(TObject* sender);
    void OnClick_RB10(TObject* sender);
    void OnClick_RB11(TObject* sender);
    void OnClick_RB12(TObject* sender);
    void OnClick_RB13(TObject* sender);
    void OnClick_Edit(TObject* sender);
    void OnClick_OK(TObject* sender);

private:
    void RefreshOptions();
    void SetUseTypes(PuRole role, bool byType);
    bool updating_ = false;
};

// Runs the dialog on copies of the lists, the method and the number of correctors. Result 2 (Cancel, or kicks
// of another kind with "Use existing"), 1 (existing kicks) or 4 (prepare new dipole error kicks: the kick memory
// and the numbers of the dipole error sets are cleared first). On 1 and 4 StatSetCount, StatPosition and the
// copies are set back.
void ExecCor_Stat_Dlg(TComponent* owner, int& result, TPickupCorrectorLists& lists, int& method,
                      int& statCorrectors);

}  // namespace latticor
