// The input of the third-order separatrix search of the map window: the momentum spread to extract, the
// vertical start of the test particles and the horizontal half-aperture used as loss limit.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TSeparatrixDlg : public TForm {
public:
    explicit TSeparatrixDlg(TComponent* owner);

    TEdit *Edit1, *Edit2, *Edit3, *Edit4;
    TButton *OKBtn, *CancelBtn;
    double ExtractDpP = 0, HalfAperture = 0, TestZ = 0, TestZP = 0;

    void OnShow_Sptx();
    void OnClick_OK(TObject* sender);
};

// Asks for the dp/p to extract (at most 0.1; negative of any size), the half-aperture [m] (at least 0.01) and the
// test particles' z [m] and z' [rad]. result is the modal result; the four values change only on a valid OK.
void ExecSeparatrixDlg(TComponent* owner, int& result, double& extractDpP, double& halfAperture,
                       double& testParticleZP, double& testParticleZ);

}  // namespace latticor
