// Coupled lattices flattened by MAD-X's SAVE, read as a user reads them: "Open a MADX file..." in the main
// window, the Edit Window's check, then the ring window through the coupled ring dialog. SAVE leaves drifts of
// 1e-16 to 1e-14 m between abutting elements; behind them the Teng-Edwards table must still give MAD-X's mode
// phases and Edwards-Teng betas and PTC's projected mode betas at every element.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "AnalysisFixture.h"
#include "ExchangeTestSupport.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Ring.h"
#include "core/Globals.h"
#include "editor/LatticeCheck.h"
#include "exchangeui/ExchangeDialogs.h"
#include "exchangeui/LoadMadX.h"
#include "frame/Wnd_Main.h"
#include "optics/CoupledTestLattice.h"
#include "optics/TengEdwards.h"

namespace latticor::testing {
namespace {

struct TSavedFile {
    const char* Name;
    const char* File;       // tests/data/madx/<File>: the lattice
    const char* Reference;  // MAD-X's TWISS and PTC's betas at each element (madx/<Reference>)
    bool RoundOff;          // the file leaves round-off drifts
    // PTC's fractional mode tunes, and the mode chromaticities (icase 56, per PT) where not 0.
    double PtcTune1, PtcChrom1, PtcTune2, PtcChrom2;
};

void PrintTo(const TSavedFile& f, std::ostream* os) { *os << f.Name; }

const TSavedFile SavedFiles[] = {
    {"fivecell", "fivecell_saved.seq", "madx/fivecell_saved.txt", true, 0.260064775878765, 1.026219734613215,
     0.2487222141680277, 1.077921210160074},
    {"PetraInsertion", "petra_insertion_saved.seq", "madx/petra_insertion_saved.txt", true, 0.3113832876760085,
     -0.8460399695987143, 0.8114676695930787, -0.8505150683544347},
    // A marker 1.4e-14 m behind a skew quadrupole.
    {"SkewQuadrupoleAndMarker", "ring_skew_marker.seq", "madx/ring_skew_marker.txt", true, 0.1808129464235863, 0,
     0.1917943156239152, 0},
    // The planes exchanged by SROTATION -pi/2 and back by pi/2: MAD-X's mode phases go on through both.
    {"PlanesExchanged", "ring_srotation.seq", "madx/ring_srotation.txt", false, 0.4363553367799531, 0,
     0.9045771819522707, 0},
};

// Units that SAVE's rounding of the element positions leaves between abutting elements; MAD-X's tables list no
// drift this short.
bool RoundOffDrift(int i) { return UnitType[i] == "DRIFT" && UnitLength[i] < 1e-9; }

std::string Lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

class SavedCoupledFilesTest : public AnalysisTest, public ::testing::WithParamInterface<TSavedFile> {
protected:
    // The file through the main window's MAD-X import and the Edit Window's check, then the ring window through
    // the coupled ring dialog (exact coupling).
    void OpenThroughRingWindow(const std::string& path) {
        RegisterExchangeDialogs();
        ASSERT_TRUE(Start());
        session_->AnswerMessageBox(IDOK);  // "MADX files may not be fully decoded..."
        session_->AnswerModal<TLoadMADXDlg>([&](TLoadMADXDlg& d) {
            session_->AnswerFileDialog(path);
            Click(*d.NormBtn);
            Click(*d.OKLoadBtn);
        });
        ASSERT_TRUE(ClickMenu(*Main_Window->OpenMADX));
        ASSERT_TRUE(StatusFlags[LatticePresent]);
        ASSERT_TRUE(BeamIonConfirmed) << "the SAVEd BEAM gives particle and energy";
        TLatticeFault fault;
        ASSERT_TRUE(CheckLatticeData(false, fault)) << LatticeFaultText(fault.Code) << " at " << fault.Row;
        LatticeChecked = true;
        ASSERT_NO_FATAL_FAILURE(AfterLatticeChange());
        ASSERT_TRUE(CouplingElementsPresent || RotationPlanesPresent);
        session_->AnswerModal<TInput_RingDlg2>([](TInput_RingDlg2& d) {
            Click(*d.RadioGroup2->Buttons(1), 8, 10);
            Click(*d.OKBtn);
        });
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        ASSERT_NE(Ring_Window, nullptr);
        ASSERT_TRUE(StatusFlags[TengEdwardsValid]);
        ASSERT_EQ(TableId, 34);
    }
};

TEST_P(SavedCoupledFilesTest, RingWindowGivesMadxModesAndPtcBetasBehindTheRoundOffDrifts) {
    const TSavedFile& f = GetParam();
    const SkewCase madx = ReadSkewCases(f.Reference).at(0);
    ASSERT_NO_FATAL_FAILURE(OpenThroughRingWindow(std::string(LATTICOR_TEST_DATA) + "/madx/" + f.File));
    int roundOff = 0;
    for (int i = 1; i <= UnitCount; ++i) roundOff += RoundOffDrift(i);
    EXPECT_EQ(roundOff > 0, f.RoundOff) << "round-off drifts";

    // MAD-X's rows from its start marker on are the exits of its elements; the program's position i + 1 is the
    // exit of unit i. The round-off drifts have no row of their own.
    const double twoPi = 2 * std::numbers::pi;
    // The mode tunes and their chromaticities are per turn on a closed ring, else per radian of phase advance.
    const double turn = ClosedRing ? 1 : twoPi;
    std::size_t k = 1;
    int compared = 0;
    for (int i = 1; i <= UnitCount; ++i) {
        if (RoundOffDrift(i)) continue;
        ASSERT_LT(k, madx.rows.size()) << "unit " << i;
        const SkewRow& r = madx.rows[k++];
        const std::string where = "position " + std::to_string(i + 1) + " " + UnitName[i].str() + " / " + r.name;
        if (r.keyword != "DRIFT") {
            ASSERT_EQ(Lower(UnitName[i].str()), Lower(r.name)) << where;
        }
        ASSERT_NEAR(UnitLength[i], r.l, 1e-9) << where;
        const int p = i + 1;
        // Mode phases to 1e-9 of a turn: MAD-X's 16 digits and the rounding of some hundred steps.
        ExpectClose(MuX[p] / twoPi, r.mux, 0, 1e-9, where + " mode 1 phase");
        ExpectClose(MuZ[p] / twoPi, r.muy, 0, 1e-9, where + " mode 2 phase");
        // MAD-X's Edwards-Teng betas: the same parametrisation, to its 16 digits and the steps' rounding.
        ExpectClose(BetaX[p], r.betx, 1e-8, 1e-12, where + " mode 1 beta");
        ExpectClose(BetaZ[p], r.bety, 1e-8, 1e-12, where + " mode 2 beta");
        ExpectClose(AlphaX[p], r.alfx, 1e-8, 1e-8, where + " mode 1 alpha");
        ExpectClose(AlphaZ[p], r.alfy, 1e-8, 1e-8, where + " mode 2 alpha");
        ++compared;
    }
    EXPECT_EQ(k, madx.rows.size() - 1) << "every row of MAD-X's but its end marker";

    // PTC's projected betas of its modes do not depend on the frame. The ring command's sigma matrix has taken
    // the tables of the frame since, so the coupled ring kernel runs once more on the lattice as read. PTC's
    // mode is found by its fractional tune.
    const double frac1 = MuX[UnitCount + 1] / twoPi - std::floor(MuX[UnitCount + 1] / twoPi);
    const bool same = std::fabs(frac1 - f.PtcTune1) < 1e-6;
    ASSERT_TRUE(same || std::fabs(frac1 - f.PtcTune2) < 1e-6) << frac1;
    const double chrom1 = ChromX / turn, chrom2 = ChromZ / turn;
    int status = 0, failedAt = 0;
    TengEdwardsRing(status, failedAt);
    ASSERT_EQ(status, 1) << failedAt;
    k = 1;
    for (int i = 1; i <= UnitCount; ++i) {
        if (RoundOffDrift(i)) continue;
        const SkewRow& r = madx.rows[k++];
        const std::string where = "position " + std::to_string(i + 1) + " " + r.name;
        TMatrix6 B[2];
        ASSERT_TRUE(ModeBetaMatrices(i + 1, B[0], B[1])) << where;
        const TMatrix6& ptc1 = same ? B[0] : B[1];
        const TMatrix6& ptc2 = same ? B[1] : B[0];
        // PTC integrates the thick magnets in ten sixth-order steps, well inside 1e-8.
        ExpectClose(ptc1(1, 1), r.beta11, 1e-8, 1e-12, where + " beta11");
        ExpectClose(ptc1(3, 3), r.beta21, 1e-8, 1e-12, where + " beta21");
        ExpectClose(ptc2(1, 1), r.beta12, 1e-8, 1e-12, where + " beta12");
        ExpectClose(ptc2(3, 3), r.beta22, 1e-8, 1e-12, where + " beta22");
    }
    EXPECT_GT(compared, 30);
    ExpectClose(TuneMode1, turn * madx.q1, 0, 1e-8, "mode 1 tune");
    ExpectClose(TuneMode2, turn * madx.q2, 0, 1e-8, "mode 2 tune");

    if (f.PtcChrom1 == 0) return;
    // The ring command's mode chromaticities against PTC's (per PT, times beta_rel to dp/p).
    const double betaRel = madx.pc / madx.energy;
    // The kernel's thick-element integration against PTC's map: a few 1e-6 relative.
    ExpectClose(chrom1, betaRel * (same ? f.PtcChrom1 : f.PtcChrom2), 1e-5, 0, "mode 1 chromaticity");
    ExpectClose(chrom2, betaRel * (same ? f.PtcChrom2 : f.PtcChrom1), 1e-5, 0, "mode 2 chromaticity");
}

INSTANTIATE_TEST_SUITE_P(SavedFiles, SavedCoupledFilesTest, ::testing::ValuesIn(SavedFiles),
                         [](const ::testing::TestParamInfo<TSavedFile>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace latticor::testing
