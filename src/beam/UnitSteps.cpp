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
#include "optics/HelicalMatrices.h"
#include "optics/MagneticMatrices.h"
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

// The units that lose energy by synchrotron radiation (bends, deflectors, electrostatic dipoles, wigglers, helical
// dipoles).
bool RadiatingType(int p) {
    return IsType(p, {"RBEND", "SBEND", "EBEND", "EDEFL", "DWIGG", "MHELB"}) || IsElectricDipole(p);
}

#include "optics/LensLanes.inc"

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
        } else {
            Slices = 1;
            Steps = 12;
        }
    }
    // The element's values are those of its first unit, as the element matrices and the energy profile take them.
    FirstSlice = SliceNumber(p, std::max(Slices, 1));
    Position = p - FirstSlice + 1;
    Slices = std::clamp(Slices, FirstSlice, std::max(FirstSlice, UnitCount + 1 - Position));
    if (Steps < 1) Steps = 1;
    const int p0 = Position;
    // A cavity's steps and length as the element matrices take them (one step for a thin gap).
    if (!rfq) {
        const TCavityElement c = CavityElementAt(p0);
        Steps = c.Steps;
        Length = c.Length;
    }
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

// Whether the integration takes the magnet at p as its row stands: a length, no electrostatic multipole, and no
// orbit path that its matrix is made from (a magnet with one is LoadPath's; one whose path is out of force or out
// of its ranges has the matrix of its row, and so its passage). (The matrices the tracking roads build for a
// momentum have no space-charge focusing: that of a tracked beam is its own kicks.)
bool IntegrableMagnet(int p) {
    const bool multipole = EMultipoleKnL[p] != 0 && std::abs(MultipoleOrder[p]) >= 3;
    return !multipole && UnitLength[p] > 0 && !(CarriesAxisPath(p) && AxisPathUsable(p));
}

}  // namespace

const TLensSteps& TLensStepsCache::Of(double k, double L) {
    if (entries_.empty()) entries_.resize(Slots);
    const std::uint64_t kb = std::bit_cast<std::uint64_t>(k), lb = std::bit_cast<std::uint64_t>(L);
    static_assert(Slots == 1024, "the slot is the top ten bits of the hash");
    const std::uint64_t hash = (kb ^ (lb * 0x9e3779b97f4a7c15ULL)) * 0xff51afd7ed558ccdULL;
    const std::size_t home = static_cast<std::size_t>(hash >> 54);
    for (std::size_t j = 0; j < Probes; ++j) {
        TEntry& e = entries_[(home + j) % Slots];
        if (e.Set && e.K == kb && e.L == lb) return e.Steps;
        if (!e.Set) {
            e = {kb, lb, true, LensSteps(k, L)};
            return e.Steps;
        }
    }
    // A full neighbourhood gives up its first slot.
    TEntry& e = entries_[home];
    e = {kb, lb, true, LensSteps(k, L)};
    return e.Steps;
}

void TBendOrbitStep::SetRoll(double roll) {
    Roll = roll;
    RollCos = std::cos(roll), RollSin = std::sin(roll);
}

void TBendOrbitStep::SetLens() {
    sector_ = false;
    lensed_ = H == 0 && S == 0;
    if (!lensed_) return;
    lens_.Steps = Lenses ? Lenses->Of(K, L) : LensSteps(K, L);
    lens_.Rolled = Roll != 0;
    lens_.Cos = RollCos, lens_.Sin = RollSin;
}

bool TBendOrbitStep::LoadStraight(int p) {
    if (IsType(p, {"QUADR"})) return LoadStraightAs(p, true, true);
    return IsType(p, {"SEXTU"}) && LoadStraightAs(p, false, true);
}

bool TBendOrbitStep::ReloadStraight(int p) { return LoadStraightAs(p, quadrupole_, false); }

