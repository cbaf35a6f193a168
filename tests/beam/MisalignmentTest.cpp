// Misaligned units on the trackers' roads: the exit of shifted and turned magnets against MAD-X, field-free units
// that give back every ray, a cut unit that stays one turned body, abutting magnets of one series that turn each
// about its own entrance, and the slices of an element that its set divides, one body.
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "BeamFixtures.h"
#include "OrbitFixtures.h"
#include "beam/EnergyProfile.h"
#include "beam/ParticleColumns.h"
#include "beam/PhysicalTables.h"
#include "beam/Tracker.h"
#include "beam/UnitSteps.h"
#include "core/FileTestSupport.h"
#include "core/GroupCodes.h"
#include "core/LatticeFile.h"
#include "core/MagnetSlices.h"
#include "core/Reset.h"
#include "core/Subdivision.h"
#include "optics/ElementMatrices.h"

namespace latticor::testing {
namespace {

class MisalignmentTest : public FileTest {};

struct TOffsets {
    double X, Z, XAngle, ZAngle, Tilt;
};

void Misalign(int i, const TOffsets& m) {
    MisalignX[i] = m.X, MisalignZ[i] = m.Z, MisalignXAngle[i] = m.XAngle, MisalignZAngle[i] = m.ZAngle;
    MisalignTilt[i] = m.Tilt;
}

std::string Describe(const TOffsets& m) {
    std::ostringstream s;
    s << "dx " << m.X << " dz " << m.Z << " theta " << m.XAngle << " phi " << m.ZAngle << " psi " << m.Tilt;
    return s.str();
}

// Saves the lattice as the save of version 4.0 writes it and opens the file again into reset lattice tables.
void SaveAndOpen(const std::string& file) {
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(file, status, false, 0);
    ASSERT_EQ(status, 0);
    ResetLatticeData(0, false);
    ReadLatticeFile(file, status, false);
    ASSERT_EQ(status, 0);
}

// x, x', z, z', l at the exit of positions first..last tracked from v by the trajectory tracker.
std::vector<double> Tracked(int first, int last, const std::vector<double>& v, bool coupling = true) {
    OrbitX[2 * first - 1] = v[0], OrbitX[2 * first] = v[1], OrbitZ[2 * first - 1] = v[2];
    OrbitZ[2 * first] = v[3], OrbitLong[2 * first - 1] = v[4], OrbitLong[2 * first] = 0;
    TrackElements(first, last + 1, false, coupling, true, true, false, false, true);
    const int e = last + 1;
    return {OrbitX[2 * e - 1], OrbitX[2 * e], OrbitZ[2 * e - 1], OrbitZ[2 * e], OrbitLong[2 * e - 1]};
}

TEST_F(MisalignmentTest, ExitOfAShiftedAndTurnedMagnetIsMadxs) {
    // MAD-X turns a magnet about its entrance, its exit going with it: a 1 m quadrupole turned by 1 mrad has its
    // exit 1 mm off the lattice's axis, and a particle on the lattice's axis leaves it ~L theta from where it
    // would be if only the slopes turned. The trajectory tracker and the column step (both vector paths, a
    // column of particles wider than a vector) must agree with it.
    std::ifstream in(std::string(LATTICOR_TEST_DATA) + "/madx_misaligned_units.txt");
    ASSERT_TRUE(in) << "reference file";
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string kind;
        double L, strength, tilt, px, py;
        TOffsets m;
        double expect[4];
        s >> kind >> L >> strength >> tilt >> m.X >> m.Z >> m.XAngle >> m.ZAngle >> m.Tilt >> expect[0] >> px >>
            expect[2] >> py;
        ASSERT_TRUE(s) << line;
        ++rows;
        // MAD-X's px, py are momenta per p0: on momentum the slopes are px / pz with pz = sqrt(1 - px^2 - py^2).
        const double pz = std::sqrt(1 - px * px - py * py);
        expect[1] = px / pz, expect[3] = py / pz;
        SCOPED_TRACE(kind + " L " + std::to_string(L) + " tilt " + std::to_string(tilt) + " " + Describe(m));
        const bool bend = kind == "SBEND";
        // A bend rolled by -pi/2 is the vertical bend that turns upwards: it is built both ways.
        const bool upwards = bend && std::fabs(tilt + std::numbers::pi / 2) < 1e-15;
        for (bool vertical : upwards ? std::vector<bool>{false, true} : std::vector<bool>{false}) {
            SCOPED_TRACE(vertical ? "vertical bend" : "as given");
            UnitCount = 0;
            SetNamedBeam(1, 1.0);
            const int u = AddUnit("U", bend ? "SBEND" : "QUADR", L);
            if (!bend) QuadK[u] = -strength;  // focusing quadrupoles have negative k here
            else if (vertical) BendAngleZ[u] = strength;
            else BendAngleX[u] = strength;
            RollAngle[u] = vertical ? 0.0 : tilt;
            Misalign(u, m);
            ASSERT_NO_FATAL_FAILURE(PrepareMatrices());
            // Both codes are first order in the coordinates, MAD-X's frame changes and momenta apart from these
            // exact rays and slopes by terms of second order in the mm-sized offsets and mrad angles (~1e-9 m), and
            // its bend map carries the curvature's second-order terms (h L^2 x z' ~ 4e-8 m here) that the element
            // matrix leaves out; the faults these catch are the lever arm L theta, 1e-4 m and more.
            const double tolerance = bend ? 5e-8 : 5e-9;
            TUnitStep step;
            step.Load(1, {false, true, true, true, true});
            ASSERT_TRUE(step.Misaligned);
            for (bool baseline : {true, false}) {
                const std::string path = baseline ? "SSE2" : "AVX2";
                UseBaselineColumns(baseline);
                const std::vector<double> t = Tracked(1, 1, {0, 0, 0, 0, 0});
                for (int r = 0; r < 4; ++r)
                    ExpectClose(t[r], expect[r], 0, tolerance, path + " row " + std::to_string(r));
                constexpr int n = 9;
                double v[6][n] = {};
                double* const c[6] = {v[0], v[1], v[2], v[3], v[4], v[5]};
                step.Move(c, 6, n);
                for (int j = 0; j < n; ++j)
                    for (int r = 0; r < 5; ++r) EXPECT_EQ(v[r][j], t[r]) << path << " column " << j << " row " << r;
            }
            UseBaselineColumns(false);
        }
    }
    EXPECT_EQ(rows, 15) << "every reference row read";
}

TEST_F(MisalignmentTest, FieldFreeUnitGivesBackEveryRay) {
    // A unit without a field acts on no particle, however it is placed: the frame change into its turned frame
    // and the one out of it leave every ray as it runs in the lattice.
    struct Unit {
        const char* Type;
        bool Coupling;  // skew quadrupoles and solenoids without coupling are drifts
        bool Frames;    // whether the step takes the misalignment's frames
    };
    const Unit units[] = {{"QUADR", true, true},  {"SEXTU", true, true}, {"SKEWQ", false, true},
                          {"SOLEN", false, true}, {"DRIFT", true, false}};
    const TOffsets offsets[] = {{0, 0, 1e-3, 0, 0},       {0, 0, 0, -2e-3, 0},         {1e-3, -2e-3, 0, 0, 0.3},
                                {0, 0, 0, 0, -0.4},       {2e-3, 1e-3, 1e-3, -1e-3, 0.2}, {-1e-3, 0, 5e-3, 4e-3, 1.0}};
    const std::vector<double> rays[] = {
        {0, 0, 0, 0, 0}, {1e-3, -2e-3, 5e-4, 1e-3, 1e-4}, {-4e-3, 3e-3, 2e-3, -1e-3, 0}};
    const double L = 1.5;
    for (const Unit& unit : units)
        for (const TOffsets& m : offsets) {
            SCOPED_TRACE(std::string(unit.Type) + " " + Describe(m));
            UnitCount = 0;
            SetNamedBeam(1, 1.0);
            AddUnit("U", unit.Type, L);
            ASSERT_NO_FATAL_FAILURE(PrepareMatrices());
            for (const std::vector<double>& ray : rays) {
                Misalign(1, {0, 0, 0, 0, 0});
                const std::vector<double> plain = Tracked(1, 1, ray, unit.Coupling);
                Misalign(1, m);
                const std::vector<double> t = Tracked(1, 1, ray, unit.Coupling);
                // the rays cross the turned planes in rounded products of mm-sized values
                for (int r = 0; r < 4; ++r) ExpectClose(t[r], plain[r], 0, 1e-17, "row " + std::to_string(r));
                // The path takes the lattice axis' drifts to the turned entrance plane (at s_in) and from the turned
                // exit plane (at s_in + L / n_s, n_s = cos theta cos phi the s share of the unit's axis), while the
                // unit's step counts its length L for the axis' L / n_s inside it: l gains L (1 / n_s - 1), the
                // path of the slope the steps leave out. A drift's step takes no frames at all.
                const auto versine = [](double a) { return 2 * std::sin(a / 2) * std::sin(a / 2); };  // 1 - cos a
                const double ns = std::cos(m.XAngle) * std::cos(m.ZAngle);
                const double gain =
                    unit.Frames ? L * (versine(m.XAngle) + std::cos(m.XAngle) * versine(m.ZAngle)) / ns : 0.0;
                // the turned exit plane's distance is a difference of metre-sized lengths, rounded to ~1e-16 m
                ExpectClose(t[4], plain[4] + gain, 0, 1e-15, "path");
            }
        }
}

TEST_F(MisalignmentTest, CutUnitStaysOneTurnedBody) {
    // A unit cut into slices, each slice with the unit's misalignment, is still the one body turned about the
    // unit's entrance: the slices' frames follow the body through every slice, for bends in either plane and
    // rolled units, with the face slices' marked names.
    struct Case {
        const char* Type;
        double Angle, Roll, Edge;
        bool Vertical;
    };
    const Case cases[] = {{"SBEND", 0.3, 0, 0, false},   {"SBEND", -0.2, 0.4, 0.1, false}, {"SBEND", 0.25, 0, 0, true},
                          {"QUADR", 0, 0.3, 0, false},   {"EBEND", 0.2, 0, 0, false}};
    const TOffsets offsets[] = {{0, 0, 1e-3, 0, 0}, {0, 0, 0, 1e-3, 0}, {1e-3, -5e-4, 5e-4, -8e-4, 0.02}};
    for (const Case& k : cases)
        for (const TOffsets& m : offsets) {
            SCOPED_TRACE(std::string(k.Type) + " roll " + std::to_string(k.Roll) + (k.Vertical ? " vertical " : " ") +
                         Describe(m));
            UnitCount = 0;
            SetNamedBeam(1, 1.0);
            AddUnit("D", "DRIFT", 0.5);
            const int u = AddUnit("B", k.Type, 2.0);
            AddUnit("D", "DRIFT", 0.5);
            QuadK[u] = -0.3;
            if (std::string(k.Type) == "SBEND") (k.Vertical ? BendAngleZ : BendAngleX)[u] = k.Angle;
            if (std::string(k.Type) == "EBEND") EBendAngleX[u] = k.Angle;
            NormalisedDef[u] = true;
            EdgeAngle1[u] = EdgeAngle2[u] = k.Edge;
            RollAngle[u] = k.Roll;
            Misalign(u, m);
            ASSERT_NO_FATAL_FAILURE(PrepareMatrices());
            const std::vector<double> ray = {1e-3, -2e-4, -5e-4, 3e-4, 0};
            const std::vector<double> whole = Tracked(1, UnitCount, ray);
            int status = 0;
            SubdivideUnits(status, u, false, 0.0, 4);
            ASSERT_EQ(status, 1);
            ASSERT_EQ(UnitCount, 6);
            ASSERT_NO_FATAL_FAILURE(PrepareMatrices());
            const std::vector<double> cut = Tracked(1, UnitCount, ray);
            // the slices' matrices and frames round apart from the whole unit's in the last bits
            for (int r = 0; r < 5; ++r) ExpectClose(cut[r], whole[r], 0, 1e-15, "row " + std::to_string(r));
        }
}

TEST_F(MisalignmentTest, AbuttingMagnetsTurnEachAboutItsEntranceAndACutMagnetAsOne) {
    // Two quadrupoles of one series side by side, as the editor makes them, each turned about its own entrance as
    // MAD-X turns every element; a quadrupole of their joint length cut into two slices, one body as MAD-X's
    // uncut magnet. Each holds through a save and an open of the lattice file, and when the two quadrupoles are
    // cut in turn, each into slices of its own.
    std::ifstream in(std::string(LATTICOR_TEST_DATA) + "/madx_misaligned_bodies.txt");
    ASSERT_TRUE(in) << "reference file";
    const std::vector<double> ray = {1.1e-3, 2e-4, -5e-4, 3e-4, 0};
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string kind, code;
        TOffsets m;
        double expect[4], px, py;
        s >> kind >> code >> m.X >> m.Z >> m.XAngle >> m.ZAngle >> m.Tilt >> expect[0] >> px >> expect[2] >> py;
        ASSERT_TRUE(s) << line;
        if (code != "TRACK") continue;
        ++rows;
        const double pz = std::sqrt(1 - px * px - py * py);
        expect[1] = px / pz, expect[3] = py / pz;
        const bool two = kind == "TWO_QUADRUPOLES";
        const auto build = [&] {
            UnitCount = 0;
            SetNamedBeam(1, 1.0);
            for (int k = 0; k < (two ? 2 : 1); ++k) QuadK[AddUnit("Q", "QUADR", two ? 1.0 : 2.0)] = -0.5;
            if (!two) {
                int status = 0;
                SubdivideUnits(status, 1, false, 0.0, 2);
                ASSERT_EQ(status, 1);
            }
            ASSERT_EQ(UnitCount, 2);
        };
        const auto exitRay = [&](const std::string& road) {
            SCOPED_TRACE(kind + " " + Describe(m) + ", " + road);
            for (int i = 1; i <= UnitCount; ++i) Misalign(i, m);
            ASSERT_NO_FATAL_FAILURE(PrepareMatrices());
            const std::vector<double> t = Tracked(1, UnitCount, ray);
            // first order in the coordinates, as the single magnets against MAD-X: terms of second order in the
            // mm-sized offsets and mrad angles apart (~1e-9 m); the fault is the lever arm of a joint body, 2e-4 m
            for (int r = 0; r < 4; ++r) ExpectClose(t[r], expect[r], 0, 1e-8, "row " + std::to_string(r));
        };
        ASSERT_NO_FATAL_FAILURE(build());
        exitRay("as built");
        ASSERT_NO_FATAL_FAILURE(SaveAndOpen(Path("bodies.lat")));
        ASSERT_EQ(UnitCount, 2);
        exitRay("saved and opened");
        int status = -1;
        SubdivideUnits(status, 1, false, 0.0, 2);
        ASSERT_EQ(status, 1);
        ASSERT_EQ(UnitCount, 4);
        exitRay("each magnet cut again");
    }
    EXPECT_EQ(rows, 4) << "every reference ray read";
}

