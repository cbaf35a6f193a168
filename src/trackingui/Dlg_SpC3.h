// The direct space-charge dialog of distribution tracking: the current of one macro-particle from the beam
// current and the number of beamlets that carry it, a calculator from particle number or line density to
// current, and the subdivision of the lattice until the figure of merit of the element lengths is met.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TDirectSpCh_Dlg : public TForm {
public:
    explicit TDirectSpCh_Dlg(TComponent* owner);

    TStaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4, *StaticText5, *StaticText6, *StaticText7;
    TLabel* Label5;
    TEdit *Edit1, *Edit2, *Edit3, *Edit4;
    TButton *IBeamBtn, *DivideBtn, *OKBtn, *CancelBtn;
    int Element = 1, Beamlets = 1;
    double MacroParticleCurrent = 0;

    void OnShow_SpCh();
    void OnClick_IBeam(TObject* sender);
    void OnClick_Divide(TObject* sender);
    void OnClick_OK(TObject* sender);

private:
    std::vector<std::pair<std::string, int>> work_;
    bool RingMode() const;
    // Cuts the series of the unit at position p into n slices and recomputes the optics; false after an abort.
    bool Slice(int p, int n, bool recompute);
    void ShowMerit();
};

void ExecDirectSpCh_Dlg(TComponent* owner, int& element, int& result, int beamlets, double& macroCurrent);

}  // namespace latticor
