// The staged geometry fits as a user runs them from the main window: an open ring closed by the stages it
// needs, a line fitted to a typed end point, the reset, the refusals of a press and the step bounds.
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/AnalysisFixture.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/TempStore.h"
#include "frame/Notebook.h"
#include "platform/Strings.h"
#include "frame/Wnd_Main.h"
#include "matching/FitGeom1.h"
#include "matching/FitGeom2.h"
#include "matching/GeomFitSteps.h"
#include "matching/MatchingDialogs.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// One element of a fixture: name, type, length [m], horizontal and vertical bend [rad].
struct TUnit {
    const char* Name;
    const char* Type;
    double L, BendX = 0, BendZ = 0;
};

// The exit of the lattice laid out by this test itself in the horizontal plane: every unit rotates the frame by
// its bend (positive to the left) about its arc's centre.
struct TPlaneExit {
    double X = 0, Y = 0, Angle = 0;
};
TPlaneExit PlaneSurvey() {
    TPlaneExit p;
    for (int i = 1; i <= UnitCount; ++i) {
        const double L = UnitLength[i], a = BendAngleX[i];
        if (a == 0) {
            p.X += L * std::cos(p.Angle);
            p.Y += L * std::sin(p.Angle);
            continue;
        }
        const double chord = 2 * L / a * std::sin(a / 2);
        p.X += chord * std::cos(p.Angle + a / 2);
        p.Y += chord * std::sin(p.Angle + a / 2);
        p.Angle += a;
    }
    return p;
}

// A closing angle taken modulo 2 pi into (-pi, pi].
double Modulo2Pi(double a) { return std::remainder(a, 2 * Pi); }

class GeometryFitTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        fs::create_directories(LATTICOR_SCREENSHOT_DIR);
        RegisterMatchingDialogs();
        ASSERT_TRUE(Start());
    }
    // Loads the units as a checked lattice with a proton beam; the survey is not laid out yet.
    void Load(const std::vector<TUnit>& units) {
        TRefCase c = ReadRefCase("fodo_sbend");
        c.Elements.clear();
        for (const TUnit& u : units) c.Elements.push_back({u.Name, "DRIFT", u.L});
        LoadRefCase(c);
        for (int i = 1; i <= UnitCount; ++i) {
            const TUnit& u = units[std::size_t(i - 1)];
            UnitType[i] = u.Type;
            if (std::string(u.Name).empty()) UnitName[i] = BlankName;
            BendAngleX[i] = u.BendX;
            BendAngleZ[i] = u.BendZ;
        }
        Settings.SurveyStartX = Settings.SurveyStartY = Settings.SurveyStartZ = 0;
        Settings.SurveyStartAngleH = Settings.SurveyStartRoll = Settings.SurveyStartElevation = 0;
        StatusFlags[GeometryValid] = false;
        session_->ClearMessages();
    }
    // An octagon of 2 m drifts and 1 m bends of pi/4, opened by one bend (BX) and one drift (DX).
    void LoadOpenRing(const char* bendType = "SBEND") {
        std::vector<TUnit> u;
        static const char* drifts[8] = {"DX", "D2", "D3", "D4", "D5", "D6", "D7", "D8"};
        for (int k = 0; k < 8; ++k) {
            u.push_back({drifts[k], "DRIFT", k == 0 ? 2.3 : 2.0});
            u.push_back({k == 4 ? "BX" : "B", bendType, 1.0, k == 4 ? 0.8 : Pi / 4});
        }
        Load(u);
    }
    static int Position(const std::string& name) {
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitName[i] == name) return i;
        ADD_FAILURE() << name;
        return 1;
    }
    static int Entry(TListBox& list, const std::string& name) {
        for (int k = 0; k < list.Items().Count(); ++k)
            if (list.Items()[k].ends_with("___" + name)) return k;
        ADD_FAILURE() << name << " not in the list";
        return 0;
    }
    // Picks the unit from the stage's list and presses "(Re) -COMPUTE" until done says so (at most 6 times).
    static void PressUntil(TGeomFitDlg& d, const std::function<bool()>& done) {
        for (int k = 0; k < 6 && !done(); ++k) Click(*d.ComputeBtn);
        EXPECT_TRUE(done());
    }
    static std::vector<double> Tables() {
        std::vector<double> v;
        for (int i = 1; i <= UnitCount; ++i)
            for (double x : {UnitLength[i], BendAngleX[i], BendAngleZ[i], EdgeAngle1[i], EdgeAngle2[i]}) v.push_back(x);
        return v;
    }
    // The tables as they were: a temporary store keeps 16 significant digits, so a value read back may differ
    // from the one saved in its last bit.
    static void ExpectTables(const std::vector<double>& was) {
        const std::vector<double> now = Tables();
        ASSERT_EQ(now.size(), was.size());
        for (std::size_t k = 0; k < now.size(); ++k) EXPECT_DOUBLE_EQ(now[k], was[k]) << "unit " << k / 5 + 1;
    }
    static bool WorkingCopiesLeft() {
        for (int k = 144; k <= 148; ++k)
            if (fs::exists(TempFileName(k))) return true;
        return false;
    }
};

