// Speed of the element step of distribution tracking: 10,000 particles on momentum through one turn of a
// 1000-unit ring without drawing, in particles x elements per second: the linear ring of thick quadrupoles, the
// same focusing as thin quadrupoles (MPOLE of order 2, as read from MAD-X) between drifts, the linear ring with
// every quadrupole shifted and rolled, the linear ring with an RF cavity every 100 units tracked exactly, and
// the linear ring with a carbon foil in one drift that every particle crosses drawing its scattering angles in
// ten steps (1 GeV protons, slowed by the range table; 400 MeV/u carbon ions, by Bethe-Bloch);
// beside the rate of a plain 6x6 matrix applied to 10,000 vectors in a scalar loop (36 multiply-adds each) and
// to the same vectors as columns with fused multiply-adds on AVX2, the machine's reference; and one Poincare
// map turn of the same beam on the reduced lattice of that ring with ten sextupoles, in particles x reduced
// rows per second; and a beam on momentum and one of momentum spread on that ring with bends.
#include <benchmark/benchmark.h>
#include <immintrin.h>

#include <array>
#include <cmath>
#include <vector>

#include "beam/EnergyProfile.h"
#include "beam/Kinematics.h"
#include "beam/PhysicalTables.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "optics/ElementMatrices.h"
#include "tracking/Calc_Bm3.h"
#include "tracking/DistribStep.h"
#include "tracking/MapTurn.h"
#include "tracking/ReducedLattice.h"

