// What the main window's ring, line and matrix commands share with the ring and line windows: the entry sigma
// matrix, the messages of the periodic sigma matrix, and the dialogs of the analysis windows that the main window
// opens through hooks those windows fill at start-up (the analysis library lies above this one).
#pragma once

#include <functional>
#include <string>

namespace latticor {

class TComponent;

// The sigma matrix at position 1 from the emittances [pi mm mrad] and Twiss values there: Sigma11 = eps beta,
// Sigma12 = Sigma21 = -eps alpha, Sigma22 = eps (1 + alpha^2) / beta [mm2, mm mrad, mrad2]; no cross-plane terms.
void StoreEntrySigma();

// The entry sigma matrix (StoreEntrySigma) carried through units 1..N with the coupling units: true when every
// entry at the exit stays below 2e6 in size, false when it grows beyond (a line too strongly coupled) or is no
// number.
bool PropagateEntrySigma();

// Whether a transfer line is analysed by the Teng-Edwards functions: its units couple or rotate the planes.
bool LineCoupled();

// The optics of a transfer line from the entry values at position 1 (carried there first when they were given at
// StartPosition): the Teng-Edwards functions from the uncoupled entry and the coupled dispersion for a coupled
// line (LineCoupled), the Twiss functions and the chromaticity for any other; then the entry sigma matrix through
// the units, and for a bunched beam the longitudinal functions. Each refusal is shown in its box and leaves the
// flag of its stage clear. True when the transverse functions were made.
bool LineOpticsFromEntry();

// The message box of a PeriodicSigma4 status: the failures and the poor closure; nothing when done.
void ReportPeriodicSigma(int status);

// Carries the entry values given at StartPosition back to position 1 of a line, the transverse or the
// longitudinal ones (nothing to do when StartPosition is 1). False, with the reason shown, when the emittance
// carried back through the RF units passes the limit of every emittance: the line is then not to be computed.
bool CarryEntryBackToStart(bool longitudinal);

// The dialogs of the analysis windows, each returning its modal result; an empty hook is a dialog this build
// does not hold (the command that needs it then stays disabled).
struct TAnalysisDialogs {
    std::function<int(TComponent* owner)> InputRing1;
    // coupled: the coupled-analysis choice (false after Cancel).
    std::function<int(TComponent* owner, bool& coupled)> InputRing2;
    // The three half traces (cos mu) of the one-turn matrices.
    std::function<int(TComponent* owner, double cosX, double cosZ, double cosS)> StabMessage;
    std::function<int(TComponent* owner)> CalcStatus;
    std::function<int(TComponent* owner)> MatrixOnly;
    std::function<int(TComponent* owner, const std::string& caption)> InputLine;
    std::function<int(TComponent* owner)> Fringe;
    std::function<int(TComponent* owner)> ChromForm;
};
TAnalysisDialogs& AnalysisDialogs();

}  // namespace latticor
