// Conventional magnet estimates.
#include "beam/MagnetEstimate.h"

#include <cmath>
#include <vector>

#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/PhysicalConstants.h"
#include "core/Reset.h"

namespace latticor {

namespace {

// 1/mu0 [A/(T m)], and one sixth of it for the sextupole.
constexpr double InverseMu0 = 1 / VacuumPermeability;
constexpr double InverseSixMu0 = InverseMu0 / 6;

constexpr double YokeThreshold = 1.0;        // T
constexpr double SaturationThreshold = 1.2;  // T

bool IsDipole(int i) { return UnitType[i] == "SBEND" || UnitType[i] == "RBEND"; }
bool IsQuad(int i) { return UnitType[i] == "QUADR"; }
bool IsSextupole(int i) { return UnitType[i] == "SEXTU"; }

// A family is missing its gaps when the lattice holds units of it and none has a non-zero half gap.
bool GapsMissing(bool (*family)(int)) {
    bool present = false;
    for (int i = 1; i <= UnitCount; ++i) {
        if (!family(i)) continue;
        if (HalfGap[i] != 0) return false;
        present = true;
    }
    return present;
}

struct Estimate {
    double strength = 0, poleTip = 0, yoke = 0, ampereTurns = 0;
};

// The pole-tip field Bp, the yoke factor c, the saturation coefficient a and the linear ampere-turns NI0 of a
// magnet of length L and half gap g.
Estimate Finish(double strength, double bp, double L, double g, double c, double a, double ni0) {
    Estimate e;
    e.strength = strength;
    const double b = std::fabs(bp);
    e.poleTip = b;
    e.yoke = b > YokeThreshold ? L - (2 - b) * c * g : L - c * g;
    const double saturation = b > SaturationThreshold ? 1 + a * std::pow(b - SaturationThreshold, 3) : 1.0;
    e.ampereTurns = std::fabs(ni0) * saturation;
    return e;
}

Estimate EstimateUnit(int i) {
    const double L = UnitLength[i], g = HalfGap[i], brho = MagRigidity;
    if (IsDipole(i)) {
        if (L == 0) return {};
        const double B = (BendAngleXOf(i) + BendAngleZOf(i)) * brho / L;
        return Finish(B, B, L, g, 1.3, 0.6, B * g * InverseMu0);
    }
    if (IsQuad(i) || UnitType[i] == "SKEWQ") {
        const double G = (IsQuad(i) ? QuadKOf(i) : SkewQuadKOf(i)) * brho;
        return Finish(G, g * G, L, g, 1.0, 0.3, g * g * 0.5 * G * InverseMu0);
    }
    if (IsSextupole(i)) {
        const double G2 = SextKOf(i) * brho;
        return Finish(G2, 0.5 * g * g * G2, L, g, 0.5, 0.3, g * g * G2 * g * InverseSixMu0);
    }
    return {};
}

}  // namespace

std::string MissingGapText() {
    const bool dipoles = GapsMissing(IsDipole), quads = GapsMissing(IsQuad), sextupoles = GapsMissing(IsSextupole);
    if (!dipoles && !quads && !sextupoles) return {};
    std::string text = "No gap data for: ";
    if (dipoles) text += "Dipole(s)";
    if (quads) text += "and quadrupole(s)";
    if (sextupoles) text += "and sextupole(s)";
    return text;
}

void EstimateConventionalMagnets(int& status) {
    if (!MissingGapText().empty()) {
        status = MagnetEstimateNoGaps;
        return;
    }
    // Every unit first, so that a conversion refused on the way leaves the shared stores as they were.
    std::vector<Estimate> estimates;
    for (int i = 1; i <= UnitCount; ++i) estimates.push_back(EstimateUnit(i));
    for (int i = 1; i <= UnitCount; ++i) {
        const Estimate& e = estimates[static_cast<std::size_t>(i - 1)];
        ResultPairsX[2 * i - 1] = e.strength;
        ResultPairsX[2 * i] = e.poleTip;
        ResultPairsZ[2 * i - 1] = e.yoke;
        ResultPairsZ[2 * i] = e.ampereTurns;
    }
    StatusFlags[MagnetEstimatesValid] = true;
    InvalidateResults(23);
    status = MagnetEstimateDone;
}

}  // namespace latticor
