// Group codes: alternating element groups per kind, rotated stretches between ROTPL markers, bit 0 kept.
#include <vector>

#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/GroupCodes.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

using GroupCodesTest = testing::LatticorTest;

// Checks how units are marked with group codes, decimal numbers whose last digit is a separate
// switch, whose tens tell neighbouring elements of a kind apart and whose hundreds mark a rotated
// stretch. A test lays out units with Lattice, may plant codes or slice counts, runs
// MarkElementGroups and compares the result from Codes. Lattice resets neither codes nor slice
// sets, so a second layout in the same test starts from what the first one left.
void Lattice(const std::vector<std::pair<const char*, const char*>>& units) {
    UnitCount = static_cast<int>(units.size());
    for (int i = 1; i <= UnitCount; ++i) {
        UnitType[i] = units[i - 1].first;
        UnitName[i] = units[i - 1].second;
    }
}
std::vector<int> Codes() {
    std::vector<int> c;
    for (int i = 1; i <= UnitCount; ++i) c.push_back(UnitGroupCode[i]);
    return c;
}

// Groups alternate within a kind, whatever lies between: the three cavities get 10, 0, 10 across a
// drift, the first with its switch added as 11. RFQC2 and RFQC5 alternate as one kind, and so do
// MHELQ and EHELQ.
TEST_F(GroupCodesTest, SingleSliceElementsAlternate) {
    Lattice({{"RFCAV", "C1"}, {"DRIFT", "D"}, {"RFCAV", "C2"}, {"RFCAV", "C3"}, {"SCATR", "S"}, {"RFQC2", "Q"},
             {"RFQC5", "Q"}, {"MHELQ", "H"}, {"EHELQ", "H"}});
    UnitGroupCode[1] = 1;  // ramp switch on
    UnitGroupCode[2] = 11;  // a stale code is rebuilt, its bit 0 kept
    MarkElementGroups();
    EXPECT_EQ(Codes(), (std::vector<int>{11, 1, 0, 10, 30, 20, 0, 60, 0}));
}

// Eight units at 4 slices make two elements, coded 30 and 0. A change of name ends an element
// early: with 3 slices set, the two leading C units form one, X the next and the last C a third,
// giving 10, 0, 10.
TEST_F(GroupCodesTest, SlicedElementsShareTheirFirstUnitsCode) {
    Lattice({{"SCATR", "S"}, {"SCATR", "S"}, {"SCATR", "S"}, {"SCATR", "S"},
             {"SCATR", "S"}, {"SCATR", "S"}, {"SCATR", "S"}, {"SCATR", "S"}});
    AuxScatterSets[1].Name = "S";
    AuxScatterSets[1].Slices = 4;
    UnitGroupCode[2] = 1;  // overwritten by the first slice's code
    MarkElementGroups();
    EXPECT_EQ(Codes(), (std::vector<int>{30, 30, 30, 30, 0, 0, 0, 0}));

    // A set of 3 slices whose name occurs on only two consecutive units.
    Lattice({{"RFCAV", "C"}, {"RFCAV", "C"}, {"RFCAV", "X"}, {"RFCAV", "C"}});
    AuxCavitySets[1].Name = "C";
    AuxCavitySets[1].Slices = 3;
    MarkElementGroups();
    EXPECT_EQ(Codes(), (std::vector<int>{10, 10, 0, 10}));

    // RFQ cells take their slice count from the shared RFQ record.
    Lattice({{"RFQC1", "R"}, {"RFQC1", "R"}, {"RFQC2", "R"}, {"RFQC2", "R"}});
    AuxRFQData.Slices = 2;
    MarkElementGroups();
    EXPECT_EQ(Codes(), (std::vector<int>{20, 20, 0, 0}));
}

// The opening marker belongs to its stretch and the closing one does not. The third marker has no
// partner, so its stretch runs to the end of the lattice. Unit 4 adds up rotation, group and
// switch: 100 + 10 + 1 = 111.
TEST_F(GroupCodesTest, RotatedStretches) {
    Lattice({{"DRIFT", "A"}, {"ROTPL", "R"}, {"QUADR", "Q"}, {"RFCAV", "C"}, {"ROTPL", "R"}, {"DRIFT", "A"},
             {"ROTPL", "R"}, {"DRIFT", "A"}});
    UnitGroupCode[4] = 1;
    MarkElementGroups();
    EXPECT_EQ(Codes(), (std::vector<int>{0, 100, 100, 111, 0, 0, 100, 100}));
    EXPECT_EQ(RotatedSectionFlag(0), -1);
    EXPECT_EQ(RotatedSectionFlag(3), 1);
    EXPECT_EQ(RotatedSectionFlag(5), 0);
}

// The result is -1 for a unit of another kind, otherwise 1 or 0 for the group. The switch digit
// and a rotation of 100 do not affect it, yet 210 gives 0, so the tens digit alone does not
// decide.
TEST_F(GroupCodesTest, ParityFunctions) {
    struct Case {
        const char* type;
        int code;
        int (*parity)(int);
        int expected;
    };
    const Case cases[] = {
        {"QUADR", 10, CavityGroupParity, -1},  {"RFCAV", 111, CavityGroupParity, 1},
        {"RFCAV", 100, CavityGroupParity, 0},  {"RFCAV", 10, CavityGroupParity, 1},
        {"RFCAV", 210, CavityGroupParity, 0},  {"RFQC8", 121, RfqGroupParity, 1},
        {"SCATR", 31, ScatterGroupParity, 1},  {"SCATR", 20, ScatterGroupParity, 0},
        {"DWIGG", 140, WigglerGroupParity, 1}, {"MHELB", 51, HelDipoleGroupParity, 1},
        {"EHELQ", 160, HelQuadGroupParity, 1}, {"MHELQ", 61, HelQuadGroupParity, 1},
        {"MHELB", 60, HelQuadGroupParity, -1},
    };
    for (const Case& c : cases) {
        UnitType[1] = c.type;
        UnitGroupCode[1] = c.code;
        EXPECT_EQ(c.parity(1), c.expected) << c.type << " " << c.code;
    }
    EXPECT_EQ(CavityGroupParity(0), -1);
    EXPECT_THROW(CavityGroupParity(MaxSlots + 1), RangeError);
}

}  // namespace
}  // namespace latticor
