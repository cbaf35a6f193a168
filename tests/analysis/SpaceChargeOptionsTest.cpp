// The space-charge dialogs and the space-charge and radiation options of the ring and line windows.
#include <cmath>
#include <numbers>
#include <string>

#include "AnalysisFixture.h"
#include "aids/RadiationData.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/OptionCommands.h"
#include "analysis/SpChDlgs.h"
#include "analysis/SpaceCharge.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beam/EnergyProfile.h"
#include "core/Globals.h"
#include "core/SettingRanges.h"
#include "core/ShellServices.h"
#include "core/WindowRegistry.h"
#include "frame/Notebook.h"
#include "frame/Wnd_Main.h"
#include "graphs/GraphWindows.h"
#include "graphs/Plt_Tune.h"
#include "graphs/Wnd_Grph.h"
#include "optics/RadiationIntegrals.h"
#include "platform/FormBuilder.h"

namespace latticor::testing {
namespace {


constexpr double ProtonMass = 0.938272;  // GeV
constexpr double LightSpeed = 299792458.0;
constexpr double ProgramCharge = 1.602176634e-19;  // C, e of the SI (exact)

// A proton beam at beta 0.5 in a closed ring of circumference 100 m, as the ring window sees it.
void ProtonsInHundredMetreRing() {
    UnitCount = 1;
    UnitLength[2] = 100;
    RestMass = ProtonMass;
    MassNumber = 1;
    ChargeState = 1;
    KinEnergy[1] = ProtonMass * (1 / std::sqrt(0.75) - 1);
    Momentum[1] = ProtonMass * 0.5 / std::sqrt(0.75);
    IonName = "proton";
    WorkingWindow = "ring";
    ClosedRing = true;
}

class SpChDialogTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        ASSERT_TRUE(Start());
        ProtonsInHundredMetreRing();
    }
};

// The current is that of the particles' charge, whatever its sign: electrons and ions of charge 6 too.
TEST_F(SpChDialogTest, ParticleNumberGivesTheCurrentOfTheRingOrPerMetreOfALine) {
    const double unit = 0.5 * LightSpeed * ProgramCharge;
    const struct {
        const char* window;
        int charge;
        double expected;
    } cases[] = {{"ring", 1, 2.5e10 * unit / 100}, {"line", 1, 2.5e10 * unit}, {"ring", -1, 2.5e10 * unit / 100},
                 {"line", 6, 6 * 2.5e10 * unit}};
    for (const auto& c : cases) {
        WorkingWindow = c.window;
        ChargeState = c.charge;
        auto d = MakeForm<TIncohSpCh_Dlg>(nullptr);
        Pick(*d->RadioButton8);
        TypeText(*d->Edit1, "2.5E10");
        d->OnExit_Edit1(d->Edit1);
        Pick(*d->RadioButton1);
        Pick(*d->RadioButton6);
        Click(*d->OKBtn);
        EXPECT_EQ(d->ModalResult(), mrOk) << c.window << " " << c.charge;
        ExpectClose(BeamCurrent, c.expected, 1e-12, 0, "the same conversion, rounding only");
        EXPECT_NEAR(SpChFormFactor, 1.0, 0) << "uniform distribution";
        EXPECT_EQ(SigmasX, 2.0);
    }
    EXPECT_NEAR(2.5e10 * unit / 100, 6.0e-3, 0.01e-3) << "the ring's example is about 6.0e-3 A";
}

TEST_F(SpChDialogTest, CreationChecksTheSettingsDistributionAndShowsNoImages) {
    Settings.DefFormFactor = 1.33;
    SpChFormFactor = 0;
    auto d = MakeForm<TIncohSpCh_Dlg>(nullptr);
    EXPECT_TRUE(d->RadioButton3->Checked());
    EXPECT_EQ(SpChFormFactor, 1.33) << "set already on creation";
    EXPECT_TRUE(d->RadioButton6->Checked());
    EXPECT_FALSE(d->GroupBox6->Visible());
    Pick(*d->RadioButton5);
    EXPECT_TRUE(d->GroupBox6->Visible());
    EXPECT_FALSE(d->RadioButton9->Checked() || d->RadioButton10->Checked());
    Pick(*d->RadioButton9);
    Pick(*d->RadioButton12);
    EXPECT_EQ(d->Label16->Caption(), "Max. gap from beam to RF cage [m]=");
    EXPECT_TRUE(d->Edit2->Visible());
    Screenshot(*d, "incoherent_space_charge_dialog.png");
}

