// What the Newton fits share: the strength writes that carry a change to a whole series, the optics update after
// each trial change, the temporary copies of the strength tables that "Reset original values" reads back, and
// the inventory of units a fit may vary.
#pragma once

#include <string>
#include <vector>

namespace latticor {

// Outcomes of a fit launcher.
constexpr int FitAccepted = 1;     // OK: the fitted strengths stay, the copies are erased
constexpr int FitUnchanged = 2;    // closed before any computation: the copies are erased
constexpr int FitRestored = 3;     // the strengths of the opening read back and the optics recomputed
constexpr int FitRestoreFailed = 4;  // a copy could not be read back, or the optics after it failed

// True when the unit at i has a gradient the tune fits may vary (QUADR, SBEND, RBEND, THINQ, EQUAD).
bool IsGradientUnit(int i);
// The stored gradient value of unit i (QuadK, ThinQuadKL or EQuadK by its type); 0 for other types.
double GradientValue(int i);
// Stores v as the gradient value of unit i and copies it to every unit of the same non-blank name.
void WriteGradient(int i, double v);

// Element matrices (with space charge when it is on), then the periodic solution in the ring window (else
// PeriodicSolution := true); cosX, cosZ the half traces of the last periodic solution.
void FitOpticsUpdate(double& cosX, double& cosZ);
// PropagateTwiss over the whole lattice; returns its status.
int FitPropagate();
// The chromaticity of the chosen formula, of a ring in the ring window, of a line otherwise.
void FitChromaticityUpdate();
// The results after a fit or a restore: chromaticity and, in a closed ring of the ring window, the
// transition gamma.
void FitResultsUpdate();
// True when the fits see a closed ring (ring window and ClosedRing).
bool FitSeesRing();

// Saves the strength tables of the kinds (file number = kind) for units 1..N.
void SaveFitTables(const std::vector<int>& kinds);
// Erases the copies.
void EraseFitTables(const std::vector<int>& kinds);
// Reads the copies back in order (each erased as it is read), then optics update and propagation. Returns
// FitRestored, or FitRestoreFailed at the first read or propagation that fails (later copies are kept).
int RestoreFitTables(const std::vector<int>& kinds);

// The inventory entries of the units whose type passes the test: one per name, by its first position, as
// position right-aligned in 4, "___" and the name; {"No suitable named units"} when none passes.
std::vector<std::string> FitInventory(bool (*accept)(int));
// The position of an inventory entry (its text before the first "_"); 0 for the "none" entry.
int InventoryPosition(const std::string& entry);

// "%12.6f": 6 decimals right-aligned in 12 characters.
std::string FitNumberText(double x);

}  // namespace latticor