TEST_F(GeometryFitTest, OpenRingIsClosedStageByStage) {
    EXPECT_FALSE(Main_Window->GeomFit1->Enabled()) << "no lattice";
    EXPECT_FALSE(Main_Window->GeomFit2->Enabled());
    LoadOpenRing();
    ASSERT_TRUE(Main_Window->GeomFit2->Enabled());
    const double before = PlaneSurvey().Angle;
    ASSERT_GT(std::fabs(Modulo2Pi(before)), 0.01) << "the fixture is open";
    session_->AnswerModal<TGeomFit2Dlg>([&](TGeomFit2Dlg& d) {
        EXPECT_EQ(d.FitStage, 1);
        EXPECT_EQ(d.GroupBox4->Caption(), "A.  CHOOSE A DIPOLE TO ADJUST ELEVATION ANGLE");
        ASSERT_EQ(d.ListBox1->Items().Count(), 1);
        EXPECT_EQ(d.ListBox1->Items()[0], "No named vert. bend dipoles");
        ClickListItem(*d.ListBox1, 0);
        EXPECT_EQ(d.Edit14->Text(), "") << "the entry that names no unit is inert";
        EXPECT_EQ(d.StaticText[3]->Caption(), "      0.00000000") << "a level ring has no elevation error";

        Click(*d.SkipFwrdBtn);
        EXPECT_EQ(d.GroupBox4->Caption(), "B.  CHOOSE A DIPOLE TO ADJUST HORIZONTAL ANGLE");
        EXPECT_TRUE(d.AngleNote->Visible());
        ClickListItem(*d.ListBox1, Entry(*d.ListBox1, "BX"));
        EXPECT_EQ(std::stoi(d.Edit14->Text()), Position("BX"));
        EXPECT_EQ(d.Edit15->Text(), "    0.008000") << "1 % of the bend";
        PressUntil(d, [] { return std::fabs(Modulo2Pi(ExitHorAngle() - SurveyX[2])) < 1e-9; });

        Click(*d.SkipFwrdBtn);
        Click(*d.SkipFwrdBtn);
        EXPECT_EQ(d.FitStage, 4);
        Click(*d.SkipFwrdBtn);
        EXPECT_EQ(d.FitStage, 4) << "no stage after D";
        ClickListItem(*d.ListBox1, Entry(*d.ListBox1, "DX"));
        ClickListItem(*d.ListBox1, Entry(*d.ListBox1, "D3"));
        EXPECT_EQ(std::stoi(d.Edit16->Text()), Position("D3"));
        EXPECT_EQ(d.Edit17->Text(), "    0.020000");
        PressUntil(d, [] { return std::hypot(ExitX() - SurveyX[1], ExitY() - SurveyY[1]) < 1e-9; });
        EXPECT_EQ(d.StaticText[1]->Caption(), "X-closing error");
        EXPECT_EQ(d.StaticText[5]->Caption(), "Y-closing error");
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/geometry_fit_ring_stage_d.png");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->GeomFit2));
    EXPECT_TRUE(session_->MessageTexts().empty());
    EXPECT_TRUE(StatusFlags[GeometryValid]);
    EXPECT_EQ(TableId, 4);

    // The ring closes by a survey of its own; only BX and DX were changed.
    const TPlaneExit p = PlaneSurvey();
    EXPECT_NEAR(p.X, 0, 1e-9);
    EXPECT_NEAR(p.Y, 0, 1e-9);
    EXPECT_NEAR(Modulo2Pi(p.Angle), 0, 1e-9);
    EXPECT_NEAR(BendAngleX[Position("BX")], Pi / 4, 1e-9);
    EXPECT_NEAR(UnitLength[Position("DX")], 2.0, 1e-9);
    EXPECT_NEAR(UnitLength[Position("D3")], 2.0, 1e-9);
    EXPECT_FALSE(WorkingCopiesLeft());
    for (int k = 104; k <= 108; ++k) EXPECT_FALSE(fs::exists(TempFileName(k))) << k;
}

TEST_F(GeometryFitTest, ResetAndTheCloseBoxRestoreTheLattice) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "RESET - QUIT");
        LoadOpenRing("RBEND");
        const std::vector<double> opening = Tables();
        session_->AnswerModal<TGeomFit2Dlg>([&](TGeomFit2Dlg& d) {
            Click(*d.SkipFwrdBtn);
            ClickListItem(*d.ListBox1, Entry(*d.ListBox1, "BX"));
            Click(*d.ComputeBtn);
            Click(*d.ComputeBtn);
            EXPECT_NE(EdgeAngle1[Position("BX")], 0) << "an RBEND takes half its bend as edge angles";
            Click(*d.SkipFwrdBtn);
            Click(*d.SkipFwrdBtn);
            ClickListItem(*d.ListBox1, Entry(*d.ListBox1, "DX"));
            ClickListItem(*d.ListBox1, Entry(*d.ListBox1, "D3"));
            Click(*d.ComputeBtn);
            EXPECT_NE(Tables(), opening);
            if (closeBox) CloseBox(d);
            else Click(*d.CancelBtn);
        });
        ASSERT_TRUE(ClickMenu(*Main_Window->GeomFit2));
        ExpectTables(opening);
        EXPECT_NEAR(Modulo2Pi(ExitHorAngle() - PlaneSurvey().Angle), 0, 1e-12) << "the survey of the opening";
        EXPECT_FALSE(StatusFlags[GeometryValid]) << "a reset leaves the geometry as it was";
        for (int k = 104; k <= 108; ++k) EXPECT_FALSE(fs::exists(TempFileName(k))) << k;
    }
}

