// The septum data of the septum separatrix diagram: the kick of the electrostatic septum and the unit after
// it, from which the distribution window builds the diagram's beam.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TElecExtrSep : public TForm {
public:
    explicit TElecExtrSep(TComponent* owner);

    TEdit *Edit1, *Edit2;
    TStaticText* StaticText1;
    TButton *OKBtn, *CancelBtn;
    double SeptumKick = 0;
    int MapElement = 1, ElementAfterSeptum = 2;

    void OnShow_EES();
    void OnClick_OK(TObject* sender);
};

// Asks for the septum kick [rad] and the unit directly after the septum (proposed: mapElement + 1; not
// range-checked). result is the modal result; kick and elementAfterSeptum are copied back always and change
// only on a valid OK.
void ExecElecExtrSep(TComponent* owner, double& septumKick, int mapElement, int& result, int& elementAfterSeptum);

}  // namespace latticor
