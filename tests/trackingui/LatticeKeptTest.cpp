// The lattice a tracking window opens on is the lattice it leaves: the window keeps it in a store of its own, so
// that the ring window's other lattice copies (the lattice to recover, the one before a subdivision) may hold
// other lattices meanwhile.
#include <string>
#include <tuple>
#include <vector>

#include "TrackingWindowFixture.h"
#include "analysis/SpChDlgs.h"
#include "analysis/SpaceCharge.h"
#include "analysis/Wnd_Ring.h"
#include "core/Globals.h"
#include "core/WindowRegistry.h"
#include "editor/Dlg_DivL.h"
#include "editor/DlgUndoD.h"
#include "editor/EditorWindows.h"
#include "trackingui/DlgTrck2.h"
#include "trackingui/Inpt_Map.h"
#include "trackingui/PltDist1.h"
#include "trackingui/Plt_Maps.h"

namespace latticor::testing {
namespace {

// The units as the lattice table shows them: count, names, lengths and strengths.
struct TUnits {
    int Count = 0;
    std::vector<std::string> Names;
    std::vector<double> Lengths, Strengths;
    bool operator==(const TUnits&) const = default;
};
TUnits PresentUnits() {
    TUnits u;
    u.Count = UnitCount;
    for (int i = 1; i <= UnitCount; ++i) {
        u.Names.push_back(UnitName[i].str());
        u.Lengths.push_back(UnitLength[i]);
        u.Strengths.push_back(QuadK[i]);
    }
    return u;
}

class LatticeKeptTest : public TrackingWindowTest {
protected:
    void SetUp() override {
        TrackingWindowTest::SetUp();
        RegisterEditorWindows();
    }
    void TearDown() override {
        TranMapWnd = nullptr;
        TrackingWindowTest::TearDown();
    }
    // The subdivision offer of the dipoles, exercised with slices of at most limit [m].
    void Subdivide(double limit) {
        session_->AnswerModal<TDiv_LatticeDlg>([=](TDiv_LatticeDlg& d) {
            TypeText(*d.Edit1, Text(limit));
            Click(*d.Button1);
        });
        EXPECT_EQ(RunCaptionLauncher("ExecDiv_LatticeDlg", Ring_Window, "D", 0), 4);
    }
    // Incoherent space charge switched on with every unit cut to slices of at most limit [m], and off again with
    // the subdivision undone, as the ring window offers it then.
    void SpaceChargeOnAndOff(double limit) {
        session_->AnswerModal<TDiv_LatticeDlg>([=](TDiv_LatticeDlg& d) {
            TypeText(*d.Edit1, Text(limit));
            Click(*d.Button1);
        });
        session_->AnswerModal<TIncohSpCh_Dlg>([](TIncohSpCh_Dlg& d) {
            Click(*d.RadioButton1);
            TypeText(*d.Edit1, "0.001");
            TypeText(*d.Edit3, "1");
            TypeText(*d.Edit4, "1");
            TypeText(*d.Edit5, "0");
            Click(*d.RadioButton6);
            Click(*d.OKBtn);
        });
        session_->AnswerModal<TSpChConv_Dlg>([](TSpChConv_Dlg& d) {
            for (int k = 0; k < 3; ++k) Click(*d.Button1);
            Click(*d.OKBtn);
        });
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("IncohSpch2D_ON")));
        ASSERT_TRUE(IncoherentSpaceChargeOn);
        sliced_ = UnitCount;
        session_->AnswerModal<TRevSubDiv_Dlg>([](TRevSubDiv_Dlg& d) { Click(*d.OKBtn); });
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("AllSpChOFF")));
    }
    int sliced_ = 0;
};

// Space charge switched on with a subdivision and off with it undone, the ring window holds the lattice it began
// with while the lattice to recover is still the subdivided one; so it does after "Recover original lattice",
// which goes back to the lattice before a subdivision. Each tracking window, opened and left, gives back the ring window's lattice
// unit for unit.
class LatticeKeptRoadTest : public LatticeKeptTest, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(LatticeKeptRoadTest, TheTrackingWindowLeavesTheLatticeItOpenedOn) {
    const auto [window, road] = GetParam();
    ASSERT_TRUE(StartInRingWindow());
    const TUnits begun = PresentUnits();
    if (road == 0) {
        SpaceChargeOnAndOff(0.5);
    } else {
        Subdivide(0.5);
        sliced_ = UnitCount;
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("RingRecovery")));
    }
    ASSERT_GT(sliced_, begun.Count) << "the lattice was subdivided";
    ASSERT_EQ(PresentUnits(), begun) << "the ring window's lattice is the one it began with";
    TForm* w = nullptr;
    if (window == 0) {
        session_->AnswerModal<TTrckEnvironDlg>([](TTrckEnvironDlg& d) { Click(*d.OKBtn); });
        DistribTranWnd = nullptr;
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("TrackDistrTrans")));
        ProcessEvents();
        ASSERT_NE(DistribTranWnd, nullptr);
        w = DistribTranWnd;
        Press(*DistribTranWnd, TouchU(16));
    } else {
        session_->AnswerModal<TMapInpt_Dlg>([](TMapInpt_Dlg& d) {
            TypeText(*d.Edit1, "1");
            Click(*d.RadioButton2);  // high precision, rebuilt from the stored lattice
            Click(*d.OKBtn);
        });
        TranMapWnd = nullptr;
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("MapTrans")));
        ProcessEvents();
        ASSERT_NE(TranMapWnd, nullptr);
        w = TranMapWnd;
        Click(*TranMapWnd->Touch[TouchU(16)]);
        ProcessEvents();
    }
    EXPECT_FALSE(w->Visible());
    EXPECT_EQ(PresentUnits(), begun);
}

INSTANTIATE_TEST_SUITE_P(DistributionAndMap, LatticeKeptRoadTest,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Values(0, 1)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& p) {
                             return std::string(std::get<0>(p.param) == 0 ? "Distribution" : "Map") +
                                    (std::get<1>(p.param) == 0 ? "AfterUndoneSubdivision" : "AfterRecover");
                         });

}  // namespace
}  // namespace latticor::testing
