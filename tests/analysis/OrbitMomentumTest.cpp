// The distorted orbits of the ring and line windows are continuous in their momentum: the orbit of dp/p 0 is the
// limit of those of dp/p -+1e-13, on the example ring given sextupole components, through the windows' own
// commands. (At dp/p 0 the orbits had been closed or tracked through the magnets' matrices and thick kicks, at
// any other dp/p through their passages: the ring's orbit 4.6e-6 m from the limit, its rebuilt lattice's phase
// advances 7.1e-5 and 1.2e-4 rad; the line's trajectory 9.0e-6 m, 9.6e-5 and 1.4e-4 rad.)
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "OrbitFixture.h"
#include "analysis/DlgClose.h"
#include "analysis/DlgDisCO.h"
#include "analysis/DlgDisTr.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/NumberText.h"
#include "beam/UnitInsertion.h"
#include "platform/MessageBox.h"
#include "platform/Testing.h"

namespace latticor::testing {
namespace {

enum class TRoad { RingDistorted, LineDistorted };
struct TRoadCase {
    const char* Name;
    TRoad Road;
};
void PrintTo(const TRoadCase& c, std::ostream* os) { *os << c.Name; }

class OrbitMomentumTest : public OrbitWindowTest, public ::testing::WithParamInterface<TRoadCase> {
protected:
    bool Ring() const { return GetParam().Road == TRoad::RingDistorted; }
    TAnalysisWindow& Window() const {
        return Ring() ? static_cast<TAnalysisWindow&>(*Ring_Window) : static_cast<TAnalysisWindow&>(*Line_Window);
    }
    // The example ring with sextupole components in its quadrupoles, focusing ones +20 and defocusing ones
    // -20 m-3.
    void Open() {
        const auto edit = [this] {
            for (int i = 1; i <= UnitCount; ++i)
                if (UnitType[i] == "QUADR") SextK[i] = QuadK[i] < 0 ? 20.0 : -20.0;
            AfterLatticeChange();
        };
        if (Ring()) OpenRing(edit);
        else OpenLine(edit);
    }
    // The distorted orbit of dp/p dp of kicks of 1e-3 rad at the first quadrupole and 5e-4 rad vertically at the
    // unit after it.
    void MakeDistorted(double dp) {
        const int n = UnitCount;
        int q = 1;
        while (q <= n && !(UnitType[q] == "QUADR")) ++q;
        for (int i = 1; i <= 2 * (n + 1); ++i) KickMemory[i] = 0;
        KickMemory[2 * q - 1] = 1e-3;
        KickMemory[2 * (q + 1)] = 5e-4;
        HoldKicksAs(TKickKind::Dipole);
        const std::string text = StrSci(dp);
        if (Ring()) {
            session_->AnswerModal<TDistortedCO_Dlg>([text](TDistortedCO_Dlg& d) {
                d.Edit1->SetText(text);
                Click(*d.OKBtn);
            });
            session_->AnswerModal<TOffAxisClosingDlg1>([](TOffAxisClosingDlg1& d) {
                EXPECT_EQ(d.Label5->Caption(), "Closure good");
                Click(*d.Button3);
            });
        } else {
            session_->AnswerModal<TDistortedTr_Dlg>([text](TDistortedTr_Dlg& d) {
                d.RadioButton1->SetChecked(true);
                d.Edit1->SetText(text);
                d.Edit2->SetText("1");
                for (TEdit* e : {d.Edit3, d.Edit4, d.Edit5, d.Edit6}) e->SetText("0");
                Click(*d.OKBtn);
            });
            session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
        }
        session_->AnswerMessageBox(IDOK);
        ASSERT_TRUE(ClickMenu(*Window().Item("Distorted")));
        ASSERT_EQ(session_->PendingModalAnswers(), 0);
        ASSERT_TRUE(DistortedOrbitOn);
        ASSERT_EQ(CurrentOrbit.DpP, dp);
    }
    void Reset() {
        ASSERT_TRUE(ClickMenu(*Window().Item("ResetCentral")));
        ASSERT_FALSE(DistortedOrbitOn);
    }
    struct TOrbitOptics {
        double MuX = 0, MuZ = 0;
        std::vector<double> X, Z;
    };
    // The phase advances of the lattice rebuilt about the orbit and the orbit at its original units.
    static TOrbitOptics Take() {
        TOrbitOptics o{MuX[UnitCount + 1], MuZ[UnitCount + 1], {}, {}};
        for (int i = 1; i <= UnitCount + 1; ++i)
            if (i > UnitCount || OrbitUnitTag(i).empty()) {
                o.X.push_back(OrbitX[2 * i - 1]);
                o.Z.push_back(OrbitZ[2 * i - 1]);
            }
        return o;
    }
};

TEST_P(OrbitMomentumTest, AnOrbitOfDpP0IsThatOfItsNeighbours) {
    ASSERT_NO_FATAL_FAILURE(Open());
    std::vector<TOrbitOptics> o;
    for (double dp : {-1e-13, 0.0, 1e-13}) {
        ASSERT_NO_FATAL_FAILURE(MakeDistorted(dp));
        o.push_back(Take());
        Reset();
    }
    // The mean of the neighbours is the limit to their second order: the orbits agree to rounding, some 1e-15 m,
    // and the phase advances to some 4e-14 rad.
    const TOrbitOptics& at = o[1];
    ASSERT_EQ(at.X.size(), o[0].X.size());
    ASSERT_EQ(at.X.size(), o[2].X.size());
    double orbit = 0, size = 0;
    for (std::size_t i = 0; i < at.X.size(); ++i) {
        orbit = std::max({orbit, std::fabs(at.X[i] - (o[0].X[i] + o[2].X[i]) / 2),
                          std::fabs(at.Z[i] - (o[0].Z[i] + o[2].Z[i]) / 2)});
        size = std::max({size, std::fabs(at.X[i]), std::fabs(at.Z[i])});
    }
    EXPECT_GT(size, 1e-3) << "the kicks make an orbit of millimetres";
    EXPECT_LT(orbit, 1e-12) << "the orbit [m]";
    ExpectClose(at.MuX, (o[0].MuX + o[2].MuX) / 2, 0, 1e-12, "mu x");
    ExpectClose(at.MuZ, (o[0].MuZ + o[2].MuZ) / 2, 0, 1e-12, "mu z");
}

INSTANTIATE_TEST_SUITE_P(Roads, OrbitMomentumTest,
                         ::testing::Values(TRoadCase{"RingDistorted", TRoad::RingDistorted},
                                           TRoadCase{"LineDistorted", TRoad::LineDistorted}),
                         [](const ::testing::TestParamInfo<TRoadCase>& i) { return std::string(i.param.Name); });

}  // namespace
}  // namespace latticor::testing
