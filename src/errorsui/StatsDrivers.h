// The random-machine statistics runs as the ring, line, kick and misalignment windows start them: the window
// that owns the run (its right-button press stops the run before the next machine) and the progress bar that
// rises machine by machine.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

void MakeTrackStatsSets(TForm* window, TProgressBar* bar);
void MakeCOStatsSets(TForm* window, TProgressBar* bar);
void MakeCOCOStatsSets(TForm* window, TProgressBar* bar, int& rejected);
void MakeLineBetaModStatsSets(TForm* window, TProgressBar* bar);
void MakeRingBetaModStatsSets(TForm* window, TProgressBar* bar, int& rejected);
// The resonance choice comes from the coupling dialog when one is registered ("ExecDlg_LinCoup"; Cancel, 2,
// ends the run), else the present choice is used.
void MakeLinCoupStatsSets(TForm* window, TProgressBar* bar);
void MakeMisAlignTrackStatsSets(TForm* window, TProgressBar* bar);

// Registers the six kick runs for the kick window's "Back to prior Window".
void RegisterKickStatisticsRuns();

}  // namespace latticor