// Each faulty entry keeps the dialog open with the focus on it, shows its message, and stores nothing.
TEST_F(SpChDialogTest, FirstFaultIsReportedWithFocusAndNothingIsStored) {
    const struct {
        const char *current, *ex, *dp;
        bool chooseImages, chooseCage;
        std::string message;
        const char* focus;
    } cases[] = {
        {"abc", "1", "0", true, true, "Cannot decipher parameter value.\r\nField: 3. SET BEAM CURRENT (or # of particles)", "Edit1"},
        {"-1", "1", "0", true, true, "Parameter cannot be negative.", "Edit1"},
        {"0.1", "0", "0", true, true, "Parameter cannot be negative or zero.", "Edit3"},
        {"0.1", "1", "-0.1", true, true, "Parameter cannot be negative.", "Edit5"},
        {"0.1", "1", "0", false, true, "Please check your choice for images.", "RadioButton5"},
        {"0.1", "1", "0", true, false, "Please check your choice for the RF cage.", "RadioButton9"},
        // Beyond what the settings file keeps as the default beam and momentum width.
        {"2e6", "1", "0", true, true, BeamCurrentRange.Refusal(), "Edit1"},
        {"0.1", "1", "1", true, true, MomentumWidthRange.Refusal(), "Edit5"},
    };
    for (const auto& c : cases) {
        BeamCurrent = 7;
        Settings.EntryEmittanceX = EmittanceX[1] = 3;
        SpaceChargeImages = false;
        auto d = MakeForm<TIncohSpCh_Dlg>(nullptr);
        d->Show();
        TypeText(*d->Edit3, c.ex);
        TypeText(*d->Edit5, c.dp);
        if (c.chooseImages) Pick(*d->RadioButton5);
        else d->RadioButton6->SetChecked(false);
        if (c.chooseImages && c.chooseCage) Pick(*d->RadioButton10);
        // The current last: a faulty one is already reported when the field is left for the button.
        TypeText(*d->Edit1, c.current);
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        Click(*d->OKBtn);
        EXPECT_EQ(d->ModalResult(), mrNone) << c.message;
        ASSERT_EQ(session_->MessageTexts().size(), 1u) << c.message;
        EXPECT_EQ(session_->MessageTexts()[0], c.message);
        ASSERT_NE(d->ActiveControl(), nullptr) << c.message;
        EXPECT_EQ(d->ActiveControl()->Name(), c.focus);
        EXPECT_EQ(BeamCurrent, 7) << c.message;
        EXPECT_EQ(EmittanceX[1], 3) << c.message;
        EXPECT_FALSE(SpaceChargeImages) << c.message;
    }
}

