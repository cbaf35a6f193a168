// The step of one unit over particles held as columns (see UnitSteps.h).
#include "beam/UnitSteps.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string_view>

#include "beam/EnergyProfile.h"
#include "beam/Scatterers.h"
#include "beam/Tracker.h"
#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/GroupCodes.h"
#include "core/LatticeHelpers.h"
#include "core/OrbitAxis.h"
#include "core/RfSlices.h"
#include "optics/MatrixStore.h"
#include "optics/RFMatrices.h"

namespace latticor {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

bool IsType(int p, std::initializer_list<std::string_view> types) {
    const std::string_view t = UnitType[p].view();
    return std::find(types.begin(), types.end(), t) != types.end();
}

// The types TrackElements moves as drifts (DRIFT, MARK, the monitors and correctors).
bool IsDriftLike(int p) { return IsType(p, {"DRIFT", "MARK", "HPU", "VPU", "HCORR", "VCORR", "HVPU", "HVCOR"}); }

// The types that lose energy by synchrotron radiation (bends, deflectors, wigglers, helical dipoles).
bool RadiatingType(int p) { return IsType(p, {"RBEND", "SBEND", "EBEND", "EDEFL", "DWIGG", "MHELB"}); }

}  // namespace

void TRfExact::Load(int p, bool rfq) {
    Rfq = rfq;
    Set = -1;
    if (rfq) {
        Slices = AuxRFQData.Slices;
        Steps = AuxRFQData.Steps;
    } else {
        Set = CavitySetOfUnit(p);
        if (Set >= 1) {
            Slices = AuxCavitySets[Set].Slices;
            Steps = AuxCavitySets[Set].Steps;
            Length = AuxCavitySets[Set].TotalLength;
        } else {
            Slices = 1;
            Steps = 12;
            Length = UnitLength[p];
        }
    }
    // The element's values are those of its first unit, as the element matrices and the energy profile take them.
    FirstSlice = SliceNumber(p, std::max(Slices, 1));
    Position = p - FirstSlice + 1;
    Slices = std::clamp(Slices, FirstSlice, std::max(FirstSlice, UnitCount + 1 - Position));
    if (Steps < 1) Steps = 1;
    const int p0 = Position;
    if (rfq) Length = Slices * UnitLength[p0];
    Voltage = RFVoltage[p0];
    FrequencyMHz = RFFrequencyOf(p0);
    Lambda = 299.792458 / FrequencyMHz;
    AccEff = FocusFactor = 0;
    Period = Length;
    Start = -Length / 2.0;
    if (rfq) {
        RfqCellSpan(UnitType[p0].view(), Length, Period, Start);
        RfqCellFactors(Period, VaneModulation[p0], HalfGap[p0], AccEff, FocusFactor);
    }
}

// The step matrices of both planes come from the focusing impulse of each integration step (half drift, thin
// kick with the slope scaled by bg0/bg1, half drift). The slice starts where the steps of the slices before it
// end, at the reference momentum and phase of its own entrance.
TRfExact::TSliceExit TRfExact::Integrate(double l, double d) const {
    const int p = Position + FirstSlice - 1;
    const double D = Length / Steps, h = D / 2.0;
    int before = 0;
    for (int j = 1; j < FirstSlice; ++j) before += RfSliceSteps(Steps, Slices, j);
    double s0 = Start + before * D;
    const double V = Voltage, f = FrequencyMHz, lambda = Lambda;
    const double A = MassNumber, M = RestMass;
    double P = (1.0 + d) * Momentum[p];
    double gamma = std::sqrt(std::pow(A * P / M, 2) + 1.0);
    double beta = std::sqrt(1.0 - 1.0 / (gamma * gamma));
    double bg0 = beta * gamma;
    double phi = -kTwoPi * l / (beta * lambda) + SyncPhase[p];
    TSliceExit e{{1, 0, 0, 1}, {1, 0, 0, 1}, l, d};
    auto premult = [h](double* m, double g, double bg0_, double bg1) {
        const double a = h * g / bg1;
        Premult2x2(m[0], m[1], m[2], m[3], 1.0 + a, h * (1.0 + a) + h * bg0_ / bg1, g / bg1, a + bg0_ / bg1);
    };
    for (int s = 1, count = RfSliceSteps(Steps, Slices, FirstSlice); s <= count; ++s) {
        const double s1 = s0 + D;
        double gx, gz, gl, field;
        if (Rfq) {
            RfqCellGain(P, phi, gx, s0, s1, V, f, Period, AccEff, FocusFactor, gz, gl, beta, gamma, field);
        } else {
            CavityGain(Set, P, phi, s0, s1, V, f, Length, gx, gl, beta, gamma, field);
            gz = gx;
        }
        const double bg1 = beta * gamma;
        premult(e.X, gx, bg0, bg1);
        premult(e.Z, gz, bg0, bg1);
        s0 = s1;
        bg0 = bg1;
    }
    // Lag behind the synchronous phase in RF periods, taken from the range -1/2..1/2 and then moved by the whole
    // periods that keep it nearest to the lag at the slice entrance (both phases are wrapped to -pi..pi, so their
    // plain difference can jump by a period).
    const double bl = beta * lambda;
    double lag = std::remainder(phi - SyncPhase[p + 1], kTwoPi) / kTwoPi;
    lag += std::nearbyint(-l / bl - lag);
    e.L = -bl * lag;
    e.D = (P - Momentum[p + 1]) / Momentum[p + 1];
    return e;
}