bool TBendOrbitStep::LoadStraightAs(int p, bool quadrupole, bool roll) {
    const bool strength = quadrupole ? QuadK[p] != 0 || SextK[p] != 0 : SextK[p] != 0;
    if (!strength || !IntegrableMagnet(p)) return false;
    quadrupole_ = quadrupole;
    solenoid_ = electric_ = helical_ = path_ = false;
    Vertical = false;
    Sigma = 1;
    H = 0;
    L = UnitLength[p];
    K = quadrupole ? QuadKOf(p) : 0.0;
    S = SextKOf(p);
    A = 0;
    E1 = E2 = FringeExtent1 = FringeExtent2 = 0;
    PhaseSteps = true;
    focusing_ = std::sqrt(std::fabs(K) + 0.01 * std::fabs(S));
    if (roll) SetRoll(RollAngle[p]);
    SetLens();
    return true;
}

bool TBendOrbitStep::LoadSkew(int p) {
    if (!IsType(p, {"SKEWQ"}) || SkewQuadK[p] == 0 || !IntegrableMagnet(p)) return false;
    solenoid_ = electric_ = helical_ = path_ = false;
    Vertical = false;
    Sigma = 1;
    H = 0;
    L = UnitLength[p];
    K = SkewQuadKOf(p);
    S = A = 0;
    E1 = E2 = FringeExtent1 = FringeExtent2 = 0;
    PhaseSteps = true;
    focusing_ = std::sqrt(std::fabs(K));
    SetRoll(RollAngle[p] + std::numbers::pi / 4);
    SetLens();
    return true;
}

bool TBendOrbitStep::LoadSolenoid(int p) {
    if (!IsType(p, {"SOLEN"}) || SolenoidK[p] == 0 || !IntegrableMagnet(p)) return false;
    solenoid_ = true;
    electric_ = helical_ = path_ = false;
    lensed_ = sector_ = false;
    Vertical = false;
    Sigma = 1;
    H = K = S = A = 0;
    L = UnitLength[p];
    E1 = E2 = FringeExtent1 = FringeExtent2 = 0;
    solenoidPass_ = {SolenoidKOf(p), L, SolenoidEnd1[p], SolenoidEnd2[p]};
    SetRoll(SolenoidSlotted(p) ? RollAngle[p] : 0.0);
    return true;
}

void TBendOrbitStep::ToRollFrame(const double v[6], double w[4]) const {
    if (Roll == 0) {
        for (int k = 0; k < 4; ++k) w[k] = v[k];
        return;
    }
    for (int k = 0; k < 2; ++k) {
        w[k] = RollCos * v[k] + RollSin * v[k + 2];
        w[k + 2] = -RollSin * v[k] + RollCos * v[k + 2];
    }
}

void TBendOrbitStep::FromRollFrame(const double w[4], double v[6]) const {
    if (Roll == 0) {
        for (int k = 0; k < 4; ++k) v[k] = w[k];
        return;
    }
    for (int k = 0; k < 2; ++k) {
        v[k] = RollCos * w[k] - RollSin * w[k + 2];
        v[k + 2] = RollSin * w[k] + RollCos * w[k + 2];
    }
}

void TBendOrbitStep::MoveSolenoid(double v[6]) const {
    // Into the solenoid's frame, turned by its roll, and the slopes to momenta.
    double w[4];
    ToRollFrame(v, w);
    TMagnetState y{w[0], 0, w[2], 0};
    SlopesToMomenta(w[1], w[3], y[1], y[3], TOneLensOps{});
    solenoidPass_.Move(y);
    MomentaToSlopes(y[1], y[3], w[1], w[3], TOneLensOps{});
    w[0] = y[0], w[2] = y[2];
    FromRollFrame(w, v);
}

bool TBendOrbitStep::LoadElectric(int p, bool nonlinear, bool coupling) {
    TElectricUnit u;
    if (!LoadElectricUnit(p, SetsOf, nonlinear, coupling, TrackingPhaseStep, u)) return false;
    solenoid_ = helical_ = lensed_ = sector_ = path_ = false;
    electric_ = true;
    Vertical = u.Vertical, Sigma = u.Sigma;
    H = u.Pass.H, K = S = A = 0, L = u.Pass.L;
    E1 = E2 = FringeExtent1 = FringeExtent2 = 0;
    focusing_ = u.Focusing;
    electricUnit_ = u;
    SetRoll(u.Roll);
    return true;
}

