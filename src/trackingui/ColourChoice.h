// The colour choice of the beam and single-particle dialogs: nine radio buttons painted in the screen colours
// of graphs 1 to 8 and of graphs 9 and above, the first checked at opening.
#pragma once

#include <array>
#include <cstdint>

#include "platform/FormBuilder.h"

namespace latticor {

struct TColourChoice {
    TGroupBox* Group = nullptr;
    std::array<TRadioButton*, 9> Radio{};

    // Builds the group at bounds in b's parent.
    void Build(TFormBuilder& b, TBounds bounds);
    // The colour of the checked radio (graph 1 colour when none is).
    std::uint32_t Colour() const;
};

}  // namespace latticor
