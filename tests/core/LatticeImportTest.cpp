// The import of a lattice file at an insertion point: units moving up, joining the lattice's series, old
// formats converted, every error status and the space warnings at the unit limit.
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "LatticeFileFixture.h"
#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/PhysicalConstants.h"
#include "core/Reset.h"
#include "core/ShellServices.h"

namespace latticor::testing {
namespace {

// ---- Import -------------------------------------------------------------------------------------------------------

TEST_F(ImportTest, UnitsFromTheInsertionPointMoveUp) {
    Prepare(3, 10);
    int status = -1;
    // Units 5 to 10 each move up by the file's three units, so L5 lands in 8 and L10 in 13, while
    // F1 to F3 fill 5 to 7.
    ImportLatticeFile(Path("in.lat"), status, 5, false);
    ASSERT_EQ(status, 0);
    // The import fills the unit table but leaves UnitCount alone. CountUnits already finds 13, so
    // a caller that goes on using UnitCount must set it anew.
    EXPECT_EQ(UnitCount, 10) << "the caller recounts";
    EXPECT_EQ(CountUnits(), 13);
    const std::vector<std::string> names = {"L1", "L2", "L3", "L4", "F1", "F2", "F3", "L5", "L6", "L7",
                                            "L8", "L9", "L10"};
    for (int i = 1; i <= 13; ++i) EXPECT_EQ(UnitName[i].str(), names[i - 1]) << i;
    EXPECT_EQ(UnitType[5], "THINQ");
    EXPECT_EQ(ThinQuadKL[5], 0.3);
    EXPECT_EQ(BendAngleX[5], 0.0);
    EXPECT_EQ(UnitLength[13], 10.0);
    EXPECT_EQ(RFVoltage[8], 50.0) << "moved rows keep all their values";
    // Row 5 held L5 with 50 before the import, so a 0 here shows that nothing of the moved unit
    // stays behind under F1.
    EXPECT_EQ(RFVoltage[5], 0.0) << "an imported row starts as a new unit";
}

// An imported unit joins the lattice's series of its name only where it holds that series' data: F2 does, F3 (of
// another voltage in the lattice) is given a name of its own, and the lines say so.
TEST_F(ImportTest, ImportedUnitsJoinTheLatticesSeriesOnlyWithItsData) {
    Prepare(3, 10);
    // With its voltage set to 0, unit 2 matches the file's F2. Unit 3 gets only the name and keeps
    // its 50, which makes the file's F3 a different unit.
    UnitName[2] = "F2", RFVoltage[2] = 0;
    UnitName[3] = "F3";
    int status = -1, stopLine = -1;
    std::vector<std::string> renamed;
    ImportLatticeFile(Path("in.lat"), status, 5, false, stopLine, &renamed);
    ASSERT_EQ(status, 0);
    const std::vector<std::string> names = {"L1", "F2", "F3", "L4", "F1", "F2", "F3.2", "L5"};
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(UnitName[i].str(), names[i - 1]) << i;
    // A renaming gives two lines, the unit with its old name and then the reason. F2 joined its
    // series and gives none.
    EXPECT_EQ(renamed, std::vector<std::string>({"Unit 7 named F3:", "  not the kind or data of unit 3 of that name: "
                                                 "renamed F3.2, a series of its own."}));
    EXPECT_EQ(RFVoltage[3], 50.0) << "the lattice's own unit is as it was";
}

TEST_F(ImportTest, ImportAfterTheLastUnitAppendsAndOldFormatsAreConverted) {
    Prepare(2, 4, 3.5);
    int status = -1;
    // With four units in the lattice, 5 is the first free place, so nothing has to move.
    ImportLatticeFile(Path("in.lat"), status, 5, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(CountUnits(), 6);
    EXPECT_EQ(UnitName[5], "F1");
    EXPECT_EQ(UnitName[6], "F2");
    EXPECT_EQ(UnitType[5], "THINQ");
    EXPECT_EQ(ThinQuadKL[5], 0.3);
    EXPECT_EQ(ChamberShape3[6], ChamberShape1[6]);
}

TEST_F(ImportTest, ErrorStatusesLeaveTheLatticeAsItWas) {
    Prepare(3, 10);
    std::string good = ReadAll(Path("in.lat"));
    struct Case {
        std::string name, content;
        int index;
        int status;
    };
    std::string newer = good;
    // The line ends in the pattern make it match a whole line and not digits inside a number. Both
    // texts are 7 characters long, so only the format number changes.
    newer.replace(newer.find("\r\n404\r\n"), 7, "\r\n437\r\n");
    std::string bad = good;
    // The 23 characters are the number with its leading space. The second point in the replacement
    // makes it unreadable.
    bad.replace(bad.find(" 2.00000000000000E+0000"), 23, "2.0.0");
    // For the cut at a line end, the search starts before the file's final line end, finds the one
    // before it and keeps it, so the last line goes as a whole. Of the insertion points, 11 would
    // still append to ten units, while 12 would leave a gap.
    const Case cases[] = {
        {"newer format", newer, 5, 1001},
        {"malformed number", bad, 5, 106},
        {"file cut inside a line", good.substr(0, good.size() / 2), 5, StatusLastLineOpen},
        // Only the units are taken, but a file cut after them is no whole lattice file either.
        {"file cut inside its last line", good.substr(0, good.size() - 2), 5, StatusLastLineOpen},
        {"file cut at a line end after the units", good.substr(0, good.rfind("\r\n", good.size() - 3) + 2), 5,
         StatusFileEndsEarly},
        {"insertion point beyond the lattice", good, 12, 1003},
        {"insertion point zero", good, 0, 1003},
        {"unit count too large", Header(400, "5002"), 1, 1003},
    };
    // The lattice is not rebuilt between cases, so a unit changed by one refused import would show
    // in the cases after it too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(Path("x.lat"), c.content);
        int status = -1;
        ImportLatticeFile(Path("x.lat"), status, c.index, false);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(CountUnits(), 10);
        for (int i = 1; i <= 10; ++i) EXPECT_EQ(UnitName[i].str(), "L" + std::to_string(i));
        EXPECT_EQ(RFVoltage[5], 50.0);
    }
    int status = -1;
    // Insertion point 1 is valid here, so only the absent file can give the error.
    ImportLatticeFile(Path("none.lat"), status, 1, false);
    EXPECT_EQ(status, ENOENT);
}

TEST_F(ImportTest, SpaceWarningsCancelOrCutTheImportAtTheUnitLimit) {
    // 4999 units and three more make 5002, one above the limit of 5001. At insertion point 10 the
    // imported units themselves fit, so only the first warning comes up.
    Prepare(3, 4999);
    AnswerBoxes(IDCANCEL);
    int status = -1;
    ImportLatticeFile(Path("in.lat"), status, 10, false);
    EXPECT_EQ(status, 2001);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "WARNING");
    EXPECT_EQ(boxes_[0].text, "Insufficent space for both lattices. If import is continued some units will be lost.");
    EXPECT_EQ(CountUnits(), 4999);