void TBendOrbitStep::MoveElectric(double v[6]) const {
    const double d = v[5] + ProfileOffset;
    const double r = 1 + electricUnit_.Chroma * (OwnMomentum ? StrengthDpP + ProfileOffset : d);
    double w[4];
    ToRollFrame(v, w);
    electricUnit_.Move(w, d, r);
    FromRollFrame(w, v);
}

bool TBendOrbitStep::LoadHelical(int p) {
    THelicalSlice slice;
    if (!IntegrableMagnet(p) || !HelicalSliceOf(p, SetsOf, slice)) return false;
    const bool electric = slice.Electric;
    const PosTable& gradient = electric ? EQuadK : QuadK;
    if (gradient[slice.First] == 0 || gradient[p] == 0 || !(slice.L > 0)) return false;
    const double ls = slice.Period, length = slice.L;
    solenoid_ = lensed_ = sector_ = path_ = false;
    helical_ = !electric;
    electric_ = electric;
    Vertical = false;
    Sigma = 1;
    H = K = S = A = 0;
    L = length;
    E1 = E2 = FringeExtent1 = FringeExtent2 = 0;
    // The gradient of the slice's own position, which its element's slices share and the roads scale position by
    // position; the axes turned on by the helix over the slices before it.
    const double k = electric ? EQuadKOf(p) : QuadKOf(p);
    const double omega = std::numbers::pi / ls;
    const double psi0 = slice.Roll;
    // Steps by the phase of the gradient's focusing and of the axes' turn, which the field follows at twice it.
    const double rate = std::sqrt(std::fabs(k)) + 2 * std::fabs(omega);
    if (electric) {
        // The electrodes' potential, which the particle's energy relation takes at its own momentum: the tables'
        // gradient is scaled back from their momentum as an electrostatic quadrupole's is (MoveElectric).
        const double gamma = 1.0 + MassNumber * KinEnergy[p] / RestMass;
        TElectricUnit u;
        TElectricPass& e = u.Pass;
        e.L = length;
        e.K = k;
        e.Helical = true;
        e.Omega = omega, e.Psi0 = psi0;
        e.Gamma = gamma;
        e.StepLength = TrackingPhaseStep / rate;
        e.MinSteps = 1;
        u.Scaled = true;
        u.Chroma = ElectricChromaticFactor(gamma);
        electricUnit_ = u;
    } else {
        helicalPass_.K = k;
        helicalPass_.L = length;
        helicalPass_.Omega = omega;
        helicalPass_.Psi0 = psi0;
        helicalPass_.Steps = std::max(1, static_cast<int>(std::ceil(rate * length / TrackingPhaseStep)));
    }
    SetRoll(0);
    return true;
}

void TBendOrbitStep::MoveHelical(double v[6]) const {
    TMagnetState y{v[0], 0, v[2], 0};
    SlopesToMomenta(v[1], v[3], y[1], y[3], TOneLensOps{});
    helicalPass_.Move(y);
    v[0] = y[0], v[2] = y[2];
    MomentaToSlopes(y[1], y[3], v[1], v[3], TOneLensOps{});
}

bool TBendOrbitStep::LoadPath(int p) {
    // AxisPathUsable takes the types SBEND, RBEND and SOLEN.
    if (!CarriesAxisPath(p) || !AxisPathUsable(p)) return false;
    pathMagnet_ = OrbitPathMagnetOf(p);
    solenoid_ = electric_ = helical_ = lensed_ = sector_ = false;
    path_ = true;
    const TMagnetPass& m = pathMagnet_.Magnet;
    Vertical = pathMagnet_.Vertical, Sigma = pathMagnet_.Sigma;
    H = m.H, K = m.K, S = m.S, A = m.A;
    L = pathMagnet_.Solenoid ? pathMagnet_.SolenoidPass.L : m.L;
    E1 = m.E1, E2 = m.E2, FringeExtent1 = m.FringeExtent1, FringeExtent2 = m.FringeExtent2;
    // Steps by the phase they advance, as the tracking's other magnets take them.
    focusing_ = std::sqrt(H * H + std::fabs(K) + 0.01 * (std::fabs(S) + std::fabs(A)));
    pathMagnet_.Magnet.StepLength = focusing_ > 0 ? TrackingPhaseStep / focusing_ : m.L;
    pathMagnet_.Magnet.MinSteps = 1;
    SetRoll(pathMagnet_.Roll);
    pathEntry_ = OrbitFrameAt(pathMagnet_.Entry, pathMagnet_.EntryShift);
    pathExitKnown_ = false;
    return true;
}

