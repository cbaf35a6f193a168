// MAD-X's RF cavities in the program's terms.
#include "exchange/MadxCavities.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "beam/EnergyProfile.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/MagnetSlices.h"
#include "core/NumberText.h"
#include "core/PhysicalConstants.h"
#include "core/RfSlices.h"
#include "core/UnitRow.h"
#include "exchange/MadxDecoder.h"

namespace latticor {

namespace {

constexpr double kPi = std::numbers::pi;

// x to four significant digits, as the list shows figures.
double FourDigits(double x) {
    if (x == 0 || !std::isfinite(x)) return x;
    const double scale = std::pow(10.0, 3 - std::floor(std::log10(std::fabs(x))));
    return std::nearbyint(x * scale) / scale;
}

// The length [m] of one cavity as the integrators take it.
double CavityLengthOf(int i) { return CavityElementAt(i).Length; }

// Unit j is a further cell of the structure whose first unit is i: of its type, name, length, voltage and
// frequency, and of cavity mode 1.
bool FurtherCell(int j, int i) {
    return UnitType[j] == "RFCAV" && UnitName[j] == UnitName[i] && CavityMode[j] == 1 &&
           UnitLength[j] == UnitLength[i] && RFVoltage[j] == RFVoltage[i] && RFFrequency[j] == RFFrequency[i] &&
           NormalisedDef[j] == NormalisedDef[i];
}

// The cavity set of the name of unit i made the pure pi-mode cell field over cells of cellLength [m]: the
// fundamental harmonic alone, cos(pi s / cellLength) from the cell's centre, the field of a standing wave whose
// cells alternate in sign. False where no set is left.
bool GivePiModeField(int i, double cellLength) {
    int set = CavitySetOfUnit(i);
    if (set < 1) set = FreeCavitySet();
    if (set < 1) return false;
    TCavitySet s = ClearedCavitySet();
    s.Name = UnitName[i];
    s.Steps = 12;
    s.Slices = 1;
    s.Harmonics.Fill(0);
    s.Harmonics[1] = 1;
    ScaleCavityHarmonics(s);
    s.TotalLength = cellLength;
    AuxCavitySets[set] = s;
    return true;
}

}  // namespace

int MadxCavityCells(double L, double fMHz, double beta) {
    if (!(L > 0 && fMHz > 0 && beta > 0)) return 1;
    // A structure of more cells than the lattice table has units is no RF cavity of this program.
    const double cells = std::min(std::nearbyint(2.0 * L * fMHz * 1e6 / (beta * LightSpeed)), 5000.0);
    return std::max(1, static_cast<int>(cells));
}

int MadxCavityStructure(int i, double fMHz, double beta) {
    // A unit inside a run of cells is none's first.
    if (!(UnitType[i] == "RFCAV") || (i > 1 && FurtherCell(i, i - 1))) return 1;
    int n = 1;
    while (i + n <= UnitCount && FurtherCell(i + n, i)) ++n;
    return n > 1 && MadxCavityCells(n * UnitLength[i], fMHz, beta) == n ? n : 1;
}

bool MadxPiModeField(int i) {
    const int set = CavitySetOfUnit(i);
    if (set < 1 || AuxCavitySets[set].Harmonics[1] == 0) return false;
    for (int k = 2; k <= 12; ++k)
        if (AuxCavitySets[set].Harmonics[k] != 0) return false;
    return true;
}

double MadxBeamBeta() {
    if (!(RestMass > 0) || !(Momentum[1] > 0)) return 0;
    const double bg = MassNumber * Momentum[1] / RestMass;
    return bg / std::sqrt(1 + bg * bg);
}

double MadxCavityFrequency(int i, double circumference, double beta) {
    if (!NormalisedDef[i]) return RFFrequency[i];
    return circumference > 0 ? RFFrequency[i] * beta * LightSpeed / circumference * 1e-6 : 0.0;
}

double MadxCircumference(int first, int last) {
    double c = 0;
    for (int i = first; i <= last; ++i) c += UnitLength[i];
    return c;
}

TMadxCavityConversion MadxCavityConversion(int i, double fMHz, double beta, int cells) {
    const int set = CavitySetOfUnit(i);
    const int n = std::max(cells, 1);
    const double L = n * CavityLengthOf(i);
    TMadxCavityConversion c;
    c.Gain = std::abs(ChargeState) * n * CavityTransitFactor(set, fMHz, L, beta, n);
    // MAD-X's gain V sin(2 pi LAG) = V cos(2 pi LAG - pi/2); the program's V T cos(phase + crest offset) for a
    // positive charge, the same shifted by pi for a negative one.
    c.Shift = -kPi / 2 - CavityCrestOffset(set, fMHz, L, beta, n) + (ChargeState < 0 ? kPi : 0.0);
    return c;
}

void ReadMadxCavities(TMadxContext& c, int first) {
    const double beta = MadxBeamBeta(), circumference = MadxCircumference(first, UnitCount);
    // The cells of every cavity, decided once from the data read; the lattice must hold them all.
    std::vector<int> cells(static_cast<std::size_t>(UnitCount + 1), 0);
    int added = 0;
    for (int i = first; i <= UnitCount; ++i)
        if (UnitType[i] == "RFCAV") {
            cells[std::size_t(i)] = MadxCavityCells(UnitLength[i], MadxCavityFrequency(i, circumference, beta), beta);
            added += cells[std::size_t(i)] - 1;
        }
    if (added > 0) c.ClaimRow(UnitCount + added);
    // The rows p + 1 .. p + n - 1 behind a cavity's new place p become its further cells, of cavity mode 1.
    const std::vector<std::pair<int, int>> placed = SplitMadxUnits(first, cells);
    for (const auto& [p, n] : placed)
        for (int k = p + 1; k < p + n; ++k) {
            CavityMode[k] = 1;
            SyncPhase[k] = 999.0;  // the phase follows from the mode
        }
    int giving = 0;
    std::string example;
    for (const auto& [i, n] : placed) {
        const std::string name = Trim(UnitName[i].view());
        const double cell = UnitLength[i];
        if (cell > 0 && !GivePiModeField(i, cell))
            c.Tally(": the table of cavity data is full (" + std::to_string(AuxSetCount) +
                        " sets): read with the program's default cell field instead of the pure pi-mode one.",
                    name);
        const double gain = 1e-3 * RFVoltage[i] * std::sin(SyncPhase[i]);  // MeV
        if (std::fabs(gain) > 1e-9 * std::fabs(1e-3 * RFVoltage[i]) && giving++ == 0)
            example = "RFCAVITY " + name + " gives " + FloatToStr(FourDigits(gain)) + " MeV at its LAG";
        const double f = MadxCavityFrequency(i, circumference, beta);
        const TMadxCavityConversion cv = MadxCavityConversion(i, f, beta, n);
        for (int k = i; k < i + n; ++k) RFVoltage[k] /= cv.Gain;
        SyncPhase[i] = std::remainder(SyncPhase[i] + cv.Shift, 2 * kPi);
        if (cell == 0) continue;
        const std::string length = FloatToStr(FourDigits(cell)) + " m";
        const std::string field = "the pure pi-mode cell field of its cavity data (A1 = 1 alone)";
        const std::string behind = n == 2 ? "the second" : "the " + std::to_string(n - 1) + " behind the first";
        c.Tally(n == 1 ? ": one cell of " + length + ", as its length and frequency give it for the beam read: one "
                         "RFCAV unit of " + field + "."
                       : ": a standing wave of " + std::to_string(n) + " cells of " + length +
                             " in pi mode, as its length and frequency give it for the beam read: " +
                             std::to_string(n) + " RFCAV units, " + behind + " of cavity mode 1, each of " + field +
                             ".",
                name);
    }
    c.FlushTallies();
    if (!placed.empty())
        c.Messages.push_back("With RF on, the RF cavities focus transversely by the fields of their cells as the "
                             "program integrates them; MAD-X's TWISS gives RF cavities no transverse focusing, so "
                             "that the tunes and betas differ from its TWISS by that focusing.");
    if (giving == 0) return;
    c.Messages.push_back(example +
                         (giving == 1 ? ": it is" : ", and " + std::to_string(giving - 1) +
                                                        " more give energy at their LAG: they are") +
                         " read with the ramp off, so that the reference energy stays that of the beam, as in "
                         "MAD-X's TWISS; for a linac set \"Ramp on = 1 off = 0\" to 1 in the Edit Window.");
}

}  // namespace latticor
