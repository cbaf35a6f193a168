// The points dialog: a single particle typed in, or a particle (PNT) or map (MAP) file to append to the store.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

// Choices of the points dialog.
enum : int { PointsSingle = 1, PointsCancelled = 2, PointsMapFile = 4, PointsParticleFile = 6 };

class TPoints_Dlg : public TForm {
public:
    explicit TPoints_Dlg(TComponent* owner);

    TRadioButton *RadioButton1, *RadioButton2, *RadioButton3;
    TEdit* Edit1;
    TButton *OKBtn, *CancelBtn;
    double MapDpP = 999.0;

    // The choice as modal result; the map choice needs a momentum deviation within +/-0.04.
    void OnClick_OK(TObject* sender);
};

void ExecPoints_Dlg(TComponent* owner, int& choice, double& mapDpP);

}  // namespace latticor
