// The size of a plot window: it ends just below its footer and opens no taller than the working window it is
// opened from, on a small and a large screen.
#include <utility>

#include "core/DrawingTools.h"
#include "core/Layout.h"
#include "datasheet/SheetGeometry.h"
#include "graphs/GraphTestSupport.h"
#include "graphs/PltTwis1.h"
#include "graphs/Plt_Disp.h"
#include "graphs/Plt_Tune.h"

namespace latticor::testing {
namespace {

class PlotWindowSizeTest : public GraphWindowTest {
protected:
    // The size rules for one open plot.
    void ExpectFits(TGraphWindow* plot) {
        ASSERT_NE(plot, nullptr);
        EXPECT_LE(plot->Height(), Owner().Height());
        const int footerBottom = plot->GraphFooter->Top() + plot->GraphFooter->Height();
        EXPECT_GE(plot->ClientHeight(), footerBottom);
        EXPECT_LE(plot->ClientHeight() - footerBottom, GraphUnit10);  // no empty band below the footer
        EXPECT_EQ(plot->Width(), GraphWidth);
        EXPECT_EQ(plot->Graph->Height(), plot->GraphAreaHeight);
    }
};

TEST_F(PlotWindowSizeTest, PlotsEndBelowTheirFooterAndAreNoTallerThanTheWorkingWindow) {
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1600, 1000}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        owner_.reset();
        SetScreenSize(width, height);
        ScaleToScreen();
        CreateDrawingTools();
        LayoutCells(1);
        AnalyseExampleRing();
        ExpectFits(OpenThrough(&TQuarn_Window::ShowTwissGraph, TwissTranWnd));
        ExpectFits(OpenThrough(&TQuarn_Window::ShowDispersionGraph, DispWnd));
        ExpectFits(OpenThrough(&TQuarn_Window::ShowTuneDiagram, TuneWindow));
    }
}

}  // namespace
}  // namespace latticor::testing