void TBendOrbitStep::PassPathMagnet(TMagnetState& y, double strengths, double momentum) const {
    if (pathMagnet_.Solenoid) {
        TSolenoidPass s = pathMagnet_.SolenoidPass;
        s.K *= strengths;
        s.Move(y);
        return;
    }
    TMagnetPass m = pathMagnet_.Magnet;
    m.B0 /= momentum;
    m.K *= strengths, m.S *= strengths, m.A *= strengths;
    m.Move(y);
}

const TOrbitFrame& TBendOrbitStep::PathExit(double tablesMomentum) const {
    const std::uint64_t key = std::bit_cast<std::uint64_t>(tablesMomentum);
    if (pathExitKnown_ && key == pathKey_) return pathExit_;
    // The orbit itself, of the magnet's reference momentum: the strengths of that momentum, the dipole field the
    // orbit's.
    TMagnetState y = pathMagnet_.Entry;
    PassPathMagnet(y, tablesMomentum, 1.0);
    pathExit_ = OrbitFrameAt(y, pathMagnet_.ExitShift(y));
    pathExitKnown_ = true;
    pathKey_ = key;
    return pathExit_;
}

void TBendOrbitStep::MovePath(double v[6]) const {
    // The particle's momentum in units of the magnet's reference, and that of the tables' strengths: the
    // particle's own, or with OwnMomentum that of StrengthDpP, from which a particle that has left it scales them.
    const double P = 1 + (v[5] + ProfileOffset);
    const double tables = OwnMomentum ? 1 + (StrengthDpP + ProfileOffset) : P;
    const double f = OwnMomentum && LeavesStrengthMomentum(v[5], StrengthDpP) ? tables / P : 1.0;
    const TOrbitFrame& exit = PathExit(tables);
    // Into the magnet's frame, turned by its roll about the orbit, the bend plane first.
    double w[4];
    ToRollFrame(v, w);
    const int b = Vertical ? 2 : 0, o = Vertical ? 0 : 2;
    const double r[4] = {Sigma * w[b], Sigma * w[b + 1], w[o], w[o + 1]};
    TMagnetState y;
    FrameToPlane(pathEntry_, r, y);
    PassPathMagnet(y, f, P);
    double q[4];
    PlaneToFrame(exit, y, q);
    w[b] = Sigma * q[0], w[b + 1] = Sigma * q[1], w[o] = q[2], w[o + 1] = q[3];
    FromRollFrame(w, v);
}

