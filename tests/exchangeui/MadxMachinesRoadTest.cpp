// Machines of MAD-X's test tree as a user takes them: opened with the main window's "Open a MADX file...", checked
// as the Edit Window checks a lattice, and analysed by the ring road: MAD-X's tunes (the numbers of
// tests/data/madx_reader_reference.txt).
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AnalysisFixture.h"
#include "ExchangeTestSupport.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Ring.h"
#include "beam/Kinematics.h"
#include "beamui/ConfirmI.h"
#include "core/Globals.h"
#include "core/HeldErrors.h"
#include "core/LatticeHelpers.h"
#include "editor/LatticeCheck.h"
#include "exchangeui/ExchangeDialogs.h"
#include "exchangeui/LoadMadX.h"
#include "frame/Wnd_Main.h"
#include "platform/Controls.h"
#include "platform/MessageBox.h"
#include "platform/Testing.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

// MAD-X prints 16 digits; the two programs' products over a ring differ in their last few bits.
constexpr double MadxRel = 1e-10;

class MadxMachinesRoadTest : public AnalysisTest {
protected:
    // Opens tests/data/madx/<file> through the main window and its loading dialog, with normal signs.
    void OpenThroughMainWindow(const std::string& file) {
        OpenPathThroughMainWindow(std::string(LATTICOR_TEST_DATA) + "/madx/" + file);
    }
    void OpenPathThroughMainWindow(const std::string& path) {
        const std::string file = fs::path(path).filename().string();
        session_->AnswerMessageBox(IDOK);  // the information box before the dialog
        session_->AnswerModal<TLoadMADXDlg>([&](TLoadMADXDlg& d) {
            session_->AnswerFileDialog(path);
            Click(*d.NormBtn);
            // Every message can be read: a long one goes on in the items below it.
            for (int k = 0; k < d.ListBox1->Items().Count(); ++k)
                EXPECT_TRUE(ShowsWhole(*d.ListBox1, d.ListBox1->Items()[k])) << file << ": " << d.ListBox1->Items()[k];
            Click(*d.OKLoadBtn);
        });
        ASSERT_TRUE(ClickMenu(*Main_Window->OpenMADX)) << file;
        session_->ClearMessages();
    }
    // The Edit Window's check, which must find nothing to object to, then the ring road (whose first analysis
    // asks to confirm the beam), with RF on (the ring dialog's choice for a ring with RF) or off.
    void CheckAndAnalyseRing(const std::string& what, bool rfOff = false, bool first = true) {
        TLatticeFault fault;
        ASSERT_TRUE(CheckLatticeData(false, fault))
            << what << ": " << LatticeFaultText(fault.Code) << " in unit " << fault.Row << " "
            << UnitName[fault.Row].str();
        LatticeChecked = true;
        LatticeCompressed = false;
        ScanLatticeContents();
        Main_Window->UpdateMenus();
        if (first) session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
        session_->AnswerModal<TInput_RingDlg1>([rfOff](TInput_RingDlg1& d) {
            if (rfOff) d.RadioGroup1->SetItemIndex(1);
            Click(*d.OKBtn);
        });
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc)) << what;
        EXPECT_TRUE(session_->Messages().empty()) << what << ": " << session_->MessageTexts().front();
        ASSERT_NE(Ring_Window, nullptr) << what;
        EXPECT_TRUE(StatusFlags[TwissValid]) << what;
    }
};

TEST_F(MadxMachinesRoadTest, PsAndSpsGiveMadxTunesThroughTheRingRoad) {
    RegisterExchangeDialogs();
    ASSERT_TRUE(Start());
    OpenThroughMainWindow("ps_saved.madx");
    ASSERT_EQ(UnitCount, 4897);
    CheckAndAnalyseRing("PS");
    ExpectClose(TuneX, MadxReference("ps_saved.q1"), MadxRel, 0, "PS q1");
    ExpectClose(TuneZ, MadxReference("ps_saved.q2"), MadxRel, 0, "PS q2");

    Ring_Window->SetVisible(false);
    session_->ClearMessages();
    session_->AnswerMessageBox(IDNO);  // the PS is not saved first
    OpenThroughMainWindow("sps_saved.madx");
    // 3749 elements, its six 200 MHz cavities standing waves of 27, 33 and 5 cells
    ASSERT_EQ(UnitCount, 3873);
    CheckAndAnalyseRing("SPS");  // a new lattice: its beam confirmed again
    ExpectClose(TuneX, MadxReference("sps_saved.q1"), MadxRel, 0, "SPS q1");
    ExpectClose(TuneZ, MadxReference("sps_saved.q2"), MadxRel, 0, "SPS q2");
}

