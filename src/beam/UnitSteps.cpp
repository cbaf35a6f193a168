// The step of one unit over particles held as columns (see UnitSteps.h).
#include "beam/UnitSteps.h"

#include <algorithm>
#include <array>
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
// A straight magnet's steps also advance the phase in its gradient by this at most [rad], which keeps a strong
// quadrupole's step within 2e-11 m of the converged one.
constexpr double StraightPhaseStep = 0.025;

// The body's flow for (u, pu, v, pv), momenta in units of the particle's own: the Hamiltonian
// -(1 + h u) sqrt(1 - pu^2 - pv^2) + W(u, v) of the curved frame with the potential
// W = int_0^u (1 + h w) b(w) dw - (1 + h u) b'(u) v^2 / 2 of the mid-plane field b(u) = h / P - K u - S u^2 / 2
// in units of the particle's rigidity (Maxwell's equations in the curved frame to second order in v).
std::array<double, 4> BendFlow(const std::array<double, 4>& y, double h, double hp, double K, double S) {
    const double u = y[0], pu = y[1], v = y[2], pv = y[3];
    const double p2 = pu * pu + pv * pv, ps = std::sqrt(1 - p2), f = 1 + h * u;
    const double db = -K - S * u, ddb = -S;
    // h ps - f b(u) as h (ps - 1) + (h - f b(u)), each part small on the orbit, so that no digits are lost.
    const double hMinusFb = (h - hp) - h * u * hp + f * (K * u + 0.5 * S * u * u);
    return {f * pu / ps, -h * p2 / (ps + 1) + hMinusFb + 0.5 * (h * db + f * ddb) * v * v, f * pv / ps,
            f * db * v};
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
    return true;
}

bool TBendOrbitStep::Load(int p) {
    if (!IsType(p, {"SBEND", "RBEND"}) || (BendAngleX[p] == 0.0) == (BendAngleZ[p] == 0.0)) return false;
    Vertical = BendAngleZ[p] != 0.0;
    if (!IntegrableMagnet(p) || (Vertical && SextK[p] != 0)) return false;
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
    return true;
}