bool TBendOrbitStep::Load(int p) {
    if (!IsType(p, {"SBEND", "RBEND"}) || (BendAngleX[p] == 0.0) == (BendAngleZ[p] == 0.0)) return false;
    Vertical = BendAngleZ[p] != 0.0;
    if (!IntegrableMagnet(p)) return false;
    PhaseSteps = false;
    solenoid_ = electric_ = helical_ = path_ = false;
    const double th = Vertical ? BendAngleZOf(p) : BendAngleXOf(p);
    L = UnitLength[p];
    H = std::fabs(th) / L;
    // A horizontal bend of positive angle turns towards -x, a vertical one of positive angle towards +z, whose
    // gradient focuses z by +K and so u by -(-K).
    Sigma = Vertical ? (th > 0 ? -1.0 : 1.0) : (th > 0 ? 1.0 : -1.0);
    K = Vertical ? -QuadKOf(p) : QuadKOf(p);
    // The sextupole strength is the lattice frame's normal sextupole: a horizontal bend's own, turned with u, and
    // a vertical bend's skew one, whichever way it bends.
    S = Vertical ? 0.0 : Sigma * SextKOf(p);
    A = Vertical ? SextKOf(p) : 0.0;
    E1 = EdgeAngle1[p], E2 = EdgeAngle2[p];
    FringeExtent1 = BendFringeExtent(p, TBendFace::Entry);
    FringeExtent2 = BendFringeExtent(p, TBendFace::Exit);
    focusing_ = std::sqrt(H * H + std::fabs(K) + 0.01 * (std::fabs(S) + std::fabs(A)));
    SetRoll(RollAngle[p]);
    lensed_ = false;
    sector_ = E1 == 0 && E2 == 0 && K == 0 && S == 0 && A == 0;
    if (sector_) {
        arc_.Arc = ArcTurnOf(H, L);
        arc_.FringeExtent1 = FringeExtent1, arc_.FringeExtent2 = FringeExtent2;
        arc_.Sigma = Sigma, arc_.Vertical = Vertical;
        arc_.Rolled = Roll != 0, arc_.Cos = RollCos, arc_.Sin = RollSin;
    }
    return true;
}

TMagnetPass TBendOrbitStep::Passage() const {
    TMagnetPass m;
    m.H = H, m.L = L, m.K = K, m.S = S, m.A = A;
    m.E1 = E1, m.E2 = E2, m.FringeExtent1 = FringeExtent1, m.FringeExtent2 = FringeExtent2;
    if (PhaseSteps) {
        m.StepLength = focusing_ > 0 ? TrackingPhaseStep / focusing_ : L;
        m.MinSteps = 1;
    }
    return m;
}

template <int W>
void TBendOrbitStep::MoveLanes(double (&v)[6][W]) const {
    static_assert(W == 1 || W == PassLanes, "the passage takes one particle or its lanes");
    const int b = Vertical ? 2 : 0, o = Vertical ? 0 : 2;  // the bend plane's and the other plane's columns
    // Into the magnet's frame, turned by its roll: (r, s) = (c x + s z, -s x + c z), slopes alike.
    double w[4][W];
    for (int j = 0; j < W; ++j) {
        if (Roll == 0) {
            for (int k = 0; k < 4; ++k) w[k][j] = v[k][j];
            continue;
        }
        for (int k = 0; k < 2; ++k) {
            w[k][j] = RollCos * v[k][j] + RollSin * v[k + 2][j];
            w[k + 2][j] = -RollSin * v[k][j] + RollCos * v[k + 2][j];
        }
    }
    double y[4][W], b0[W], slope[W], p[W];
    for (int j = 0; j < W; ++j) {
        // The particle's momentum in units of the magnet's reference.
        b0[j] = H / (1 + (v[5][j] + ProfileOffset));
        y[0][j] = Sigma * w[b][j], y[2][j] = w[o][j];
        slope[j] = Sigma * w[b + 1][j];
        p[j] = 1 + SlopesToMomenta(slope[j], w[o + 1][j], y[1][j], y[3][j], TOneLensOps{});
    }
    TMagnetPass m = Passage();
    if constexpr (W == 1) {
        TMagnetState one{y[0][0], y[1][0], y[2][0], y[3][0]};
        m.B0 = b0[0];
        // A sector bend's entry fringe takes the slope and the root as the column steps do.
        if (sector_) m.MoveSector(one, slope[0], p[0]);
        else m.Move(one);
        for (int k = 0; k < 4; ++k) y[k][0] = one[static_cast<std::size_t>(k)];
    } else {
        m.MoveLanes(y, b0);
    }
    for (int j = 0; j < W; ++j) {
        double us, vs;
        MomentaToSlopes(y[1][j], y[3][j], us, vs, TOneLensOps{});
        w[b][j] = Sigma * y[0][j];
        w[b + 1][j] = Sigma * us;
        w[o][j] = y[2][j];
        w[o + 1][j] = vs;
    }
    // Back out of the magnet's frame.
    for (int j = 0; j < W; ++j) {
        if (Roll == 0) {
            for (int k = 0; k < 4; ++k) v[k][j] = w[k][j];
            continue;
        }
        for (int k = 0; k < 2; ++k) {
            v[k][j] = RollCos * w[k][j] - RollSin * w[k + 2][j];
            v[k + 2][j] = RollSin * w[k][j] + RollCos * w[k + 2][j];
        }
    }
}