// The convergence dialog's current, typed or reached by a number of particles, is the default beam's: beyond its
// range it is refused and the current stays.
TEST_F(SpChDialogTest, TheConvergenceDialogKeepsTheCurrentWithinItsRange) {
    WorkingWindow = "line";
    const struct {
        const char* Text;
        bool Particles;
        bool Taken;
    } cases[] = {{"2e6", false, false}, {"1e30", true, false}, {"1e6", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        BeamCurrent = 0.5;
        auto d = MakeForm<TSpChConv_Dlg>(nullptr);
        d->Show();
        if (c.Particles) Pick(*d->RadioButton8);
        TypeText(*d->Edit1, c.Text);
        session_->ClearMessages();
        if (!c.Taken) session_->AnswerMessageBox(IDOK);
        d->OnExit_Edit1(d->Edit1);
        if (c.Taken) {
            EXPECT_TRUE(session_->MessageTexts().empty());
            EXPECT_EQ(BeamCurrent, 1e6);
            continue;
        }
        ASSERT_EQ(session_->MessageTexts().size(), 1u);
        EXPECT_EQ(session_->MessageTexts()[0], BeamCurrentRange.Refusal());
        EXPECT_EQ(BeamCurrent, 0.5);
    }
}

// The dialogs keep the lattice for recovery only while the central lattice is in memory.
TEST_F(SpChDialogTest, RecoveryCopyIsWrittenOnlyForTheCentralLattice) {
    const struct {
        bool offAxis, distorted, eddy;
        int copiesAfter;
    } cases[] = {{false, false, false, 1}, {true, false, false, 3}, {false, true, false, 3}, {false, false, true, 3}};
    for (const auto& c : cases) {
        OffAxisOrbitOn = c.offAxis;
        DistortedOrbitOn = c.distorted;
        EddyCurrentsActive = c.eddy;
        LatticeCopyCount = 3;
        session_->AnswerModal<TIncohSpCh_Dlg>([](TIncohSpCh_Dlg& d) { Click(*d.CancelBtn); });
        int result = 0;
        ExecIncohSpCh_Dlg(nullptr, result);
        EXPECT_EQ(result, mrCancel);
        EXPECT_EQ(LatticeCopyCount, c.copiesAfter) << c.offAxis << c.distorted << c.eddy;
    }
    OffAxisOrbitOn = DistortedOrbitOn = EddyCurrentsActive = false;
}

TEST_F(SpChDialogTest, CoherentDialogWithoutCageStoresOnlyTheCurrent) {
    auto d = MakeForm<TCohSpCh_Dlg>(nullptr);
    EXPECT_FALSE(d->GroupBox3->Visible()) << "the emittances are hidden without a cage";
    Settings.EntryEmittanceX = 5;
    CageClearance = 0.02;
    const double defaultCurrent = Settings.DefBeamCurrent;
    TypeText(*d->Edit1, "0.25");
    TypeText(*d->Edit3, "bad");  // not read without a cage
    Click(*d->OKBtn);
    EXPECT_EQ(d->ModalResult(), mrOk);
    EXPECT_EQ(BeamCurrent, 0.25);
    EXPECT_TRUE(SpaceChargeImages);
    EXPECT_FALSE(SpaceChargeRFCage);
    EXPECT_EQ(Settings.EntryEmittanceX, 5);
    EXPECT_EQ(Settings.DefBeamCurrent, defaultCurrent);
    EXPECT_EQ(CageClearance, 0.02);
    Pick(*d->RadioButton9);
    EXPECT_TRUE(d->GroupBox3->Visible());
    Pick(*d->RadioButton11);
    Screenshot(*d, "coherent_space_charge_dialog.png");
}

// A block copied to the notebook and loaded into a fresh dialog gives the same choices and entries. Blocks
// copied within one second share their stamp: each dialog reads its own block, whatever block comes first.
TEST_F(SpChDialogTest, BothBlocksRoundTripThroughTheNotebook) {
    ASSERT_NE(NotebookWnd, nullptr);
    TStrings& notebook = NotebookWnd->RichEdit1->Lines();
    notebook.Clear();
    auto incoherent = MakeForm<TIncohSpCh_Dlg>(nullptr);
    {
        auto& d = incoherent;
        Pick(*d->RadioButton4);
        Pick(*d->RadioButton8);
        TypeText(*d->Edit1, "3.5E10");
        d->OnExit_Edit1(d->Edit1);
        TypeText(*d->Edit3, "2.5");
        TypeText(*d->Edit4, "1.5");
        TypeText(*d->Edit5, "0.001");
        Pick(*d->RadioButton5);
        Pick(*d->RadioButton9);
        Pick(*d->RadioButton12);
        TypeText(*d->Edit2, "0.035");
        Click(*d->Button3);
        ASSERT_GT(d->Lines().Count(), 0);
    }
    auto coherent = MakeForm<TCohSpCh_Dlg>(nullptr);
    {
        auto& d = coherent;
        TypeText(*d->Edit1, "0.125");
        Pick(*d->RadioButton9);
        Pick(*d->RadioButton11);
        TypeText(*d->Edit2, "0.05");
        TypeText(*d->Edit3, "4");
        TypeText(*d->Edit4, "6");
        TypeText(*d->Edit5, "0.002");
        Click(*d->Button3);
        ASSERT_GT(d->Lines().Count(), 0);
    }
    // Both blocks under one stamp, in both orders.
    const std::string stamp = "12:34:56";
    auto stamped = [&](const TStringList& block) {
        std::vector<std::string> v = block.ToVector();
        v[0] = stamp;
        return v;
    };
    for (bool coherentFirst : {true, false}) {
        SCOPED_TRACE(coherentFirst ? "the coherent block first" : "the incoherent block first");
        notebook.Clear();
        for (const TStringList* block : {coherentFirst ? &coherent->Lines() : &incoherent->Lines(),
                                         coherentFirst ? &incoherent->Lines() : &coherent->Lines()})
            for (const std::string& l : stamped(*block)) notebook.Add(l);
        {
            auto e = MakeForm<TIncohSpCh_Dlg>(nullptr);
            TypeText(*e->Edit10, stamp);
            Click(*e->Button1);
            EXPECT_TRUE(e->RadioButton4->Checked());
            EXPECT_TRUE(e->RadioButton8->Checked());
            ExpectClose(e->NumberOfParticles, 3.5e10, 1e-9, 0, "the particle number read back");
            EXPECT_DOUBLE_EQ(std::stod(e->Edit3->Text()), 2.5);
            EXPECT_DOUBLE_EQ(std::stod(e->Edit4->Text()), 1.5);
            EXPECT_DOUBLE_EQ(std::stod(e->Edit5->Text()), 0.001);
            EXPECT_TRUE(e->RadioButton5->Checked());
            EXPECT_TRUE(e->RadioButton9->Checked());
            EXPECT_TRUE(e->RadioButton12->Checked());
            EXPECT_DOUBLE_EQ(std::stod(e->Edit2->Text()), 0.035);
        }
        {
            auto e = MakeForm<TCohSpCh_Dlg>(nullptr);
            TypeText(*e->Edit10, stamp);
            Click(*e->Button1);
            EXPECT_TRUE(e->RadioButton7->Checked());
            EXPECT_DOUBLE_EQ(e->Current, 0.125);
            EXPECT_TRUE(e->RadioButton9->Checked());
            EXPECT_TRUE(e->RadioButton11->Checked());
            EXPECT_TRUE(e->GroupBox3->Visible());
            EXPECT_DOUBLE_EQ(std::stod(e->Edit2->Text()), 0.05);
            EXPECT_DOUBLE_EQ(std::stod(e->Edit3->Text()), 4);
            EXPECT_DOUBLE_EQ(std::stod(e->Edit4->Text()), 6);
            EXPECT_DOUBLE_EQ(std::stod(e->Edit5->Text()), 0.002);
        }
    }
}

// A stamp found above another window's block only is refused with its own message, and no entry changes.
TEST_F(SpChDialogTest, AStampOfAnotherWindowsBlockOnlyIsRefused) {
    ASSERT_NE(NotebookWnd, nullptr);
    TStrings& notebook = NotebookWnd->RichEdit1->Lines();
    notebook.Clear();
    for (const char* l : {"12:34:56", "SURVEY GEOMETRY INPUT- can be reloaded, do not re-format", "X =1", "Y =2",
                          "Z =3", "A =4", "B =5", "C =6", "D =7", "E =8", "F =9", ""})
        notebook.Add(l);
    auto e = MakeForm<TCohSpCh_Dlg>(nullptr);
    const std::string before = e->Edit3->Text();
    session_->ClearMessages();
    session_->AnswerMessageBox(IDOK);
    TypeText(*e->Edit10, "12:34:56");
    Click(*e->Button1);
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"CANNOT LOAD INPUT"});
    EXPECT_EQ(session_->MessageTexts(),
              std::vector<std::string>{
                  "The block under this time stamp in the Notebook holds the input of another window"});
    EXPECT_EQ(e->Edit3->Text(), before);
}