// A line with a horizontal bend BH, a vertical bend up (BV) and one down (BW) around the sloping drift D3.
const std::vector<TUnit> Line = {{"D1", "DRIFT", 3.0},  {"BH", "SBEND", 1.0, 0.3}, {"D2", "DRIFT", 2.0},
                                 {"BV", "SBEND", 0.5, 0, 0.05}, {"D3", "DRIFT", 4.0}, {"BW", "SBEND", 0.5, 0, -0.04},
                                 {"D4", "DRIFT", 3.0}};

TEST_F(GeometryFitTest, LineReachesATypedEndPoint) {
    Load(Line);
    ASSERT_TRUE(Main_Window->GeomFit1->Enabled());
    std::string stamp;
    session_->AnswerModal<TGeomFit1Dlg>([&](TGeomFit1Dlg& d) {
        EXPECT_FALSE(d.GroupBox4->Visible());
        EXPECT_EQ(d.Edit1->Text(), "      0.00000000");
        const double x0 = std::stod(d.Edit7->Text()), y0 = std::stod(d.Edit8->Text());
        d.Edit7->SetText(std::to_string(x0 + 0.3));
        d.Edit8->SetText(std::to_string(y0 - 0.2));
        d.Edit9->SetText("0.1");
        d.Edit10->SetText("0.35");
        d.Edit12->SetText("0");

        // 6.3 rad is no horizontal angle; the fit does not start.
        d.Edit4->SetText("6.3");
        session_->AnswerMessageBox(IDOK);
        Click(*d.StartBtn);
        EXPECT_EQ(session_->MessageCaptions().back(), "PLEASE RE-EDIT HORIZ. ANGLE");
        EXPECT_EQ(session_->MessageTexts().back(), "Angle should be in range 0 to 2*Pi.");
        EXPECT_EQ(d.ActiveControl(), d.Edit4);
        EXPECT_EQ(d.FitStage, 0);
        d.Edit4->SetText("0");
        session_->ClearMessages();

        // The block reloads: what the copy wrote comes back into the fields (the roll stays as typed).
        d.OnClick_CopyToNotebook(nullptr);
        stamp = d.NotebookBlock->Strings(0);
        const std::string end = d.Edit7->Text();
        d.Edit7->SetText("99");
        d.Edit5->SetText("0.25");
        d.Edit13->SetText("  " + stamp + " ");
        d.OnClick_LoadFromNotebook(nullptr);
        EXPECT_EQ(d.Edit13->Text(), stamp);
        EXPECT_EQ(d.Edit7->Text(), end);
        EXPECT_EQ(d.Edit5->Text(), "0.25");
        d.Edit5->SetText("0");
        // A block cut after its entry point is refused and changes no field, whether the notebook ends after it
        // or the next block follows (whose lines, its stamp first, would fill the end-point fields).
        TStringList cut;
        for (int k = 0; k < 9; ++k) cut.Add(d.NotebookBlock->Strings(k));
        cut.Put(0, "01:02:03");
        for (bool followed : {false, true}) {
            SCOPED_TRACE(followed ? "another block follows" : "the notebook ends");
            NotebookWnd->AppendLines(cut);
            if (followed) d.OnClick_CopyToNotebook(nullptr);
            d.Edit13->SetText("01:02:03");
            d.Edit1->SetText("7");
            session_->AnswerMessageBox(IDOK);
            d.OnClick_LoadFromNotebook(nullptr);
            EXPECT_EQ(session_->MessageTexts().back(), "The block under this time stamp in the Notebook is incomplete");
            EXPECT_EQ(d.Edit1->Text(), "7");
            EXPECT_EQ(d.Edit7->Text(), end);
            EXPECT_EQ(d.Edit12->Text(), "0");
            session_->ClearMessages();
            NotebookLines.clear();
            NotebookWnd->SyncFromLines();

        }
        d.Edit1->SetText("0");
        d.OnClick_CopyToNotebook(nullptr);
        d.Edit7->SetText("99");
        d.Edit13->SetText(d.NotebookBlock->Strings(0));
        d.OnClick_LoadFromNotebook(nullptr);
        EXPECT_EQ(d.Edit7->Text(), end);
        EXPECT_TRUE(session_->MessageTexts().empty());


        Click(*d.StartBtn);
        ASSERT_EQ(d.FitStage, 1);
        EXPECT_FALSE(d.Edit7->Enabled());
        struct TStage {
            const char* first;
            const char* second;
            std::function<bool()> done;
        };
        const TStage stages[4] = {
            {"BW", nullptr, [] { return std::fabs(ExitElevAngle()) < 1e-9; }},
            {"BH", nullptr, [] { return std::fabs(ExitHorAngle() - 0.35) < 1e-9; }},
            {"D3", nullptr, [] { return std::fabs(ExitZ() - 0.1) < 1e-9; }},
            {"D1", "D4", [&] { return std::hypot(ExitX() - d.TargetX, ExitY() - d.TargetY) < 1e-9; }},
        };
        for (const TStage& s : stages) {
            SCOPED_TRACE(s.first);
            ClickListItem(*d.ListBox1, Entry(*d.ListBox1, s.first));
            if (s.second) ClickListItem(*d.ListBox1, Entry(*d.ListBox1, s.second));
            PressUntil(d, s.done);
            EXPECT_TRUE(session_->MessageTexts().empty()) << "no unit is rolled or sloping the wrong way";
            if (d.FitStage < 4) Click(*d.SkipFwrdBtn);
        }
        EXPECT_EQ(d.StaticText[5]->Caption(), "Y-position");
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/geometry_fit_end_point_stage_d.png");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->GeomFit1));
    // Every quantity on target at once: the stages in their order do not disturb each other.
    EXPECT_NEAR(ExitElevAngle(), 0, 1e-9);
    EXPECT_NEAR(ExitHorAngle(), 0.35, 1e-9);
    EXPECT_NEAR(ExitZ(), 0.1, 1e-9);
    EXPECT_NEAR(PlaneSurvey().Angle, 0.35, 1e-9);
    EXPECT_EQ(TableId, 4);
}

TEST_F(GeometryFitTest, BadInputAndRefusalsChangeNothing) {
    LoadOpenRing();
    const std::string bx = std::to_string(Position("BX")), dx = std::to_string(Position("DX"));
    const std::string d3 = std::to_string(Position("D3")), past = std::to_string(UnitCount + 1);
    struct TCase {
        int stage;
        std::string e14, e15, e16, e17;
        std::vector<int> answers;
        std::vector<std::string> texts;
        int focus;  // the field that gets the focus, 0 for none
    };
    const TCase cases[] = {
        {2, "x", "0.01", "", "", {IDOK}, {"Cannot decipher dipole index."}, 14},
        {2, "0", "0.01", "", "", {IDOK}, {"Index out of range of lattice."}, 14},
        {2, past, "0.01", "", "", {IDOK}, {"Index out of range of lattice."}, 14},
        {2, dx, "0.01", "", "", {IDOK}, {"Unit is not a dipole"}, 14},
        {1, dx, "0.01", "", "", {IDOK}, {"Unit(s) are not dipoles."}, 14},
        {2, bx, "abc", "", "", {IDOK}, {"Cannot decipher angular step."}, 15},
        {2, bx, "0", "", "", {IDOK}, {"Parameter cannot be zero."}, 15},
        // A step that leaves the bend as it was is refused after its trial.
        {2, bx, "1e-30", "", "", {IDOK}, {"The trial step does not change the horizontal angle. Try another dipole or step."}, 0},
        // A horizontal bend in stage A acts on the elevation only when rolled: the user declines.
        {1, bx, "0.01", "", "", {IDNO}, {"Dipole(s) are rolled by >0.1 rad and will affect horiz. angle. Continue anyway?"}, 0},
        {3, dx, "0.1", "", "", {IDOK}, {"Drift space(s) are horizontal and cannot affect height."}, 0},
        {3, bx, "0.1", "", "", {IDOK}, {"Unit is not a drift space."}, 14},
        {4, dx, "0.1", "y", "0.1", {IDOK}, {"Cannot decipher 2nd drift space index."}, 16},
        {4, dx, "0.1", past, "0.1", {IDOK}, {"Index out of range of lattice."}, 16},
        {4, dx, "0.1", bx, "0.1", {IDOK}, {"Second unit is not a drift space."}, 16},
        {4, dx, "0.1", d3, "q", {IDOK}, {"Cannot decipher 2nd distance step."}, 17},
        {4, dx, "0.1", d3, "0", {IDOK}, {"Parameter cannot be zero."}, 17},
    };
    const std::vector<double> opening = Tables();
    session_->AnswerModal<TGeomFit2Dlg>([&](TGeomFit2Dlg& d) {
        LayOutSurvey(d.FitEntry);
        const double exitAngle = ExitHorAngle();
        TEdit* fields[4] = {d.Edit14, d.Edit15, d.Edit16, d.Edit17};
        for (const TCase& c : cases) {
            SCOPED_TRACE(c.texts[0]);
            while (d.FitStage < c.stage) Click(*d.SkipFwrdBtn);
            while (d.FitStage > c.stage) Click(*d.SkipBwrdBtn);
            const std::string texts[4] = {c.e14, c.e15, c.e16, c.e17};
            for (int k = 0; k < 4; ++k) fields[k]->SetText(texts[k]);
            session_->ClearMessages();
            for (int a : c.answers) session_->AnswerMessageBox(a);
            Click(*d.ComputeBtn);
            EXPECT_EQ(session_->MessageTexts(), c.texts);
            if (c.focus) {
                EXPECT_EQ(d.ActiveControl(), fields[c.focus - 14]);
                EXPECT_EQ(session_->MessageCaptions()[0], "PLEASE RE-EDIT");
            }
            ExpectTables(opening);
            EXPECT_NEAR(ExitHorAngle(), exitAngle, 1e-14);
            EXPECT_FALSE(WorkingCopiesLeft());
        }
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->GeomFit2));
}

TEST(GeometryFitSteps, StepBoundsAndAngleChanges) {
    const struct {
        double step;
        int n;
        double e0, bounded;
    } elevation[] = {
        {0.1, 2, 0, 0.1},           // room both ways
        {-0.5, 2, 1.0, -0.5},       // n x step passes half the room up, not down: kept downwards
        {0.5, 2, 1.0, -0.5},        // turned towards the larger room
        {-0.1, 1, -1.5, 0.1},       // close to -pi/2: turned upwards
        {2.0, 2, 0, -Pi / 8},       // no room either way: half the room (downwards on a tie) over n
        {0.3, 0, 1.5, 0.3},         // an unnamed unit keeps its step
    };
    for (const auto& c : elevation) EXPECT_DOUBLE_EQ(BoundElevationStep(c.step, c.n, c.e0), c.bounded) << c.step;
    EXPECT_DOUBLE_EQ(BoundHorizontalStep(-0.5, 2), Pi / 8) << "positive whatever the sign entered";
    EXPECT_DOUBLE_EQ(BoundHorizontalStep(0.3, 2), 0.3);
    EXPECT_DOUBLE_EQ(BoundHorizontalStep(1.0, 0), 1.0);
    const struct {
        double step, l0, bounded;
    } distance[] = {{2.0, 1.0, 0.5}, {-0.5, 0.3, 0.5}, {-0.2, 0.3, -0.2}, {-3.0, 5.0, -0.5}};
    for (const auto& c : distance) EXPECT_DOUBLE_EQ(BoundDistanceStep(c.step, c.l0), c.bounded) << c.step;
    EXPECT_NEAR(WrapAngleChange(0.1 - 6.2), 0.1 - 6.2 + 2 * Pi, 1e-15) << "across the 0 / 2 pi seam";
    EXPECT_NEAR(WrapAngleChange(6.2 - 0.1), 6.2 - 0.1 - 2 * Pi, 1e-15);
    EXPECT_EQ(WrapAngleChange(0.5), 0.5);
}

TEST_F(GeometryFitTest, RectangularDipoleEdgesAreLimited) {
    // Edge angles of half the bend up to 0.7001 rad, not 0.7: a bend of 1.4001 rad is taken, 1.4003 refused.
    for (double wanted : {1.4001, 1.4003}) {
        SCOPED_TRACE(wanted);
        Load({{"D1", "DRIFT", 2.0}, {"BR", "RBEND", 1.0, 0.5}, {"D2", "DRIFT", 2.0}});
        const std::vector<double> opening = Tables();
        const bool refused = wanted > 1.4002;
        session_->AnswerModal<TGeomFit1Dlg>([&](TGeomFit1Dlg& d) {
            d.Edit10->SetText(std::to_string(wanted));
            Click(*d.StartBtn);
            Click(*d.SkipFwrdBtn);
            ClickListItem(*d.ListBox1, Entry(*d.ListBox1, "BR"));
            if (refused) session_->AnswerMessageBox(IDOK);
            Click(*d.ComputeBtn);
            if (refused) {
                ASSERT_EQ(session_->Messages().size(), 1u);
                EXPECT_EQ(session_->Messages()[0].Text, "Edge angles > 0.7001 [rad]. Try another dipole");
                EXPECT_EQ(session_->Messages()[0].Caption, "RESETTING VALUES");
                ExpectTables(opening);
                EXPECT_NEAR(ExitHorAngle(), 0.5, 1e-12) << "the survey before the press";
            } else {
                EXPECT_TRUE(session_->MessageTexts().empty());
                EXPECT_NEAR(BendAngleX[2], wanted, 1e-9);
                EXPECT_NEAR(EdgeAngle1[2], wanted / 2, 1e-9);
                EXPECT_EQ(EdgeAngle2[2], EdgeAngle1[2]);
            }
            EXPECT_FALSE(WorkingCopiesLeft());
            Click(*d.OKBtn);
        });
        ASSERT_TRUE(ClickMenu(*Main_Window->GeomFit1));
        session_->ClearMessages();
    }
}

TEST_F(GeometryFitTest, RingClosingAsksAboutLittleBendingAndLimitsEdges) {
    // A lattice bending by 0.5 rad: every stage B press asks first; Yes ends it, No goes on and closes it.
    Load({{"D1", "DRIFT", 2.0}, {"B", "SBEND", 1.0, 0.5}, {"D2", "DRIFT", 2.0}});
    session_->AnswerModal<TGeomFit2Dlg>([&](TGeomFit2Dlg& d) {
        Click(*d.SkipFwrdBtn);
        ClickListItem(*d.ListBox1, Entry(*d.ListBox1, "B"));
        for (int answer : {IDYES, IDNO}) {
            session_->ClearMessages();
            session_->AnswerMessageBox(answer);
            Click(*d.ComputeBtn);
            ASSERT_EQ(session_->Messages().size(), 1u);
            EXPECT_EQ(session_->Messages()[0].Text,
                      "Total horizontal bending appears to be < Pi. Routine may fail if closing error is too large");
            EXPECT_EQ(session_->Messages()[0].Caption, "RE-EDIT ?");
            if (answer == IDYES) {
                EXPECT_EQ(BendAngleX[2], 0.5);
            } else {
                EXPECT_NEAR(BendAngleX[2], 0, 1e-12) << "the exit turned back onto the entry direction";
            }
        }
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->GeomFit2));
    EXPECT_EQ(BendAngleX[2], 0.5);

    // A ring short of 0.78 rad of bending closed by one rectangular dipole would need edges of 0.89 rad.
    Load({{"D1", "DRIFT", 2.0}, {"BR", "RBEND", 1.0, 1.0}, {"D2", "DRIFT", 2.0}, {"B", "SBEND", 1.0, 4.5}});
    session_->AnswerModal<TGeomFit2Dlg>([&](TGeomFit2Dlg& d) {
        Click(*d.SkipFwrdBtn);
        ClickListItem(*d.ListBox1, Entry(*d.ListBox1, "BR"));
        session_->AnswerMessageBox(IDOK);
        Click(*d.ComputeBtn);
        EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{
                                                "Edge angles in rectangular dipoles are restricted to +/-0.7001 "
                                                "radian.Try another dipole."});
        EXPECT_EQ(BendAngleX[2], 1.0);
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->GeomFit2));
}

TEST_F(GeometryFitTest, OneDriftEnteredTwiceIsASingleVariableFit) {
    // The end-point fit names the single-variable fit only when two different entries were picked; the
    // ring-closing fit names it always (here before refusing the negative length that closing needs).
    const std::string degenerate = "Determinate is zero. System is degenerate.";
    const struct {
        bool ring, typed;
        std::vector<std::string> texts;
    } cases[] = {{false, false, {}},
                 {false, true, {}},
                 {true, false, {degenerate, "FIT requires negative length! Change drift space."}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ring ? "ring" : "end point") + (c.typed ? ", typed" : ", picked"));
        Load(Line);
        const int d1 = Position("D1");
        auto run = [&](TGeomFitDlg& d) {
            for (int k = 0; k < 3; ++k) Click(*d.SkipFwrdBtn);
            if (c.typed) {
                d.Edit14->SetText(std::to_string(d1));
                d.Edit15->SetText("0.1");
                d.Edit16->SetText(std::to_string(d1));
                d.Edit17->SetText("0.1");
            } else {
                ClickListItem(*d.ListBox1, Entry(*d.ListBox1, "D1"));
                d.ListBox1->SetItemIndex(-1);
                ClickListItem(*d.ListBox1, Entry(*d.ListBox1, "D1"));
                EXPECT_EQ(d.FirstPick, d.SecondPick);
            }
            for (std::size_t k = 0; k < c.texts.size(); ++k) session_->AnswerMessageBox(IDOK);
            const double x0 = ExitX(), y0 = ExitY();
            Click(*d.ComputeBtn);
            EXPECT_EQ(session_->MessageTexts(), c.texts);
            if (c.ring) {
                EXPECT_EQ(session_->MessageCaptions()[0], "SINGLE-VARIABLE FIT WILL BE MADE");
                EXPECT_EQ(UnitLength[d1], 3.0);
            } else {
                // D1 lies along X: the exit moves along X to the foot of the perpendicular from the target.
                EXPECT_NEAR(ExitX(), d.TargetX, 1e-9);
                EXPECT_NEAR(ExitY(), y0, 1e-9);
                EXPECT_NEAR(UnitLength[d1], 3.0 + d.TargetX - x0, 1e-9);
            }
            for (int i = 1; i <= UnitCount; ++i) {
                if (i == d1) continue;
                EXPECT_EQ(UnitLength[i], Line[std::size_t(i - 1)].L) << i;
            }
            Click(*d.CancelBtn);
        };
        if (c.ring) {
            session_->AnswerModal<TGeomFit2Dlg>([&](TGeomFit2Dlg& d) { run(d); });
            ASSERT_TRUE(ClickMenu(*Main_Window->GeomFit2));
        } else {
            session_->AnswerModal<TGeomFit1Dlg>([&](TGeomFit1Dlg& d) {
                d.Edit7->SetText(std::to_string(std::stod(d.Edit7->Text()) - 0.5));
                d.Edit8->SetText(std::to_string(std::stod(d.Edit8->Text()) + 0.2));
                Click(*d.StartBtn);
                run(d);
            });
            ASSERT_TRUE(ClickMenu(*Main_Window->GeomFit1));
        }
        session_->ClearMessages();
    }
}

TEST_F(GeometryFitTest, UnwritableResetCopiesKeepTheDialogClosed) {
    LoadOpenRing();
    const std::vector<double> opening = Tables();
    const std::string stem = Settings.TempFileStem;
    Settings.TempFileStem = (dir_ / "missing" / "q").string();
    session_->AnswerMessageBoxes({IDOK, IDOK});
    ASSERT_TRUE(ClickMenu(*Main_Window->GeomFit2));
    Settings.TempFileStem = stem;
    ASSERT_EQ(session_->Messages().size(), 2u);
    EXPECT_EQ(session_->Messages()[0].Caption, "ABORTING") << "the store's own message";
    EXPECT_EQ(session_->Messages()[1].Text, "Error when writing temporary files.");
    EXPECT_EQ(session_->Messages()[1].Caption, "CANNOT CONTINUE");
    EXPECT_TRUE(session_->ModalCaptions().empty()) << "the dialog is not shown";
    EXPECT_EQ(Tables(), opening);
    EXPECT_FALSE(StatusFlags[GeometryValid]);
}

}  // namespace
}  // namespace latticor::testing
