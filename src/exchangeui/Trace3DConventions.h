// The part the TRACE-3D reading and writing dialogs share: the two group boxes that set this program's
// coordinates and sign conventions beside TRACE-3D's, each with a sketch of a ring, and the places below them.
#pragma once

#include "platform/Controls.h"
#include "platform/FormBuilder.h"

namespace latticor {

struct TTrace3DConventionBoxes {
    TGroupBox *GroupBox1, *GroupBox2;  // this program's, TRACE-3D's
    TPaintBox *QuarnSketch, *Trace3DSketch;
};

// Bottom of the group boxes in the dialog's client area.
constexpr int Trace3DBoxesBottom = 378;

// Makes both group boxes at the top of the dialog under construction; the writer's TRACE-3D box shows the
// local coordinates (x, y, s) and the local x inwards.
TTrace3DConventionBoxes BuildTrace3DConventionBoxes(TFormBuilder& b, bool writer);

}  // namespace latticor
