// The reduced lattice of the Poincare maps: the rows, names and carried optics of its examples, the one-turn
// product it stores against a product of the element matrices, the rotation to the map unit and the room check.
#include <string>
#include <vector>

#include "TrackingFixture.h"
#include "tracking/ReducedLattice.h"
#include "support/PeriodicRing.h"

namespace latticor::testing {
namespace {

struct TUnitSpec {
    const char* Name;
    const char* Type;
    double Length, K, SextupoleK;
};

const std::vector<TUnitSpec> SextupoleCell = {{"QF", "QUADR", 0.4, -1.2, 0},   {"D", "DRIFT", 1.0, 0, 0},
                                              {"SX", "SEXTU", 0.2, 0, 5.0},    {"D", "DRIFT", 1.0, 0, 0},
                                              {"QD", "QUADR", 0.4, 1.2, 0},    {"D", "DRIFT", 1.0, 0, 0}};

class ReducedLatticeTest : public LatticorTest {
protected:
    // Builds the ring with current matrices and periodic optics, and distinct per-position values in every one
    // of the 17 carried tables so that a row carrying the wrong position shows.
    void BuildRing(const std::vector<TUnitSpec>& units) {
        SetTrackingProtons();
        for (const TUnitSpec& u : units) {
            const int i = AddTrackingUnit(u.Name, u.Type, u.Length);
            QuadK[i] = u.K;
            SextK[i] = u.SextupoleK;
        }
        ElemMatrices(false);
        ASSERT_TRUE(PeriodicRingOptics());
        for (int i = 1; i <= UnitCount + 1; ++i) {
            EmittanceX[i] = 1 + 0.1 * i, EmittanceZ[i] = 2 + 0.1 * i, KinEnergy[i] = 1 + 0.01 * i;
            MomentumOffset[i] = 1e-4 * i, MomentumSpread[i] = 2e-4 * i, Momentum[i] = 1.7 + 0.01 * i;
            Transmission[i] = 1 - 0.01 * i;
        }
    }
    static std::vector<std::string> RowNames() {
        std::vector<std::string> v;
        for (int s = ExtraRowsFirst; s <= ExtraRowsLast + 1; ++s) v.push_back(UnitName[s].str());
        return v;
    }
    // R(b) x ... x R(a) once round the ring from a, computed here element by element.
    static TMatrix6 TurnProduct(int a) {
        TMatrix6 M = TMatrix6::Identity();
        for (int t = 0; t < UnitCount; ++t) {
            const int p = (a - 1 + t) % UnitCount + 1;
            TMatrix6 o;
            for (int r = 1; r <= 6; ++r)
                for (int c = 1; c <= 6; ++c)
                    for (int q = 1; q <= 6; ++q) o(r, c) += RTable(r, q)[p] * M(q, c);
            M = o;
        }
        return M;
    }
    static void ExpectCarries(int slot, int pos, const std::string& why) {
        const PosTable* t[] = {&BetaX,      &AlphaX,        &MuX,            &BetaZ,      &AlphaZ,   &MuZ,
                               &DispX,      &DispPrimeX,    &EmittanceX,     &DispZ,      &DispPrimeZ,
                               &EmittanceZ, &KinEnergy,     &MomentumOffset, &MomentumSpread,
                               &Momentum,   &Transmission};
        for (int v = 0; v < ReducedRowValueCount; ++v)
            EXPECT_EQ((*t[v])[slot], (*t[v])[pos]) << why << ", value " << v + 1 << " of row " << slot;
    }
};

TEST_F(ReducedLatticeTest, RowsNamesOptics_AndTurnProductOfTheExamples) {
    std::vector<TUnitSpec> ten;
    for (int c = 0; c < 2; ++c)
        for (const TUnitSpec& u : {TUnitSpec{"QF", "QUADR", 0.4, -1.2, 0}, TUnitSpec{"L", "DRIFT", 0.5, 0, 0},
                                   TUnitSpec{"QD", "QUADR", 0.4, 1.2, 0}, TUnitSpec{"L", "DRIFT", 0.5, 0, 0},
                                   TUnitSpec{"L", "DRIFT", 0.5, 0, 0}})
            ten.push_back(u);
    struct TCase {
        std::vector<TUnitSpec> Units;
        int MapPosition;
        std::vector<std::string> Names;  // the rows and the exit row
        std::vector<int> Starts;         // lattice position where each row's unit begins
        int Count;
        // Built as the map window builds it for the turn that passes its magnets (every quadrupole a row), or, as
        // the turn of high precision builds it, condensed between the non-linear units.
        bool Passages = false;
    };
    const std::vector<TCase> cases = {
        {SextupoleCell, 1, {"Map position", "Reduced   2", "SX", "Reduced   4", "EXIT"}, {1, 2, 3, 4}, 4},
        {SextupoleCell, 4, {"Map position", "Reduced   4", "Reduced   1", "SX", "EXIT"}, {4, 5, 1, 3}, 4},
        {ten, 5, {"Map position", "Reduced   3", "Reduced   1", "EXIT"}, {5, 6, 1}, 3},
        // the last unit alone after a stop unit is copied; a single linear unit between stops is reduced
        {{{"QF", "QUADR", 0.4, -1.2, 0}, {"D1", "DRIFT", 1, 0, 0}, {"SX", "SEXTU", 0.2, 0, 5},
          {"QD", "QUADR", 0.4, 1.2, 0}, {"D2", "DRIFT", 1, 0, 0}, {"S2", "SEXTU", 0.2, 0, 5},
          {"D3", "DRIFT", 1.0, 0, 0}},
         1, {"Map position", "Reduced   2", "SX", "Reduced   4", "S2", "D3", "EXIT"}, {1, 2, 3, 4, 6, 7}, 6},
        // with the magnets' passages the quadrupoles keep rows of their own, the drifts between them condensed
        {{{"QF", "QUADR", 0.4, -1.2, 0}, {"D1", "DRIFT", 1, 0, 0}, {"SX", "SEXTU", 0.2, 0, 5},
          {"QD", "QUADR", 0.4, 1.2, 0}, {"D2", "DRIFT", 1, 0, 0}, {"S2", "SEXTU", 0.2, 0, 5},
          {"D3", "DRIFT", 1.0, 0, 0}},
         1, {"Map position", "Reduced   2", "SX", "QD", "Reduced   5", "S2", "D3", "EXIT"}, {1, 2, 3, 4, 5, 6, 7}, 7,
         true},
        // a map position outside the ring: the first row takes the name, nothing is rotated
        {SextupoleCell, 0, {"Map position", "SX", "Reduced   3", "EXIT"}, {1, 3, 4}, 3},
    };
    for (const TCase& c : cases) {
        ResetAllTables();
        const std::string why0 = std::to_string(c.Units.size()) + " units";
        BuildRing(c.Units);
        if (HasFatalFailure()) FAIL() << why0;
        const std::string why = "map position " + std::to_string(c.MapPosition) + " of " +
                                std::to_string(c.Units.size()) + " units";
        int map = c.MapPosition;
        // the map window builds it for its turns, which pass the magnets
        if (c.Passages) BuildReducedLattice(map);
        else BuildReducedLattice(map, false);
        EXPECT_EQ(map, c.MapPosition) << why;
        EXPECT_EQ(ExtraRowsCount, c.Count) << why;
        EXPECT_EQ(ExtraRowsFirst, UnitCount + 4) << why;
        EXPECT_EQ(ExtraRowsLast, UnitCount + 3 + c.Count) << why;
        EXPECT_EQ(RowNames(), c.Names) << why;
        for (std::size_t r = 0; r < c.Starts.size(); ++r) ExpectCarries(ExtraRowsFirst + int(r), c.Starts[r], why);
        const int exitSlot = ExtraRowsLast + 1, first = c.Starts.front();
        if (first == 1) {
            ExpectCarries(exitSlot, UnitCount + 1, why + ", exit");
        } else {
            // the exit is the map unit one turn on: its optics, its phases advanced by the tunes
            ExpectClose(MuX[exitSlot], MuX[first] + MuX[UnitCount + 1], 1e-12, 1e-12, why + ": one turn of phase");
            ExpectClose(MuZ[exitSlot], MuZ[first] + MuZ[UnitCount + 1], 1e-12, 1e-12, why + ": one turn of phase");
            EXPECT_EQ(BetaX[exitSlot], BetaX[first]) << why;
            EXPECT_EQ(KinEnergy[exitSlot], KinEnergy[first]) << why;
            EXPECT_EQ(Transmission[exitSlot], Transmission[first]) << why;
        }
        EXPECT_EQ(UnitType[ExtraRowsFirst + 1].str().substr(0, 5), c.Names[1] == "SX" ? "SEXTU" : "MATRX") << why;
        // the stored turn product equals the element matrices once round from the map unit
        const TMatrix6 want = TurnProduct(first);
        for (int r = 1; r <= 6; ++r)
            for (int q = 1; q <= 6; ++q)
                ExpectClose(RTable(r, q)[exitSlot], want(r, q), 1e-12, 1e-12, why + ": products differ in rounding only");
        // the periodic optics at the map unit reproduce themselves through the reduced turn
        const double cosMu = 0.5 * (want(1, 1) + want(2, 2));
        const double sinMu = want(1, 2) / BetaX[first];
        ExpectClose(0.5 * (want(1, 1) - want(2, 2)) / sinMu, AlphaX[first], 1e-9, 1e-9, why + ": periodic alpha");
        EXPECT_LT(std::abs(cosMu), 1.0) << why;
        // the decoupled product keeps the plane blocks and drops the cross-plane terms
        EXPECT_EQ(R11[exitSlot + 1], R11[exitSlot]) << why;
        EXPECT_EQ(R13[exitSlot + 1], 0.0) << why;
    }
}

TEST_F(ReducedLatticeTest, CopiedUnitKeepsItsRowAndMatrix) {
    BuildRing(SextupoleCell);
    int map = 1;
    BuildReducedLattice(map);
    const int sx = ExtraRowsFirst + 2;
    EXPECT_EQ(UnitType[sx].str().substr(0, 5), "SEXTU");
    EXPECT_EQ(SextK[sx], 5.0);
    EXPECT_EQ(UnitLength[sx], 0.2);
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c) EXPECT_EQ(RTable(r, c)[sx], RTable(r, c)[3]);
    // a reduced unit is a cleared row: no length or strength of the stretch's units
    EXPECT_EQ(UnitLength[ExtraRowsFirst + 3], 0.0);
    EXPECT_EQ(QuadK[ExtraRowsFirst + 3], 0.0);
    // a second build over the first one (rows already there) gives the same rows
    const auto before = RowNames();
    map = 1;
    BuildReducedLattice(map);
    EXPECT_EQ(RowNames(), before);
}

TEST_F(ReducedLatticeTest, TablesHoldTheReducedLatticeOfTheLargestLattice_AndRefuseMoreUntouched) {
    struct TCase {
        int Units;
        bool Room;
    };
    // Every unit a stop unit, one reduced row each; 5002 units are what the editor's rows can hold.
    for (const TCase c : {TCase{MaxUnits, true}, TCase{MaxUnits + 1, false}}) {
        ResetAllTables();
        for (int i = 1; i <= c.Units; ++i) {
            CopyUnitRow(i, 0);
            UnitName[i] = "S";
            SextK[i] = 1.0;
        }
        UnitCount = c.Units;
        ExtraRowsFirst = 7, ExtraRowsLast = 8, ExtraRowsCount = 2;
        int map = 1;
        BuildReducedLattice(map);
        const int base = c.Units + 3;
        if (c.Room) {
            EXPECT_EQ(map, 1);
            EXPECT_EQ(ExtraRowsCount, c.Units);
            EXPECT_EQ(ExtraRowsFirst, base + 1);
            EXPECT_EQ(UnitName[ExtraRowsLast], "S");
            EXPECT_EQ(UnitName[ExtraRowsLast + 1], "EXIT");
        } else {
            EXPECT_EQ(map, -1) << c.Units;
            EXPECT_EQ(ExtraRowsFirst, 7) << c.Units;
            EXPECT_EQ(ExtraRowsCount, 2) << c.Units;
            EXPECT_FALSE(UnitName[base + 1] == "S") << "nothing written";
        }
    }
}

}  // namespace
}  // namespace latticor::testing