TBendOrbitStep TBendOrbitStep::ScaledFor(double d) const {
    TBendOrbitStep own = *this;
    own.OwnMomentum = false;
    const double p = 1 + (d + ProfileOffset);
    // A particle without rigidity keeps the strengths as they are; the roads lose it.
    if (!(p > 0)) return own;
    const double r = (1 + (StrengthDpP + ProfileOffset)) / p;
    own.K *= r, own.S *= r, own.A *= r, own.solenoidPass_.K *= r, own.helicalPass_.K *= r;
    // The lens steps of a momentum met once are not kept: they would push the beamlets' out of the cache.
    own.Lenses = nullptr;
    if (lensed_) own.SetLens();
    return own;
}

void TBendOrbitStep::Move(double v[6]) const {
    if (path_) {
        MovePath(v);
        return;
    }
    if (electric_) {
        MoveElectric(v);
        return;
    }
    if (OwnMomentum && LeavesStrengthMomentum(v[5], StrengthDpP)) {
        ScaledFor(v[5]).Move(v);
        return;
    }
    if (solenoid_) {
        MoveSolenoid(v);
        return;
    }
    if (helical_) {
        MoveHelical(v);
        return;
    }
    double one[6][1] = {{v[0]}, {v[1]}, {v[2]}, {v[3]}, {v[4]}, {v[5]}};
    MoveLanes<1>(one);
    for (int m = 0; m < 4; ++m) v[m] = one[m][0];
}

