// The part the MAD-X reading and writing dialogs share: the two group boxes that set this program's coordinates
// and sign conventions beside MAD-X's, each with a sketch of a ring, and the group box of the sign choice into
// which each dialog puts its own two buttons.
#pragma once

#include "platform/Controls.h"
#include "platform/FormBuilder.h"

namespace latticor {

struct TMadxConventionBoxes {
    TGroupBox *QuarnBox, *MadxBox, *SignsBox;
    TPaintBox *QuarnSketch, *MadxSketch;
    TLabel *NormalLabel, *StrictLabel;
};

// Client size of both dialogs and the places below the group boxes.
constexpr int MadxDialogWidth = 720, MadxDialogHeight = 676;
constexpr int MadxListTop = 476, MadxListHeight = 150, MadxButtonTop = 636;
// Bounds of the two sign buttons inside SignsBox.
constexpr TBounds MadxNormalButtonBounds = {494, 24, 204, 28}, MadxStrictButtonBounds = {494, 68, 204, 28};

// A top view of a ring for the convention boxes: the survey axes (none, this program's or MAD-X's), the
// direction of the beam, and the local axes at one point of the central orbit.
struct TRingSketch {
    enum { NoSurvey, OwnSurvey, MadxSurvey } Survey;
    bool Clockwise;
    bool XOutwards;
    int CentreX;            // of the ring in the paint box
    const char* Along;      // the local axis along the beam
    const char* OutOfPage;  // the local vertical axis
};
void DrawRingSketch(TPaintBox& box, const TRingSketch& sketch);

// Makes the three group boxes at the top of the dialog under construction.
TMadxConventionBoxes BuildMadxConventionBoxes(TFormBuilder& b);

// The dialogs' place on the screen: below the main window's headers, right of its centre.
int MadxDialogLeft();
int MadxDialogTop();

}  // namespace latticor
