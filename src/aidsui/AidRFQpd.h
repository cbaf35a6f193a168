// The RFQ period performance aid: a synchronous ion stepped through one period of an RFQ cell of the lattice.
#pragma once

#include "aids/CavityPerformance.h"
#include "aids/RfqPerformance.h"
#include "aidsui/RFAidBase.h"

namespace latticor {

class TRFQPerf : public TRFAidBase {
public:
    explicit TRFQPerf(TComponent* owner);

    TEdit *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8;
    TStaticText *StaticText1, *StaticText2, *StaticText4, *StaticText5, *StaticText6;

    bool RFQPresent = false;
    int EntryUnit = 0, StepCount = 24;
    double PeakVoltage = 0, Frequency = 0, PeriodLength = 0, Modulation = 1, ApertureRadius = 0;

    void OnCreate_RFQPerf(TObject* Sender);
    void OnShow_RFQPerf(TObject* Sender);
    void OnMouseUp_ListBox1(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void OnClick_RadioGroup1(TObject* Sender);
    void OnClick_Compute(TObject* Sender) override;

private:
    void ClearResults() override;
};

int ExecRFQPerf(TComponent* owner);

}  // namespace latticor
