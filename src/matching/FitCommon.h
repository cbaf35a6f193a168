// What the Newton fits share: the strength writes that carry a change to a whole series, the optics update after
// each trial change, the temporary copies of the strength tables that "Reset original values" reads back, and
// the inventory of units a fit may vary.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace latticor {

class TListBox;

// Outcomes of a fit launcher.
constexpr int FitAccepted = 1;     // OK: the fitted strengths stay, the copies are erased
constexpr int FitUnchanged = 2;    // left before any computation: the copies are erased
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
// Reads the copies back in order (each erased as it is read); false at the first read that fails (later copies
// are kept).
bool ReadBackFitTables(const std::vector<int>& kinds);
// Reads the copies back in order (each erased as it is read), then optics update and propagation, and with space
// charge on the closing passes of a fit, so that the optics are those of the strengths given back rather than of
// one pass from the fitted beam sizes. Returns FitRestored, or FitRestoreFailed at the first read or propagation
// that fails (later copies are kept).
int RestoreFitTables(const std::vector<int>& kinds);

// Whether a fit dialog left with modalResult gives the strengths of its opening back: "Reset original values"
// (or Esc) after a computation (3), and the close box (2) once a computation has changed them, as that button
// does. Only OK keeps the fitted strengths.
bool FitGivesStrengthsBack(int modalResult, bool computed);
// What a launcher makes of its dialog's modal result: the copies are read back where the dialog gives the
// strengths back (RestoreFitTables), else erased; OK is an acceptance, any other way out leaves the lattice
// unchanged.
int FitLauncherOutcome(int modalResult, bool computed, const std::vector<int>& kinds);
// The outcome of a launcher that has not read its copies back: FitAccepted after OK, else FitUnchanged.
int FitKeptOutcome(int modalResult);

// The inventory entries of the units whose type passes the test: one per name, by its first position, as
// position right-aligned in 4, "___" and the name; {"No suitable named units"} when none passes.
std::vector<std::string> FitInventory(bool (*accept)(int));
// The position of an inventory entry (its text before the first "_"); 0 for the "none" entry.
int InventoryPosition(const std::string& entry);
// The click on an inventory list: its entry and the unit's position, 0 when it chose no unit of the lattice. An
// entry short enough to name a unit clears the dialog's status first (clearStatus), whatever its position.
int ClickedInventoryUnit(TListBox& list, std::string& entry, const std::function<void()>& clearStatus);

// Small square systems of the fits, [row][column] 0-based, m = 2, 3 or 4.
using TFitMatrix = double[4][4];
// The determinant of the leading m x m block (Det2x2 .. Det4x4).
double FitDeterminant(int m, const TFitMatrix& a);
// Inverts the leading m x m block in place (Invert2x2 .. Invert4x4); false when it is singular.
bool FitInvert(int m, TFitMatrix& a);

// The fitted quantities of the tune and dispersion fits, in the order of the response rows: TuneX, TuneZ,
// DispX and DispPrimeX at position dxPosition; the first m of them into y.
void FitQuantities(int m, int dxPosition, double* y);
// The response of the first m quantities to a change s of unit u from k0 (strength write, optics update): when
// the periodic solution is lost the sign of s is reversed once. column[r] := change of quantity r / s. The
// trial change is undone (without optics update) unless keep. False when neither sign keeps the periodic
// solution (s then holds the last sign tried and the unit its trial strength).
bool FitResponse(int u, double k0, double& s, int m, int dxPosition, const double* y0, double* column,
                 double& cosX, double& cosZ, bool keep);
// The message of a lost periodic solution, its caption from the half traces: during the fitting or at the
// target values.
void ShowFitUnstable(double cosX, double cosZ, bool atTarget);
// Writes the strengths k[0..m-1] back to units u[0..m-1], then optics update and propagation.
void RestoreFitStart(int m, const int* u, const double* k);
// The three closing passes of a fit with space charge on: element matrices with space charge, the periodic
// solution (or PeriodicSolution := true off the ring window) and propagation.
void FitSpaceChargePasses();
// True when two of the units u[0..m-1] are one unit or units of one named series.
bool FitSameSeries(int m, const int* u);

// "%12.6f": 6 decimals right-aligned in 12 characters.
std::string FitNumberText(double x);

}  // namespace latticor
