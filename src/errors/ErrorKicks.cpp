// Random and systematic error kicks of the dipole, quadrupole and skew-quadrupole kinds. One frame serves the
// random and the systematic version of a kind: the error of a section is either its parameter or a fresh draw.
#include "errors/ErrorKicks.h"

#include <cmath>
#include <string>

#include "core/Accessors.h"
#include "core/LatticeHelpers.h"
#include "core/NumberText.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

double& KickH(int i) { return KickMemory[2 * i - 1]; }
double& KickV(int i) { return KickMemory[2 * i]; }

// Adds k to the horizontal (vertical) member at the unit's entrance i and exit i + 1.
void AddH(int i, double k) {
    KickH(i) += k;
    KickH(i + 1) += k;
}
void AddV(int i, double k) {
    KickV(i) += k;
    KickV(i + 1) += k;
}

// The error of a section: the parameter itself, or a draw of width parameter.
struct Systematic {
    double operator()(double a) const { return a; }
};
struct Random {
    double cut;
    double operator()(double a) const { return TruncGaussRandom(cut, a); }
};

// The series of a set: its three names and, per series, the kicks that its members receive.
class SeriesScan {
public:
    SeriesScan(const TUnitName& n1, const TUnitName& n2, const TUnitName& n3) {
        names_[1] = n1;
        names_[2] = n2;
        names_[3] = n3;
        // A name of blanks only names no series: it stands for an empty field.
        for (int s = 1; s <= 3; ++s) found_[s] = Trim(names_[s].view()).empty();
    }
    // True when unit i belongs to series s, which is then found.
    bool Member(int s, int i) {
        if (Trim(names_[s].view()).empty() || !(UnitName[i] == names_[s])) return false;
        found_[s] = true;
        return true;
    }
    // The report, with one information box per series that matched nothing, in the order 1, 2, 3.
    TSeriesReport Finish() const {
        TSeriesReport r;
        for (int s = 1; s <= 3; ++s) {
            r.Missing[s] = !found_[s];
            if (r.Missing[s])
                MessageBox("No members of series " + std::to_string(s) + " were found in the lattice", "WARNING",
                           MB_OK | MB_ICONINFORMATION);
        }
        return r;
    }

private:
    Table<TUnitName, 1, 3> names_;
    Table<bool, 1, 3> found_;
};

template <typename Error>
TSeriesReport DipoleKicks(const TSystemDipoleErrors& p, Error error) {
    SeriesScan series(p.SeriesName1, p.SeriesName2, p.SeriesName3);
    const double kickX[] = {0, p.SeriesKickX1, p.SeriesKickX2, p.SeriesKickX3};
    const double kickZ[] = {0, p.SeriesKickZ1, p.SeriesKickZ2, p.SeriesKickZ3};
    for (int i = 1; i <= UnitCount; ++i) {
        const bool bentX = BendAngleX[i] != 0, bentZ = BendAngleZ[i] != 0;
        const bool dipole = bentX || bentZ;
        const double L = UnitLength[i];
        // 1: axial shift e moves the field region by e: theta e / L of kick leaves the entrance, reaches the
        // exit. A unit without length has no field region to move and gets nothing.
        if (p.AxialShift != 0 && dipole && L != 0) {
            const double e = error(p.AxialShift);
            if (bentX) {
                const double k = BendAngleXOf(i) * e / L;
                KickH(i) -= k;
                KickH(i + 1) += k;
            }
            if (bentZ) {
                const double k = BendAngleZOf(i) * e / L;
                KickV(i) -= k;
                KickV(i + 1) += k;
            }
        }
        // 2: a roll e turns a part theta sin(e) of the deflection into the other plane.
        if (p.DipoleTilt != 0 && dipole) {
            const double e = error(p.DipoleTilt);
            if (bentX) AddV(i, 0.5 * BendAngleXOf(i) * std::sin(e));
            if (bentZ) AddH(i, 0.5 * BendAngleZOf(i) * std::sin(e));
        }
        // 3, 4: a quadrupole shifted by e deflects the reference orbit by -K e L (x) and +K e L (z).
        if (QuadK[i] != 0) {
            if (p.QuadShiftX != 0) AddH(i, -0.5 * QuadKOf(i) * error(p.QuadShiftX) * L);
            if (p.QuadShiftZ != 0) AddV(i, 0.5 * QuadKOf(i) * error(p.QuadShiftZ) * L);
        }
        // 5, 6: an excitation error e adds e theta to the deflection of its plane.
        if (dipole) {
            if (p.ExcitationX != 0) AddH(i, -0.5 * BendAngleXOf(i) * error(p.ExcitationX));
            if (p.ExcitationZ != 0) AddV(i, 0.5 * BendAngleZOf(i) * error(p.ExcitationZ));
        }
        for (int s = 1; s <= 3; ++s) {
            if (!series.Member(s, i)) continue;
            if (kickX[s] != 0) AddH(i, 0.5 * error(kickX[s]));
            if (kickZ[s] != 0) AddV(i, 0.5 * error(kickZ[s]));
        }
    }
    return series.Finish();
}