namespace {

// Steps of the bend integration at most this long [m]; halving them changes an orbit by below 1e-12 m.
constexpr double BendOrbitStepLength = 0.05;
// Steps of the tracking's integration advance the phase by this at most [rad] in the magnet's focusing (its
// curvature, gradient, and sextupole strength 1 cm off the axis), which keeps a strong quadrupole's step within
// 2e-11 m of the converged one.
constexpr double TrackingPhaseStep = 0.025;

// The body's flow for (u, pu, v, pv) of W particles, momenta in units of the particle's own: the Hamiltonian
// -(1 + h u) sqrt(1 - pu^2 - pv^2) + W(u, v) of the curved frame with the potential
// W = int_0^u (1 + h w) b(w) dw - (1 + h u) b'(u) v^2 / 2 of the mid-plane field b(u) = h / P - K u - S u^2 / 2
// in units of the particle's rigidity (Maxwell's equations in the curved frame to second order in v).
template <int W>
void BendFlow(const double (&y)[4][W], double h, const double (&hp)[W], double K, double S, double (&d)[4][W]) {
    for (int j = 0; j < W; ++j) {
        const double u = y[0][j], pu = y[1][j], v = y[2][j], pv = y[3][j];
        const double p2 = pu * pu + pv * pv, ps = std::sqrt(1 - p2), f = 1 + h * u;
        const double db = -K - S * u, ddb = -S;
        // h ps - f b(u) as h (ps - 1) + (h - f b(u)), each part small on the orbit, so that no digits are lost.
        const double hMinusFb = (h - hp[j]) - h * u * hp[j] + f * (K * u + 0.5 * S * u * u);
        d[0][j] = f * pu / ps;
        d[1][j] = -h * p2 / (ps + 1) + hMinusFb + 0.5 * (h * db + f * ddb) * v * v;
        d[2][j] = f * pv / ps;
        d[3][j] = f * db * v;
    }
}

}  // namespace

namespace {

// Whether the integration takes the magnet at p: a length, no roll, a straight axis, no electrostatic multipole,
// no momentum offset of the energy profile and no space-charge focusing.
bool IntegrableMagnet(int p) {
    const bool straightAxis = AxisOffset[2 * p - 1] == AxisOffset[2 * p] && AxisSlope[2 * p - 1] == 0 &&
                              AxisSlope[2 * p] == 0;
    const bool multipole = EMultipoleKnL[p] != 0 && std::abs(MultipoleOrder[p]) >= 3;
    return RollAngle[p] == 0 && straightAxis && !multipole && MomentumOffset[p] == 0 && SpChKx == 0 &&
           SpChKz == 0 && UnitLength[p] > 0;
}

}  // namespace

bool TBendOrbitStep::LoadStraight(int p) {
    if (!IsType(p, {"QUADR", "SEXTU"}) || SextK[p] == 0 || !IntegrableMagnet(p)) return false;
    Vertical = false;
    Sigma = 1;
    H = 0;
    L = UnitLength[p];
    K = IsType(p, {"QUADR"}) ? QuadKOf(p) : 0.0;
    S = SextKOf(p);
    E1 = E2 = Fringe1 = Fringe2 = 0;
    PhaseSteps = true;
    focusing_ = std::sqrt(std::fabs(K) + 0.01 * std::fabs(S));
    return true;
}

