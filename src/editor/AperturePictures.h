// The quadrant pictures of the aperture form shown by the element data dialogs: one quarter outline of a
// rectangle (R), diamond (D), ellipse (E) or super-ellipse (S) per quadrant (1 upper right, 2 lower right,
// 3 lower left, 4 upper left).
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

constexpr int AperturePictureSize = 33;

// Makes the 16 pictures of a dialog at the block's top-left corner (left, top) of parent; images[4q-3..4q]
// get the letters R, D, E, S of quadrant q. All are hidden.
void MakeAperturePictures(TForm& form, TWinControl* parent, int left, int top, TImage* images[17]);
// Shows the picture of each quadrant's letter (none for another letter).
void ShowAperturePictures(TImage* images[17], const char letters[4]);

}  // namespace latticor