TEST_F(SpChDialogTest, UnmadeChoiceCopiesNothing) {
    auto d = MakeForm<TIncohSpCh_Dlg>(nullptr);
    Pick(*d->RadioButton5);  // images, cage not answered
    const int before = NotebookWnd->RichEdit1->Lines().Count();
    session_->AnswerMessageBox(IDOK);
    Click(*d->Button3);
    EXPECT_EQ(session_->MessageTexts().back(), "Please check your choice for the RF cage.");
    EXPECT_EQ(d->Lines().Count(), 0);
    EXPECT_EQ(NotebookWnd->RichEdit1->Lines().Count(), before);
}

TEST_F(SpChDialogTest, BadStampsAndAShortBlockAreRefusedAndChangeNothing) {
    TStringList shortBlock;
    shortBlock.Add("11:22:33");
    shortBlock.Add("DATA INPUT FOR INCOHERENT 2D SPACE CHARGE- can be reloaded, do not re-format");
    shortBlock.Add("Gaussian distribution");
    shortBlock.Add("Beam current [A] =   9.0");
    NotebookWnd->AppendLines(shortBlock);
    const struct {
        const char *stamp, *text;
    } cases[] = {{"", "Please paste/enter a time stamp from the Notebook"},
                 {"11:22", "Time stamp does not have recognised format"},
                 {"01:02:03", "Time stamp not found in Notebook"},
                 {"11:22:33", "The notebook block after this time stamp is incomplete."}};
    for (const auto& c : cases) {
        auto d = MakeForm<TIncohSpCh_Dlg>(nullptr);
        const std::string current = d->Edit1->Text();
        TypeText(*d->Edit10, c.stamp);
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        Click(*d->Button1);
        ASSERT_EQ(session_->Messages().size(), 1u) << c.stamp;
        EXPECT_EQ(session_->Messages()[0].Caption, "CANNOT LOAD INPUT");
        EXPECT_EQ(session_->Messages()[0].Text, c.text);
        EXPECT_EQ(d->Edit1->Text(), current) << c.stamp;
        EXPECT_FALSE(d->RadioButton4->Checked()) << c.stamp;
    }
}