bool TBendOrbitStep::Load(int p) {
    if (!IsType(p, {"SBEND", "RBEND"}) || (BendAngleX[p] == 0.0) == (BendAngleZ[p] == 0.0)) return false;
    Vertical = BendAngleZ[p] != 0.0;
    if (!IntegrableMagnet(p) || (Vertical && SextK[p] != 0)) return false;
    PhaseSteps = false;
    const double th = Vertical ? BendAngleZOf(p) : BendAngleXOf(p);
    L = UnitLength[p];
    H = std::fabs(th) / L;
    // A horizontal bend of positive angle turns towards -x, a vertical one of positive angle towards +z, whose
    // gradient focuses z by +K and so u by -(-K).
    Sigma = Vertical ? (th > 0 ? -1.0 : 1.0) : (th > 0 ? 1.0 : -1.0);
    K = Vertical ? -QuadKOf(p) : QuadKOf(p);
    S = Vertical ? 0.0 : Sigma * SextKOf(p);
    auto fringe = [&](double e) { return 2.0 * HalfGap[p] * FringeInt[p] * H * (1.0 + 1.5 * e * e); };
    E1 = EdgeAngle1[p], E2 = EdgeAngle2[p];
    Fringe1 = fringe(E1), Fringe2 = fringe(E2);
    focusing_ = std::sqrt(H * H + std::fabs(K) + 0.01 * std::fabs(S));
    return true;
}

int TBendOrbitStep::Steps(double body) const {
    if (PhaseSteps) return std::max(1, static_cast<int>(std::ceil(L * focusing_ / TrackingPhaseStep)));
    return std::max(4, static_cast<int>(std::ceil(std::fabs(body) / BendOrbitStepLength)));
}

