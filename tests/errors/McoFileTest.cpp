// Measured closed-orbit files: one fixture per outcome and case, the placing of readings at the monitors of a
// plane, what a failure keeps, and the outcome texts.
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
        std::vector<double> placed;  // readings expected at the monitors 2, 4, 6 ... (NaN: untouched, 0)
    };
    const Case cases[] = {
        {"two-readings.mco", {"HPU", "HPU"}, McoLoaded, {0.001, -0.002}},
        {"two-readings.mco", {"HPU", "HPU", "HPU"}, McoFewerReadings, {0.001, -0.002, 0}},
        {"two-readings.mco", {"HPU"}, McoMoreReadings, {0.001}},
        {"no-trailing-separator.mco", {"HPU", "HVPU"}, McoLoaded, {0.001, -0.002}},
        {"x-separated.mco", {"HVPU", "HPU"}, McoLoaded, {0.001, -0.002}},
        {"one-reading.mco", {"HPU", "HPU"}, McoFewerReadings, {0.004, 0}},
        {"empty.mco", {"HPU"}, McoFewerReadings, {0}},
        {"empty.mco", {"VPU"}, McoNoMonitors, {0}},
        {"two-readings.mco", {"VPU", "VPU"}, McoNoMonitors, {0, 0}},
        {"nan-reading.mco", {"HPU", "HPU"}, McoBadReading, {0.001, 0}},
        {"long-reading.mco", {"HPU", "HPU"}, McoReadingTooLong, {0.001, 0}},
        {"joined-by-minus.mco", {"HPU", "HPU"}, McoBadReading, {0.001, 0}},
        {"overflow.mco", {"HPU", "HPU"}, McoBadReading, {0.001, 0}},
        {"lone-point.mco", {"HPU", "HPU"}, McoBadReading, {0.001, 0}},
        {"binary.mco", {"HPU", "HPU"}, McoBadReading, {0, 0}},
        {"no-such-file.mco", {"HPU"}, McoFileError, {0}},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        Lattice(c.monitors);
        Settings.OrbitPath = "/data/*.mco";
        int outcome = 0;
        ReadMcoFile(outcome, Fixture(c.file), true);
        EXPECT_EQ(outcome, c.outcome) << c.file << " with " << c.monitors.size() << " monitors";
        for (std::size_t k = 0; k < c.placed.size(); ++k)
            EXPECT_EQ(X(2 * static_cast<int>(k) + 2), c.placed[k]) << c.file << " monitor " << k + 1;
        for (int i = 1; i <= UnitCount + 1; i += 2) EXPECT_EQ(X(i), 0.0) << c.file << ": drift " << i;
        for (int i = 1; i <= UnitCount + 1; ++i) EXPECT_EQ(Z(i), 0.0) << c.file << ": the other plane";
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
