// Auxiliary data sets: the used sets form a prefix, lookup by exact name, deletion closes the gap.
#include <cmath>
#include <numbers>
#include <string>

#include "core/AuxSets.h"
#include "core/Globals.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

using AuxSetsTest = testing::LatticorTest;

// Exercises the fixed tables of named records, which are indexed from 1 and where a blank name
// marks a free slot. Tests claim slots by writing names, then check that the free-slot search, the
// lookup through a unit's name and the deletion agree on the same table. Deletion takes either a
// position with an empty name or a nonpositive position with a name. It moves later records down,
// so an index obtained before a deletion may point to another set afterwards.
void NameScatterSets(int count) {
    for (int k = 1; k <= count; ++k) AuxScatterSets[k].Name = "S" + std::to_string(k);
}

TEST_F(AuxSetsTest, DeleteClosesTheGap) {
    NameScatterSets(5);
    // Marks the third record with a value besides its name, to show that the move carries the
    // other fields along.
    AuxScatterSets[3].Steps = 33;
    DeleteScatterSet(2, "");
    EXPECT_EQ(AuxScatterSets[2].Name, "S3");
    EXPECT_EQ(AuxScatterSets[2].Steps, 33);  // whole records move
    EXPECT_EQ(AuxScatterSets[4].Name, "S5");
    EXPECT_EQ(AuxScatterSets[5].Name, BlankName);
    EXPECT_EQ(FreeScatterSet(), 5);
    // The table now reads S1, S3, S4, S5, so S4 is found at 3 and S5 moves into its place, leaving
    // slot 4 as the first free one.
    DeleteScatterSet(0, "S4");
    EXPECT_EQ(AuxScatterSets[3].Name, "S5");
    EXPECT_EQ(FreeScatterSet(), 4);
    DeleteScatterSet(-1, "NOBODY");  // an unknown name changes nothing
    EXPECT_EQ(FreeScatterSet(), 4);
    EXPECT_EQ(AuxScatterSets[1].Name, "S1");
}

TEST_F(AuxSetsTest, FullTableAndTheLastSet) {
    for (int k = 1; k <= AuxSetCount; ++k) AuxWigglerSets[k].Name = "W" + std::to_string(k);
    AuxWigglerSets[25].MaxField = 3;
    // With all 25 slots named the search returns -1, which must not be used as an index.
    EXPECT_EQ(FreeWigglerSet(), -1);
    DeleteWigglerSet(25, "");
    EXPECT_EQ(FreeWigglerSet(), 25);
    EXPECT_EQ(AuxWigglerSets[25].MaxField, 1.0);  // cleared values
    EXPECT_EQ(AuxWigglerSets[25].PoleRatio, 0.25);
    // Named again so that the table is full for the next deletion, which must leave set 24 alone.
    AuxWigglerSets[25].Name = "W25";
    DeleteWigglerSet(40, "");  // 25 or more only clears set 25
    EXPECT_EQ(AuxWigglerSets[24].Name, "W24");
    EXPECT_EQ(AuxWigglerSets[25].Name, BlankName);
}

TEST_F(AuxSetsTest, LookupIsByTheExactName) {
    AuxHelQuadSets[1].Name = "HQ";
    AuxHelQuadSets[2].Name = "HQ          ";  // 12 characters: another key
    UnitName[4] = "HQ";
    UnitName[5] = "HQ          ";
    UnitName[6] = "HX";
    EXPECT_EQ(HelQuadSetOfUnit(4), 1);
    EXPECT_EQ(HelQuadSetOfUnit(5), 2);
    EXPECT_EQ(HelQuadSetOfUnit(6), -1);
    // An unnamed unit finds the first free set as its set.
    UnitName[7] = BlankName;
    // The lookup compares names only, and a free slot carries the same blank name; slots 1 and 2
    // are taken, so 3 is the first match.
    EXPECT_EQ(HelQuadSetOfUnit(7), 3);
    EXPECT_THROW(HelQuadSetOfUnit(MaxSlots + 1), RangeError);
}

