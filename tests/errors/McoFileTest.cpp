// Measured closed-orbit files: one fixture per outcome and case, the placing of readings at the monitors of a
// plane, the tables left as they were by a refused file, and the outcome texts.
#include "errors/McoFile.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ErrorsFixtures.h"
#include "core/TextFileIO.h"
#include "platform/FileAccess.h"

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
        {"no-trailing-separator.mco", {"HPU", "HVPU"}, McoLoaded, {0.001, -0.002}},  // of one form
        {"no-trailing-separator.mco", {"HPU"}, McoMoreReadings, {}},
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

// A file cut anywhere is refused, also inside its last reading (-2.1967E-03 cut to -2.1967 would be a reading of
// 2.2 m), with the line where reading stopped; the tables stay as they were.
TEST_F(McoFileTest, AFileCutAnywhereIsRefusedWithItsLine) {
    Lattice({"HPU", "HPU", "HPU"});
    const std::string whole = "1.5E-04\r\n-3.25E-04\r\n-2.1967E-03\r\n";
    const std::string path =
        (std::filesystem::temp_directory_path() / ("latticor_cut_" + std::to_string(::getpid()) + ".mco")).string();
    const auto WriteFile = [](const std::string& p, const std::string& content) {
        std::ofstream(p, std::ios::binary) << content;
    };
    for (std::size_t cut = 1; cut < whole.size() - 2; ++cut) {
        SCOPED_TRACE(whole.substr(0, cut));
        WriteFile(path, whole.substr(0, cut));
        for (int k = 1; k <= 2 * (UnitCount + 1); ++k) OrbitX[k] = 7.0;
        int outcome = 0, fileStatus = -1, line = -1;
        ReadMcoFile(outcome, path, true, &fileStatus, &line);
        EXPECT_TRUE(outcome == McoLastLineOpen || outcome == McoFewerReadings) << outcome;
        EXPECT_EQ(fileStatus, 0);
        // The line of the open reading, or the last line: CR LF and a lone CR each end one.
        const std::string text = whole.substr(0, cut);
        int ends = 0;
        for (std::size_t k = 0; k < text.size(); ++k)
            ends += text[k] == '\n' || (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n'));
        const bool open = text.back() != '\n' && text.back() != '\r';
        EXPECT_EQ(line, open ? ends + 1 : ends);
        for (int k = 1; k <= 2 * (UnitCount + 1); ++k) ASSERT_EQ(OrbitX[k], 7.0) << k;
    }
    for (const std::string& end : {whole, whole.substr(0, whole.size() - 1)}) {
        WriteFile(path, end);
        int outcome = 0;
        ReadMcoFile(outcome, path, true);
        EXPECT_EQ(outcome, McoLoaded);
        EXPECT_EQ(X(6), -2.1967E-03);
    }
    std::filesystem::remove(path);
}

// Readings from control systems and scripts: a last reading without a line end is taken when it has the form of
// every reading before it (its digits, its exponent), and refused as possibly cut when it has not, or when there is
// no other reading to tell.
TEST_F(McoFileTest, ALastReadingWithoutALineEndIsTakenInTheFormOfTheOthers) {
    Lattice({"HPU", "HPU", "HPU"});
    const struct {
        const char* text;
        int outcome;
    } cases[] = {
        {"1.500E-04\n-3.250E-04\n-2.197E-03", McoLoaded},
        {"1.500E-04 -3.250E-04 -2.197E-0", McoLastLineOpen},    // the exponent cut
        {"1.500E-04 -3.250E-04 -2.197E", McoLastLineOpen},
        {"1.500E-04 -3.250E-04 -2.19", McoLastLineOpen},        // the exponent gone
        {"0.000150,-0.000325,-0.002197", McoLoaded},
        {"0.000150,-0.000325,-0.00219", McoLastLineOpen},       // a digit gone
        {"0.00015,-0.000325,-0.002197", McoLastLineOpen},       // the others of two forms
        {"150,-325,-219", McoLastLineOpen},  // an integer may have lost digits whatever its length
        {"1.500e-4\n-3.250e-4\n-2.197e-3", McoLoaded},
        {"1.500e-4\n-3.250e-4\n-2.197e+3", McoLoaded},
        {"1.500e-4\n-3.250e-4\n-2.197e3", McoLastLineOpen},    // no exponent sign as the others have
    };
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("latticor_form_" + std::to_string(::getpid()) + ".mco")).string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(path, std::ios::binary) << c.text;
        int outcome = 0;
        ReadMcoFile(outcome, path, true);
        EXPECT_EQ(outcome, c.outcome);
    }
    ResetAllTables();
    Lattice({"HPU"});
    std::ofstream(path, std::ios::binary) << "0.0015";
    int outcome = 0;
    ReadMcoFile(outcome, path, true);
    EXPECT_EQ(outcome, McoLastLineOpen) << "a single reading has no others to tell its form";
    std::filesystem::remove(path);
}

// A file that another program cuts short while it is read is refused as changed, whatever its lost pages made of
// its readings, and one above the size limit is refused before it is read.
TEST_F(McoFileTest, AFileCutWhileItIsReadOrTooLargeIsRefused) {
    Lattice({"HPU", "HPU"});
    static std::string path;
    path = (std::filesystem::temp_directory_path() / ("latticor_big_" + std::to_string(::getpid()) + ".mco")).string();
    std::string big = "1e-3\n" + std::string(1 << 18, ' ') + "\n2e-3\n";
    std::ofstream(path, std::ios::binary) << big;
    const FileOpenedHook previous = SetFileOpenedHook([](const std::string& p) {
        if (p == path) std::filesystem::resize_file(p, std::filesystem::file_size(p) / 3);
    });
    int outcome = 0, fileStatus = 0;
    ReadMcoFile(outcome, path, true, &fileStatus);
    SetFileOpenedHook(previous);
    EXPECT_EQ(outcome, McoFileError);
    EXPECT_EQ(fileStatus, StatusFileChanged);
    EXPECT_EQ(X(2), 0.0);
    std::filesystem::resize_file(path, MaxMcoFileBytes + 1);
    ReadMcoFile(outcome, path, true, &fileStatus);
    EXPECT_EQ(outcome, McoFileError);
    EXPECT_EQ(fileStatus, StatusFileTooLarge);
    std::filesystem::remove(path);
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
        {McoLastLineOpen, "The last reading has no line end and not the form of the others: it may be cut."},
    };
    for (const auto& c : cases) EXPECT_EQ(McoOutcomeText(c.outcome), c.text) << c.outcome;
    EXPECT_EQ(std::string(McoUserAbortText), "File not opened. User abort");
}

}  // namespace
}  // namespace latticor::testing
