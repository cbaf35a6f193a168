// The slow-extracted beam segment dialog: the four corners (x, x') of the horizontal segment and the vertical
// beam centre (z, z').
#pragma once

#include <array>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

// Corners upper-left, lower-left, upper-right, lower-right, each (x [m], x' [rad]).
using TSegmentCorners = std::array<std::array<double, 2>, 4>;

// The four points in canonical order: the two of smallest x (taken in row order, a later row replacing the
// candidate only when strictly smaller) are the left corners, the rest the right ones; of each pair the one of
// strictly larger x' is the upper one, else the second.
TSegmentCorners CanonicalCorners(const TSegmentCorners& rows);

class TSegment_Dlg : public TForm {
public:
    explicit TSegment_Dlg(TComponent* owner);

    TLabel* Heading;
    std::array<TEdit*, 11> Edit{};  // Edit[1] .. Edit[10]
    TButton *OKBtn, *CancelBtn;
    TSegmentCorners Corners{};
    double Z = 0, ZP = 0;
    bool Normalised = false, Injection = false;

    void OnShow_Segment();
    void OnClick_OK(TObject* sender);
};

void ExecSegment_Dlg(TComponent* owner, bool normalised, bool injection, TSegmentCorners& corners, double& z,
                     double& zp, int& result);

}  // namespace latticor
