// The geometry dialog's angles and ranges, and rings surveyed from an entered start closing on it.
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <vector>

#include "AnalysisFixture.h"
#include "OrbitFixture.h"
#include "analysis/DlgTrMat.h"
#include "analysis/Dlg_Geom.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Inpt_Bmp.h"
#include "analysis/MatchEntry.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beamui/ConfirmI.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/Random.h"
#include "core/TempStore.h"
#include "core/UnitRow.h"
#include "core/WindowRegistry.h"
#include "errors/CalcLat7.h"
#include "errors/StatsRuns.h"
#include "errorsui/Dlg_Kick.h"
#include "errorsui/Dlg_Sta3.h"
#include "errorsui/Dlg_Stat.h"
#include "errorsui/ErrorsWindows.h"
#include "errorsui/Inpt_MCO.h"
#include "errorsui/KickErrorDlgs.h"
#include "errorsui/Plt_Stat.h"
#include "errorsui/Wnd_Kick.h"
#include "frame/NotebookBlocks.h"
#include "frame/Wnd_Main.h"
#include "shell/MainForm.h"

namespace latticor::testing {
namespace {

TEST_F(OrbitCommandsTest, GeometryDialogSnapsAnglesAndRefusesWhatIsOutOfRange) {
    struct TAngleCase {
        int Field;  // 4 horizontal, 5 roll, 6 elevation
        const char* Text;
        const char* Message;  // empty: accepted
        double Stored;
    };
    const double pi = std::numbers::pi;
    const TAngleCase cases[] = {
        {4, "6.283190", "", 2 * pi},
        {4, "6.2832", "Angle should be in range 0 to 2*Pi.", 0},
        {4, "-0.000001", "Angle should be in range 0 to 2*Pi.", 0},
        {5, "3.141600", "", pi},
        {5, "-3.141600", "", -pi},
        {5, "3.1417", "Angle/phase should be in range -Pi to +Pi.", 0},
        {6, "1.570800", "", pi / 2},
        {6, "1.5709", "Angle should be in range -Pi/2 to +Pi/2.", 0},
    };
    UnitCount = 4;
    StatusFlags[GeometryValid] = false;
    for (const TAngleCase& c : cases) {
        SCOPED_TRACE(c.Text);
        auto d = MakeForm<TGeomDlg>(nullptr);
        d->Show();
        TEdit* field = c.Field == 4 ? d->Edit4 : c.Field == 5 ? d->Edit5 : d->Edit6;
        field->SetText(c.Text);
        // A new session for each row, so the message count below covers this click alone.
        Session s;
        // The answer must be queued before the click, because the message box opens and closes
        // within it.
        if (*c.Message) s.AnswerMessageBox(IDOK);
        Click(*d->OKBtn);
        if (*c.Message) {
            ASSERT_EQ(s.Messages().size(), 1u);
            EXPECT_EQ(s.Messages()[0].Text, c.Message);
            // A result of 0 means that OK did not end the dialog; the focus goes to the field to
            // be corrected.
            EXPECT_EQ(d->ModalResult(), 0);
            EXPECT_EQ(d->ActiveControl(), field);
        } else {
            EXPECT_EQ(d->ModalResult(), mrOk);
            // The survey arrays hold two slots per point, the position in the odd one and the
            // angle in the even one, so slot 2 is the angle at the start.
            const double stored = c.Field == 4 ? SurveyX[2] : c.Field == 5 ? SurveyY[2] : SurveyZ[2];
            // Compared exactly: the limit itself must be stored, not the typed digits.
            EXPECT_EQ(stored, c.Stored);
        }
        d->Close();
    }
}

TEST_F(OrbitCommandsTest, RingSurveyedFromAnEnteredStartClosesOnIt) {
    OpenRing();
    ASSERT_TRUE(Ring_Window->Item("Prior"));
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    ProcessEvents();
    ASSERT_TRUE(Main_Window->GeomCalc->Enabled());
    session_->AnswerModal<TGeomDlg>([](TGeomDlg& d) {
        d.Edit1->SetText("12.5");
        d.Edit2->SetText("-3");
        d.Edit3->SetText("0.25");
        d.Edit4->SetText("0.7");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->GeomCalc));
    const int n = UnitCount;
    // Slot 2 * (n + 1) - 1 is the position behind the last unit, which in a closed ring must equal
    // the entered start.
    EXPECT_NEAR(SurveyX[2 * (n + 1) - 1], 12.5, 1e-9);
    EXPECT_NEAR(SurveyY[2 * (n + 1) - 1], -3, 1e-9);
    EXPECT_NEAR(SurveyZ[2 * (n + 1) - 1], 0.25, 1e-9);
    // A full turn adds 2*Pi to the heading or takes it away, so the difference is reduced to the
    // nearest multiple: 0.7 + 2*Pi against 0.7 gives 0.
    EXPECT_NEAR(std::remainder(SurveyX[2 * (n + 1)] - 0.7, 2 * std::numbers::pi), 0, 1e-9);
    EXPECT_EQ(Settings.SurveyStartX, 12.5);
    EXPECT_EQ(Settings.SurveyStartAngleH, 0.7);
    EXPECT_EQ(TableId, 4) << "the geometry table";

    // The next opening offers the start just computed; its block reloads through the notebook.
    session_->AnswerModal<TGeomDlg>([](TGeomDlg& d) {
        EXPECT_EQ(std::stod(d.Edit1->Text()), 12.5);
        d.OnClick_CopyToNotebook(nullptr);
        // The first line of the copied block is the key by which Edit7 finds it again.
        const std::string stamp = d.TextBlock->Strings(0);
        // Overwritten first, so that 12.5 can only come back through the reload.
        d.Edit1->SetText("0");
        d.Edit7->SetText(stamp);
        d.OnClick_LoadFromNotebook(nullptr);
        EXPECT_EQ(std::stod(d.Edit1->Text()), 12.5);
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->GeomCalc));
}

TEST_F(OrbitCommandsTest, FourBendRingSurveyedFromAnEnteredStartClosesOnIt) {
    ASSERT_TRUE(Start());
    TRefCase c;
    c.Mass = 0.93827208816;
    c.Energy = c.Mass + 1.0;
    // Four quarter bends make 2*Pi, and the equal drifts between them make the figure symmetric,
    // so the orbit closes by construction.
    for (int k = 0; k < 4; ++k) {
        c.Elements.push_back({"B", "SBEND", 2.0, std::numbers::pi / 2});
        c.Elements.push_back({"D", "DRIFT", 1.5});
    }
    LoadRefCase(c);
    ASSERT_TRUE(Main_Window->GeomCalc->Enabled());
    session_->AnswerModal<TGeomDlg>([](TGeomDlg& d) {
        d.Edit1->SetText("-4");
        d.Edit2->SetText("7.5");
        d.Edit3->SetText("1");
        d.Edit4->SetText("2.5");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->GeomCalc));
    const int n = UnitCount;
    // The half-way check below relies on this count, four bend and drift pairs.
    ASSERT_EQ(n, 8);
    EXPECT_NEAR(SurveyX[2 * (n + 1) - 1], -4, 1e-12);
    EXPECT_NEAR(SurveyY[2 * (n + 1) - 1], 7.5, 1e-12);
    EXPECT_NEAR(SurveyZ[2 * (n + 1) - 1], 1, 1e-12);
    EXPECT_NEAR(std::remainder(SurveyX[2 * (n + 1)] - 2.5, 2 * std::numbers::pi), 0, 1e-12);
    // Half-way round, after two bends and two drifts, the orbit points the other way.
    EXPECT_NEAR(std::remainder(SurveyX[2 * 5] - 2.5 - std::numbers::pi, 2 * std::numbers::pi), 0, 1e-12);
    EXPECT_TRUE(ClosedRing);
}

}  // namespace
}  // namespace latticor::testing
