// Beam envelopes and effective Twiss functions.
#include "beam/Envelopes.h"

#include <cmath>
#include <string>

#include "beam/Tracker.h"
#include "core/Globals.h"
#include "core/MathHelpers.h"
#include "optics/ArrayStatistics.h"
#include "optics/SigmaMatrices.h"

namespace latticor {

namespace {

// Effective emittance, beta and alpha of one plane from its beam sigma matrix [m2, m rad, rad2].
void EffectivePlane(double s11, double s12, double s22, double& emit, double& beta, double& alpha) {
    // The determinant of the sigma matrix is the squared emittance. With s11 = 4e-6, s12 = 0 and
    // s22 = 1e-6 it is 4e-12, which gives emit 2e-6, beta 2 and alpha 0.
    const double e2 = s11 * s22 - s12 * s12;
    // Written as a negated comparison so that a NaN determinant is refused as well as zero or a
    // negative one; the divisions by emit below rely on this.
    if (!(e2 > 0)) RefuseUndefined("The beam has no phase-space area: its effective Twiss functions are undefined.");
    emit = std::sqrt(e2);
    beta = s11 / emit;
    alpha = -s12 / emit;
}

// Sigma matrix of the betatron beam emit, beta, alpha with the dispersive part of momentum variance s2.
void BunchedPlane(double& emit, double& beta, double& alpha, double s2, double d, double dp) {
    // beta divides in s22, so it is tested before any entry is formed; NaN fails the test too.
    if (!(beta > 0)) RefuseUndefined("A beta function is not positive: the effective Twiss functions are undefined.");
    // Betatron and dispersive parts add entry by entry. For emit 1e-6, beta 4, alpha 0, d = 2, dp
    // = 0 and s2 = 1e-6, s11 is 4e-6 + 4e-6 = 8e-6 and s22 is 0.25e-6, so emit grows to about
    // 1.41e-6 and beta to about 5.66.
    const double s11 = d * d * s2 + emit * beta;
    const double s12 = -emit * alpha + s2 * d * dp;
    const double s22 = s2 * dp * dp + emit * (1 + alpha * alpha) / beta;
    // The three entries are already computed from the old values, so emit, beta and alpha can be
    // overwritten in place.
    EffectivePlane(s11, s12, s22, emit, beta, alpha);
}

// Positions count from 1, hence the shift before and after the modulo: with 10 units, position 10
// stays 10 and 11 becomes 1. The UnitCount test keeps the modulo from dividing by zero.
int LatticePositionOf(int i) { return (MultiTurn && UnitCount > 0) ? ((i - 1) % UnitCount) + 1 : i; }

// Square of the relative momentum spread of a bunched beam at p: gamma_long emit_long 1e-6.
double BunchedSpreadSquared(int p) {
    if (!(BetaLong[p] > 0)) RefuseUndefined("The longitudinal beta function is not positive at position " +
                                            std::to_string(p) + ".");
    // The factor 1e-6 turns the stored emittance into the units of the squared spread: alpha 0,
    // emittance 2 and beta 2 give 1e-6, a relative spread of 1e-3.
    return (1 + AlphaLong[p] * AlphaLong[p]) * EmittanceLong[p] * 1e-6 / BetaLong[p];
}

// LostMarker is a flag and not a coordinate, so it must not reach the centre tables as a length.
double CentreOf(double v) { return v == LostMarker ? 0.0 : v; }

// Fills the centre tables in one of two ways: by tracking a particle from zero, or by combining
// the dispersion orbit with the orbit already held in the tables. The first way overwrites orbit
// tables that the second way reads.
void EnvelopeCentres(int a, int b) {
    const bool line = WorkingWindow == "line";
    if (line && (BunchedBeam || (ScatterersOn && !EnvelopeOnTrack))) {
        OrbitX[1] = OrbitX[2] = 0;
        OrbitZ[1] = OrbitZ[2] = 0;
        OrbitLong[1] = OrbitLong[2] = 0;
        TrackElements(a, b, true, true, true, true, false, false, false);
        // The orbit tables hold two entries per position; 2 * i - 1 is the first of pair i.
        for (int i = a; i <= b; ++i) {
            EnvelopeCentreX[i] = CentreOf(OrbitX[2 * i - 1]);
            EnvelopeCentreZ[i] = CentreOf(OrbitZ[2 * i - 1]);
            EnvelopeCentreLong[i] = CentreOf(OrbitLong[2 * i - 1]);
        }
        return;
    }
    for (int i = a; i <= b; ++i) {
        // Optics tables are read at the lattice position p, but orbit and centre tables at the
        // running position i, which keeps growing from turn to turn.
        const int p = LatticePositionOf(i);
        double cx = 0, cz = 0, cl = 0;
        // The dispersion shift is momentum offset times dispersion, for example 0.001 * 2 m = 2
        // mm. With the envelope on the track it is added only for a linear trajectory; otherwise
        // the orbit values alone give the centre.
        if (!EnvelopeOnTrack || LinearTrajectory) {
            cx = EnvelopeMomentumOffset[p] * DispX[p];
            cz = EnvelopeMomentumOffset[p] * DispZ[p];
        }
        if (EnvelopeOnTrack) {
            cx += OrbitX[2 * i - 1];
            cz += OrbitZ[2 * i - 1];
            cl += OrbitLong[2 * i - 1];
        }
        EnvelopeCentreX[i] = cx;
        EnvelopeCentreZ[i] = cz;
        EnvelopeCentreLong[i] = cl;
    }
}

// Pair i occupies entries 2i - 1 and 2i, so pair 3 is stored in 5 and 6.
void SetPairs(PosPairTable& t, int i, double first, double second) {
    t[2 * i - 1] = first;
    t[2 * i] = second;
}

}  // namespace

// Each plane is folded on its own. All arguments are doubles and their order is irregular (slopes
// before dispersions, vertical results as alpha, beta, emittance), so a swapped pair compiles
// without complaint.
void EffectiveTwiss(double& emitX, double& betaX, double& alphaX, double s2, double dzp, double dz, double dxp,
                    double dx, double& alphaZ, double& betaZ, double& emitZ) {
    BunchedPlane(emitX, betaX, alphaX, s2, dx, dxp);
    BunchedPlane(emitZ, betaZ, alphaZ, s2, dz, dzp);
}

// Needs no beta on entry, because the sigma entries already contain it; emittance, beta and alpha
// are pure outputs here. The sigma entries are passed in descending order, s44 first.
void EffectiveTwissFromSigma(double& emitX, double& betaX, double& alphaX, double s44, double s34, double s33,
                             double s22, double s12, double s11, double s2, double dzp, double dz, double dxp,
                             double dx, double& alphaZ, double& betaZ, double& emitZ) {
    EffectivePlane(dx * dx * s2 + 1e-6 * s11, 1e-6 * s12 + s2 * dx * dxp, s2 * dxp * dxp + 1e-6 * s22, emitX, betaX,
                   alphaX);
    EffectivePlane(dz * dz * s2 + 1e-6 * s33, 1e-6 * s34 + s2 * dz * dzp, s2 * dzp * dzp + 1e-6 * s44, emitZ, betaZ,
                   alphaZ);
}

void BeamEllipseTwiss(int a, int ak, bool coupled, TBeamEllipse& h, TBeamEllipse& v) {
    h = v = {};
    // A longitudinal beta that is not positive gives zero spread here, whereas
    // BunchedSpreadSquared refuses it.
    const double s2 =
        BetaLong[ak] > 0 ? (1 + AlphaLong[ak] * AlphaLong[ak]) * 1e-6 * EmittanceLong[a] / BetaLong[ak] : 0.0;
    // Judges each plane by its own status, so one plane can be valid while the other is not.
    auto fromSigma = [](TBeamEllipse& p, double s11, double s12, double s22) {
        double e = 0;
        p.Valid = TwissFromSigma2(e, p.Beta, p.Alpha, s11, s12, s22) == TwissFromSigmaDone;
        p.Eps = e * 1e6;
    };
    try {
        if (!coupled && BunchedBeam) {
            // Local copies, since EffectiveTwiss overwrites its arguments and the tables must keep
            // the betatron values.
            double ex = EmittanceX[a] * 1e-6, bx = BetaX[ak], ax = AlphaX[ak];
            double ez = EmittanceZ[a] * 1e-6, bz = BetaZ[ak], az = AlphaZ[ak];
            EffectiveTwiss(ex, bx, ax, s2, DispPrimeZ[ak], DispZ[ak], DispPrimeX[ak], DispX[ak], az, bz, ez);
            h = {ex * 1e6, bx, ax, true};
            v = {ez * 1e6, bz, az, true};
        } else if (!coupled) {
            h = {EmittanceX[a], BetaX[ak], AlphaX[ak], true};
            v = {EmittanceZ[a], BetaZ[ak], AlphaZ[ak], true};
        } else if (BunchedBeam) {
            double ex = 0, bx = 0, ax = 0, ez = 0, bz = 0, az = 0;
            EffectiveTwissFromSigma(ex, bx, ax, Sigma44[ak], Sigma34[ak], Sigma33[ak], Sigma22[ak], Sigma12[ak],
                                    Sigma11[ak], s2, DispPrimeZ[ak], DispZ[ak], DispPrimeX[ak], DispX[ak], az, bz, ez);
            h = {ex * 1e6, bx, ax, true};
            v = {ez * 1e6, bz, az, true};
        } else {
            fromSigma(h, Sigma11[ak], Sigma12[ak], Sigma22[ak]);
            fromSigma(v, Sigma33[ak], Sigma34[ak], Sigma44[ak]);
        }
    } catch (const UndefinedValue&) {
        // A refusal in either plane ends up here, so a half-finished result never leaves the
        // function.
        h = v = {};  // no real ellipse at this position
    }
}

// Centres come first, then the half-widths position by position. A bunched beam gets one combined
// width per transverse plane, an unbunched beam separate betatron and dispersive widths.
void BeamEnvelopes(int a, int b) {
    if (b < a) return;
    EnvelopeCentres(a, b);
    const bool coupled = (WorkingWindow == "line" && (CouplingElementsPresent || RotationPlanesPresent)) ||
                         (WorkingWindow == "ring" && CoupledAnalysis);
    for (int i = a; i <= b; ++i) {
        const int p = LatticePositionOf(i);
        if (BunchedBeam) {
            // Unlike BeamEllipseTwiss, nothing here catches a refusal: it leaves the loop with the
            // earlier positions already written.
            const double s2 = BunchedSpreadSquared(p);
            double ex, bx, ax, ez, bz, az;
            if (coupled) {
                EffectiveTwissFromSigma(ex, bx, ax, Sigma44[p], Sigma34[p], Sigma33[p], Sigma22[p], Sigma12[p],
                                        Sigma11[p], s2, DispPrimeZ[p], DispZ[p], DispPrimeX[p], DispX[p], az, bz,
                                        ez);
            } else {
                ex = EmittanceX[p] * 1e-6;
                bx = BetaX[p];
                ax = AlphaX[p];
                ez = EmittanceZ[p] * 1e-6;
                bz = BetaZ[p];
                az = AlphaZ[p];
                EffectiveTwiss(ex, bx, ax, s2, DispPrimeZ[p], DispZ[p], DispPrimeX[p], DispX[p], az, bz, ez);
            }
            // The dispersive entry is 0 because the effective emittance and beta already contain
            // that part; filling it would count it twice.
            SetPairs(ResultPairsX, i, std::sqrt(bx * ex) * SigmasX, 0);
            SetPairs(ResultPairsZ, i, std::sqrt(bz * ez) * SigmasZ, 0);
            double hl, hd;
            LongEnvelopeHalfWidths(hl, hd, p);
            SetPairs(ResultPairsLong, i, hl, hd);
            continue;
        }
        double hx, hz, dx, dz;
        if (coupled) {
            // The root of a sigma entry in mm2 is in mm, and 0.001 converts it to m: Sigma11 = 4
            // with SigmasX = 2 gives 0.004 m.
            hx = std::sqrt(Sigma11[p]) * SigmasX * 0.001;
            hz = std::sqrt(Sigma33[p]) * SigmasZ * 0.001;
        } else {
            EnvelopeHalfWidths(hx, hz, p);
        }
        DispersionHalfWidths(dx, dz, p);
        SetPairs(ResultPairsX, i, hx, dx);
        SetPairs(ResultPairsZ, i, hz, dz);
        // Zeros are written so that no longitudinal widths of an earlier bunched calculation
        // remain.
        SetPairs(ResultPairsLong, i, 0, 0);
    }
}

}  // namespace latticor
