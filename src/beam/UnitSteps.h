// The step of one unit over particles held as columns: how the unit moves particles, decided once from its type
// and the tracking switches with its values loaded, and the step itself. The trajectory tracker (one particle),
// the distribution step and the map turn all move particles through it.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "beam/ParticleColumns.h"
#include "optics/ElectricPassage.h"
#include "optics/MagnetPassage.h"
#include "optics/OrbitPathPassage.h"

namespace latticor {

// The switches of TrackElements that choose a unit's step.
struct TTrackSwitches {
    bool Nonlinear = true, Coupling = true;
    bool NoScattering = true, NoStraggling = true;
    bool Misalignments = false;
    // Bends by the integration of their bodies (TBendOrbitStep) instead of their matrices, for the closed orbit
    // of a momentum deviation.
    bool OrbitBends = false;
    // The magnets by their passages for the particle's own momentum, as the tracking roads take them at every
    // momentum, on the magnets' reference momentum too: every bend, quadrupole, sextupole, solenoid and helical
    // quadrupole, magnetic or electrostatic (the straight ones with non-linear kicks on, skew quadrupoles and
    // solenoids with coupling), and every electrostatic bend, quadrupole and multipole that LoadElectric takes,
    // whose matrix and thick kick are first order in the slopes and in dp/p. Off, they cross by those.
    bool OffMomentum = false;
    // The particles' dp/p is taken from the beam's reference at unit 1, not from the magnet's: their momentum in
    // units of the magnet's reference adds the energy profile's offset at the unit against that at unit 1.
    bool BeamReferenceDpP = false;
    // The passages' strengths follow the particle's own momentum: the tables hold them for a particle of dp/p
    // StrengthDpP at the unit, and one whose dp/p has since left that (a cavity's synchrotron motion, a momentum
    // kick) takes them scaled to its own momentum, as the dipole field does.
    bool OwnMomentum = false;
    double StrengthDpP = 0;
};

// Whether dp/p d has left StrengthDpP s by more than rounding: below 1e-15 the strengths stay as they are.
inline bool LeavesStrengthMomentum(double d, double s) { return !(std::fabs(d - s) <= 1e-15); }

// How a unit moves particles.
enum class TStepKind : int {
    Drift,          // x += L x', z += L z', l += R56 dp/p
    Matrix,         // the element matrix
    ThickKick,      // the matrix with the thick kicks of its sextupole and multipole components
    OrbitBend,      // a magnet's passage for the particle's own momentum (l and dp/p by the matrix)
    Identity,       // a thin multipole of order 3 and more that kicks nothing (non-linear kicks off, an order
                    // above 5, a skew one without coupling)
    ThinKick,       // a thin multipole's kick
    DipoleKick,     // a thin dipole's dispersive kick and path length
    RfBlocks,       // an RF cavity or RFQ cell by its matrix blocks
    RfExact,        // an RF cavity or RFQ cell integrated step by step at each particle's phase and momentum
    Scatter,        // a scatterer without random angles
    ScatterRandom,  // a scatterer that draws random angles: particle by particle, in the order of the particles
};

// The exact step through an RF cavity or RFQ cell from the entrance of one of its slices: the element's values
// and the integration of its slices for one phase and momentum.
struct TRfExact {
    bool Rfq = false;
    int Position = 0, Set = -1;  // the element's first unit and its cavity set
    int FirstSlice = 1;          // the slice the step starts at
    int Slices = 1, Steps = 12;
    double Length = 0;  // of the whole element, m
    // The field period [m] and the axial coordinate of the entrance [m, from the period's centre]: a cavity's
    // length and -Length / 2, an RFQ cell's vane period and its stretch of it.
    double Period = 0, Start = 0;
    double Voltage = 0, FrequencyMHz = 0, Lambda = 0, AccEff = 0, FocusFactor = 0;
    // The cavity (rfq false) or RFQ cell of which lattice position p is a slice, from p's entrance on.
    void Load(int p, bool rfq);
    struct TSliceExit {
        double X[4], Z[4];  // the transverse 2x2 matrices from the entrance, row by row
        double L, D;        // lead/lag [m] and dp/p
    };
    // The exit of slice FirstSlice for a particle entering it at lead/lag l [m] with dp/p d.
    TSliceExit Integrate(double l, double d) const;
};

// The steps of the straight magnets' lenses (LensSteps, a function of gradient and length alone) by the bits of
// both, kept as they are computed: the beamlets of a distribution meet quadrupoles of equal gradient again and
// again along a ring, each beamlet with its own scaling of it.
class TLensStepsCache {
public:
    const TLensSteps& Of(double k, double L);

private:
    struct TEntry {
        std::uint64_t K = 0, L = 0;
        bool Set = false;
        TLensSteps Steps;
    };
    static constexpr std::size_t Slots = 1024, Probes = 4;
    std::vector<TEntry> entries_;
};

// A sector or rectangular bend for a particle of its own momentum 1 + dp/p, passed as TMagnetPass takes it:
// the body integrated in the curved frame of the bend with the exact kinematics and the field expanded to its
// sextupole term (a vertical bend's sextupole strength a skew sextupole of its frame), the dipole's pole faces as
// planes that the particle crosses from the straight frames outside, the gradient's share of the faces as MAD-X's
// exact model has it. The element matrix keeps the weak focusing h^2 and the dispersion drive h at the reference
// momentum and is first order in x, x', dp/p; this step is exact in dp/p and carries the curvature's second-order
// terms, which an off-momentum closed orbit needs. Gradient and
// sextupole strength are the tables' values, already scaled to the momentum. A straight magnet (H = 0) is its
// body alone, passed the same way, a solenoid its TSolenoidPass, a magnetic helical quadrupole's slice its
// THelicalQuadPass and an electrostatic unit (an electrostatic helical quadrupole's slice too) its TElectricPass.
// A rolled magnet is crossed in its own frame, turned by the roll from the lattice's. A magnet whose unit was rebuilt
// about an off-axis orbit is crossed by its own passage between the orbit's frames at its faces (TOrbitPathMagnet).
struct TBendOrbitStep {
    bool Vertical = false;
    double Sigma = 1;  // the bend turns towards -u, u = Sigma x (Sigma z for a vertical bend)
    double H = 0, K = 0, S = 0, L = 0;
    double A = 0;  // the skew sextupole of the magnet's frame (TMagnetPass::A)
    double E1 = 0, E2 = 0;                        // face angles e [rad]
    double FringeExtent1 = 0, FringeExtent2 = 0;  // 2 gap Fint of each face [m] (TMagnetPass)
    double Roll = 0, RollCos = 1, RollSin = 0;    // the magnet's roll about its axis [rad]
    // Added to dp/p for the particle's momentum in units of the magnet's reference (the profile's offset where
    // dp/p is the beam's, see BeamReferenceDpP).
    double ProfileOffset = 0;
    // Steps of the body by the phase they advance (tracking, and every straight magnet), or by the passage's
    // length rule (the closed orbit's bends); as many for every particle either way, so that the step is smooth
    // in the coordinates.
    bool PhaseSteps = false;
    // Loads lattice position p; false for what the step does not take (no bend, no length, a reference orbit
    // off its axis, an electrostatic multipole, space-charge focusing), which keeps its matrix.
    bool Load(int p);
    // Loads lattice position p as a straight magnet: a quadrupole with a gradient or a sextupole strength, or a
    // sextupole with one, of a length, on a straight axis, without other components; false otherwise.
    bool LoadStraight(int p);
    // After LoadStraight(p): the same magnet again for the strengths now in the tables, as LoadStraight(p)
    // would load it, without its type tests and its roll, which no rescaling changes. False where it would
    // refuse the magnet.
    bool ReloadStraight(int p);
    // Loads lattice position p as a skew quadrupole of a length: the quadrupole turned by 45 degrees more than
    // its roll; false otherwise.
    bool LoadSkew(int p);
    // Loads lattice position p as a solenoid with a field and a length (TSolenoidPass), its frame turned by its
    // roll where an end is a slot (a round one is the same in every frame); false otherwise.
    bool LoadSolenoid(int p);
    // Loads lattice position p as a slice of a helical quadrupole with a gradient and a length, a magnetic one
    // (MHELQ, THelicalQuadPass) or an electrostatic one (EHELQ, TElectricPass, the gradient EQuadKOf): its
    // gradient, and the slice's period, length and axes at its entrance as HelicalSliceOf gives them, which its
    // matrix takes too; false otherwise.
    bool LoadHelical(int p);
    // Loads lattice position p as a magnet whose unit carries a usable orbit path (AxisPathUsable): a bend or a
    // straight magnet rebuilt as a bend (SBEND, RBEND), or a solenoid (SOLEN), crossed by the magnet's own passage
    // from the orbit's frame at its entry face to that at its exit face (OrbitPathPassage.h), the orbit's exit
    // found by its own passage; false otherwise.
    bool LoadPath(int p);
    // Loads lattice position p as an electrostatic unit of a length (TElectricPass): a bend in one plane without
    // a multipole component, an electrostatic dipole (EPOLE of order 1 or -1) as the bend of its frame, or, with
    // non-linear kicks on, a quadrupole (EQUAD, EPOLE of order 2, and of order -2 with coupling on, turned by 45
    // degrees more than its roll) with the multipole component its thick kick would take, or an EPOLE of order 3
    // to 5 (-3 to -5 with coupling on); false otherwise.
    bool LoadElectric(int p, bool nonlinear, bool coupling);
    // Where not 0, the lattice position whose name finds the electrostatic bend's electrode set, and whose element
    // gives a helical quadrupole's slice its period, slices and first slice (a reduced row copies a unit without
    // always keeping its name or its neighbours).
    int SetsOf = 0;
    // Where given, the lens steps of a straight magnet are taken from it.
    TLensStepsCache* Lenses = nullptr;
    // As TTrackSwitches has them: K and S hold for dp/p StrengthDpP; with OwnMomentum a particle of another
    // dp/p crosses with them scaled to its momentum.
    bool OwnMomentum = false;
    double StrengthDpP = 0;
    // x, x', z, z' of v (x' the slope dx/ds of the straight frames at the ends) through the bend for dp/p v[5].
    void Move(double v[6]) const;
    // The same for the first n particles of c, each as Move moves it alone: a straight magnet and a sector bend
    // of uniform field with both faces on the radial planes on the column steps' vector lanes, other bends
    // BendLanes of them at a time, a solenoid, a helical quadrupole and an electrostatic unit one by one.
    void MoveColumns(double* const c[6], int n) const;

private:
    // The square root of the focusing that the phase steps follow [m-1]: the curvature squared, the gradient and
    // the sextupole strength 1 cm off the axis.
    double focusing_ = 0;
    // A straight magnet without a sextupole strength: its lens, which the columns cross on the vector lanes.
    bool lensed_ = false;
    TColumnLens lens_;
    // A sector bend of uniform field with both faces on the radial planes: its arc, which the columns cross on
    // the vector lanes.
    bool sector_ = false;
    TColumnBend arc_;
    // Loaded by LoadStraight as a quadrupole (else a sextupole).
    bool quadrupole_ = false;
    // Loaded by LoadSolenoid: its passage, which the columns cross particle by particle.
    bool solenoid_ = false;
    TSolenoidPass solenoidPass_;
    void MoveSolenoid(double v[6]) const;
    // The offsets and slopes of v in the magnet's frame turned by its roll (w), and back.
    void ToRollFrame(const double v[6], double w[4]) const;
    void FromRollFrame(const double w[4], double v[6]) const;
    // Loaded by LoadHelical: its passage, which the columns cross particle by particle.
    bool helical_ = false;
    THelicalQuadPass helicalPass_;
    void MoveHelical(double v[6]) const;
    // Loaded by LoadPath: the magnet and the orbit's frame at its entry face, which the columns cross particle by
    // particle. The orbit's frame at the exit face is that of the orbit's passage for the strengths of the momentum
    // the tables hold them for (the bits of its 1 + dp/p in pathKey_), kept while that momentum stays.
    bool path_ = false;
    TOrbitPathMagnet pathMagnet_;
    TOrbitFrame pathEntry_;
    mutable bool pathExitKnown_ = false;
    mutable std::uint64_t pathKey_ = 0;
    mutable TOrbitFrame pathExit_;
    const TOrbitFrame& PathExit(double tablesMomentum) const;
    // The loaded magnet's own passage of y, its strengths (gradients, a solenoid's field) times strengths and its
    // dipole field over momentum, the particle's momentum in units of the orbit's.
    void PassPathMagnet(TMagnetState& y, double strengths, double momentum) const;
    void MovePath(double v[6]) const;
    // Loaded by LoadElectric or, for an electrostatic helical quadrupole, LoadHelical: its passage, which the
    // columns cross particle by particle, in the frame turned by Roll. The strengths of a straight unit are the
    // tables', which hold them scaled for the momentum of the tables (StrengthDpP with OwnMomentum, else the
    // particle's).
    bool electric_ = false;
    TElectricUnit electricUnit_;
    void MoveElectric(double v[6]) const;
    void SetRoll(double roll);
    void SetLens();
    bool LoadStraightAs(int p, bool quadrupole, bool roll);
    // The magnet as its passage takes it, with the steps of PhaseSteps (its dipole field set per particle).
    TMagnetPass Passage() const;
    template <int W>
    void MoveLanes(double (&v)[6][W]) const;
    // The magnet for a particle of dp/p d, its gradient and sextupole strength scaled from StrengthDpP's
    // momentum to d's.
    TBendOrbitStep ScaledFor(double d) const;
};

// Particles that TBendOrbitStep integrates side by side, so that their steps overlap.
constexpr int BendLanes = PassLanes;

// The step of one unit: its kind and values, loaded once per unit and turn.
class TUnitStep {
public:
    TStepKind Kind = TStepKind::Drift;
    int Position = 0;
    // Into the unit's frame before its own step and out of it after (with misalignments on, every unit but
    // drift-like ones and scatterers that has a shift, an angle or a tilt).
    bool Misaligned = false;
    TMisalignment Misalignment;
    // The radiation loss, added to dp/p after the step: MomentumOffset[p+1] - MomentumOffset[p].
    bool Radiates = false;
    double RadiationGain = 0;
    TRfExact Rf;
    // Where given, the lens steps of straight magnets are taken from it.
    TLensStepsCache* Lenses = nullptr;
    // Where not 0, the lattice position whose name finds the unit's electrode set (TBendOrbitStep::SetsOf).
    int SetsOf = 0;