void TBendOrbitStep::MoveColumns(double* const c[6], int n) const {
    // A particle of its own momentum takes its own strengths, and a solenoid's, a helical quadrupole's, an
    // electrostatic unit's or a rebuilt magnet's particles their own passage: the block goes particle by particle.
    bool alone = solenoid_ || helical_ || electric_ || path_;
    if (OwnMomentum && !alone) {
        // Every particle is looked at, without a branch, which lets the loop run on the vector lanes.
        int leaves = 0;
        for (int i = 0; i < n; ++i) leaves |= LeavesStrengthMomentum(c[5][i], StrengthDpP);
        alone = leaves != 0;
    }
    if (alone) {
        for (int i = 0; i < n; ++i) {
            double v[6] = {c[0][i], c[1][i], c[2][i], c[3][i], c[4][i], c[5][i]};
            Move(v);
            for (int m = 0; m < 4; ++m) c[m][i] = v[m];
        }
        return;
    }
    if (lensed_) {
        LensColumns(lens_, c, n);
        return;
    }
    if (H == 0) {
        // A straight magnet with a sextupole field, its steps as the passage takes them.
        const TMagnetPass m = Passage();
        TColumnStraight q;
        q.K = K, q.S = S;
        q.Steps = std::max(m.MinSteps, static_cast<int>(std::ceil(std::fabs(m.L) / m.StepLength)));
        q.Ds = m.L / q.Steps;
        q.ProfileOffset = ProfileOffset;
        q.Rolled = Roll != 0, q.Cos = RollCos, q.Sin = RollSin;
        StraightStepColumns(q, c, n);
        return;
    }
    // The passage's shortcut takes a field of every particle. One without (a momentum beyond any range) leaves
    // the block to the particles one by one: on the passage's lanes it would take its lanes' mates off the
    // shortcut too.
    int i = 0;
    if (sector_) {
        TColumnBend q = arc_;
        q.ProfileOffset = ProfileOffset;
        if (SectorBendColumns(q, c, n)) return;
    }
    for (; !sector_ && i + BendLanes <= n; i += BendLanes) {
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

void TUnitStep::Load(int p, const TTrackSwitches& s) { LoadStep(p, s, false); }

bool TUnitStep::LoadPassage(int p, const TTrackSwitches& s) { return LoadStep(p, s, true); }

bool TUnitStep::ReloadPassage() {
    if (!straight_ || Kind != TStepKind::OrbitBend) return false;
    if (!bend_.ReloadStraight(Position)) return false;
    rfKnown_ = false;
    matrixPending_ = true;
    return true;
}

void TUnitStep::LoadMatrix() {
    matrix_.Load(Position);
    matrixPending_ = false;
}

bool TUnitStep::LoadStep(int p, const TTrackSwitches& s, bool passageOnly) {
    Position = p;
    Misaligned = Radiates = false;
    rfKnown_ = false;
    matrixPending_ = false;
    straight_ = false;
    if (IsDriftLike(p)) {
        if (passageOnly) return false;
        Kind = TStepKind::Drift;
        length_ = UnitLength[p], r56_ = R56[p];
        return true;
    }
    const std::string_view t = UnitType[p].view();
    if (t == "SCATR") {
        if (passageOnly) return false;
        Kind = s.NoScattering ? TStepKind::Scatter : TStepKind::ScatterRandom;
        noStraggling_ = s.NoStraggling;
        return true;
    }
    if (s.Misalignments) {
        Misalignment.Load(p);
        Misaligned = Misalignment.Any();
    }
    bend_.Lenses = Lenses;
    bend_.SetsOf = SetsOf;
    bend_.OwnMomentum = s.OwnMomentum;
    bend_.StrengthDpP = s.StrengthDpP;
    bend_.ProfileOffset = s.BeamReferenceDpP ? MomentumOffset[p] - MomentumOffset[1] : 0.0;
    const bool cavity = t == "RFCAV", rfq = IsRfqCellKey(t);
    // Only a passage is loaded without its matrix: every other step reads the tables as it loads.
    const auto matrix = [&](TStepKind kind) {
        Kind = kind;
        if (passageOnly) matrixPending_ = true;
        else matrix_.Load(p);
    };
    const auto drift = [&] {
        Kind = TStepKind::Drift;
        length_ = UnitLength[p], r56_ = R56[p];
    };
    if ((cavity || rfq) && RFOn && RFVoltage[p] != 0 && ExactLongTracking) {
        if (passageOnly) return false;
        Kind = TStepKind::RfExact;
        Rf.Load(p, rfq);
    } else if (cavity || rfq) {
        if (passageOnly) return false;
        Kind = TStepKind::RfBlocks;
        blocks_.Load(p);
    } else if (t == "MPOLE") {
        if (passageOnly) return false;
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
    } else if (t == "SKEWQ" && s.Coupling && s.OffMomentum && bend_.LoadSkew(p)) {
        matrix(TStepKind::OrbitBend);
    } else if (t == "SOLEN" && s.Coupling && s.OffMomentum && (bend_.LoadSolenoid(p) || bend_.LoadPath(p))) {
        matrix(TStepKind::OrbitBend);
    } else if ((t == "MHELQ" || t == "EHELQ") && s.OffMomentum && s.Nonlinear && bend_.LoadHelical(p)) {
        matrix(TStepKind::OrbitBend);
    } else if (t == "SKEWQ" || t == "SOLEN") {
        if (passageOnly) return false;
        if (s.Coupling) matrix(TStepKind::Matrix);
        else drift();
    } else if (s.OffMomentum && IsType(p, {"EBEND", "EQUAD", "EPOLE"}) &&
               bend_.LoadElectric(p, s.Nonlinear, s.Coupling)) {
        matrix(TStepKind::OrbitBend);
    } else if ((s.OrbitBends || s.OffMomentum) && (bend_.Load(p) || bend_.LoadPath(p))) {
        bend_.PhaseSteps = s.OffMomentum;
        matrix(TStepKind::OrbitBend);
    } else if (s.OffMomentum && s.Nonlinear && bend_.LoadStraight(p)) {
        matrix(TStepKind::OrbitBend);
        straight_ = true;
    } else if (passageOnly) {
        return false;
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
    return true;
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
                    if (matrixPending_) throw std::logic_error("a passage's path length needs its matrix loaded");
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