    // Both warnings: the file's units that fit behind the insertion point are taken, moved units beyond the
    // lattice's limit are dropped.
    boxes_.clear();
    AnswerBoxes(IDOK);
    // From 5000 on there are two places left for three units: F1 and F2 go in, F3 is lost.
    ImportLatticeFile(Path("in.lat"), status, 5000, false);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text,
              "Insufficent space for imported lattice after insertion point. If import is continued some units will "
              "be lost.");
    EXPECT_EQ(CountUnits(), MaxUnits);
    EXPECT_EQ(UnitName[4999], "L4999");
    EXPECT_EQ(UnitName[5000], "F1");
    EXPECT_EQ(UnitName[5001], "F2");
    EXPECT_EQ(UnitType[5002], BlankType);

    // The import before filled the table to its limit, so the 4999 units are built again for the
    // last case.
    ResetLatticeData(0, false);
    BuildDrifts(4999, "L");
    boxes_.clear();
    AnswerBoxes(IDCANCEL);
    // The box is stored before the answer is chosen, so the first one sees a size of 1 and gets
    // OK, the second gets Cancel. This needs boxes_ to be empty at the start.
    SetMessageBoxHandler([this](std::string_view text, std::string_view caption, unsigned flags) {
        boxes_.push_back({std::string(text), std::string(caption), flags});
        return boxes_.size() == 1 ? IDOK : IDCANCEL;
    });
    ImportLatticeFile(Path("in.lat"), status, 5000, false);
    // Cancelling the second warning has a status of its own, apart from the 2001 of the first, and
    // place 5000 stays blank.
    EXPECT_EQ(status, 2002);
    EXPECT_EQ(UnitType[5000], BlankType);
    EXPECT_EQ(CountUnits(), 4999);
}

}  // namespace
}  // namespace latticor::testing