TEST_F(MadxMachinesRoadTest, PlacementMisalignmentsAreOfferedAsTheMisalignmentTable) {
    RegisterExchangeDialogs();
    ASSERT_TRUE(Start());
    OpenThroughMainWindow("line_misaligned.madx");
    EXPECT_EQ(MisalignX[2], 0.001);
    EXPECT_TRUE(StatusFlags[MisalignmentsSet]);
    session_->AnswerMessageBox(IDNO);  // not saved first
    OpenThroughMainWindow("ring_translation.madx");
    EXPECT_FALSE(StatusFlags[MisalignmentsSet]) << "a lattice without misalignments";
}

// The corrector kicks an import brought are its file's: another import gives them up without a question, while a
// kick changed since is asked for first, and kept on No.
TEST_F(MadxMachinesRoadTest, KicksAnImportBroughtGoWithoutAQuestionUnlessChangedSince) {
    RegisterExchangeDialogs();
    ASSERT_TRUE(Start());
    OpenThroughMainWindow("ring_correctors.madx");
    ASSERT_EQ(HeldKicks(), 3) << "hk, vk and kk";
    int kicked = 1;
    while (KickMemory[2 * kicked - 1] == 0) ++kicked;
    const double brought = KickMemory[2 * kicked - 1];
    KickMemory[2 * kicked - 1] = 2 * brought;
    session_->AnswerMessageBox(IDNO);
    ASSERT_TRUE(ClickMenu(*Main_Window->OpenMADX));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"DELETE?"});
    ASSERT_FALSE(session_->MessageTexts().empty());
    EXPECT_EQ(session_->MessageTexts()[0].substr(0, 66),
              "Opening another lattice deletes what memory holds: 3 dipole kicks.");
    EXPECT_EQ(KickMemory[2 * kicked - 1], 2 * brought) << "kept";
    session_->ClearMessages();

    KickMemory[2 * kicked - 1] = brought;
    session_->AnswerMessageBox(IDNO);  // the lattice not saved first
    OpenThroughMainWindow("line_misaligned.madx");
    EXPECT_EQ(HeldKicks(), 0);
    EXPECT_EQ(MisalignX[2], 0.001) << "the other file read";
}

// The lattice takes the file's name without its folder and its MAD-X extension, whatever the case; a dot within the
// name is part of it, as in the lattice files' names.
TEST_F(MadxMachinesRoadTest, TheLatticeTakesTheWholeNameOfItsFile) {
    RegisterExchangeDialogs();
    ASSERT_TRUE(Start());
    const std::pair<const char*, const char*> cases[] = {
        {"ring_0.5", "ring_0.5"},          {"ring_0.5.madx", "ring_0.5"}, {"-0.5.MAD", "-0.5"},
        {"ring.seq", "ring"},              {"ring_1.5.txt", "ring_1.5"},  {"ring.seq.madx", "ring.seq"},
        {"a.name_of_20_chars", "a.name_of_20_chars"},
    };
    for (const auto& [file, name] : cases) {
        SCOPED_TRACE(file);
        const fs::path path = dir_ / file;
        fs::copy_file(std::string(LATTICOR_TEST_DATA) + "/madx/ring_correctors.madx", path,
                      fs::copy_options::overwrite_existing);
        if (StatusFlags[LatticePresent]) session_->AnswerMessageBox(IDNO);  // the lattice not saved first
        OpenPathThroughMainWindow(path.string());
        EXPECT_EQ(LatticeName.str(), name);
    }
}

