// First-order coupling coefficients, coupled dispersion, mode rotation, dispersion tilt and resonance driving
// terms, summed over the sources of the lattice for every observation position (the first-order perturbation
// sums of G. Guignard, CERN 76-06 and CERN 78-11).
#include "optics/Coupling.h"

#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "optics/LatticeProducts.h"
#include "platform/System.h"

namespace latticor {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2 * std::numbers::pi;

// The wait cursor while a sum runs, the arrow again when it ends (also by an exception).
struct BusyCursor {
    BusyCursor() { ShowBusyCursor(true); }
    ~BusyCursor() { ShowBusyCursor(false); }
    // Copying is barred because the destructor of a copy would bring the arrow back while the sum
    // still runs.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Ties go to the even integer under the default rounding mode, so 2.5 gives 2 and 3.5 gives 4.
double Nearest(double x) { return std::nearbyint(x); }

// One source of the coupling sums at its location: phases, azimuth, the position that decides whether it lies
// before the observation point, its strength and its dispersion-coupling terms.
struct CouplingSource {
    double muX = 0, muZ = 0, theta = 0;
    int order = 0;  // the source lies before observation position i when order < i
    double K = 0;
    bool solenoidBody = false;
    double A = 0, B = 0, Bs = 0;  // solenoid body terms
    double termX = 0, termZ = 0;  // terms of the dispersion created horizontally and vertically
};

// The positions' azimuths: theta of the entrance, middle and exit of unit j with R = C / (2 pi).
struct Azimuths {
    std::vector<double> entrance, middle, exit;
};

Azimuths AzimuthsOf(int n) {
    Azimuths a;
    a.entrance.assign(static_cast<std::size_t>(n + 2), 0.0);
    a.middle = a.exit = a.entrance;
    const double R = UnitLength[n + 1] / TwoPi;
    double s = 0;
    for (int j = 1; j <= n + 1; ++j) {
        // Position n + 1 is the lattice exit and counts as zero length here, since its UnitLength
        // entry holds the circumference and not a unit's length.
        const double L = j <= n ? UnitLength[j] : 0.0;
        const auto k = static_cast<std::size_t>(j);
        a.entrance[k] = s / R;
        a.middle[k] = (s + L / 2) / R;
        a.exit[k] = (s + L) / R;
        s += L;
    }
    return a;
}

double MeanBeta(const PosTable& beta, int j) { return (beta[j] + beta[j + 1]) / 2; }

// Builds the source list once per call of CouplingSums. Nothing in it depends on the observation
// position, so the sums can reuse it for each one. Short sources take the Twiss values at one
// position, long ones the means of entrance and exit placed at the unit's middle.
std::vector<CouplingSource> CouplingSources(int n) {
    const Azimuths az = AzimuthsOf(n);
    std::vector<CouplingSource> out;
    auto at = [&](int j, int where) {  // 0 entrance, 1 middle, 2 exit
        CouplingSource s;
        const auto k = static_cast<std::size_t>(j);
        if (where == 0) {
            s.muX = MuX[j];
            s.muZ = MuZ[j];
            s.theta = az.entrance[k];
            s.order = j;
        } else if (where == 1) {
            s.muX = (MuX[j] + MuX[j + 1]) / 2;
            s.muZ = (MuZ[j] + MuZ[j + 1]) / 2;
            s.theta = az.middle[k];
            s.order = j;
        } else {
            s.muX = MuX[j + 1];
            s.muZ = MuZ[j + 1];
            s.theta = az.exit[k];
            // An exit source belongs to the next position: seen from j + 1 it lies at zero phase
            // distance and must not count as passed. A middle source keeps order j, so from j + 1
            // it is already behind.
            s.order = j + 1;
        }
        return s;
    };
    // The kick memory's skew kicks at the entrances, and at the lattice exit N + 1 the exit half of the last
    // unit's errors; only while the memory holds skew kicks, since the kinds share it.
    const bool skewKicks = KickMemoryHolds(TKickKind::Skew);
    for (int j = 1; j <= n + 1; ++j) {
        const double b0 = std::sqrt(BetaX[j] * BetaZ[j]);
        if (skewKicks && KickMemory[2 * j - 1] != 0) {
            CouplingSource s = at(j, 0);
            s.K = KickMemory[2 * j - 1] * b0;
            // The minus sign makes a memory pair (k, -k) give the same two dispersion terms as
            // thinSkew(k).
            s.termX = -std::sqrt(BetaX[j]) * KickMemory[2 * j] * DispZ[j];
            s.termZ = std::sqrt(BetaZ[j]) * KickMemory[2 * j - 1] * DispX[j];
            out.push_back(s);
        }
        // The exit position can carry a stored kick but has no unit of its own, so the unit arrays
        // are not read there.
        if (j > n) break;
        const std::string_view t = UnitType[j].view();
        const double L = UnitLength[j];
        // A thin skew quadrupole of integrated strength knl [m-1].
        auto thinSkew = [&](double knl) {
            CouplingSource s = at(j, 0);
            s.K = knl * b0;
            s.termX = std::sqrt(BetaX[j]) * knl * DispZ[j];
            s.termZ = std::sqrt(BetaZ[j]) * knl * DispX[j];
            out.push_back(s);
        };
        // A thick one of gradient ks [m-2] over the unit's length.
        auto thickSkew = [&](double ks) {
            const double bx = MeanBeta(BetaX, j), bz = MeanBeta(BetaZ, j);
            CouplingSource s = at(j, 1);
            s.K = ks * L * std::sqrt(bx * bz);
            s.termX = std::sqrt(bx) * ks * L * (DispZ[j] + DispZ[j + 1]) / 2;
            s.termZ = std::sqrt(bz) * ks * L * (DispX[j] + DispX[j + 1]) / 2;
            out.push_back(s);
        };
        // The skew part a magnet of the rebuilt lattice has by its own roll.
        const double rolledSkew = SkewPartOfRoll(j);
        if (t == "MPOLE") {
            if (MultipoleOrder[j] == -2 && MultipoleKnL[j] != 0) thinSkew(MultipoleKnLOf(j));
            else if (rolledSkew != 0) thinSkew(rolledSkew);
        } else if (rolledSkew != 0) {
            // The same value is used as a gradient when the unit has a length and as an integrated
            // strength when it has none.
            if (L > 0) thickSkew(rolledSkew);
            else thinSkew(rolledSkew);
        } else if (t == "SKEWQ") {
            if (SkewQuadK[j] != 0) thickSkew(SkewQuadKOf(j));
        } else if (t == "SOLEN") {
            if (SolenoidK[j] != 0) {
                const double Ks = SolenoidKOf(j);
                const double bx = MeanBeta(BetaX, j), bz = MeanBeta(BetaZ, j);
                CouplingSource body = at(j, 1);
                body.solenoidBody = true;
                // Common factor of the body terms. With Ks = 0.1, L = 2, bx = 4 and bz = 1 it is
                // 0.5 * 0.1 * 2 * 2 = 0.2, which gives B = 1.25 * 0.2 = 0.25 and Bs = -0.75 * 0.2
                // = -0.15. For equal betas Bs vanishes. K, termX and termZ stay 0 for the body, so
                // the dispersion terms of a solenoid come from its end plates.
                const double K1 = 0.5 * Ks * L * std::sqrt(bx * bz);
                // The ratio of the sums equals the ratio of the means, as the two halves cancel.
                body.A = ((AlphaX[j] + AlphaX[j + 1]) / (BetaX[j] + BetaX[j + 1]) -
                          (AlphaZ[j] + AlphaZ[j + 1]) / (BetaZ[j] + BetaZ[j + 1])) *
                         K1;
                body.B = (1 / bx + 1 / bz) * K1;
                body.Bs = (1 / bx - 1 / bz) * K1;
                out.push_back(body);
                // End plates of slot type (+-1); a central-region face (-999) has no end field.
                const int c1 = SolenoidEnd1[j], c2 = SolenoidEnd2[j];
                if (c1 != 0 && c1 != -999) {
                    CouplingSource s = at(j, 0);
                    s.K = c1 * Ks * b0;
                    if (c1 == 1)
                        s.termX = std::sqrt(BetaX[j]) * Ks * DispZ[j];
                    else
                        s.termZ = -std::sqrt(BetaZ[j]) * Ks * DispX[j];
                    out.push_back(s);
                }
                if (c2 != 0 && c2 != -999) {
                    CouplingSource s = at(j, 2);
                    // The sign is opposite to the entrance's: two plates of type 1 with Ks = 0.1
                    // and a beta root of 2 at both ends give +0.2 and -0.2. The Twiss values must
                    // be those of j + 1, where the exit face lies.
                    s.K = -c2 * Ks * std::sqrt(BetaX[j + 1] * BetaZ[j + 1]);
                    if (c2 == 1)
                        s.termX = -std::sqrt(BetaX[j + 1]) * Ks * DispZ[j + 1];
                    else
                        s.termZ = std::sqrt(BetaZ[j + 1]) * Ks * DispX[j + 1];
                    out.push_back(s);
                }
            }
        }
    }
    return out;
}

// The coupling sums for positions start..end; summed: all azimuthal harmonics.
void CouplingSums(int& status, int pDiff, int pSum, int start, int end, bool difference, bool sum, bool summed) {
    BusyCursor busy;
    const int n = UnitCount;
    const double qx = TuneX, qz = TuneZ;
    // Signed distances from the nearest integer, between -0.5 and 0.5. Tunes of 6.2 and 5.3 differ
    // by 0.9, so deltaM is -0.1.
    const double deltaM = (qx - qz) - Nearest(qx - qz), deltaP = (qx + qz) - Nearest(qx + qz);
    const Azimuths az = AzimuthsOf(n);
    const std::vector<CouplingSource> sources = CouplingSources(n);
    const double halfMuX = MuX[n + 1] / 2, halfMuZ = MuZ[n + 1] / 2;
    bool found = true;
    for (int i = start; i <= end; ++i) {
        if (difference) OrbitX[2 * i - 1] = OrbitX[2 * i] = 0;
        if (sum) OrbitZ[2 * i - 1] = OrbitZ[2 * i] = 0;
        // Starts true, so the first position scans the list. If that finds no source, the later
        // positions skip the scan and the status ends as 3.
        const bool scan = found;
        found = false;
        double reM = 0, imM = 0, reP = 0, imP = 0, sx = 0, sz = 0;
        const double thetaI = az.entrance[static_cast<std::size_t>(i)];
        if (scan) {
            for (const CouplingSource& s : sources) {
                found = true;
                const bool before = s.order < i;
                double dTheta = s.theta - thetaI;
                double phM = (s.muX - s.muZ) - (MuX[i] - MuZ[i]);
                double phP = (s.muX + s.muZ) - (MuX[i] + MuZ[i]);
                // A source already passed is met again after one more turn, so a full turn is
                // added to its phases and azimuth. With the source at azimuth 1 and the observer
                // at 3, the distance ahead is 1 - 3 + 2 pi = 4.28.
                if (before) {
                    phM += TwoPi * (qx - qz);
                    phP += TwoPi * (qx + qz);
                    dTheta += TwoPi;
                }
                // The sum over all harmonics has a fixed phase offset of pi times the tune
                // distance. A single harmonic instead takes off a part that grows with the azimuth
                // between observer and source.
                if (summed) {
                    phM -= Pi * deltaM;
                    phP -= Pi * deltaP;
                } else {
                    phM -= (qx - qz - pDiff) * dTheta;
                    phP -= (qx + qz - pSum) * dTheta;
                }
                const double cm = std::cos(phM), sm = std::sin(phM), cp = std::cos(phP), sp = std::sin(phP);
                // The body adds (A - iB) exp(i phM) to the difference sum and (A - i Bs) exp(i
                // phP) to the sum one; the other sources add K exp(i ph) to both.
                if (s.solenoidBody) {
                    reM += s.A * cm + s.B * sm;
                    imM += s.A * sm - s.B * cm;
                    reP += s.A * cp + s.Bs * sp;
                    imP += s.A * sp - s.Bs * cp;
                } else {
                    reM += s.K * cm;
                    imM += s.K * sm;
                    reP += s.K * cp;
                    imP += s.K * sp;
                }
                // This has the form of the closed-orbit formula: the absolute phase distance less
                // half the ring's phase advance. The absolute value serves sources on both sides
                // of the observer, so the added turn is not needed here.
                sx += s.termX * std::cos(std::fabs(s.muX - MuX[i]) - halfMuX);
                sz += s.termZ * std::cos(std::fabs(s.muZ - MuZ[i]) - halfMuZ);
            }
        }
        double fM = 1 / TwoPi, fP = 1 / TwoPi;
        if (summed) {
            // The factor reduces to -0.5 delta / sin(pi delta), for example -0.177 at delta =
            // 0.25. Close to a resonance it would become 0/0, so its limit -1 / (2 pi) = -0.159
            // takes over.
            fM = std::fabs(Pi * deltaM) > 1e-6 ? -0.5 * Pi * deltaM / (Pi * std::sin(Pi * deltaM)) : -1 / TwoPi;
            fP = std::fabs(Pi * deltaP) > 1e-6 ? -0.5 * Pi * deltaP / (Pi * std::sin(Pi * deltaP)) : -1 / TwoPi;
        }
        if (difference) {
            OrbitX[2 * i - 1] = reM * fM;
            OrbitX[2 * i] = imM * fM;
        }
        if (sum) {
            OrbitZ[2 * i - 1] = reP * fP;
            OrbitZ[2 * i] = imP * fP;
        }
        // The divisor vanishes at an integer tune, so the created dispersion grows without limit
        // as the tune approaches one.
        const double dDx = std::sqrt(BetaX[i]) * sx / (2 * std::sin(halfMuX));
        const double dDz = std::sqrt(BetaZ[i]) * sz / (2 * std::sin(halfMuZ));
        // The odd entry is the part the sources create, the even one that part added to the stored
        // dispersion. DispersionTilt reads the even entries.
        ResultPairsX[2 * i - 1] = dDx;
        ResultPairsX[2 * i] = DispX[i] + dDx;
        ResultPairsLong[2 * i - 1] = dDz;
        ResultPairsLong[2 * i] = DispZ[i] + dDz;
    }
    // Both calls must follow the loop, because they read the pairs it has filled, and both run
    // over all positions 1..N + 1, not just start..end. The summed form has no harmonic of its
    // own, so DiffResonanceP stands in for pDiff.
    CouplingRotationAngle(summed ? DiffResonanceP : pDiff);
    DispersionTilt();
    status = found ? 1 : 3;
}

constexpr double Factorial[6] = {1, 1, 2, 6, 24, 120};
// Factorials of |nz| with the sign of the driving term folded in. Both tables end at 5, so neither
// |nx| nor |nz| may exceed that.
constexpr double SignedFactorial[6] = {-1, 1, 2, -6, -24, 120};

// The general driving term of nx Qx + nz Qz = p into the OrbitX pairs 1..N+1.
void DrivingTerm(int& status, int nx, int nz, int p, bool summed) {
    BusyCursor busy;
    const int n = UnitCount;
    const int ax = std::abs(nx), azn = std::abs(nz), m = ax + azn;
    const double R = UnitLength[n + 1] / TwoPi;
    const double Q = nx * TuneX + nz * TuneZ;
    const double delta = Q - Nearest(Q);
    // Shared by all sources. For (3, 0) the two factorials multiply to 6 * -1 = -6, for (1, 2) to
    // 1 * 2 = 2. Signs of nx and nz do not matter here; they enter through the phases.
    const double F = 1 / (Pi * std::pow(2 * R, m / 2.0) * Factorial[ax] * SignedFactorial[azn]);
    const bool nzOdd = azn % 2 == 1;
    const Azimuths az = AzimuthsOf(n);

    struct Source {
        double S, mu, theta;
        int j;
    };
    std::vector<Source> sources;
    for (int j = 1; j <= n; ++j) {
        const std::string_view t = UnitType[j].view();
        const bool thin = t == "THINQ" || t == "MPOLE";
        double s0 = 0;
        if (thin) {
            const int order = MultipoleOrder[j];
            if (m == 2 && !nzOdd) {
                if (t == "MPOLE" && order == 2) s0 = R * MultipoleKnLOf(j);
                if (t == "THINQ") s0 = R * ThinQuadKLOf(j);
            } else if (m >= 3 && t == "MPOLE" && order == (nzOdd ? -m : m)) {
                s0 = R * MultipoleKnLOf(j);
            }
        } else if (m == 2 && !nzOdd && QuadK[j] != 0) {
            s0 = R * QuadKOf(j) * UnitLength[j];
        } else if (m == 3 && !nzOdd && SextK[j] != 0) {
            s0 = R * SextKOf(j) * UnitLength[j];
        }
        if (s0 == 0) continue;
        const auto k = static_cast<std::size_t>(j);
        double weight, mu, theta;
        if (thin) {
            weight = std::pow(BetaX[j], ax / 2.0) * std::pow(BetaZ[j], azn / 2.0);
            mu = nx * MuX[j] + nz * MuZ[j];
            theta = az.entrance[k];
        } else {
            // A unit with length is treated as one kick at its middle, with the mean betas and
            // mean phases of its two ends.
            weight = std::pow(MeanBeta(BetaX, j), ax / 2.0) * std::pow(MeanBeta(BetaZ, j), azn / 2.0);
            mu = nx * (MuX[j] + MuX[j + 1]) / 2 + nz * (MuZ[j] + MuZ[j + 1]) / 2;
            theta = az.middle[k];
        }
        sources.push_back({F * s0 * weight, mu, theta, j});
    }
    bool found = true;
    for (int i = 1; i <= n + 1; ++i) {
        OrbitX[2 * i - 1] = OrbitX[2 * i] = 0;
        const bool scan = found;
        found = false;
        if (!scan) continue;
        double re = 0, im = 0;
        const double muI = nx * MuX[i] + nz * MuZ[i];
        const double thetaI = az.entrance[static_cast<std::size_t>(i)];
        for (const Source& s : sources) {
            found = true;
            double phase = s.mu - muI;
            double dTheta = s.theta - thetaI;
            // Sources behind the observer are moved on by a full turn, as in CouplingSums. A unit
            // at the observer's own position still lies ahead.
            if (s.j < i) {
                phase += nx * TwoPi * TuneX + nz * TwoPi * TuneZ;
                dTheta += TwoPi;
            }
            phase -= summed ? Pi * delta : (Q - p) * dTheta;
            re += s.S * std::cos(phase);
            im += s.S * std::sin(phase);
        }
        // Near a resonance delta / sin(pi delta) tends to 1 / pi = 0.318, used there to avoid 0/0;
        // at delta = 0.25 the factor is 0.354.
        const double f = summed ? (std::fabs(delta) > 1e-6 ? delta / std::sin(Pi * delta) : 1 / Pi) : 1.0;
        OrbitX[2 * i - 1] = re * f;
        OrbitX[2 * i] = im * f;
    }
    status = found ? 1 : 3;
}

}  // namespace

void LinearCoupling(int& status, int pDiff, int pSum, int start, int end, bool difference, bool sum) {
    CouplingSums(status, pDiff, pSum, start, end, difference, sum, false);
}

void LinearCouplingModes(int& status, int start, int end, bool difference, bool sum) {
    // The two zeros are placeholders: the summed form uses neither harmonic number.
    CouplingSums(status, 0, 0, start, end, difference, sum, true);
}

// Needs C- in OrbitX and takes half the arctangent of its real part over the distance from the
// resonance, so the angle stays within 45 degrees either way. With both at 0.02 it is pi / 8.
void CouplingRotationAngle(int p) {
    const double d = TuneX - TuneZ - p;
    for (int i = 1; i <= UnitCount + 1; ++i) {
        const double c = OrbitX[2 * i - 1];
        double angle;
        // Exactly on resonance the quotient is undefined. The angle is then 45 degrees with the
        // sign of the coupling, or 0 without coupling.
        if (d == 0)
            angle = c == 0 ? 0.0 : std::copysign(Pi / 4, c);
        else
            angle = 0.5 * std::atan(c / d);
        ResultPairsZ[2 * i - 1] = angle;
    }
}

// Gives the direction of the line along the dispersion, not of the vector: (1, -1) and (-1, 1)
// both yield -pi / 4. A zero horizontal part is handled apart to avoid the division, and a zero
// vector gets 0.
void DispersionTilt() {
    for (int i = 1; i <= UnitCount + 1; ++i) {
        const double x = ResultPairsX[2 * i], z = ResultPairsLong[2 * i];
        double tilt;
        if (x == 0 && z == 0)
            tilt = 0;
        else if (x != 0)
            tilt = std::atan(z / x);
        else
            tilt = std::copysign(Pi / 2, z);
        ResultPairsZ[2 * i] = tilt;
    }
}

// Routes the two linear coupling resonances to the coupling sums and records in DiffResSummed or
// SumResSummed which form was used. Other pairs go to DrivingTerm, which leaves both flags alone.
void NonLinearResonances(int& status, int nx, int nz, int p, bool summed) {
    const int n = UnitCount;
    if (nx == 1 && nz == -1) {
        DiffResSummed = summed;
        if (summed)
            LinearCouplingModes(status, 1, n + 1, true, false);
        else
            LinearCoupling(status, p, static_cast<int>(Nearest(TuneX + TuneZ)), 1, n + 1, true, false);
        return;
    }
    if (nx == 1 && nz == 1) {
        SumResSummed = summed;
        if (summed)
            LinearCouplingModes(status, 1, n + 1, false, true);
        else
            LinearCoupling(status, static_cast<int>(Nearest(TuneX - TuneZ)), p, 1, n + 1, false, true);
        // C+ is copied to OrbitX, where the driving terms are delivered. This must wait until the
        // sums are done, because the rotation angle computed in them reads OrbitX as C-.
        for (int i = 1; i <= n + 1; ++i) {
            OrbitX[2 * i - 1] = OrbitZ[2 * i - 1];
            OrbitX[2 * i] = OrbitZ[2 * i];
        }
        return;
    }
    DrivingTerm(status, nx, nz, p, summed);
}

}  // namespace latticor