// ---- The options in the windows ----------------------------------------------------------------------------------

// A ring of sixteen sector bends with field index 0.5 (k = h^2 / 2, vertical focusing positive): both planes
// see K = h^2 / 2, so beta_x = beta_z = sqrt(2) rho everywhere and the beam is round for equal emittances.
TRefCase WeakFocusingRing(double rho) {
    TRefCase c;
    c.Mass = ProtonMass;
    c.Energy = ProtonMass / std::sqrt(0.75);  // beta 0.5
    const int n = 16;
    for (int k = 0; k < n; ++k)
        c.Elements.push_back({"B", "SBEND", 2 * std::numbers::pi * rho / n, 2 * std::numbers::pi / n, 0, 0, 0});
    return c;
}

class SpChOptionTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        RegisterGraphWindows();
        ASSERT_TRUE(Start());
    }
    void OpenRing() {
        session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        ASSERT_NE(Ring_Window, nullptr);
    }
    static constexpr double ElectronRest = 0.000510998950;  // GeV
    // MAD-X's fodo_sbend as an electron ring of the given gamma, analysed in the ring window.
    void OpenElectronRing(double gamma) {
        LoadRefCase(ReadRefCase("fodo_sbend"));
        RestMass = ElectronRest;
        ParticleIndex = 2;
        KinEnergy[1] = (gamma - 1) * ElectronRest;
        Momentum[1] = std::sqrt(gamma * gamma - 1) * ElectronRest;
        OpenRing();
    }
    void LoadWeakFocusingRing(double rho) {
        LoadRefCase(WeakFocusingRing(rho));
        for (int i = 1; i <= UnitCount; ++i) QuadK[i] = 0.5 / (rho * rho);
        // The energy along the ring, as the lattice check leaves it.
        int status = 1;
        EnergyProfile(status, true);
    }
};