TEST_F(MisalignmentTest, SlicesOfAnElementItsSetDividesTurnAsOneBody) {
    // An RF cavity of three slices, its rows typed one after the other as the slices of its set, misaligned as a
    // whole, is the one body of the whole cavity, whose exit is where the cavity's own exit goes: as the cavity of
    // one slice with the same steps, on either RF road. Two such cavities of one name side by side are two bodies,
    // each turned about its own entrance as two cavities of one slice; each holds through a save and an open.
    FillPhysicalTables();
    InstallRFStepRoutines();
    const TOffsets m = {1e-3, -5e-4, 2e-3, -1e-3, 0.02};
    const std::vector<double> ray = {1e-3, 1e-4, -5e-4, 2e-4, 0};
    const auto cavities = [&](int count, int slices, bool exact) {
        UnitCount = 0;
        SetNamedBeam(1, 0.2);
        AddUnit("D", "DRIFT", 0.5);
        for (int k = 0; k < count; ++k) AddSlicedCavity(slices, 12, 4000.0, 100.0, -0.86, 0.15);
        ExactLongTracking = exact;
        AddUnit("D", "DRIFT", 0.5);
        MarkElementGroups();
        for (int i = 2; i < UnitCount; ++i) Misalign(i, m);
        int status = 0;
        EnergyProfile(status, true);
        ElemMatrices(false);
        return Tracked(1, UnitCount, ray);
    };
    for (bool exact : {true, false})
        for (int count : {1, 2}) {
            SCOPED_TRACE(std::to_string(count) + (exact ? " cavity tracked exactly" : " cavity by its blocks"));
            const std::vector<double> whole = cavities(count, 1, exact);
            const std::vector<double> sliced = cavities(count, 3, exact);
            // the slices' steps and frames round apart from the whole cavity's; the fault, each slice turned about
            // its own entrance, is 4e-6 m and 7e-6 rad
            for (int r = 0; r < 4; ++r) ExpectClose(sliced[r], whole[r], 0, 1e-15, "row " + std::to_string(r));
            EXPECT_EQ(WrittenFormat(4.0), count == 1 ? 4.0 : 4.2) << "the second cavity is named a magnet of its own";
            ASSERT_NO_FATAL_FAILURE(SaveAndOpen(Path("cavities.lat")));
            RFOn = true, ExactLongTracking = exact;
            for (int i = 2; i < UnitCount; ++i) Misalign(i, m);
            ASSERT_NO_FATAL_FAILURE(PrepareMatrices());
            const std::vector<double> opened = Tracked(1, UnitCount, ray);
            for (int r = 0; r < 4; ++r) ExpectClose(opened[r], whole[r], 0, 1e-15, "opened, row " + std::to_string(r));
        }
}

