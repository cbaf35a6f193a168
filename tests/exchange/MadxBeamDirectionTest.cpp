// A MAD-X beam of BV=-1 (LHC beam 2), for which MAD-X turns the sign of every magnet's field: the reader gives
// MAD-X's elements and optics (the numbers of tests/data/madx_reader_reference.txt, job ring_bv_job.madx).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "beam/OrbitBumps.h"
#include "core/Globals.h"
#include "optics/Chromaticity.h"

namespace latticor::testing {
namespace {

class MadxBeamDirectionTest : public LatticorTest {};

// MAD-X prints 16 digits; the two programs' products over a ring differ in their last few bits.
constexpr double TwissRel = 1e-10;

struct TReadUnit {
    TUnitRow Row;
    double KickX = 0, KickZ = 0;
};

// The units of the definition read as the only member of a line, behind the beam statement.
std::vector<TReadUnit> ReadUnits(const std::string& beam, const std::string& definition, bool strict) {
    ResetAllTables();
    DecodeText(beam + "\ne: " + definition + ";\nl: line=(e);", strict);
    std::vector<TReadUnit> units;
    for (int i = 1; i <= UnitCount; ++i) units.push_back({RowOf(i), KickMemory[2 * i - 1], KickMemory[2 * i]});
    return units;
}

void ExpectSameUnits(const std::vector<TReadUnit>& a, const std::vector<TReadUnit>& b, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const TUnitRow &x = a[k].Row, &y = b[k].Row;
        const std::string at = what + " unit " + std::to_string(k + 1);
        EXPECT_EQ(x.Name, y.Name) << at;
        EXPECT_EQ(x.Type, y.Type) << at;
        const double pairs[][2] = {{x.Length, y.Length}, {x.AngleX, y.AngleX}, {x.AngleZ, y.AngleZ},
                                   {x.Edge1, y.Edge1},   {x.Edge2, y.Edge2},   {x.K, y.K},
                                   {x.KK, y.KK},         {x.ThinKL, y.ThinKL}, {x.KnL, y.KnL},
                                   {x.Solenoid, y.Solenoid}, {x.Voltage, y.Voltage}, {x.Frequency, y.Frequency},
                                   {x.Phase, y.Phase},   {x.Roll, y.Roll},     {a[k].KickX, b[k].KickX},
                                   {a[k].KickZ, b[k].KickZ}};
        for (const auto& p : pairs) ExpectClose(p[0], p[1], 1e-15, 1e-17, at);
        EXPECT_EQ(x.Order, y.Order) << at;
    }
}

// Every element of BV=-1 reads as MAD-X's TWISS takes it: the element of the opposite fields and angle, with
// edge angles that keep its edge focusing, read for BV=1; a cavity's LAG becomes 0.5 - LAG. Before, the elements
// were read as written.
TEST_F(MadxBeamDirectionTest, EveryFieldTurnsAsMadxTurnsIt) {
    const std::string reversed = "beam, particle=proton, energy=2, bv=-1;";
    const std::string ahead = "beam, particle=proton, energy=2;";
    const struct {
        std::string definition, asTurned;
    } cases[] = {
        {"quadrupole, l=0.5, k1=0.3, tilt=0.1", "quadrupole, l=0.5, k1=-0.3, tilt=0.1"},
        {"quadrupole, l=0.5, k1s=0.2", "quadrupole, l=0.5, k1s=-0.2"},
        {"sextupole, l=0.2, k2=1.5, k2s=0.5", "sextupole, l=0.2, k2=-1.5, k2s=-0.5"},
        {"sbend, l=2, angle=0.2, e1=0.05, e2=0.1, k1=0.01, k2=0.2, hgap=0.02, fint=0.5",
         "sbend, l=2, angle=-0.2, e1=-0.05, e2=-0.1, k1=-0.01, k2=-0.2, hgap=0.02, fint=0.5"},
        // MAD-X adds the half angle of the turned bend to the faces of an RBEND while its edge focusing keeps the
        // curvature as written: the SBEND of the turned angle and faces of +ANGLE/2, whose TWISS MAD-X 5.09.03
        // gives the same tunes to 16 digits in a FODO ring.
        {"rbend, l=2, angle=0.2", "sbend, l=2.0033372263269555, angle=-0.2, e1=0.1, e2=0.1"},
        {"solenoid, l=1, ks=0.3", "solenoid, l=1, ks=-0.3"},
        {"multipole, knl={0.001, 0.02, 0.3}, ksl={0, 0.01}", "multipole, knl={-0.001, -0.02, -0.3}, ksl={0, -0.01}"},
        {"multipole, k2l=0.3", "multipole, k2l=-0.3"},
        {"hkicker, kick=0.001", "hkicker, kick=-0.001"},
        {"vkicker, l=0.4, kick=0.002, cvkick=0.001", "vkicker, l=0.4, kick=-0.002, cvkick=-0.001"},
        {"kicker, hkick=0.001, vkick=0.002, chkick=0.003, tilt=0.2",
         "kicker, hkick=-0.001, vkick=-0.002, chkick=-0.003, tilt=0.2"},
        {"rfcavity, l=0, volt=1, lag=0.1, harmon=4", "rfcavity, l=0, volt=1, lag=0.4, harmon=4"},
    };
    for (bool strict : {false, true})
        for (const auto& c : cases) {
            const std::string what = c.definition + (strict ? " strict" : " normal");
            const std::vector<TReadUnit> read = ReadUnits(reversed, c.definition, strict);
            ExpectSameUnits(read, ReadUnits(ahead, c.asTurned, strict), what);
        }
    // The list says what the reader did.
    ResetAllTables();
    const TMadxDecodeResult r = DecodeText(reversed + "\nq: quadrupole, l=1, k1=0.1;\nl: line=(q);", false);
    EXPECT_EQ(r.Messages.front(),
              "BEAM BV=-1: MAD-X turns the sign of every magnet's field for a beam of BV=-1, the bends' angles and the "
              "correctors' kicks included, and takes an RF cavity's LAG as 0.5 - LAG; the elements are read so, as "
              "MAD-X's TWISS takes them.");
    ResetAllTables();
    const TMadxDecodeResult half = DecodeText(ahead + "\nbeam, bv=0.5;\nq: quadrupole, l=1, k1=0.1;\nl: line=(q);", false);
    EXPECT_EQ(QuadK[1], -0.1);
    EXPECT_NE(std::find(half.Messages.begin(), half.Messages.end(),
                        "BEAM BV=0.5: MAD-X's BV is 1 or -1 (it multiplies the magnets' fields); read as BV=1."),
              half.Messages.end());
}

// A ring SAVEd with its beam of BV=-1: MAD-X's tunes, betas, dispersion and closed orbit, and the chromaticity
// of PTC's exact model of the ring turned by hand. Before, the ring was read as written: q1 0.1153 where MAD-X's is
// 0.3392.
TEST_F(MadxBeamDirectionTest, ARingOfBeamTwoHasMadxOptics) {
    const TMadxDecodeResult r = DecodeFixture("ring_bv.madx", false);
    ASSERT_EQ(r.ResultCode, MadxDecoded);
    // The design orbit's optics, which the correctors' kicks leave as they are.
    ASSERT_TRUE(AnalyseRingOptics());
    ExpectClose(TuneX, MadxReference("ring_bv.q1"), TwissRel, 0, "q1");
    ExpectClose(TuneZ, MadxReference("ring_bv.q2"), TwissRel, 0, "q2");
    ExpectClose(BetaX[1], MadxReference("ring_bv.betx"), TwissRel, 0, "betx");
    ExpectClose(BetaZ[1], MadxReference("ring_bv.bety"), TwissRel, 0, "bety");
    // MAD-X's dispersion and chromaticity are per PT = beta dp/p.
    const double beta = Momentum[1] * MassNumber / std::hypot(Momentum[1] * MassNumber, RestMass);
    ExpectClose(DispX[1], beta * MadxReference("ring_bv.dx"), TwissRel, 0, "dx");
    // MAD-X's TWISS of BV=-1 takes the faces' second-order terms with the curvature as written and gives 2.362 and
    // -11.48 per dp/p; PTC's integration of 20 steps per magnet agrees with the program's to 1e-10.
    RingChromaticity();
    ExpectClose(ChromX, beta * MadxReference("ring_bv.ptc.dq1"), 1e-8, 0, "dQx/(dp/p)");
    ExpectClose(ChromZ, beta * MadxReference("ring_bv.ptc.dq2"), 1e-8, 0, "dQz/(dp/p)");
    // The linear orbit of the kicks, against MAD-X's of the ring without its sextupoles, whose second-order terms
    // of the bends move its orbit by some 1e-5 of it.
    int status = 0;
    ClosedOrbitFromKicks(status);
    ASSERT_EQ(status, OrbitDone);
    ExpectClose(OrbitX[1], MadxReference("ring_bv.x"), 5e-5, 0, "x");
    ExpectClose(OrbitZ[1], MadxReference("ring_bv.y"), 5e-5, 0, "y");
}

}  // namespace
}  // namespace latticor::testing
