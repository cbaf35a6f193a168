// Measured closed-orbit files: one fixture per outcome and case, the placing of readings at the monitors of a
// plane, the tables left as they were by a refused file, and the outcome texts.
#include "errors/McoFile.h"

#include <filesystem>
#include <string>
#include <vector>

#include "ErrorsFixtures.h"

namespace latticor::testing {
namespace {

std::string Fixture(const std::string& name) { return std::string(LATTICOR_TEST_DATA) + "/mco/" + name; }

double X(int i) { return OrbitX[2 * i - 1]; }
double Z(int i) { return OrbitZ[2 * i - 1]; }

class McoFileTest : public ErrorsTest {
protected:
    // Drifts between the given unit types: positions 2, 4, 6, ... hold the types in order.
    static void Lattice(const std::vector<const char*>& types) {
        AddUnit("D", "DRIFT", 1.0);
        for (const char* t : types) {
            AddUnit(std::string("M") + t, t, 0.0);
            AddUnit("D", "DRIFT", 1.0);
        }
    }
};

TEST_F(McoFileTest, OutcomesOfTheFixtures) {
    struct Case {
        const char* file;
        std::vector<const char*> monitors;
        int outcome;
        std::vector<double> placed;  // outcome 1: the readings at the monitors 2, 4, 6 ...
    };
    const Case cases[] = {
        {"two-readings.mco", {"HPU", "HPU"}, McoLoaded, {0.001, -0.002}},
        {"two-readings.mco", {"HPU", "HPU", "HPU"}, McoFewerReadings, {}},
        {"two-readings.mco", {"HPU"}, McoMoreReadings, {}},
        {"no-trailing-separator.mco", {"HPU", "HVPU"}, McoLoaded, {0.001, -0.002}},
        {"x-separated.mco", {"HVPU", "HPU"}, McoLoaded, {0.001, -0.002}},
        {"one-reading.mco", {"HPU", "HPU"}, McoFewerReadings, {}},
        {"empty.mco", {"HPU"}, McoFewerReadings, {}},
        {"empty.mco", {"VPU"}, McoNoMonitors, {}},
        {"two-readings.mco", {"VPU", "VPU"}, McoNoMonitors, {}},
        {"nan-reading.mco", {"HPU", "HPU"}, McoBadReading, {}},
        {"long-reading.mco", {"HPU", "HPU"}, McoReadingTooLong, {}},
        {"joined-by-minus.mco", {"HPU", "HPU"}, McoBadReading, {}},
        {"overflow.mco", {"HPU", "HPU"}, McoBadReading, {}},
        {"lone-point.mco", {"HPU", "HPU"}, McoBadReading, {}},
        {"binary.mco", {"HPU", "HPU"}, McoBadReading, {}},
        {"no-such-file.mco", {"HPU"}, McoFileError, {}},
    };
    // Values that an earlier load left in both members of every pair of both planes.
    const auto before = [](int k) { return 1e-5 * k; };
    for (const Case& c : cases) {
        ResetAllTables();
        Lattice(c.monitors);
        for (int k = 1; k <= 2 * (UnitCount + 1); ++k) OrbitX[k] = OrbitZ[k] = before(k);
        Settings.OrbitPath = "/data/*.mco";
        int outcome = 0;
        ReadMcoFile(outcome, Fixture(c.file), true);
        EXPECT_EQ(outcome, c.outcome) << c.file << " with " << c.monitors.size() << " monitors";
        // A refused file leaves the tables as they were; a loaded one writes the monitors' readings only.
        for (int k = 1; k <= 2 * (UnitCount + 1); ++k) {
            const int i = (k + 1) / 2;
            const bool monitor = k % 2 == 1 && i % 2 == 0 && i <= UnitCount && c.outcome == McoLoaded;
            EXPECT_EQ(OrbitX[k], monitor ? c.placed[static_cast<std::size_t>(i / 2 - 1)] : before(k))
                << c.file << ": member " << k;
            EXPECT_EQ(OrbitZ[k], before(k)) << c.file << ": the other plane, member " << k;
        }
        EXPECT_EQ(Settings.OrbitPath, c.outcome == McoLoaded ? Fixture(c.file) : std::string("/data/*.mco"))
            << c.file;
    }
}

TEST_F(McoFileTest, AnHVPUReadsInBothPlanesAndOtherMonitorsOnlyInTheirOwn) {
    Lattice({"HPU", "HVPU", "VPU"});
    int outcome = 0;
    ReadMcoFile(outcome, Fixture("two-readings.mco"), true);
    ASSERT_EQ(outcome, McoLoaded);
    ReadMcoFile(outcome, Fixture("x-separated.mco"), false);
    ASSERT_EQ(outcome, McoLoaded);
    EXPECT_EQ(X(2), 0.001);
    EXPECT_EQ(X(4), -0.002);
    EXPECT_EQ(X(6), 0.0);
    EXPECT_EQ(Z(2), 0.0);
    EXPECT_EQ(Z(4), 0.001);
    EXPECT_EQ(Z(6), -0.002);
    EXPECT_EQ(OrbitX[2 * 4], 0.0) << "only the first member of a pair is written";
}

TEST_F(McoFileTest, ADirectoryCannotBeRead) {
    Lattice({"HPU"});
    int outcome = 0;
    ReadMcoFile(outcome, std::string(LATTICOR_TEST_DATA) + "/mco", true);
    EXPECT_EQ(outcome, McoFileError);
}

TEST_F(McoFileTest, EveryOutcomeHasItsOwnText) {
    const struct {
        int outcome;
        const char* text;
    } cases[] = {
        {McoLoaded, "Monitor readings succesfully loaded."},
        {McoFileError, "File manipulation error."},
        {McoNoSpace, "Insufficient space."},
        {McoBadReading, "A reading is not a valid number."},
        {McoFewerReadings, "Fewer readings than monitors."},
        {McoMoreReadings, "More readings than monitors."},
        {McoReadingTooLong, "A reading is longer than 32 characters."},
        {McoNoMonitors, "The lattice has no monitor of this plane: there is nowhere to put readings."},
    };
    for (const auto& c : cases) EXPECT_EQ(McoOutcomeText(c.outcome), c.text) << c.outcome;
    EXPECT_EQ(std::string(McoUserAbortText), "File not opened. User abort");
}

}  // namespace
}  // namespace latticor::testing
