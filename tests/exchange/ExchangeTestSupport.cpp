// Helpers of the exchange tests.
#include "ExchangeTestSupport.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "beam/BeamServices.h"
#include "beam/EnergyProfile.h"
#include "core/Globals.h"
#include "exchange/MadxStatements.h"
#include "optics/ElementMatrices.h"
#include "optics/SigmaMatrices.h"
#include "optics/Survey.h"
#include "optics/TengEdwards.h"
#include "optics/TwissPropagation.h"
#include "support/PeriodicRing.h"

namespace latticor::testing {

// Collects what the scanner hands its callback, one entry per call and in call order. Raw and Text
// are turned into std::string before they are kept, so the entries can be examined after the scan
// has ended.
std::vector<TScannedStatement> ScannedStatements(std::string_view text, std::vector<std::string>& messages) {
    std::vector<TScannedStatement> kept;
    ScanMadxStatements(text, messages, [&kept](const TMadxStatement& st) {
        kept.push_back({std::string(st.Raw), std::string(st.Text), st.Closed});
    });
    return kept;
}

// Binary mode keeps the fixture's line ends as they are on disk. A file that cannot be opened
// records a failure without stopping the test, and the result is then an empty string.
std::string MadxFixture(const std::string& name) {
    std::ifstream in(std::string(LATTICOR_TEST_DATA) + "/madx/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TMadxDecodeResult DecodeText(const std::string& text, bool strict) {
    TMadxDecodeResult r;
    DecodeMadxFile(text, strict, r);
    return r;
}

TMadxDecodeResult DecodeFixture(const std::string& name, bool strict) { return DecodeText(MadxFixture(name), strict); }

// Units 1 to n are the pattern and stay in place; each further cell is copied from them. With n =
// 4 and times = 3, c = 1 fills rows 5 to 8, c = 2 fills rows 9 to 12, and UnitCount becomes 12.
void RepeatUnits(int n, int times) {
    for (int c = 1; c < times; ++c)
        for (int j = 1; j <= n; ++j) CopyUnitRow(c * n + j, j);
    // The two rows after the last unit (13 and 14 in that example) take row 0, so nothing of a
    // longer earlier lattice stays there.
    for (int r = n * times + 1; r <= n * times + 2; ++r) CopyUnitRow(r, 0);
    UnitCount = n * times;
}

// The energy profile has to end in ProfileDone before the element matrices are built; otherwise
// they are left as they were and the caller gets false.
bool ComputeMatrices() {
    InstallBeamServices();
    int status = 0;
    EnergyProfile(status, true);
    if (status != ProfileDone) return false;
    ElemMatrices(false);
    return true;
}

bool AnalyseRingOptics() { return ComputeMatrices() && PeriodicRingOptics(); }

// The arguments become the values at position 1, the entrance of the first unit, and are carried
// through to the last unit. Vertical dispersion starts at zero. WorkingWindow and ClosedRing stay
// on the line setting afterwards.
bool AnalyseLineOptics(double betaX, double alphaX, double betaZ, double alphaZ, double dispX, double dispPrimeX) {
    if (!ComputeMatrices()) return false;
    WorkingWindow = "line";
    ClosedRing = false;
    BetaX[1] = betaX, AlphaX[1] = alphaX, BetaZ[1] = betaZ, AlphaZ[1] = alphaZ;
    DispX[1] = dispX, DispPrimeX[1] = dispPrimeX, DispZ[1] = 0, DispPrimeZ[1] = 0;
    EmittanceX[1] = 1, EmittanceZ[1] = 1, Transmission[1] = 1;
    int status = 0;
    PropagateTwiss(1, UnitCount, status);
    return status == 1;
}

void Survey() {
    int status = 0;
    LatticeGeometry(status, 0, 0, 0, 0, 0, 0);
}

// Row 0 is copied first, so columns without an argument here do not keep a previous unit's values;
// copying it later would wipe the ones just set. UnitCount is left to the caller.
void PutUnit(int i, const char* name, const char* type, double length, bool normalised) {
    CopyUnitRow(i, 0);
    UnitName[i] = name;
    UnitType[i] = type;
    UnitLength[i] = length;
    NormalisedDef[i] = normalised;
}

// Both branches start from the survey and need the matrices. GammaTransition is set only once the
// chosen optics have succeeded, so after false it still holds its earlier value.
bool AnalyseRolledRing(bool coupled) {
    Survey();
    if (!coupled) {
        if (!AnalyseRingOptics()) return false;
    } else {
        if (!ComputeMatrices()) return false;
        WorkingWindow = "ring";
        ClosedRing = true;
        int status = 0, failedAt = 0;
        TengEdwardsRing(status, failedAt);
        // The coupled dispersion is tried only when the Teng-Edwards step reports status 1.
        if (status != 1 || !PeriodicCoupledDispersion()) return false;
    }
    GammaTransition = MomentumCompaction();
    return true;
}

TUnitRow RowOf(int i) {
    TUnitRow r;
    r.Name = UnitName[i].str();
    r.Type = UnitType[i].str();
    r.Length = UnitLength[i];
    r.AngleX = BendAngleX[i];
    r.AngleZ = BendAngleZ[i];
    r.Edge1 = EdgeAngle1[i];
    r.Edge2 = EdgeAngle2[i];
    r.K = QuadK[i];
    r.KK = SextK[i];
    r.ThinKL = ThinQuadKL[i];
    r.KnL = MultipoleKnL[i];
    r.Order = MultipoleOrder[i];
    r.Solenoid = SolenoidK[i];
    r.Voltage = RFVoltage[i];
    r.Frequency = RFFrequency[i];
    r.Phase = SyncPhase[i];
    r.HalfGap = HalfGap[i];
    r.Fringe = FringeInt[i];
    r.Roll = RollAngle[i];
    r.Normalised = NormalisedDef[i];
    return r;
}

// Both ends are included; a last below first gives an empty vector.
std::vector<TUnitRow> Rows(int first, int last) {
    std::vector<TUnitRow> v;
    for (int i = first; i <= last; ++i) v.push_back(RowOf(i));
    return v;
}

// A cleared row has NormalisedDef true, not false. Only the columns tested here count: a leftover
// voltage or roll angle would go unnoticed.
bool RowsCleared(int first, int last) {
    for (int i = first; i <= last; ++i) {
        if (!(UnitName[i] == BlankName) || !(UnitType[i] == BlankType)) return false;
        if (UnitLength[i] != 0 || BendAngleX[i] != 0 || QuadK[i] != 0 || SextK[i] != 0 || !NormalisedDef[i])
            return false;
    }
    return true;
}

TOptics OpticsNow() {
    TOptics o;
    o.TuneX = TuneX;
    o.TuneZ = TuneZ;
    // One value more than there are units, because the exit of the last unit counts too: 3 units
    // give 4 values, with position i at index i - 1.
    for (int i = 1; i <= UnitCount + 1; ++i) {
        o.BetaX.push_back(BetaX[i]);
        o.BetaZ.push_back(BetaZ[i]);
    }
    return o;
}

void ExpectSameOptics(const TOptics& a, const TOptics& b, double rel, const std::string& what) {
    ExpectClose(a.TuneX, b.TuneX, rel, 0, what + ": horizontal tune");
    ExpectClose(a.TuneZ, b.TuneZ, rel, 0, what + ": vertical tune");
    // Stops before the loop, which indexes b by the length of a.
    ASSERT_EQ(a.BetaX.size(), b.BetaX.size()) << what;
    for (std::size_t k = 0; k < a.BetaX.size(); ++k) {
        ExpectClose(a.BetaX[k], b.BetaX[k], rel, 0, what + ": betx at position " + std::to_string(k + 1));
        ExpectClose(a.BetaZ[k], b.BetaZ[k], rel, 0, what + ": bety at position " + std::to_string(k + 1));
    }
}

// The first line whose name equals the key wins; lines that do not read as a name and a number are
// passed over. An unknown key fails the test and yields 0.
double MadxReference(const std::string& key) {
    std::ifstream in(std::string(LATTICOR_TEST_DATA) + "/madx_reader_reference.txt");
    EXPECT_TRUE(in.good()) << "madx_reader_reference.txt";
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        std::string name;
        double value = 0;
        if (s >> name >> value && name == key) return value;
    }
    ADD_FAILURE() << "no MAD-X value " << key;
    return 0;
}

TMadxTwiss ReadMadxTwiss(const std::string& name) {
    std::ifstream in(std::string(LATTICOR_TEST_DATA) + "/" + name);
    EXPECT_TRUE(in.good()) << name;
    TMadxTwiss t;
    std::string line;
    bool summary = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        // The first line that is neither empty nor a # comment holds the two tunes; each later one
        // is an element row.
        if (!summary) {
            s >> t.q1 >> t.q2;
            summary = true;
            continue;
        }
        std::string keyword;
        double betx = 0, alfx = 0, bety = 0;
        // alfx is read only to get to bety behind it.
        s >> keyword >> betx >> alfx >> bety;
        t.betx.push_back(betx);
        t.bety.push_back(bety);
    }
    return t;
}

// Position 1 is not compared, since the table starts at the first exit: with 5 units, positions 2
// to 6 are checked against indices 0 to 4.
void ExpectMadxBetas(const TMadxTwiss& t, const std::string& what) {
    constexpr double madxRel = 1e-9;  // MAD-X prints ten significant digits, a rounding of at most 5e-10
    ASSERT_EQ(static_cast<int>(t.betx.size()), UnitCount) << what;
    for (int k = 1; k <= UnitCount; ++k) {
        // The value at the exit of the k-th element is the value at the entrance of position k + 1.
        ExpectClose(BetaX[k + 1], t.betx[static_cast<std::size_t>(k - 1)], madxRel, 0, what + ": betx " + std::to_string(k));
        ExpectClose(BetaZ[k + 1], t.bety[static_cast<std::size_t>(k - 1)], madxRel, 0, what + ": bety " + std::to_string(k));
    }
}

}  // namespace latticor::testing