// Adds k to the horizontal gradient kick at both ends and ties the vertical member to it: V = sign H.
void AddGradient(int i, double k, double sign) {
    AddH(i, k);
    KickV(i) = sign * KickH(i);
    KickV(i + 1) = sign * KickH(i + 1);
}

template <typename Error>
TSeriesReport QuadKicks(const TSystemQuadErrors& p, Error error) {
    SeriesScan series(p.SeriesName1, p.SeriesName2, p.SeriesName3);
    const double kick[] = {0, p.SeriesKick1, p.SeriesKick2, p.SeriesKick3};
    for (int i = 1; i <= UnitCount; ++i) {
        const double L = UnitLength[i];
        // 1: a sextupole shifted horizontally by e feeds down a gradient K2 e.
        if (p.SextShiftX != 0 && SextK[i] != 0) AddGradient(i, -0.5 * SextKOf(i) * error(p.SextShiftX) * L, -1);
        // 2: an excitation error e of the gradient K.
        if (p.Excitation != 0 && QuadK[i] != 0) AddGradient(i, 0.5 * QuadKOf(i) * error(p.Excitation) * L, -1);
        for (int s = 1; s <= 3; ++s)
            if (series.Member(s, i) && kick[s] != 0) AddGradient(i, 0.5 * error(kick[s]), -1);
    }
    return series.Finish();
}

template <typename Error>
TSeriesReport SkewKicks(const TSystemSkewErrors& p, Error error) {
    SeriesScan series(p.SeriesName1, p.SeriesName2, p.SeriesName3);
    const double kick[] = {0, p.SeriesKick1, p.SeriesKick2, p.SeriesKick3};
    for (int i = 1; i <= UnitCount; ++i) {
        const double L = UnitLength[i];
        // 1: a sextupole shifted vertically by e feeds down a skew gradient K2 e.
        if (p.SextShiftZ != 0 && SextK[i] != 0) AddGradient(i, 0.5 * SextKOf(i) * error(p.SextShiftZ) * L, 1);
        // 2: a quadrupole rolled by e has the skew gradient K sin(2e): its field pattern repeats every half turn.
        if (p.QuadTilt != 0 && QuadK[i] != 0)
            AddGradient(i, 0.5 * QuadKOf(i) * std::sin(2 * error(p.QuadTilt)) * L, 1);
        // 3: an excitation error e of the skew gradient Ks.
        if (p.SkewExcitation != 0 && SkewQuadK[i] != 0)
            AddGradient(i, 0.5 * SkewQuadKOf(i) * error(p.SkewExcitation) * L, 1);
        for (int s = 1; s <= 3; ++s)
            if (series.Member(s, i) && kick[s] != 0) AddGradient(i, 0.5 * error(kick[s]), 1);
    }
    return series.Finish();
}

}  // namespace

TSeriesReport ApplyRandomDipoleKicks(const TRandomDipoleErrors& errors) {
    return DipoleKicks(errors, Random{errors.Cut});
}
TSeriesReport ApplySystemDipoleKicks(const TSystemDipoleErrors& errors) { return DipoleKicks(errors, Systematic{}); }
TSeriesReport ApplyRandomQuadKicks(const TRandomQuadErrors& errors) { return QuadKicks(errors, Random{errors.Cut}); }
TSeriesReport ApplySystemQuadKicks(const TSystemQuadErrors& errors) { return QuadKicks(errors, Systematic{}); }
TSeriesReport ApplyRandomSkewKicks(const TRandomSkewErrors& errors) { return SkewKicks(errors, Random{errors.Cut}); }
TSeriesReport ApplySystemSkewKicks(const TSystemSkewErrors& errors) { return SkewKicks(errors, Systematic{}); }

void ResetKickErrorSets() {
    Settings.RandomDipoleErrors = TRandomDipoleErrors{};
    Settings.SystemDipoleErrors = TSystemDipoleErrors{};
    Settings.RandomQuadErrors = TRandomQuadErrors{};
    Settings.SystemQuadErrors = TSystemQuadErrors{};
    Settings.RandomSkewErrors = TRandomSkewErrors{};
    Settings.SystemSkewErrors = TSystemSkewErrors{};
}

}  // namespace latticor