// Laslett: a round uniform beam of edge emittance eps shifts both tunes by -N r_p / (2 pi beta^2 gamma^3 eps).
TEST_F(SpChOptionTest, IncoherentSpaceChargeShiftsTheTunesByTheLaslettShiftAndOffRestoresThem) {
    const double rho = 10;
    LoadWeakFocusingRing(rho);
    OpenRing();
    const double bareX = TuneX, bareZ = TuneZ;
    ExpectClose(bareX, 1 / std::sqrt(2.0), 1e-6, 0, "weak focusing with n = 0.5");
    const double beta = 0.5, gamma = 1 / std::sqrt(0.75);
    const double e = 1.602176634e-19, eps0 = 8.8541878128e-12;
    const double rp = e * e / (4 * std::numbers::pi * eps0 * ProtonMass * 1e9 * e);  // classical proton radius [m]
    const double sigmaEmittance = 1e-6;                                                // 1 pi mm mrad
    const double edge = 4 * sigmaEmittance;
    const double shift = 0.01;
    const double N = shift * 2 * std::numbers::pi * beta * beta * gamma * gamma * gamma * edge / rp;
    const double C = UnitLength[UnitCount + 1];
    const double current = N * beta * LightSpeed * ProgramCharge / C;
    session_->AnswerModal<TIncohSpCh_Dlg>([&](TIncohSpCh_Dlg& d) {
        Pick(*d.RadioButton1);
        TypeText(*d.Edit1, std::to_string(current));
        TypeText(*d.Edit3, "1");
        TypeText(*d.Edit4, "1");
        TypeText(*d.Edit5, "0");
        Pick(*d.RadioButton6);
        Click(*d.OKBtn);
    });
    session_->AnswerModal<TSpChConv_Dlg>([](TSpChConv_Dlg& d) {
        for (int k = 0; k < 3; ++k) Click(*d.Button1);
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("IncohSpch2D_ON")));
    EXPECT_TRUE(IncoherentSpaceChargeOn);
    EXPECT_EQ(TableId, 3);
    // First-order formula; the beam size itself changes by O(dQ / Q).
    ExpectClose(bareX - TuneX, shift, 0.02, 0, "Laslett to first order");
    ExpectClose(bareZ - TuneZ, shift, 0.02, 0, "Laslett to first order");
    EXPECT_FALSE(Ring_Window->Item("CohSpch2D_ON")->Enabled()) << "one kind at a time";

    // The tune diagram draws the footprint from the bare working point (first corner) to the depressed one
    // (third corner), on a square chart of 2 CentrePanelHalfSide pixels.
    TuneWindow = nullptr;
    ASSERT_TRUE(Ring_Window->Item("TuneDiag")->Enabled());
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("TuneDiag")));
    ProcessEvents();
    ASSERT_NE(TuneWindow, nullptr);
    TTuneWindow& w = *TuneWindow;
    auto pixel = [&w](double qx, double qz) {
        const int side = 2 * CentrePanelHalfSide;
        return TPoint{CentrePanelX - CentrePanelHalfSide + int(std::nearbyint((qx - w.QxMin) * side / (w.QxMax - w.QxMin))),
                      MainAxisY + CentrePanelHalfSide - int(std::nearbyint((qz - w.QzMin) * side / (w.QzMax - w.QzMin)))};
    };
    auto near = [](TPoint a, TPoint b) { return std::abs(a.X - b.X) <= 1 && std::abs(a.Y - b.Y) <= 1; };
    const TDrawLogEntry* footprint = nullptr;
    for (const auto& e : w.Graph->Canvas().DrawLog())
        if (e.Kind == dkPolygon) footprint = &e;
    ASSERT_NE(footprint, nullptr) << "the footprint is drawn";
    ASSERT_EQ(footprint->Points.size(), 4u);
    EXPECT_TRUE(near(footprint->Points[0], pixel(bareX, bareZ)));
    EXPECT_TRUE(near(footprint->Points[2], pixel(TuneX, TuneZ)));
    EXPECT_GE(footprint->Points[0].X - footprint->Points[2].X, 5) << "0.01 of a 600-pixel unit chart";
    // Scaled to a 0.04 square around the working point, as a user looks at it.
    w.QxMin = w.QzMin = TuneX - 0.015;
    w.QxMax = w.QzMax = TuneX + 0.025;
    w.Graph->Canvas().ClearDrawLog();
    w.PaintPlot();
    footprint = nullptr;
    for (const auto& e : w.Graph->Canvas().DrawLog())
        if (e.Kind == dkPolygon) footprint = &e;
    ASSERT_NE(footprint, nullptr);
    EXPECT_TRUE(near(footprint->Points[0], pixel(bareX, bareZ)));
    EXPECT_TRUE(near(footprint->Points[2], pixel(TuneX, TuneZ)));
    Screenshot(w, "tune_diagram_laslett_footprint.png");
    w.Close();
    ProcessEvents();
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("AllSpChOFF")));
    EXPECT_FALSE(IncoherentSpaceChargeOn);
    EXPECT_NEAR(TuneX, bareX, 1e-10);
    EXPECT_NEAR(TuneZ, bareZ, 1e-10);
}

