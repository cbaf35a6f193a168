// A decoded MAD-X LINE leaves its line members as blank-typed rows; the editor's lattice check names each one
// inside the lattice until the user has built the final lattice.
#include <gtest/gtest.h>

#include <vector>

#include "ExchangeTestSupport.h"
#include "core/Globals.h"
#include "editor/LatticeCheck.h"
#include "exchange/LoadMadX.h"

namespace latticor::testing {
namespace {

class DecodedLineCheckTest : public LatticorTest {};

TEST_F(DecodedLineCheckTest, TheCheckNamesEachBlankTypedUnitOfADecodedLine) {
    for (bool strict : {false, true}) {
        ResetAllTables();
        const TMadxDecodeResult r = DecodeFixture("lines.madx", strict);
        ASSERT_EQ(r.ResultCode, MadxDecoded) << "strict " << strict;
        // The user answers each fault by making the named unit a marker, as if removing it, and checks again.
        std::vector<int> named;
        TLatticeFault fault;
        for (int pass = 0; pass < 12 && !CheckLatticeData(false, fault); ++pass) {
            ASSERT_EQ(fault.Code, 5) << LatticeFaultText(fault.Code);
            EXPECT_EQ(fault.Place, 3) << "the cursor goes to the type column";
            EXPECT_EQ(LatticeFaultText(5), "This is not a recognisable element type.");
            EXPECT_EQ(UnitType[fault.Row].str(), BlankType.str()) << "row " << fault.Row;
            named.push_back(fault.Row);
            UnitType[fault.Row] = "MARK";
        }
        // Row 3 holds the line "half" among typed units; the members 2*qf, cell, -cell and 3*(d,qd) of rows 6 to
        // 9 follow the last typed unit, so they lie past the lattice's end and the check counts 5 units.
        EXPECT_EQ(named, (std::vector<int>{3})) << "strict " << strict;
        EXPECT_EQ(UnitCount, 5);
        EXPECT_EQ(LatticeFaultCaption(5, 3), "FAULT IN LATTICE DATA : IN UNIT     3");
    }
}

}  // namespace
}  // namespace latticor::testing
