// The beam dialog of distribution tracking: the Twiss values, emittances, truncation, momentum deviation,
// count, kind and colour of the beamlets that the next generation adds.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "trackingui/ColourChoice.h"

namespace latticor {

// What the beam dialog exchanges with its window. Twiss: betaX, alphaX, Dx, Dx', betaZ, alphaZ, Dz, Dz' [m, rad];
// emittances one sigma [pi mm mrad]; truncations [sigma].
struct TBeamDefinition {
    std::array<double, 8> Twiss{1, 0, 0, 0, 1, 0, 0, 0};
    double TruncationX = 2.236, TruncationZ = 2.236;
    double EmittanceX = 1, EmittanceZ = 1;
    double DpP = 0;
    int Beamlets = 1;
    int Kind = 1;
    std::uint32_t Colour = 0x00FFFF;
};

class TBeam_Dlg : public TForm {
public:
    explicit TBeam_Dlg(TComponent* owner);

    std::array<TEdit*, 16> Edit{};  // Edit[1] .. Edit[15]
    TGroupBox *KindGroup, *TwissGroup, *BeamletGroup;
    TRadioButton *RadioButton1, *RadioButton4, *RadioButton7, *RadioButton10, *RadioButton11, *Septrix;
    TLabel *TruncLabel9, *TruncLabel10, *TruncLabel11, *EmitXLabel, *DpPLabel, *CountLabel, *Label11Note;
    TColourChoice Colours;
    TButton *OKBtn, *CancelBtn;
    TBeamDefinition Beam;
    bool Injection = false;

    void OnShow_Beam();
    void OnClick_Kind(int kind);
    void OnClick_OK(TObject* sender);
    // The kind of the checked radio, or 0 when none is checked.
    int CheckedKind() const;
};

void ExecBeam_Dlg(TComponent* owner, int element, bool injection, TBeamDefinition& beam, int& result);

}  // namespace latticor
