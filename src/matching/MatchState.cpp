// The matching state: variables, limits, the condition table and the optics refresh.
#include "matching/MatchState.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include "analysis/CalcDriver.h"
#include "core/Globals.h"
#include "core/ShellServices.h"
#include "core/SeriesPropagation.h"
#include "core/SettingRanges.h"
#include "datasheet/MatchMarks.h"
#include "optics/ArrayStatistics.h"

namespace latticor {

namespace {
// MatchParameter and MatchParameterColumn both settle kind 6 through this test, so the value that
// is changed and the column that is copied to the series stay the same quantity.
bool QuadKType(int p) {
    const std::string_view t = UnitType[p].view();
    return t == "QUADR" || t == "SBEND" || t == "RBEND";
}
bool ScatterType(int p) { return UnitType[p].view() == "SCATR"; }
}  // namespace

// The result refers to the lattice table itself, so writing through it changes one unit only;
// ApplyMatchParameter must follow to carry the value to the units that share its name.
double& MatchParameter(int p, int kind) {
    switch (kind) {
        case 1: return UnitLength[p];
        case 2: return BendAngleX[p];
        case 3: return BendAngleZ[p];
        case 4: return EdgeAngle1[p];
        case 5: return EdgeAngle2[p];
        case 6: return QuadKType(p) ? QuadK[p] : ThinQuadKL[p];
        case 7: return SkewQuadK[p];
        case 8: return SolenoidK[p];
        case 9: return ScatterType(p) ? UnitLength[p] : UnitLength[p - 1];
        default: throw std::out_of_range("matching variable kind " + std::to_string(kind));
    }
}

int MatchParameterColumn(int p, int kind) {
    // Indexed by kind. The entry for kind 6 is not read, because the test below returns first;
    // at() throws for a kind outside 0 to 9.
    static constexpr std::array<int, 10> columns{0, 4, 5, 6, 7, 8, 9, 14, 15, 4};
    if (kind == 6) return QuadKType(p) ? 9 : 11;
    return columns.at(static_cast<std::size_t>(kind));
}

void ApplyMatchParameter(int p, int kind) { SetUnitParameter(p, MatchParameterColumn(p, kind), UnitCount, false, false); }

double MatchVariableValue(int i) {
    const TMatchVar v = MatchVars[i];
    // An unused slot has kind 0, for which MatchParameter throws, so it reads as 0 here.
    return v.Kind == 0 ? 0.0 : MatchParameter(v.Position, v.Kind);
}

int MatchLimitClass(int kind) {
    // Kinds 2 and 3 share class 2 and kinds 4 and 5 share class 3, so both bend angles at a
    // position have one pair of limits, and so do both edge angles.
    static constexpr std::array<int, 10> classes{0, 1, 2, 2, 3, 3, 4, 5, 6, 0};
    return kind >= 0 && kind <= 9 ? classes[static_cast<std::size_t>(kind)] : 0;
}

int MatchLimitColumn(int kind) {
    const int c = MatchLimitClass(kind);
    // Classes lie two columns apart: kind 6 is class 4 and gives 11 + 2 * 4 = 19.
    return c == 0 ? 4 : 11 + 2 * c;
}

bool MatchVariableInLimits(int i) {
    const int kind = MatchVars[i].Kind;
    if (kind == 0 || kind == 9) return true;
    const double v = MatchVariableValue(i);
    // Limits are stored in pairs from index 1: variable 3 has its lower bound at 5 and its upper
    // bound at 6. With the comparisons negated, a NaN counts as within limits.
    return !(v < MatchVarLimits[2 * i - 1]) && !(v > MatchVarLimits[2 * i]);
}

void ClampMatchVariable(int i) {
    const TMatchVar var = MatchVars[i];
    if (var.Kind == 0 || var.Kind == 9) return;
    // A reference, so the two assignments below write straight into the lattice table. The series
    // copy and the optics refresh then run even when the value was already within its limits.
    double& v = MatchParameter(var.Position, var.Kind);
    if (v < MatchVarLimits[2 * i - 1]) v = MatchVarLimits[2 * i - 1];
    if (v > MatchVarLimits[2 * i]) v = MatchVarLimits[2 * i];
    ApplyMatchParameter(var.Position, var.Kind);
    RefreshMatchOptics();
}

void CollectMatchVariables() {
    for (int i = 1; i <= MatchVarCount; ++i) {
        TMatchVar v;
        FindMatchVariable(i, v.Position, v.Kind);
        MatchVars[i] = v;
        const int c = MatchLimitClass(v.Kind);
        // A kind without a limit class, or a mark without a position, leaves the earlier limits of
        // this slot as they were.
        if (c > 0 && v.Position >= 1) {
            // Moves the pair from its place by position and class to its place by variable:
            // variable 2 of kind 6 at position 7 takes MatchLimitsAt[7][7] and [7][8] into slots 3
            // and 4.
            MatchVarLimits[2 * i - 1] = MatchLimitsAt[v.Position][2 * c - 1];
            MatchVarLimits[2 * i] = MatchLimitsAt[v.Position][2 * c];
        }
        TMatchVar link;
        FindVariableLink(i, link.Position, link.Kind);
        MatchLinks[i] = link;
    }
}

void RefreshMatchOptics() {
    int status = 1;
    if (MatchCoupled) CalcCoupledOptics(status, nullptr, true, true, true, StatusFlags[SigmaValid]);
    else CalcOptics(status, nullptr, true, true, true, StatusFlags[SigmaValid]);
    if (StatusFlags[LongTwissValid]) CalcLongTwiss(status, nullptr);
}

int MatchThirdPairMode() {
    if (ScatUseBeamSizes) return 3;
    if (ScatUseEmittances) return 2;
    if (MatchPhases) return 1;
    return 0;
}

double& MatchWeight(int point, int q) {
    static constexpr int Quantities = 14;
    // The column order is a contract: quantities 1 to 8 follow OpticsRows, and 9 to 14 follow the
    // pairs that ThirdPairQuantity computes. Reordering one without the other attaches weights to
    // the wrong quantity.
    static const std::array<std::array<double*, Quantities>, 3> weights{{
        {&WeightMid1BetaX, &WeightMid1AlphaX, &WeightMid1BetaZ, &WeightMid1AlphaZ, &WeightMid1DispX,
         &WeightMid1DDispX, &WeightMid1DispZ, &WeightMid1DDispZ, &WeightMid1MuX, &WeightMid1MuZ, &WeightMid1EmitX,
         &WeightMid1EmitZ, &WeightMid1WidthX, &WeightMid1WidthZ},
        {&WeightMid2BetaX, &WeightMid2AlphaX, &WeightMid2BetaZ, &WeightMid2AlphaZ, &WeightMid2DispX,
         &WeightMid2DDispX, &WeightMid2DispZ, &WeightMid2DDispZ, &WeightMid2MuX, &WeightMid2MuZ, &WeightMid2EmitX,
         &WeightMid2EmitZ, &WeightMid2WidthX, &WeightMid2WidthZ},
        {&WeightExitBetaX, &WeightExitAlphaX, &WeightExitBetaZ, &WeightExitAlphaZ, &WeightExitDispX,
         &WeightExitDDispX, &WeightExitDispZ, &WeightExitDDispZ, &WeightExitMuX, &WeightExitMuZ, &WeightExitEmitX,
         &WeightExitEmitZ, &WeightExitWidthX, &WeightExitWidthZ},
    }};
    if (point < 1 || point > 3 || q < 1 || q > Quantities)
        throw std::out_of_range("matching weight " + std::to_string(point) + ", " + std::to_string(q));
    return *weights[static_cast<std::size_t>(point - 1)][static_cast<std::size_t>(q - 1)];
}

namespace {

// Entry r - 1 serves row r of the condition table, and r is also the weight quantity. EntryRanges
// runs parallel to it, so the two arrays must change together.
PosTable* const OpticsRows[8] = {&BetaX, &AlphaX, &BetaZ, &AlphaZ, &DispX, &DispPrimeX, &DispZ, &DispPrimeZ};
const TSettingRange* const EntryRanges[8] = {&BetaRange,       &AlphaRange,           &BetaRange,
                                             &AlphaRange,      &DispersionRange,      &DispersionSlopeRange,
                                             &DispersionRange, &DispersionSlopeRange};

// The existing value of row 9 (x) or 10 (z) at position i in mode 1 phases, 2 emittances, 3 half-widths.
double ThirdPairValue(int row, int mode, int i) {
    const bool x = row == 9;
    switch (mode) {
        case 1: return x ? MuX[i] : MuZ[i];
        case 2: return x ? EmittanceX[i] : EmittanceZ[i];
        // The factor SigmasX or SigmasZ applied here is divided out again when
        // TransferMatchConditions turns a wanted half-width into an emittance.
        case 3: return x ? HalfWidthX(i) * SigmasX : HalfWidthZ(i) * SigmasZ;
        default: return 0;
    }
}
// The weight quantity of rows 9 and 10 in a mode.
int ThirdPairQuantity(int row, int mode) { return 9 + 2 * (mode - 1) + (row - 9); }

}  // namespace

bool TransferMatchConditions(bool fill, std::string* refusal) {
    const int n = UnitCount;
    // The order of the table's columns: 1 to 4 hold existing values at entry, mid-point 1,
    // mid-point 2 and exit, 5 to 8 the wanted values at the same points, 9 to 12 the weights.
    const std::array<int, 4> points{1, MidPoint1, MidPoint2, n + 1};
    const int mode = MatchThirdPairMode();
    if (fill) {
        for (int r = 1; r <= 8; ++r)
            for (int c = 1; c <= 4; ++c) MatchConditions[r][c] = (*OpticsRows[r - 1])[points[c - 1]];
        for (int r = 9; r <= 10; ++r)
            for (int c = 1; c <= 4; ++c)
                MatchConditions[r][c] = mode == 1 && c == 1 ? 0.0 : ThirdPairValue(r, mode, points[c - 1]);
        // Once the conditions are set, a fill renews the existing values only, so the wanted
        // values and weights already entered survive.
        if (StatusFlags[BoundaryCondsSet]) return true;
        for (int r = 1; r <= 10; ++r) {
            for (int c = 1; c <= 4; ++c) MatchConditions[r][c + 4] = MatchConditions[r][c];
            MatchConditions[r][9] = 0;
            // q = 0 marks a row that shows no quantity; its weights become 0 without calling
            // MatchWeight, which would throw.
            const int q = r <= 8 ? r : (mode == 0 ? 0 : ThirdPairQuantity(r, mode));
            for (int point = 1; point <= 3; ++point) MatchConditions[r][9 + point] = q == 0 ? 0.0 : MatchWeight(point, q);
        }
        if (mode == 1) MatchConditions[9][5] = MatchConditions[10][5] = 0;
        return true;
    }
    // A table never filled holds no start values: storing it would put zeros where the line starts.
    if (!StatusFlags[BoundaryCondsSet]) return true;
    // The entry emittances the wanted values give, checked before anything is stored.
    double ex = EmittanceX[1], ez = EmittanceZ[1];
    if (mode == 2) {
        ex = MatchConditions[9][5];
        ez = MatchConditions[10][5];
    } else if (mode == 3) {
        // Emittance is the one-sigma half-width squared over the wanted entry beta: a half-width
        // of 6 with SigmasX 2 and beta 9 gives 3 * 3 / 9 = 1.
        ex = (MatchConditions[9][5] / SigmasX) * (MatchConditions[9][5] / SigmasX) / MatchConditions[1][5];
        ez = (MatchConditions[10][5] / SigmasZ) * (MatchConditions[10][5] / SigmasZ) / MatchConditions[3][5];
    }
    if (mode >= 2) {
        for (const double e : {ex, ez}) {
            const std::string_view why = EmittanceRefusal(e);
            if (why.empty()) continue;
            if (refusal) *refusal = why;
            return false;
        }
    }
    // The wanted start values become the entry conditions, which the settings file keeps within their ranges.
    for (int r = 1; r <= 8; ++r) {
        const TSettingRange& range = *EntryRanges[r - 1];
        if (range.Keeps(MatchConditions[r][5])) continue;
        if (refusal) *refusal = range.Refusal();
        return false;
    }
    // Storing starts only after all eight rows have passed, so a refusal leaves the optics tables
    // untouched.
    for (int r = 1; r <= 8; ++r) (*OpticsRows[r - 1])[1] = MatchConditions[r][5];
    if (mode >= 2) {
        Settings.EntryEmittanceX = EmittanceX[1] = ex;
        Settings.EntryEmittanceZ = EmittanceZ[1] = ez;
    }
    // Wanted values go behind the lattice: exit N+3, mid-point 1 N+4, mid-point 2 N+5.
    const auto store = [&](PosTable& table, int row, int q) {
        table[n + 3] = MatchConditions[row][8];
        table[n + 4] = MatchConditions[row][6];
        table[n + 5] = MatchConditions[row][7];
        MatchWeight(3, q) = MatchConditions[row][12];
        MatchWeight(1, q) = MatchConditions[row][10];
        MatchWeight(2, q) = MatchConditions[row][11];
    };
    for (int r = 1; r <= 8; ++r) store(*OpticsRows[r - 1], r, r);
    if (MatchPhases) {
        store(MuX, 9, 9);
        store(MuZ, 10, 10);
    }
    if (ScatUseEmittances) {
        store(EmittanceX, 9, 11);
        store(EmittanceZ, 10, 12);
    }
    if (ScatUseBeamSizes) {
        // In this mode the slots behind the lattice hold half-widths as entered, not emittances;
        // weights 13 and 14 go with them.
        store(EmittanceX, 9, 13);
        store(EmittanceZ, 10, 14);
    }
    return true;
}

bool MatchConditionsActive() {
    for (int r = 1; r <= 10; ++r) {
        // The entry weight in column 9 is not consulted, since start values are imposed rather
        // than matched.
        if (MatchConditions[r][12] != 0) return true;
        if (MidPoint1On && MatchConditions[r][10] != 0) return true;
        if (MidPoint2On && MatchConditions[r][11] != 0) return true;
    }
    return false;
}

}  // namespace latticor