TEST_F(MisalignmentTest, SlicesOfEveryKindThatItsSetDividesAreOneBodyWithoutTheRecord) {
    // The slices of a magnetic and an electrostatic helical quadrupole and of an RFQ cell, their rows typed one
    // after the other (no record of a cut), turn as the one body that the same rows recorded as slices of one
    // magnet are. (Wigglers and helical dipoles pass the particles as drifts: no body changes their rays.)
    FillPhysicalTables();
    InstallRFStepRoutines();
    const TOffsets m = {1e-3, -5e-4, 2e-3, -1e-3, 0.02};
    const std::vector<double> ray = {1e-3, 1e-4, -5e-4, 2e-4, 0};
    for (const std::string type : {"MHELQ", "EHELQ", "RFQC1"}) {
        SCOPED_TRACE(type);
        UnitCount = 0;
        const bool rfq = type == "RFQC1";
        // The electrostatic one for C4+ of 5 MeV/u; the RFQ cell of two slices, half its vane period at 50 MeV.
        if (type == "EHELQ") SetCarbonBeam(0.005, 4);
        else SetNamedBeam(1, rfq ? 0.05 : 1.0);
        AddUnit("D", "DRIFT", 0.5);
        const int slices = rfq ? 2 : 3;
        for (int j = 0; j < slices; ++j) {
            const int i = AddUnit("E", type, rfq ? 0.05 : 0.25);
            QuadK[i] = -1.2, EQuadK[i] = 1.5;
            RFVoltage[i] = 100, RFFrequency[i] = 470, VaneModulation[i] = 1.5, HalfGap[i] = 0.005;
            NormalisedDef[i] = !rfq;
            RollAngle[i] = rfq ? 0.0 : 0.4 * j;
        }
        AddUnit("D", "DRIFT", 0.5);
        if (rfq) {
            SyncPhase[2] = -0.5;
            AuxRFQData.Slices = slices;
            RFOn = ExactLongTracking = true;
        } else {
            AuxHelQuadSets[1] = {"E", {}, slices, 0.75, 1.0, 1};
        }
        MarkElementGroups();
        for (int i = 2; i < UnitCount; ++i) Misalign(i, m);
        int status = 0;
        EnergyProfile(status, true);
        ElemMatrices(false);
        const std::vector<double> typed = Tracked(1, UnitCount, ray);
        for (int i = 3; i < UnitCount; ++i) SliceOfPrevious[i] = true;
        const std::vector<double> recorded = Tracked(1, UnitCount, ray);
        // one computation; the fault, each slice turned about its own entrance, is 1e-6 m and more
        for (int r = 0; r < 4; ++r) ExpectClose(typed[r], recorded[r], 0, 1e-17, "row " + std::to_string(r));
    }
}

}  // namespace
}  // namespace latticor::testing
