// The direct space-charge dialog's subdivision cuts the bends of ALS, with a fringe integral on each face, as the
// editor's tools do: the ring keeps the optics of the uncut one.
#include <string>

#include "AnalysisFixture.h"
#include "CutBendRing.h"
#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "trackingui/Dlg_SpC3.h"

namespace latticor::testing {
namespace {

using SpaceChargeSlicingTest = AnalysisTest;

// Each requested figure of merit cuts every series too coarse for it, the bends among them, into as many slices
// as it needs, and cuts again at the optics of the cut ring until every unit is fine enough.
TEST_F(SpaceChargeSlicingTest, TheSubdivisionForSpaceChargeKeepsTheOptics) {
    ASSERT_TRUE(Start());
    for (const char* merit : {"0.3", "0.2"}) {
        SCOPED_TRACE(merit);
        ASSERT_TRUE(ReadAlsWithFringe());
        const TRingOptics uncut = RingOpticsNow();
        const int n = CountUnits();
        int element = 1, result = 0;
        double macroCurrent = 1e-4;
        session_->AnswerModal<TDirectSpCh_Dlg>([&](TDirectSpCh_Dlg& d) {
            TypeText(*d.Edit4, merit);
            Click(*d.DivideBtn);
            Click(*d.OKBtn);
        });
        ExecDirectSpCh_Dlg(nullptr, element, result, 10, macroCurrent);
        ASSERT_EQ(result, mrOk);
        int bendSlices = 0;
        for (int i = 1; i <= CountUnits(); ++i) bendSlices += UnitType[i] == "SBEND" ? 1 : 0;
        EXPECT_GT(bendSlices, AlsBends) << "the bends are cut";
        EXPECT_GT(CountUnits(), n);
        ExpectUncutOptics(uncut, RingOpticsNow(), std::string("figure of merit ") + merit);
    }
}

}  // namespace
}  // namespace latticor::testing
