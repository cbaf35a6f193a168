// The single-particle dialog: the coordinates, momentum deviation and colour of one particle to add.
#pragma once

#include <cstdint>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "trackingui/ColourChoice.h"

namespace latticor {

class TSinglePCoord_Dlg : public TForm {
public:
    explicit TSinglePCoord_Dlg(TComponent* owner);

    TEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5;
    TColourChoice Colours;
    TButton *OKBtn, *CancelBtn;
    double X = 0, XP = 0, Z = 0, ZP = 0, DpP = 0;
    std::uint32_t Colour = 0;

    void OnClick_OK(TObject* sender);
};

void ExecSinglePCoord_Dlg(TComponent* owner, double& x, double& z, double& xp, double& zp, double& dpp,
                          std::uint32_t& colour, int& result);

}  // namespace latticor
