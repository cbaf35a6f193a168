// The owner of the shared kick memory: the kind changes only with its values, and no road that clears or restores
// the dataset flags takes the kind from its values or leaves values that no kind holds.
#include "core/KickMemoryKind.h"

#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/HeldErrors.h"
#include "core/LatticeFile.h"
#include "core/Reset.h"
#include "core/UnitRow.h"
#include "platform/MessageBox.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

using KickMemoryKindTest = LatticorTest;

// Kicks of kind at units 1..N and at the lattice exit N + 1.
void FillKicks(TKickKind kind) {
    UnitCount = 4;
    GiveKickMemoryTo(kind);
    for (int k = 1; k <= 2 * (UnitCount + 1); ++k) KickMemory[k] = 1e-4 * k;
}

bool KicksAsFilled() {
    for (int k = 1; k <= 2 * (UnitCount + 1); ++k)
        if (KickMemory[k] != 1e-4 * k) return false;
    return true;
}

bool KicksEmpty() {
    for (double v : KickMemory)
        if (v != 0) return false;
    return true;
}

TEST_F(KickMemoryKindTest, AnotherKindTakesTheMemoryOnlyWithoutTheValues) {
    EXPECT_EQ(KickMemoryKind(), TKickKind::None) << "a fresh start";
    struct Case {
        TKickKind from, to;
        bool kept;
    };
    const Case cases[] = {
        {TKickKind::Quad, TKickKind::Quad, true},     {TKickKind::Quad, TKickKind::Dipole, false},
        {TKickKind::Dipole, TKickKind::Skew, false},  {TKickKind::Skew, TKickKind::None, false},
        {TKickKind::None, TKickKind::Dipole, false},  // a value no kind holds is nobody's kick
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.from)) + " to " + std::to_string(int(c.to)));
        FillKicks(c.from);
        GiveKickMemoryTo(c.to);
        EXPECT_EQ(KickMemoryKind(), c.to);
        EXPECT_EQ(KicksAsFilled(), c.kept);
        EXPECT_TRUE(c.kept || KicksEmpty()) << "the lattice exit too";
    }
    // Given to its own kind the memory keeps its kicks without a question; another kind's kicks go with it only
    // once the user agrees, and No keeps them where they are.
    FillKicks(TKickKind::Quad);
    EXPECT_TRUE(MayGiveKickMemoryTo(TKickKind::Quad, "The betatron modulation"));
    EXPECT_TRUE(KicksAsFilled());
    int answer = IDNO;
    std::vector<std::string> asked;
    SetMessageBoxHandler([&](std::string_view text, std::string_view caption, unsigned flags) {
        EXPECT_EQ(caption, "DELETE?");
        EXPECT_EQ(flags & MB_DEFBUTTON2, unsigned(MB_DEFBUTTON2)) << "Enter keeps them";
        asked.emplace_back(text);
        return answer;
    });
    EXPECT_FALSE(MayGiveKickMemoryTo(TKickKind::Dipole, "The closed orbit"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("The closed orbit, which takes dipole kicks only, deletes what memory holds: 5 "
                            "quadrupole kicks."),
              std::string::npos)
        << asked[0];
    EXPECT_EQ(KickMemoryKind(), TKickKind::Quad);
    EXPECT_TRUE(KicksAsFilled());
    answer = IDYES;
    EXPECT_TRUE(MayGiveKickMemoryTo(TKickKind::Dipole, "The closed orbit"));
    EXPECT_TRUE(KicksEmpty());
    EXPECT_TRUE(KickMemoryHolds(TKickKind::Dipole));
    EXPECT_FALSE(KickMemoryHeldByOther(TKickKind::Dipole));
    EXPECT_TRUE(KickMemoryHeldByOther(TKickKind::Skew));
}

TEST_F(KickMemoryKindTest, NoDatasetRoadPartsTheKindFromItsValues) {
    // Every follow-up of a changed dataset, the flags of every result cleared or set around it: the kind and its
    // values stay together.
    for (int d = -1; d <= 40; ++d) {
        for (bool flags : {false, true}) {
            SCOPED_TRACE("InvalidateResults(" + std::to_string(d) + ")" + (flags ? " with every flag set" : ""));
            FillKicks(TKickKind::Quad);
            StatusFlags.Fill(flags);
            InvalidateResults(d);
            EXPECT_EQ(KickMemoryKind(), TKickKind::Quad);
            EXPECT_TRUE(KicksAsFilled());
        }
    }
    // The rows behind the lattice cleared: the kind keeps what is left.
    FillKicks(TKickKind::Skew);
    ResetLatticeData(3, false);
    EXPECT_EQ(KickMemoryKind(), TKickKind::Skew);
    EXPECT_EQ(KickMemory[4], 4e-4);
    EXPECT_EQ(KickMemory[5], 0.0);
    // The whole reset: no kicks, no kind.
    FillKicks(TKickKind::Skew);
    ResetLatticeData(0, true);
    EXPECT_EQ(KickMemoryKind(), TKickKind::None);
    EXPECT_TRUE(KicksEmpty());
}

TEST_F(KickMemoryKindTest, AFailedReadGivesBackTheKindWithItsValues) {
    // A reader keeps the lattice state, resets (which empties the memory and leaves it to no kind) and fails:
    // the values come back with their kind.
    FillKicks(TKickKind::Dipole);
    {
        TStateBackup backup;
        KeepLatticeState(backup);
        ResetLatticeData(0, true);
        FillKicks(TKickKind::Quad);
        KickMemory[3] = 0.5;
        backup.Restore();
    }
    EXPECT_EQ(KickMemoryKind(), TKickKind::Dipole);
    EXPECT_TRUE(KicksAsFilled());
}

}  // namespace
}  // namespace latticor::testing
