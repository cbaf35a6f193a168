// The two special screens of the data panel: the welcome screen of the main window and the instructions of
// numerical matching.
#pragma once

namespace latticor {

class TCanvas;

void PaintWelcomeScreen(TCanvas& canvas);
void PaintMatchingInstructions(TCanvas& canvas);

// The fixed limits of numerical matching.
constexpr int MatchingMaxUnits = 1000;
constexpr int MatchingMaxVariables = 24;

}  // namespace latticor
