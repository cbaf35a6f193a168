// The colour choice of the beam and single-particle dialogs.
#include "trackingui/ColourChoice.h"

#include <string>

#include "core/DrawingDefaults.h"

namespace latticor {

namespace {
// Lays out nine colour buttons and turns the checked one back into a colour. Build paints button k
// with the same look-up that Colour later uses for it, so both follow one index. Build must run
// before Colour, which dereferences the buttons.
std::uint32_t GraphColour(int k) {
    const std::uint32_t* c[9] = {&ScreenColourLine1, &ScreenColourLine2, &ScreenColourLine3,
                                 &ScreenColourLine4, &ScreenColourLine5, &ScreenColourLine6,
                                 &ScreenColourLine7, &ScreenColourLine8, &ScreenColourGeneralLine};
    // k must be 0 to 8; going through the pointer yields the colour as it stands at the call.
    return *c[k];
}
}  // namespace

void TColourChoice::Build(TFormBuilder& b, TBounds bounds) {
    Group = b.GroupBox("ColourGroup", "COLOUR :", bounds).Color(0xE0E0E0);
    auto g = b.Inside(Group);
    for (int k = 0; k < 9; ++k) {
        const std::string caption = k < 8 ? "(graph " + std::to_string(k + 1) + " colour)" : "(graphs 9+ )";
        Radio[k] = g.RadioButton("ColourRadio" + std::to_string(k + 1), caption, {8, 18 + 20 * k, bounds.Width - 16, 19},
                                 k == 0)
                       .Color(GraphColour(k));
    }
}

std::uint32_t TColourChoice::Colour() const {
    for (int k = 0; k < 9; ++k)
        if (Radio[k]->Checked()) return GraphColour(k);
    return GraphColour(0);
}

}  // namespace latticor
