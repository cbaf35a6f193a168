// The beamlet-position dialog: the beamlet centre (x, x', z, z') at the start of painting and, for a multi-turn
// injection, at its end.
#pragma once

#include <array>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

using TCentre = std::array<double, 4>;  // x [m], x' [rad], z [m], z' [rad]

class TBeamletPosn_Dlg : public TForm {
public:
    explicit TBeamletPosn_Dlg(TComponent* owner);

    TLabel* Heading;
    std::array<TEdit*, 9> Edit{};  // Edit[1] .. Edit[8]
    std::array<TLabel*, 9> EndLabel{};
    TButton *ResetBtn, *OKBtn, *CancelBtn;
    TCentre Start{}, End{}, LastStart{}, LastEnd{};
    bool Normalised = false, Injection = false;

    void OnShow_Posn();
    void OnClick_Reset(TObject* sender);
    void OnClick_OK(TObject* sender);
};

void ExecBeamletPosn_Dlg(TComponent* owner, bool normalised, bool injection, TCentre& start, TCentre& end,
                         const TCentre& lastStart, const TCentre& lastEnd, int& result);

}  // namespace latticor
