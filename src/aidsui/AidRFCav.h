// The RF cavity performance aid: a synchronous ion stepped through the gap of a cavity of the lattice.
#pragma once

#include "aids/CavityPerformance.h"
#include "aidsui/RFAidBase.h"

namespace latticor {

class TCavityPerf : public TRFAidBase {
public:
    explicit TCavityPerf(TComponent* owner);

    TEdit *Edit2, *Edit3, *Edit4, *Edit5;
    TLabel *Label8, *Label9, *Label10;
    TStaticText *StaticText4, *StaticText5, *StaticText6, *StaticText7, *StaticText10, *StaticText11;

    bool CavityPresent = false;
    int EntryUnit = 0, CavitySet = -1, StepCount = 12;
    double GapLength = 0, PeakVoltage = 0, Frequency = 0, TransitFactor = 0;
    TCavityHarmonics Harmonics;

    void OnCreate_CavityPerf(TObject* Sender);
    void OnShow_CavityPerf(TObject* Sender);
    void OnMouseUp_ListBox1(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void OnClick_RadioGroup1(TObject* Sender);
    void OnClick_Compute(TObject* Sender) override;

private:
    void ClearResults() override;
    int pickedPosition_ = 0;
};

int ExecCavityPerf(TComponent* owner);

}  // namespace latticor