TEST_F(SpChOptionTest, RefusalsChangeNothing) {
    LoadWeakFocusingRing(10);
    OpenRing();
    session_->AnswerMessageBoxes({IDOK, IDOK, IDOK});
    SynchrotronRadiationOn = true;
    Ring_Window->IncohSpch2D_Click(nullptr);
    SynchrotronRadiationOn = false;
    StatusFlags[TwissValid] = false;
    Ring_Window->IncohSpch2D_Click(nullptr);
    Ring_Window->CohSpch2D_Click(nullptr);
    EXPECT_EQ(session_->MessageTexts(),
              (std::vector<std::string>{
                  "The space charge routines cannot treat the variation in the dp/p due to the SR energy losses.",
                  "This routine requires Twiss functions in order tocalculate space charge.",
                  "This routine requires Twiss functions in order tocalculate space charge images."}));
    EXPECT_FALSE(IncoherentSpaceChargeOn || CoherentSpaceChargeOn);
}

// The subdivision offered on the way in is offered back on the way out; the line asks twice when declined.
TEST_F(SpChOptionTest, SubdivisionIsOfferedBackWhenSpaceChargeIsSwitchedOff) {
    LoadWeakFocusingRing(10);
    OpenRing();
    std::vector<std::string> offers;
    RegisterCaptionLauncher("ExecDiv_LatticeDlg", [&](TComponent*, std::string_view letter, int) {
        offers.push_back("divide " + std::string(letter));
        // The lattice grew by a drift of no length; the ring stays as it was.
        CopyUnitRow(UnitCount + 2, UnitCount + 1);
        CopyUnitRow(UnitCount + 1, 0);
        UnitType[UnitCount + 1] = "DRIFT";
        UnitCount += 1;
        return 1;  // declined further work: the command goes on as after a subdivision without recalculation
    });
    RegisterCaptionLauncher("ExecRevSubDiv_Dlg", [&](TComponent*, std::string_view, int) {
        offers.push_back("reverse");
        return 2;
    });
    session_->AnswerModal<TIncohSpCh_Dlg>([](TIncohSpCh_Dlg& d) { Click(*d.CancelBtn); });
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("IncohSpch2D_ON")));
    EXPECT_EQ(offers, (std::vector<std::string>{"divide A"}));
    EXPECT_FALSE(IncoherentSpaceChargeOn) << "Cancel clears the switch";
    IncoherentSpaceChargeOn = true;
    Ring_Window->AllSpChOff_Click(nullptr);
    EXPECT_EQ(offers, (std::vector<std::string>{"divide A", "reverse"}));
}

// In a line the reverse subdivision is offered a second time when it was declined the first time.
TEST_F(SpChOptionTest, LineOffersTheReverseSubdivisionTwiceWhenDeclined) {
    LoadRefCase(ReadRefCase("fodo_sbend"));
    session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
    ASSERT_NE(Line_Window, nullptr);
    int reverseOffers = 0;
    RegisterCaptionLauncher("ExecRevSubDiv_Dlg", [&](TComponent*, std::string_view, int) {
        ++reverseOffers;
        return 2;
    });
    Line_Window->SpaceChargeUnitCount = UnitCount - 1;  // as after a subdivision made for space charge
    CoherentSpaceChargeOn = true;
    ASSERT_TRUE(ClickMenu(*Line_Window->Item("AllSpchOFF")));
    EXPECT_EQ(reverseOffers, 2);
    EXPECT_FALSE(CoherentSpaceChargeOn);
    EXPECT_EQ(TableId, 3);
}

// An electron ring: the radiation items appear above gamma 500 and radiation is refused without RF or when
// the lattice is not closed.
TEST_F(SpChOptionTest, RadiationIsRefusedWithoutRfOrOnAnOpenLattice) {
    LoadRefCase(ReadRefCase("fodo_sbend"));
    RestMass = 0.000510999;
    ParticleIndex = 2;
    KinEnergy[1] = 2999 * RestMass;
    Momentum[1] = std::sqrt(3000.0 * 3000.0 - 1) * RestMass;
    OpenRing();
    ASSERT_TRUE(Ring_Window->Item("SROn")->Enabled());
    ASSERT_FALSE(RFOn);
    session_->AnswerMessageBoxes({IDOK, IDOK});
    ASSERT_TRUE(ClickMenu(*Ring_Window->Item("SROn")));
    ClosedRing = false;
    Ring_Window->SROn_Click(nullptr);
    ASSERT_EQ(session_->Messages().size(), 2u);
    EXPECT_EQ(session_->Messages()[0].Caption, "NO ACTION");
    EXPECT_NE(session_->Messages()[0].Text.find("no RF cavity"), std::string::npos);
    EXPECT_NE(session_->Messages()[1].Text.find("it is not a closed ring"), std::string::npos);
    EXPECT_TRUE(session_->Messages()[1].Flags & MB_ICONERROR);
    EXPECT_FALSE(SynchrotronRadiationOn);
}