template <int W>
void TBendOrbitStep::MoveLanes(double (&v)[6][W]) const {
    using Lanes = double[4][W];
    double hp[W], ps[W];
    const int b = Vertical ? 2 : 0, o = Vertical ? 0 : 2;  // the bend plane's and the other plane's columns
    Lanes y;
    for (int j = 0; j < W; ++j) {
        const double P = 1 + v[5][j];
        hp[j] = H / P;
        const double n0 = std::sqrt(1 + v[1][j] * v[1][j] + v[3][j] * v[3][j]);
        y[0][j] = Sigma * v[b][j], y[1][j] = Sigma * v[b + 1][j] / n0, y[2][j] = v[o][j], y[3][j] = v[o + 1][j] / n0;
    }
    auto field = [&](int j, double u) { return hp[j] - K * u - 0.5 * S * u * u; };
    // One Runge-Kutta step of length ds[j] of every lane from a into r.
    auto rk4 = [&](const Lanes& a, const double (&ds)[W], Lanes& r) {
        Lanes k1, k2, k3, k4, t;
        auto at = [&](const Lanes& k, double c, int j) {
            for (int m = 0; m < 4; ++m) t[m][j] = a[m][j] + c * k[m][j];
        };
        BendFlow(a, H, hp, K, S, k1);
        for (int j = 0; j < W; ++j) at(k1, ds[j] / 2, j);
        BendFlow(t, H, hp, K, S, k2);
        for (int j = 0; j < W; ++j) at(k2, ds[j] / 2, j);
        BendFlow(t, H, hp, K, S, k3);
        for (int j = 0; j < W; ++j) at(k3, ds[j], j);
        BendFlow(t, H, hp, K, S, k4);
        for (int m = 0; m < 4; ++m)
            for (int j = 0; j < W; ++j)
                r[m][j] = a[m][j] + ds[j] / 6 * (k1[m][j] + 2 * k2[m][j] + 2 * k3[m][j] + k4[m][j]);
    };
    auto out = [&](int j) {
        ps[j] = std::sqrt(1 - y[1][j] * y[1][j] - y[3][j] * y[3][j]);
        v[b][j] = Sigma * y[0][j];
        v[b + 1][j] = Sigma * y[1][j] / ps[j];
        v[o][j] = y[2][j];
        v[o + 1][j] = y[3][j] / ps[j];
    };
    double ds[W];
    if (H == 0) {
        // A straight magnet: its body, without faces or frames to change.
        const int steps = Steps(L);
        for (int j = 0; j < W; ++j) ds[j] = L / steps;
        for (int k = 0; k < steps; ++k) rk4(y, ds, y);
        for (int j = 0; j < W; ++j) out(j);
        return;
    }
    const double R = 1 / H;
    // Entry face: the plane w = u tan(e1) of the straight frame before the magnet (w along its axis), reached
    // by a drift; the field's fringe there turns the vertical plane by tan(angle of crossing) b(u) v.
    const double t1 = std::tan(E1);
    double body[W];
    int steps = 0;
    for (int j = 0; j < W; ++j) {
        ps[j] = std::sqrt(1 - y[1][j] * y[1][j] - y[3][j] * y[3][j]);
        const double w = y[0][j] * t1 / (1 - y[1][j] / ps[j] * t1);
        y[0][j] += y[1][j] / ps[j] * w;
        y[2][j] += y[3][j] / ps[j] * w;
        y[3][j] -= std::tan(E1 - Fringe1 + std::atan2(y[1][j], ps[j])) * field(j, y[0][j]) * y[2][j];
        ps[j] = std::sqrt(1 - y[1][j] * y[1][j] - y[3][j] * y[3][j]);
        // Into the curved frame about the bend's centre: the point's arc angle and outward offset, the momentum
        // turned by that angle (the offset hypot(w, R + u) - R kept free of cancellation).
        const double turn = std::atan2(w, R + y[0][j]);
        const double hyp = std::hypot(w, R + y[0][j]);
        y[1][j] = ps[j] * std::sin(turn) + y[1][j] * std::cos(turn);
        y[0][j] = (w * w + y[0][j] * (2 * R + y[0][j])) / (hyp + R);
        body[j] = L - R * turn;
        const int n = Steps(body[j]);
        // Lanes step together only with as many steps each (always so when the steps go by the phase).
        if (j > 0 && n != steps) {
            if constexpr (W > 1) {
                for (int k = 0; k < W; ++k) {
                    double one[6][1];
                    for (int m = 0; m < 6; ++m) one[m][0] = v[m][k];
                    MoveLanes<1>(one);
                    for (int m = 0; m < 4; ++m) v[m][k] = one[m][0];
                }
                return;
            }
        }
        steps = n;
    }
    for (int j = 0; j < W; ++j) ds[j] = body[j] / steps;
    for (int k = 0; k < steps; ++k) rk4(y, ds, y);
    // Exit face: the plane w = -u tan(e2) of the straight frame after the magnet. The arc a past the exit plane
    // where the orbit meets it, by Newton's method on the orbit continued straight in the curved frame (what
    // that leaves is of third order), then one step of the body to it.
    const double t2 = std::tan(E2);
    Lanes flow;
    BendFlow(y, H, hp, K, S, flow);
    auto offset = [&](double u, double angle) {  // in the exit frame, R (cos a - 1) kept exact
        const double sh = std::sin(angle / 2);
        return u * std::cos(angle) - 2 * R * sh * sh;
    };
    double a[W];
    for (int j = 0; j < W; ++j) {
        auto miss = [&](double arc) {
            const double u = y[0][j] + flow[0][j] * arc;
            return (R + u) * std::sin(H * arc) + offset(u, H * arc) * t2;
        };
        a[j] = -y[0][j] * t2;
        for (int it = 0; it < 4; ++it) {
            const double da = 1e-7 * (std::fabs(a[j]) + 1e-3);
            const double g = miss(a[j]), slope = (miss(a[j] + da) - miss(a[j] - da)) / (2 * da);
            if (g == 0 || slope == 0) break;
            a[j] -= g / slope;
        }
    }
    Lanes q;
    rk4(y, a, q);
    for (int j = 0; j < W; ++j) {
        if (a[j] == 0)
            for (int m = 0; m < 4; ++m) q[m][j] = y[m][j];
        const double angle = H * a[j], pq = std::sqrt(1 - q[1][j] * q[1][j] - q[3][j] * q[3][j]);
        const double along = (R + q[0][j]) * std::sin(angle);
        y[0][j] = offset(q[0][j], angle);
        y[1][j] = q[1][j] * std::cos(angle) - pq * std::sin(angle);
        y[2][j] = q[2][j];
        y[3][j] = q[3][j];
        const double pw = q[1][j] * std::sin(angle) + pq * std::cos(angle);
        y[3][j] -= std::tan(E2 - Fringe2 - std::atan2(y[1][j], pw)) * field(j, q[0][j]) * y[2][j];
        // Back along the straight frame to its entrance plane.
        ps[j] = std::sqrt(1 - y[1][j] * y[1][j] - y[3][j] * y[3][j]);
        y[0][j] -= y[1][j] / ps[j] * along;
        y[2][j] -= y[3][j] / ps[j] * along;
        out(j);
    }
}

