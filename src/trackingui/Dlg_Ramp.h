// The ramping dialog of distribution tracking in a ring: a momentum ramp of the beam and a field ramp of the
// machine per turn, and up to four dipole kicks ramped linearly over a number of turns (a collapsing bump).
#pragma once

#include <array>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"
#include "tracking/DistribStep.h"

namespace latticor {

class TRamping_Dlg : public TForm {
public:
    explicit TRamping_Dlg(TComponent* owner);

    std::array<TEdit*, 20> Edit{};          // Edit[1] .. Edit[19]
    std::array<TCheckBox*, 9> CheckBox{};   // CheckBox[1] .. CheckBox[8]: H and V of rows 1..4
    TLabel *MomentumLabel, *MomentumUnit;
    TButton *ClipboardBtn, *NotebookBtn, *LoadBtn, *OKBtn, *CancelBtn;
    std::array<TRampedKick, 4> Kicks{};
    double MomentumRamp = 0, FieldRamp = 0;
    bool Injection = false;

    void OnShow_Ramp();
    void OnClick_OK(TObject* sender);
    void OnClick_ChBox(int k);
    void OnClick_CopyToClipBoard(TObject* sender);
    void OnClick_CopyToNotebook(TObject* sender);
    void OnClick_LoadFromNotebook(TObject* sender);
    // The text block of the current field texts.
    TStringList TextBlock() const;
};

void ExecRamping_Dlg(TComponent* owner, int& result, bool injection, std::array<TRampedKick, 4>& kicks,
                     double& momentumRamp, double& fieldRamp);

}  // namespace latticor