void TBendOrbitStep::Move(double v[6]) const {
    const double P = 1 + v[5], hp = H / P;
    const double n0 = std::sqrt(1 + v[1] * v[1] + v[3] * v[3]);
    const int b = Vertical ? 2 : 0, o = Vertical ? 0 : 2;  // the bend plane's and the other plane's columns
    std::array<double, 4> y{Sigma * v[b], Sigma * v[b + 1] / n0, v[o], v[o + 1] / n0};
    auto field = [&](double u) { return hp - K * u - 0.5 * S * u * u; };
    auto rk4 = [&](const std::array<double, 4>& a, double ds) {
        auto at = [&](const std::array<double, 4>& k, double c) {
            std::array<double, 4> r;
            for (int m = 0; m < 4; ++m) r[m] = a[m] + c * k[m];
            return r;
        };
        const auto k1 = BendFlow(a, H, hp, K, S), k2 = BendFlow(at(k1, ds / 2), H, hp, K, S);
        const auto k3 = BendFlow(at(k2, ds / 2), H, hp, K, S), k4 = BendFlow(at(k3, ds), H, hp, K, S);
        std::array<double, 4> r = a;
        for (int m = 0; m < 4; ++m) r[m] += ds / 6 * (k1[m] + 2 * k2[m] + 2 * k3[m] + k4[m]);
        return r;
    };
    auto bodySteps = [](double length) {
        return std::max(4, static_cast<int>(std::ceil(std::fabs(length) / BendOrbitStepLength)));
    };
    double ps = 0;
    if (H == 0) {
        // A straight magnet: its body, without faces or frames to change.
        const int steps =
            std::max(bodySteps(L), static_cast<int>(std::ceil(L * std::sqrt(std::fabs(K)) / StraightPhaseStep)));
        for (int j = 0; j < steps; ++j) y = rk4(y, L / steps);
        ps = std::sqrt(1 - y[1] * y[1] - y[3] * y[3]);
        v[b] = Sigma * y[0];
        v[b + 1] = Sigma * y[1] / ps;
        v[o] = y[2];
        v[o + 1] = y[3] / ps;
        return;
    }
    const double R = 1 / H;
    // Entry face: the plane w = u tan(e1) of the straight frame before the magnet (w along its axis), reached
    // by a drift; the field's fringe there turns the vertical plane by tan(angle of crossing) b(u) v.
    ps = std::sqrt(1 - y[1] * y[1] - y[3] * y[3]);
    const double t1 = std::tan(E1), w = y[0] * t1 / (1 - y[1] / ps * t1);
    y[0] += y[1] / ps * w;
    y[2] += y[3] / ps * w;
    y[3] -= std::tan(E1 - Fringe1 + std::atan2(y[1], ps)) * field(y[0]) * y[2];
    ps = std::sqrt(1 - y[1] * y[1] - y[3] * y[3]);
    // Into the curved frame about the bend's centre: the point's arc angle and outward offset, the momentum
    // turned by that angle (the offset hypot(w, R + u) - R kept free of cancellation).
    const double turn = std::atan2(w, R + y[0]);
    const double hyp = std::hypot(w, R + y[0]);
    y[1] = ps * std::sin(turn) + y[1] * std::cos(turn);
    y[0] = (w * w + y[0] * (2 * R + y[0])) / (hyp + R);
    const double body = L - R * turn;
    for (int j = 0, steps = bodySteps(body); j < steps; ++j) y = rk4(y, body / steps);
    // Exit face: the plane w = -u tan(e2) of the straight frame after the magnet. The arc a past the exit plane
    // where the orbit meets it, by Newton's method on the orbit continued straight in the curved frame (what
    // that leaves is of third order), then one step of the body to it.
    const double t2 = std::tan(E2);
    const auto flow = BendFlow(y, H, hp, K, S);
    auto offset = [&](double u, double angle) {  // in the exit frame, R (cos a - 1) kept exact
        const double sh = std::sin(angle / 2);
        return u * std::cos(angle) - 2 * R * sh * sh;
    };
    auto miss = [&](double a) {
        const double u = y[0] + flow[0] * a;
        return (R + u) * std::sin(H * a) + offset(u, H * a) * t2;
    };
    double a = -y[0] * t2;
    for (int it = 0; it < 4; ++it) {
        const double da = 1e-7 * (std::fabs(a) + 1e-3);
        const double g = miss(a), slope = (miss(a + da) - miss(a - da)) / (2 * da);
        if (g == 0 || slope == 0) break;
        a -= g / slope;
    }
    const std::array<double, 4> q = a != 0 ? rk4(y, a) : y;
    const double angle = H * a, pq = std::sqrt(1 - q[1] * q[1] - q[3] * q[3]);
    const double along = (R + q[0]) * std::sin(angle);
    y = {offset(q[0], angle), q[1] * std::cos(angle) - pq * std::sin(angle), q[2], q[3]};
    const double pw = q[1] * std::sin(angle) + pq * std::cos(angle);
    y[3] -= std::tan(E2 - Fringe2 - std::atan2(y[1], pw)) * field(q[0]) * y[2];
    // Back along the straight frame to its entrance plane.
    ps = std::sqrt(1 - y[1] * y[1] - y[3] * y[3]);
    y[0] -= y[1] / ps * along;
    y[2] -= y[3] / ps * along;
    v[b] = Sigma * y[0];
    v[b + 1] = Sigma * y[1] / ps;
    v[o] = y[2];
    v[o + 1] = y[3] / ps;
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
            for (int j = 0; j < n; ++j) {
                double v[6] = {c[0][j], c[1][j], c[2][j], c[3][j], c[4][j], c[5][j]};
                bend_.Move(v);
                // The path length and dp/p by the matrix, where they are wanted.
                if (rows == 6) {
                    double* const one[6] = {c[0] + j, c[1] + j, c[2] + j, c[3] + j, c[4] + j, c[5] + j};
                    MatrixColumns(matrix_, one, rows, 1);
                }
                for (int m = 0; m < 4; ++m) c[m][j] = v[m];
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