void TBendOrbitStep::Move(double v[6]) const {
    double one[6][1] = {{v[0]}, {v[1]}, {v[2]}, {v[3]}, {v[4]}, {v[5]}};
    MoveLanes<1>(one);
    for (int m = 0; m < 4; ++m) v[m] = one[m][0];
}

void TBendOrbitStep::MoveColumns(double* const c[6], int n) const {
    int i = 0;
    for (; i + BendLanes <= n; i += BendLanes) {
        double v[6][BendLanes];
        for (int m = 0; m < 6; ++m)
            for (int j = 0; j < BendLanes; ++j) v[m][j] = c[m][i + j];
        MoveLanes<BendLanes>(v);
        for (int m = 0; m < 4; ++m)
            for (int j = 0; j < BendLanes; ++j) c[m][i + j] = v[m][j];
    }
    for (; i < n; ++i) {
        double v[6] = {c[0][i], c[1][i], c[2][i], c[3][i], c[4][i], c[5][i]};
        Move(v);
        for (int m = 0; m < 4; ++m) c[m][i] = v[m];
    }
}

void TUnitStep::Load(int p, const TTrackSwitches& s) {
    Position = p;
    Misaligned = Radiates = false;
    rfKnown_ = false;
    if (IsDriftLike(p)) {
        Kind = TStepKind::Drift;
        length_ = UnitLength[p], r56_ = R56[p];
        return;
    }
    const std::string_view t = UnitType[p].view();
    if (t == "SCATR") {
        Kind = s.NoScattering ? TStepKind::Scatter : TStepKind::ScatterRandom;
        noStraggling_ = s.NoStraggling;
        return;
    }
    if (s.Misalignments) {
        Misalignment.Load(p);
        Misaligned = Misalignment.Any();
    }
    const bool cavity = t == "RFCAV", rfq = IsRfqCellKey(t);
    const auto matrix = [&](TStepKind kind) {
        Kind = kind;
        matrix_.Load(p);
    };
    const auto drift = [&] {
        Kind = TStepKind::Drift;
        length_ = UnitLength[p], r56_ = R56[p];
    };
    if ((cavity || rfq) && RFOn && RFVoltage[p] != 0 && ExactLongTracking) {
        Kind = TStepKind::RfExact;
        Rf.Load(p, rfq);
    } else if (cavity || rfq) {
        Kind = TStepKind::RfBlocks;
        blocks_.Load(p);
    } else if (t == "MPOLE") {
        const int n = MultipoleOrder[p];
        if (n == 1 || n == -1) {
            if (RollAngle[p] != 0) {
                matrix(TStepKind::Matrix);
            } else {
                Kind = TStepKind::DipoleKick;
                dipole_[0] = R26[p], dipole_[1] = R46[p], dipole_[2] = R51[p], dipole_[3] = R53[p];
            }
        } else if (n == 2 || (n == -2 && s.Coupling)) {
            matrix(TStepKind::Matrix);
        } else if (n == -2) {
            drift();
        } else if (s.Nonlinear) {
            thin_.Set(p, MultipoleKnLOf(p), RollAngle[p], s.Coupling);
            // An order without an expansion, or a skew one without coupling, kicks nothing.
            Kind = thin_.Formula == TThinKick::None ? TStepKind::Identity : TStepKind::ThinKick;
        } else {
            Kind = TStepKind::Identity;
        }
    } else if (t == "SKEWQ" || t == "SOLEN") {
        if (s.Coupling) matrix(TStepKind::Matrix);
        else drift();
    } else if ((s.OrbitBends || s.OffMomentum) && bend_.Load(p)) {
        bend_.PhaseSteps = s.OffMomentum;
        matrix(TStepKind::OrbitBend);
    } else if (s.OffMomentum && s.Nonlinear && bend_.LoadStraight(p)) {
        matrix(TStepKind::OrbitBend);
    } else if (s.Nonlinear) {
        kicks_.Load(p, s.Coupling);
        // Without kick strengths the thick step is the matrix's, term by term.
        matrix(kicks_.Any() ? TStepKind::ThickKick : TStepKind::Matrix);
    } else {
        matrix(TStepKind::Matrix);
    }
    if (SynchrotronRadiationOn && RadiatingType(p)) {
        Radiates = true;
        RadiationGain = MomentumOffset[p + 1] - MomentumOffset[p];
    }
}