// The equilibrium of an isomagnetic electron ring against Sands' closed forms, C_q computed here from hbar c
// and the electron mass: eps_x = C_q gamma^2 I5 / (I2 - I4x) and sigma_dp = gamma sqrt(C_q / (J_E rho)).
TEST_F(SpChOptionTest, EquilibriumEmittancesOfAnIsomagneticRing) {
    const double me = ElectronRest, gamma = 3000;
    ASSERT_NO_FATAL_FAILURE(OpenElectronRing(gamma));
    const double hbarc = 197.3269804e-18;  // GeV m
    const double Cq = 55 * hbarc / (32 * std::sqrt(3.0) * me);  // m
    ASSERT_NEAR(Cq, 3.832e-13, 0.001e-13);
    double I4x = 0, I4z = 0, I5 = 0, I1 = 0, I2 = 0, I3 = 0;
    RadiationIntegralsTwiss(I4x, I4z, I5);
    RadiationIntegralsBends(I1, I2, I3);
    double rho = 0;
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitType[i] == "SBEND") rho = UnitLength[i] / BendAngleX[i];
    ExpectClose(I2, 2 * std::numbers::pi / rho, 1e-9, 0, "isomagnetic ring; the angles are given to 10 digits");
    const TEquilibriumEmittances e = EquilibriumTransverse();
    ExpectClose(e.X, 1e6 * Cq * gamma * gamma * I5 / (I2 - I4x), 1e-9, 0, "rounding of the sums");
    BetaLong[1] = 12;
    AlphaLong[1] = 0.3;
    const double epsL = EquilibriumLongitudinal();
    const double JE = 2 + (I4x + I4z) / I2;
    ExpectClose(std::sqrt(1e-6 * epsL * (1 + 0.09) / 12), gamma * std::sqrt(Cq / (JE * rho)), 1e-6, 0,
                "energy and momentum spread differ by 1 / gamma^2");
    // Only horizontal bends: no vertical I5 and no I4z, the vertical plane takes the quantum floor.
    EXPECT_GT(e.Z, 0);
    EXPECT_LT(e.Z, 1e-3 * e.X);
}

// Rolled quadrupoles couple the ring: the ring window's equilibrium is that of the normal modes, as the radiation
// data aid has it (to their quantum constants, 2e-5 apart), far above the vertical plane's floor of before.
TEST_F(SpChOptionTest, EquilibriumOfACoupledRingIsThatOfItsNormalModes) {
    const double gamma = 3000;
    ASSERT_NO_FATAL_FAILURE(OpenElectronRing(gamma));
    const TEquilibriumEmittances flat = EquilibriumTransverse();
    int q = 0;
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitType[i] == "QUADR") RollAngle[i] = (++q % 2 ? 3e-3 : -2e-3);
    // The ring window's own recalculation, by its uncoupled road.
    Ring_Window->RecalculateRing();
    ASSERT_TRUE(StatusFlags[TwissValid]);
    const TEquilibriumEmittances e = EquilibriumTransverse();
    ASSERT_EQ(e.Status, RadiationDone);
    TRadiationIntegrals I;
    ASSERT_EQ(RingRadiationIntegrals(I), RadiationDone);
    ASSERT_TRUE(I.Modes);
    TRadiationData d;
    SynchrotronRadiationData(RadiationInputFromBeam(I), d);
    ExpectClose(e.X, d.Ex, 2e-5, 0, "mode 1 as the aid has it");
    ExpectClose(e.Z, d.Ez, 2e-5, 0, "mode 2 as the aid has it");
    EXPECT_GT(e.Z, 100 * flat.Z) << "the coupling's share of the excitation";
}

}  // namespace
}  // namespace latticor::testing