    // The step of lattice position p as TrackElements takes it with these switches.
    void Load(int p, const TTrackSwitches& s);
    // The same when that step is a magnet's passage (OrbitBend), without reading the element matrix, which its
    // step with rows 4 does not use: LoadMatrix reads it before a step with rows 6. False when the step is of
    // another kind; then nothing usable is loaded and Load must follow.
    bool LoadPassage(int p, const TTrackSwitches& s);
    // After a load of the same position and switches that loaded a straight magnet's passage: that passage
    // for the strengths now in the tables, as LoadPassage would load it (its matrix pending). False where the
    // unit holds no such passage or LoadPassage must decide again; then nothing is changed.
    bool ReloadPassage();
    // Whether the element matrix is still to be read (after LoadPassage).
    bool MatrixPending() const { return matrixPending_; }
    // Reads the element matrix of the unit's position from the tables.
    void LoadMatrix();
    // Whether Move takes the unit (all but ScatterRandom, which TrackElements takes particle by particle).
    bool Columns() const { return Kind != TStepKind::ScatterRandom; }
    // Moves the first n particles of c through the unit; with rows 4, l and dp/p need not come out moved. A
    // scatterer writes the ScatterDone code or the code that loses each particle to status (then x, z and l
    // := LostMarker) and the transmission behind it along the particle's path to transmission, when given.
    void Move(double* const c[6], int rows, int n, int* status = nullptr, double* transmission = nullptr);

private:
    double length_ = 0, r56_ = 0;
    double dipole_[4] = {};  // a thin dipole's R26, R46, R51, R53
    bool noStraggling_ = true;
    bool matrixPending_ = false;
    // The unit's step is a straight magnet's passage (TBendOrbitStep::LoadStraight).
    bool straight_ = false;
    TColumnMatrix matrix_;
    TColumnKicks kicks_;
    TBendOrbitStep bend_;
    TThinKick thin_;
    TRfBlocks blocks_;
    // The exit of the unit's slice for the last phase and momentum met (particles of one dp/p at one phase
    // share it).
    bool rfKnown_ = false;
    std::uint64_t rfL_ = 0, rfD_ = 0;
    TRfExact::TSliceExit rfExit_{};
    void RfExactColumns(double* const c[6], int rows, int n);
    // Load, or with passageOnly LoadPassage.
    bool LoadStep(int p, const TTrackSwitches& s, bool passageOnly);
};

}  // namespace latticor