void TUnitStep::RfExactColumns(double* const c[6], int rows, int n) {
    for (int j = 0; j < n; ++j) {
        const std::uint64_t l = std::bit_cast<std::uint64_t>(c[4][j]), d = std::bit_cast<std::uint64_t>(c[5][j]);
        if (!rfKnown_ || l != rfL_ || d != rfD_) {
            rfExit_ = Rf.Integrate(c[4][j], c[5][j]);
            rfKnown_ = true, rfL_ = l, rfD_ = d;
        }
        const TRfExact::TSliceExit& e = rfExit_;
        const double x = c[0][j], xp = c[1][j], z = c[2][j], zp = c[3][j];
        c[0][j] = e.X[0] * x + e.X[1] * xp;
        c[1][j] = e.X[2] * x + e.X[3] * xp;
        c[2][j] = e.Z[0] * z + e.Z[1] * zp;
        c[3][j] = e.Z[2] * z + e.Z[3] * zp;
        if (rows == 6) c[4][j] = e.L, c[5][j] = e.D;
    }
}

void TUnitStep::Move(double* const c[6], int rows, int n, int* status, double* transmission) {
    if (Misaligned) MisalignEntryColumns(Misalignment, c, n);
    switch (Kind) {
        case TStepKind::Drift: DriftColumns(length_, r56_, c, n); break;
        case TStepKind::Matrix: MatrixColumns(matrix_, c, rows, n); break;
        case TStepKind::ThickKick: ThickKickColumns(matrix_, kicks_, c, n); break;
        case TStepKind::OrbitBend:
            for (int i = 0; i < n; i += ColumnBlock) {
                const int m = std::min(ColumnBlock, n - i);
                double* const part[6] = {c[0] + i, c[1] + i, c[2] + i, c[3] + i, c[4] + i, c[5] + i};
                if (rows == 6) {
                    // The path length and dp/p by the matrix, from the entrance values.
                    double entrance[4][ColumnBlock];
                    for (int r = 0; r < 4; ++r) std::copy(part[r], part[r] + m, entrance[r]);
                    MatrixColumns(matrix_, part, 6, m);
                    for (int r = 0; r < 4; ++r) std::copy(entrance[r], entrance[r] + m, part[r]);
                }
                bend_.MoveColumns(part, m);
            }
            break;
        case TStepKind::Identity: break;
        case TStepKind::ThinKick: ThinKickColumns(thin_, c, n); break;
        case TStepKind::DipoleKick: DipoleKickColumns(dipole_, c, n); break;
        case TStepKind::RfBlocks: RfBlockColumns(blocks_, c, rows, n); break;
        case TStepKind::RfExact: RfExactColumns(c, rows, n); break;
        case TStepKind::ScatterRandom: throw std::logic_error("a scatterer drawing angles is no column step");
        case TStepKind::Scatter: {
            int codes[ColumnBlock];
            double through[ColumnBlock];
            for (int i = 0; i < n; i += ColumnBlock) {
                const int m = std::min(ColumnBlock, n - i);
                double* const part[6] = {c[0] + i, c[1] + i, c[2] + i, c[3] + i, c[4] + i, c[5] + i};
                int* const st = status ? status + i : codes;
                double* const tr = transmission ? transmission + i : through;
                ScatterColumns(Position, noStraggling_, part, rows, m, st, tr);
                for (int j = 0; j < m; ++j)
                    if (st[j] != ScatterDone) part[0][j] = part[2][j] = part[4][j] = LostMarker;
            }
            break;
        }
    }
    if (Misaligned) MisalignExitColumns(Misalignment, c, n);
    if (Radiates && rows == 6) MomentumGainColumns(RadiationGain, c, n);
}

}  // namespace latticor