// The PS as its test job USEs it, on a screen of 1,024 x 768: the list opens at its first line, the variables that
// nothing defines, and grows with its dialog; the ring road gives MAD-X's tunes.
TEST_F(MadxMachinesRoadTest, ThePsListOpensAtItsFirstLineAndGrowsWithItsDialog) {
    RegisterExchangeDialogs();
    ASSERT_TRUE(Start());
    SetScreenSize(1024, 768);
    session_->AnswerMessageBox(IDOK);
    session_->AnswerModal<TLoadMADXDlg>([&](TLoadMADXDlg& d) {
        session_->AnswerFileDialog(std::string(LATTICOR_TEST_DATA) + "/madx/ps_use_saved.madx");
        Click(*d.NormBtn);
        TListBox& list = *d.ListBox1;
        ASSERT_GT(list.Items().Count(), 20);
        EXPECT_EQ(list.ItemIndex(), 0);
        EXPECT_EQ(list.TopIndex(), 0);
        EXPECT_TRUE(list.Items()[0].starts_with("xse is not defined by any statement read: taken as 0")) << list.Items()[0];
        // The dialog stays on the screen, and a user can make it taller and wider: the list takes the room, the
        // buttons stay at the bottom, the one on the right at the right.
        EXPECT_EQ(d.BorderStyle(), bsSizeable);
        EXPECT_LE(d.Top() + d.Height(), 768);
        const int height = list.Height(), width = list.Width(), top = d.OKLoadBtn->Top(), left = d.OKLoadBtn->Left();
        d.SetBounds(0, 0, d.Width() + 300, d.Height() - 40);
        ProcessEvents();
        d.SetBounds(0, 0, d.Width(), d.Height() + 40);
        ProcessEvents();
        EXPECT_EQ(list.Width(), width + 300);
        EXPECT_EQ(list.Height(), height);
        // The lines are broken again for the wider list.
        const auto fits = [&list](std::string_view t) { return ShowsWhole(list, t); };
        std::vector<std::string> items;
        for (int k = 0; k < list.Items().Count(); ++k) items.push_back(list.Items()[k]);
        EXPECT_EQ(items, ListLinesOf(d.Messages->Lines(), fits));
        d.SetClientHeight(d.ClientHeight() + 100);
        ProcessEvents();
        EXPECT_EQ(list.Height(), height + 100);
        EXPECT_EQ(d.OKLoadBtn->Top(), top + 100);
        EXPECT_EQ(d.OKLoadBtn->Left(), left + 300);
        EXPECT_EQ(d.CancelBtn->Left(), 8);
        EXPECT_EQ(d.CancelBtn->Top(), top + 100);
        fs::create_directories(LATTICOR_SCREENSHOT_DIR);
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/madx_ps_messages.png");
        Click(*d.OKLoadBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->OpenMADX));
    session_->ClearMessages();
    CheckAndAnalyseRing("PS as its test job uses it");
    ExpectClose(TuneX, MadxReference("ps_use_saved.q1"), MadxRel, 0, "PS q1");
    ExpectClose(TuneZ, MadxReference("ps_use_saved.q2"), MadxRel, 0, "PS q2");
}

// A file without a BEAM statement keeps the beam in memory, which the main window's purge before the reading
// gives back to it.
TEST_F(MadxMachinesRoadTest, AFileWithoutABeamKeepsTheBeamInMemory) {
    RegisterExchangeDialogs();
    ASSERT_TRUE(Start());
    ASSERT_NE(Settings.DefKinEnergy, 2.0);
    KinEnergy[1] = 2.0;
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
    const std::string ion = IonName.str();
    const double momentum = Momentum[1];
    OpenThroughMainWindow("ring_correctors.madx");
    ASSERT_EQ(UnitCount, 11);
    EXPECT_EQ(KinEnergy[1], 2.0);
    EXPECT_EQ(Momentum[1], momentum);
    EXPECT_EQ(IonName.str(), ion);
    EXPECT_FALSE(BeamIonConfirmed) << "a beam the file did not give is confirmed by the user";
}

TEST(MessageListLinesTest, ALineTooWideGoesOnInIndentedItems) {
    const auto fits = [](std::string_view t) { return t.size() <= 20; };
    const std::vector<std::string> items =
        ListLinesOf({"short", "one two three four five six seven", "averyveryverylongwordindeed and more"}, fits);
    const std::vector<std::string> expected = {"short",           "one two three four",   "   five six seven",
                                               "averyveryverylongwordindeed", "   and more"};
    EXPECT_EQ(items, expected);
}

TEST_F(MadxMachinesRoadTest, RingWithACavityOfNoLengthPassesTheCheckAndTheRingRoad) {
    RegisterExchangeDialogs();
    ASSERT_TRUE(Start());
    OpenThroughMainWindow("ring_thin_cavity.madx");
    constexpr int cav = 4;  // ss:1, qf, ss:3, cav, ...
    ASSERT_EQ(UnitType[cav].str(), "RFCAV");
    // RF off: the cavity passes as a marker; the straight ring does not close, so it is a matched section, whose
    // phase advances are MAD-X's tunes.
    CheckAndAnalyseRing("thin cavity, RF off", true);
    EXPECT_EQ(TreatedAs.str(), "matched section");
    const double q1 = MadxReference("ring_thin_cavity.q1"), q2 = MadxReference("ring_thin_cavity.q2");
    ExpectClose(MuX[UnitCount + 1] / (2 * Pi), q1, MadxRel, 0, "q1, RF off");
    ExpectClose(MuZ[UnitCount + 1] / (2 * Pi), q2, MadxRel, 0, "q2, RF off");
    // RF on: at phase 0 the gap gains nothing and defocuses both planes alike by its R21; the tunes move by
    // -beta R21 / (4 pi), to first order in the lens (the second order is about dQ / tan(2 pi Q) of it).
    Ring_Window->SetVisible(false);
    session_->ClearMessages();
    CheckAndAnalyseRing("thin cavity, RF on", false, false);
    ASSERT_TRUE(RFOn);
    ASSERT_GT(R21[cav], 0);
    EXPECT_EQ(R21[cav], R43[cav]);
    ExpectClose(MuX[UnitCount + 1] / (2 * Pi) - q1, -BetaX[cav] * R21[cav] / (4 * Pi), 2e-2, 0, "horizontal shift");
    ExpectClose(MuZ[UnitCount + 1] / (2 * Pi) - q2, -BetaZ[cav] * R43[cav] / (4 * Pi), 2e-2, 0, "vertical shift");
}

}  // namespace
}  // namespace latticor::testing