namespace {

using namespace latticor;

constexpr int Units = 1000, Particles = 10000;

void BuildLinearRing() {
    BlankName = std::string(12, ' ');
    BlankType = std::string(5, ' ');
    MassNumber = 1;
    ChargeState = 1;
    ChargeSign = 1;
    RestMass = ProtonMass;
    double ek = 1.0, p = 0;
    ParticleKinematics(ek, p, true);
    const char* types[4] = {"QUADR", "DRIFT", "QUADR", "DRIFT"};
    const char* names[4] = {"QF", "D", "QD", "D"};
    for (int i = 1; i <= Units; ++i) {
        const int k = (i - 1) % 4;
        CopyUnitRow(i, 0);
        UnitType[i] = types[k];
        UnitName[i] = names[k];
        UnitLength[i] = k % 2 == 0 ? 0.4 : 1.0;
        QuadK[i] = k == 0 ? -1.2 : (k == 2 ? 1.2 : 0.0);
        WallsX[2 * i - 1] = WallsZ[2 * i - 1] = -0.1;
        WallsX[2 * i] = WallsZ[2 * i] = 0.1;
        ChamberShape1[i] = ChamberShape2[i] = ChamberShape3[i] = ChamberShape4[i] = 'R';
    }
    UnitCount = Units;
    for (PosTable* t : {&MisalignX, &MisalignZ, &MisalignXAngle, &MisalignZAngle, &MisalignTilt}) t->Fill(0);
    RFPresent = RFOn = ExactLongTracking = false;
    for (int i = 1; i <= Units + 1; ++i) {
        KinEnergy[i] = ek;
        Momentum[i] = p;
        Transmission[i] = 1;
    }
    ElemMatrices(false);
    WorkingWindow = "ring";
    ClosedRing = true;
    ScreenColourBackground = 0x800000;
}

// The linear ring with its quadrupoles as thin MPOLE units of order 2 (k L of the thick one) between drifts
// that take the quadrupoles' length.
void BuildThinRing() {
    BuildLinearRing();
    for (int i = 1; i <= Units; ++i) {
        if (UnitType[i] == "QUADR") {
            UnitType[i] = "MPOLE";
            MultipoleOrder[i] = 2;
            MultipoleKnL[i] = QuadK[i] * UnitLength[i];
            NormalisedDef[i] = true;
            QuadK[i] = 0;
            UnitLength[i] = 0;
        } else {
            UnitLength[i] = 1.4;
        }
    }
    ElemMatrices(false);
}

// The linear ring with every quadrupole shifted by some 20 um, tilted by some 20 urad and rolled by some 0.2 mrad.
void BuildMisalignedRing() {
    BuildLinearRing();
    for (int i = 1; i <= Units; ++i) {
        if (UnitType[i] != "QUADR") continue;
        MisalignX[i] = 2e-5 * std::sin(i), MisalignZ[i] = 2e-5 * std::cos(i);
        MisalignXAngle[i] = 2e-5 * std::sin(3.0 * i), MisalignZAngle[i] = 2e-5 * std::cos(3.0 * i);
        MisalignTilt[i] = 2e-4 * std::sin(7.0 * i);
    }
}

// The linear ring with every hundredth unit, a drift, an RF cavity of 100 kV at 10 MHz on the crest of no net
// gain, with RF on and the exact longitudinal tracking.
void BuildCavityRing() {
    BuildLinearRing();
    InstallRFStepRoutines();
    for (int i = 2; i <= Units; i += 100) {
        UnitType[i] = "RFCAV";
        UnitName[i] = "CAV";
        RFVoltage[i] = 100.0;
        RFFrequency[i] = 10.0;
        NormalisedDef[i] = false;
        SyncPhase[i] = 0;
    }
    RFPresent = RFOn = true;
    ExactLongTracking = true;
    ElemMatrices(false);
}

// The linear ring with its second unit, a drift, made a carbon foil of 0.1 mm crossed in ten steps, for the beam
// that `beam` sets.
void BuildFoilRing(void (*beam)()) {
    BuildLinearRing();
    FillPhysicalTables();
    beam();
    UnitType[2] = "SCATR";
    UnitName[2] = "FOIL";
    UnitLength[2] = 1e-4;
    TScatterSet& s = AuxScatterSets[1];
    s.Name = "FOIL";
    s.Material = "Carbon";
    s.AtomicNumber = 6;
    s.AtomicMass = 12.011;
    s.Density = 2.21;
    s.RadiationLength = 42.7;
    s.NuclearCollisionLength = 59.2;
    s.NuclearInelasticLength = 85.8;
    s.Steps = 10;
    s.Slices = 1;
    ScatterersOn = true;
    ElemMatrices(false);
}

void ProtonBeam() { IonName = "proton"; }

void CarbonBeam() {
    IonName = "Carbon";
    ParticleIndex = 16;  // the catalogue's carbon-12, whose mass number the kinematics take
    NeutronCount = 6;
    ChargeState = 6;
    RestMass = 11.174862;
    double ek = 0.4, p = 0;
    ParticleKinematics(ek, p, true);
    for (int i = 1; i <= Units + 1; ++i) {
        KinEnergy[i] = ek;
        Momentum[i] = p;
    }
}

void BuildProtonFoilRing() { BuildFoilRing(ProtonBeam); }
void BuildCarbonFoilRing() { BuildFoilRing(CarbonBeam); }

// The linear ring with every second drift a sector bend of 1 m turning by 2 pi / 250 and every hundredth unit
// from the second on a sextupole of alternating sign.
void BuildBendRing() {
    BuildLinearRing();
    for (int i = 4; i <= Units; i += 4) {
        UnitType[i] = "SBEND";
        UnitName[i] = "B";
        BendAngleX[i] = 2 * 3.141592653589793 / 250;
        NormalisedDef[i] = true;
    }
    for (int k = 0; k < 10; ++k) {
        const int i = 100 * k + 2;
        UnitType[i] = "SEXTU";
        SextK[i] = k % 2 ? -2.0 : 2.0;
    }
    ElemMatrices(false);
}

void DistributionTurn(benchmark::State& state, void (*build)(), bool misalignments, bool scatter = false,
                      double dpSpread = 0) {
    build();
    TDistributionTracker t;
    t.WithMisalignments = misalignments;
    t.AverageScatterPosition = !scatter;
    TDistributionRequest r;
    r.Kind = KindGaussian;
    r.Beamlets = Particles / ParticlesPerBeamlet;
    r.BetaX = 4, r.BetaZ = 4;
    r.TruncX = r.TruncZ = 3;
    r.Colour = 0x00FFFF;
    if (dpSpread == 0) {
        GenerateDistribution(r, t.StoredParticles, t.LiveParticles);
    } else {
        // Beamlets of one dp/p each, spread evenly over +-dpSpread.
        const int beamlets = r.Beamlets;
        r.Beamlets = 1;
        for (int b = 0; b < beamlets; ++b) {
            r.DpP = dpSpread * (2.0 * b / (beamlets - 1) - 1.0);
            GenerateDistribution(r, t.StoredParticles, t.LiveParticles);
        }
    }
    t.SimulationShown = false;
    t.CaptureNominal();
    for (auto _ : state) {
        for (int k = 0; k < Units; ++k) t.StepElement();
        // A copy: given the table entry itself, GCC stores a stale register copy back into it after the turn.
        const double x1 = ParticleX[1];
        benchmark::DoNotOptimize(x1);
    }
    if (t.LiveParticles != Particles) state.SkipWithError("particles were lost in the ring");
    state.SetItemsProcessed(state.iterations() * Units * Particles);
}

void DistributionTurn1000(benchmark::State& state) { DistributionTurn(state, BuildLinearRing, false); }
BENCHMARK(DistributionTurn1000)->Unit(benchmark::kMillisecond);
void DistributionTurnThin1000(benchmark::State& state) { DistributionTurn(state, BuildThinRing, false); }
BENCHMARK(DistributionTurnThin1000)->Unit(benchmark::kMillisecond);
void DistributionTurnMisaligned1000(benchmark::State& state) { DistributionTurn(state, BuildMisalignedRing, true); }
BENCHMARK(DistributionTurnMisaligned1000)->Unit(benchmark::kMillisecond);
void DistributionTurnCavities1000(benchmark::State& state) { DistributionTurn(state, BuildCavityRing, false); }
BENCHMARK(DistributionTurnCavities1000)->Unit(benchmark::kMillisecond);
void DistributionTurnProtonFoil1000(benchmark::State& state) {
    DistributionTurn(state, BuildProtonFoilRing, false, true);
}
BENCHMARK(DistributionTurnProtonFoil1000)->Unit(benchmark::kMillisecond);
void DistributionTurnCarbonFoil1000(benchmark::State& state) {
    DistributionTurn(state, BuildCarbonFoilRing, false, true);
}
BENCHMARK(DistributionTurnCarbonFoil1000)->Unit(benchmark::kMillisecond);
// The beam on momentum on the ring of bends and sextupoles, which every magnet crosses by its passage.
void DistributionTurnBends1000(benchmark::State& state) { DistributionTurn(state, BuildBendRing, false); }
BENCHMARK(DistributionTurnBends1000)->Unit(benchmark::kMillisecond);
// A beam of momentum spread +-2e-3 on the ring of bends and sextupoles: off momentum the bends, quadrupoles and
// sextupoles are crossed by their passages for each beamlet's momentum.
void DistributionTurnOffMomentum1000(benchmark::State& state) { DistributionTurn(state, BuildBendRing, false, false, 2e-3); }
BENCHMARK(DistributionTurnOffMomentum1000)->Unit(benchmark::kMillisecond);

void MapTurnReduced(benchmark::State& state) {
    BuildLinearRing();
    for (int k = 0; k < 10; ++k) {
        const int i = 100 * k + 2;  // a drift of every tenth of the ring becomes a weak sextupole
        UnitType[i] = "SEXTU";
        SextK[i] = k % 2 ? -2.0 : 2.0;
    }
    ElemMatrices(false);
    int map = 1;
    BuildReducedLattice(map);
    TMapTurnState s;
    TDistributionRequest r;
    r.Kind = KindGaussian;
    r.Beamlets = Particles / ParticlesPerBeamlet;
    r.BetaX = BetaX[1] > 0 ? BetaX[1] : 4, r.BetaZ = 4;
    r.TruncX = r.TruncZ = 3;
    r.Colour = 0x00FFFF;
    GenerateDistribution(r, s.StoredParticles, s.LiveParticles);
    for (auto _ : state) {
        TrackMapTurn(s);
        // A copy: given the table entry itself, GCC stores a stale register copy back into it after the turn.
        const double x1 = ParticleX[1];
        benchmark::DoNotOptimize(x1);
    }
    if (s.LiveParticles != Particles) state.SkipWithError("particles were lost in the ring");
    state.SetItemsProcessed(state.iterations() * Particles * ExtraRowsCount);
    state.counters["reduced_rows"] = ExtraRowsCount;
}
BENCHMARK(MapTurnReduced)->Unit(benchmark::kMillisecond);

void MatrixReference(benchmark::State& state) {
    std::array<double, 36> m{};
    for (int k = 0; k < 36; ++k) m[k] = (k % 7 == 0 ? 1.0 : 0.01 * (k % 5));
    std::vector<std::array<double, 6>> v(Particles);
    for (int i = 0; i < Particles; ++i)
        for (int c = 0; c < 6; ++c) v[i][c] = 1e-3 * std::sin(i + c);
    for (auto _ : state) {
        for (auto& x : v) {
            std::array<double, 6> o{};
            for (int a = 0; a < 6; ++a)
                for (int b = 0; b < 6; ++b) o[a] += m[6 * a + b] * x[b];
            x = o;
        }
        benchmark::DoNotOptimize(v.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Particles);
}
BENCHMARK(MatrixReference);

// R v over columns of n particles (n a multiple of 8), two vectors of four particles at a time, every
// multiply-add fused.
__attribute__((target("avx2,fma"))) void ColumnsTimesMatrix(const std::array<double, 36>& m,
                                                             std::array<std::vector<double>, 6>& v, int n) {
    __m256d r[36];
    for (int k = 0; k < 36; ++k) r[k] = _mm256_set1_pd(m[k]);
    for (int i = 0; i < n; i += 8) {
        __m256d x[6], y[6];
        for (int b = 0; b < 6; ++b) {
            x[b] = _mm256_loadu_pd(v[b].data() + i);
            y[b] = _mm256_loadu_pd(v[b].data() + i + 4);
        }
        for (int a = 0; a < 6; ++a) {
            __m256d s = _mm256_mul_pd(r[6 * a], x[0]), t = _mm256_mul_pd(r[6 * a], y[0]);
            for (int b = 1; b < 6; ++b) {
                s = _mm256_fmadd_pd(r[6 * a + b], x[b], s);
                t = _mm256_fmadd_pd(r[6 * a + b], y[b], t);
            }
            _mm256_storeu_pd(v[a].data() + i, s);
            _mm256_storeu_pd(v[a].data() + i + 4, t);
        }
    }
}

void MatrixReferenceSimd(benchmark::State& state) {
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
        state.SkipWithError("the processor has no AVX2 with FMA");
        return;
    }
    std::array<double, 36> m{};
    for (int k = 0; k < 36; ++k) m[k] = (k % 7 == 0 ? 1.0 : 0.01 * (k % 5));
    std::array<std::vector<double>, 6> v;
    for (int c = 0; c < 6; ++c) {
        v[c].resize(Particles);
        for (int i = 0; i < Particles; ++i) v[c][i] = 1e-3 * std::sin(i + c);
    }
    for (auto _ : state) {
        ColumnsTimesMatrix(m, v, Particles);
        benchmark::DoNotOptimize(v[0].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Particles);
}
BENCHMARK(MatrixReferenceSimd);

}  // namespace

BENCHMARK_MAIN();