TEST_F(AuxSetsTest, EveryTableHasItsOwnRoutines) {
    // Brings the routines of each table to one shape. The record types differ, so the name is set
    // through a small lambda for each table.
    struct Ops {
        const char* name;
        int (*free)();
        int (*find)(int);
        void (*del)(int, std::string_view);
        void (*setName)(int, const char*);
    };
    const Ops ops[] = {
        {"eddy", FreeEddySet, EddySetOfUnit, DeleteEddySet, [](int k, const char* n) { AuxEddySets[k].Name = n; }},
        {"scatter", FreeScatterSet, ScatterSetOfUnit, DeleteScatterSet, [](int k, const char* n) { AuxScatterSets[k].Name = n; }},
        {"matrix", FreeMatrixSet, MatrixSetOfUnit, DeleteMatrixSet, [](int k, const char* n) { AuxMatrixSets[k].Name = n; }},
        {"cavity", FreeCavitySet, CavitySetOfUnit, DeleteCavitySet, [](int k, const char* n) { AuxCavitySets[k].Name = n; }},
        {"heldipole", FreeHelDipoleSet, HelDipoleSetOfUnit, DeleteHelDipoleSet, [](int k, const char* n) { AuxHelDipoleSets[k].Name = n; }},
        {"ebend", FreeEBendSet, EBendSetOfUnit, DeleteEBendSet, [](int k, const char* n) { AuxEBendSets[k].Name = n; }},
        {"helquad", FreeHelQuadSet, HelQuadSetOfUnit, DeleteHelQuadSet, [](int k, const char* n) { AuxHelQuadSets[k].Name = n; }},
        {"wiggler", FreeWigglerSet, WigglerSetOfUnit, DeleteWigglerSet, [](int k, const char* n) { AuxWigglerSets[k].Name = n; }},
    };
    UnitName[1] = "B";
    for (const Ops& o : ops) {
        SCOPED_TRACE(o.name);
        EXPECT_EQ(o.free(), 1);
        o.setName(1, "A");
        o.setName(2, "B");
        EXPECT_EQ(o.free(), 3);
        EXPECT_EQ(o.find(1), 2);
        // Removing "A" by name moves "B" from slot 2 to slot 1. Find and free must both follow,
        // which fails if one of a row's routines works on another table.
        o.del(0, "A");
        EXPECT_EQ(o.find(1), 1);
        EXPECT_EQ(o.free(), 2);
        o.del(1, "");
        EXPECT_EQ(o.free(), 1);
    }
}

TEST_F(AuxSetsTest, ClearedRecordsAfterAReset) {
    // The factors 1, -1/3 and 1/5 are the integrals of cos x, cos 3x and cos 5x from 0 to pi/2.
    // The sum is about 1.52267, so the first scaled harmonic is about 1.8569.
    const double s = 1.8 - 0.97 / 3 + 0.23 / 5;
    // Looks at the first and the last slot, where a reset loop with a wrong bound would show.
    for (int k : {1, 25}) {
        EXPECT_EQ(AuxCavitySets[k].Name, BlankName);
        EXPECT_EQ(AuxCavitySets[k].Steps, 12);
        EXPECT_EQ(AuxCavitySets[k].Harmonics[1], 1.8);
        ExpectClose(AuxCavitySets[k].NormHarmonics[1], 1.8 * (std::numbers::pi / 2) / s, 1e-15, 0,
                    "scaled so that the profile integrates to unity");
        ExpectClose(AuxCavitySets[k].NormHarmonics[3], 0.23 * (std::numbers::pi / 2) / s, 1e-15, 0, "same scale");
        EXPECT_EQ(AuxHelDipoleSets[k].Value, 1.0);
        EXPECT_EQ(AuxHelQuadSets[k].Value, 0.0);
        EXPECT_EQ(AuxHelQuadSets[k].TypeKey, BlankType);
        EXPECT_EQ(AuxScatterSets[k].Material, "Vacuum");
        EXPECT_EQ(AuxScatterSets[k].Shape, "F");
        // Elements count from 1 to 36, so 1 and 36 are opposite corners of the diagonal and 2 lies
        // beside it, as a unit matrix requires.
        EXPECT_EQ(AuxMatrixSets[k].Matrix[1], 1.0);
        EXPECT_EQ(AuxMatrixSets[k].Matrix[2], 0.0);
        EXPECT_EQ(AuxMatrixSets[k].Matrix[36], 1.0);
    }
    EXPECT_EQ(AuxRFQData.Steps, 12);
    EXPECT_EQ(AuxRFQData.Slices, 1);
}

}  // namespace
}  // namespace latticor
