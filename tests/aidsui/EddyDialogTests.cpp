// The eddy-current dialogs, offscreen through the layer's test API: the ramp data dialog of the ring window.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "aidsui/AidEddy.h"
#include "aidsui/Aux_Eddy.h"
#include "aidsui/EddyRamp.h"
#include "aidsui/Plt_Eddy.h"
#include "core/AuxSets.h"
#include "core/DrawingTools.h"
#include "core/FileTestSupport.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "eps/EpsFile.h"
#include "eps/EpsTestSupport.h"
#include "graphs/GraphDialogs.h"
#include "platform/MessageBox.h"
#include "platform/Printer.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

// Base fixture for the dialog tests. A test hands AnswerModal a handler first and opens the dialog
// afterwards: the handler runs while the modal call is open, and it has to press a closing button
// itself, otherwise the call would not come back. Assertions on returned values therefore stand
// after the Exec call.
class EddyDialogTest : public testing::FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        session_ = std::make_unique<testing::Session>();
        // The size is fixed before ScaleToScreen and the drawing tools, so that layout and
        // screenshots do not depend on the machine that runs the test.
        testing::SetScreenSize(1024, 1024);
        ScaleToScreen();
        CreateDrawingTools();
        // Succeeds when the directory is already there, so each test can call it.
        fs::create_directories(LATTICOR_SCREENSHOT_DIR);
        // A proton beam.
        ParticleIndex = 1;
        // In GeV. The energy test reads this global back for its own conversion, so dialog and
        // expectation share one mass.
        RestMass = 0.938272088;
        ChargeState = 1;
    }
    void TearDown() override {
        // Reverse order of SetUp: the session goes before the file fixture is taken down.
        session_.reset();
        Printer()->OutputFileName.clear();  // the PDF file went with the test's directory
        FileTest::TearDown();
    }
    // Static, so that handlers without a capture can call it.
    static std::string Png(const std::string& name) { return std::string(LATTICOR_SCREENSHOT_DIR) + "/" + name + ".png"; }
    std::unique_ptr<testing::Session> session_;
};

// The defaults form a valid ramp. The refusal table relies on that: most of its rows spoil a
// single value of it, so the message can be traced to one field.
struct TRamp {
    double Start = 0.1, Final = 0.5, Duration = 0.5, Time = 0.02;
    bool Aligned = false;
};

// Register the dialog's handler before calling this. The result starts at 0, which is neither 1
// for OK nor 2 for Cancel, so a dialog that leaves it unset is noticed. The dialog writes accepted
// values back into the caller's struct.
int RunRamp(TRamp& r) {
    int result = 0;
    ExecEddyRamp_Dlg(nullptr, result, r.Start, r.Final, r.Duration, r.Time, r.Aligned);
    return result;
}

// Overwrites all four fields, in the order start, final, duration, time.
void FillRamp(TEddyRamp_Dlg& d, const char* a, const char* b, const char* c, const char* e) {
    testing::TypeText(*d.Edit1, a);
    testing::TypeText(*d.Edit2, b);
    testing::TypeText(*d.Edit3, c);
    testing::TypeText(*d.Edit4, e);
}

// Two runs on the same struct: OK must hand the edited values back, and Cancel must leave the
// struct as the first run left it.
TEST_F(EddyDialogTest, RampDialogShowsTheCallersValuesAndReturnsTheEditedOnes) {
    TRamp r;
    session_->AnswerModal<TEddyRamp_Dlg>([](TEddyRamp_Dlg& d) {
        EXPECT_EQ(d.Caption(), "RAMP  DATA");
        EXPECT_EQ(d.Edit1->Text(), "0.1");
        EXPECT_EQ(d.Edit2->Text(), "0.5");
        EXPECT_EQ(d.Edit3->Text(), "0.5");
        EXPECT_EQ(d.Edit4->Text(), "0.02");
        EXPECT_TRUE(d.RadioButton1->Checked());
        testing::SaveWindowPng(d, Png("eddy_ramp_dialog"));
        FillRamp(d, "0.6", "0.2", "1", "1.1");  // a down ramp, the time at 1.1 x the duration
        testing::Click(*d.CheckBox1);
        testing::Click(*d.OKBtn);
    });
    EXPECT_EQ(RunRamp(r), 1);
    EXPECT_EQ(r.Start, 0.6);
    EXPECT_EQ(r.Final, 0.2);
    EXPECT_EQ(r.Duration, 1.0);
    EXPECT_EQ(r.Time, 1.1);
    EXPECT_TRUE(r.Aligned);
    EXPECT_TRUE(session_->MessageTexts().empty());

    // The typed values would make an acceptable ramp, so what keeps them from the caller is Cancel
    // and not a failed check.
    session_->AnswerModal<TEddyRamp_Dlg>([](TEddyRamp_Dlg& d) {
        FillRamp(d, "9", "9.5", "3", "1");
        testing::Click(*d.CancelBtn);
    });
    // Taken after the handler is registered but before it runs, which happens inside RunRamp. It
    // holds the values of the first run, such as 0.6 for the start, not the defaults.
    const TRamp before = r;
    EXPECT_EQ(RunRamp(r), 2);
    EXPECT_EQ(r.Start, before.Start);
    EXPECT_EQ(r.Duration, before.Duration);
    EXPECT_TRUE(r.Aligned);
}

TEST_F(EddyDialogTest, RampDialogRefusesBadInputWithTheFocusOnTheField) {
    // Texts for the four fields in FillRamp's order, the one-based number of the field that must
    // have the focus after the refusal, and the full message text.
    struct Case {
        const char *a, *b, *c, *e;
        int focus;  // 1..4
        const char* message;
    };
    // A blank counts as unreadable, not as zero. 1e160 is a valid double, but its square, 1e320,
    // is beyond the double range of about 1.8e308, hence the kinematics message. The time limit is
    // relative to the duration: 0.5501 / 0.5 = 1.1002 is refused here, while the ratio 1.1 is
    // accepted in the test above.
    const Case cases[] = {
        {"x", "0.5", "0.5", "0.02", 1, "Cannot decipher parameter value.\r\nField: Start momentum [GeV/c /nucleon]"},
        {"0.1", "0.5", " ", "0.02", 3, "Cannot decipher parameter value.\r\nField: Ramp duration [s]"},
        {"0", "0.5", "0.5", "0.02", 1, "Parameter cannot be negative or zero."},
        {"0.1", "-1", "0.5", "0.02", 2, "Parameter cannot be negative or zero."},
        {"0.1", "1e160", "0.5", "0.02", 2, "Momentum too high: the beam kinematics are not finite."},
        {"0.3", "0.3", "0.5", "0.02", 1, "There is no ramp. Start and end of ramp are equal."},
        {"0.1", "0.5", "0", "0.02", 3, "Parameter cannot be negative or zero."},
        {"0.1", "0.5", "0.5", "0", 4, "Parameter cannot be negative or zero."},
        {"0.1", "0.5", "0.5", "0.5501", 4, "Calculation is too far outside ramp times."},
    };
    for (const Case& c : cases) {
        // The session outlives the loop pass, and the check for exactly one message below counts
        // from here.
        session_->ClearMessages();
        TRamp r;
        session_->AnswerModal<TEddyRamp_Dlg>([&](TEddyRamp_Dlg& d) {
            FillRamp(d, c.a, c.b, c.c, c.e);
            // Queued before the click, because the message box opens and must be answered inside
            // the Click call.
            session_->AnswerMessageBox(IDOK);
            testing::Click(*d.OKBtn);
            TEdit* fields[4] = {d.Edit1, d.Edit2, d.Edit3, d.Edit4};
            // A refused OK leaves the dialog open, so the focus can be examined here. Cancel then
            // has to end it, which is why the run returns 2.
            EXPECT_TRUE(fields[c.focus - 1]->Focused()) << c.message;
            testing::Click(*d.CancelBtn);
        });
        EXPECT_EQ(RunRamp(r), 2) << c.message;
        ASSERT_EQ(session_->MessageTexts().size(), 1u) << c.message;
        EXPECT_EQ(session_->MessageTexts()[0], c.message);
        EXPECT_EQ(session_->MessageCaptions()[0], "PLEASE RE-EDIT");
        // The start value is still the default even for rows that typed another one: a refusal
        // followed by Cancel writes nothing back.
        EXPECT_EQ(r.Start, 0.1);
    }
}

TEST_F(EddyDialogTest, RampDialogTakesEnergiesAndConvertsBetweenTheModes) {
    const double m = RestMass;  // GeV per nucleon of a proton
    // Momentum from kinetic energy per nucleon, p = sqrt(T^2 + 2 T m). For the proton, T = 1 gives
    // about 1.69604 and T = 2 about 2.78444 GeV/c.
    auto momentum = [m](double ek) { return std::sqrt(ek * ek + 2 * ek * m); };
    TRamp r;
    session_->AnswerModal<TEddyRamp_Dlg>([&](TEddyRamp_Dlg& d) {
        testing::Click(*d.RadioButton2);
        EXPECT_EQ(d.Label1->Caption(), "Start energy [GeV/nucleon] =");
        EXPECT_EQ(d.Label2->Caption(), "Final energy [GeV/nucleon] =");
        // The momenta shown as energies, then back: the first values within the 6-decimal rounding.
        double ek = std::stod(d.Edit1->Text());
        // A momentum of 0.1 is an energy of about 0.005314 at six decimals, which converts back to
        // about 0.100001. The tolerance of 2e-6 covers that loss; an exact comparison would fail.
        EXPECT_NEAR(momentum(ek), 0.1, 2e-6);
        testing::Click(*d.RadioButton1);
        EXPECT_EQ(d.Label1->Caption(), "Start momentum [GeV/c /nucleon] =");
        EXPECT_NEAR(std::stod(d.Edit1->Text()), 0.1, 2e-6);
        EXPECT_NEAR(std::stod(d.Edit2->Text()), 0.5, 2e-6);
        // Energy mode is chosen before typing, because switching converts what the fields hold:
        // numbers typed in momentum mode would be changed by the click.
        testing::Click(*d.RadioButton2);
        testing::TypeText(*d.Edit1, "1.0");
        testing::TypeText(*d.Edit2, "2.0");
        testing::Click(*d.OKBtn);
    });
    EXPECT_EQ(RunRamp(r), 1);
    // The caller receives momenta whichever mode was used for typing. The tight tolerance holds
    // because the typed energies are converted directly and do not pass through a rounded display.
    EXPECT_NEAR(r.Start, momentum(1.0), 1e-12);
    EXPECT_NEAR(r.Final, momentum(2.0), 1e-12);
}

// ---- The selection dialog, the calculators, the summary and the plot, on the example FODO ring ----------------

class EddySetDialogTest : public EddyDialogTest {
protected:
    // Adds a real lattice to the base fixture. The lattice tables and eddy sets are globals, so
    // they are brought to a known state for each test.
    void SetUp() override {
        EddyDialogTest::SetUp();
        int status = 0;
        ReadLatticeFile(std::string(LATTICOR_EXAMPLES) + "/fodo-ring.lat", status, false);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // lattice that was not read.
        ASSERT_EQ(status, 0);
        // Sets left by an earlier test would shift the numbering; the tests count on their first
        // AddEddySet filling set 1.
        ClearAllAuxSets();
        // Chambers that fit their magnets: dipole gap 2 x 0.04 m with walls +-0.05 m across, 0.03 m high;
        // quadrupole inscribed radius 0.05 m with walls +-0.035 m.
        for (int i = 1; i <= UnitCount; ++i) {
            if (UnitType[i] == "SBEND") {
                HalfGap[i] = 0.04;
                // Units are numbered from 1 and own two neighbouring wall entries: unit i has its
                // lower wall at 2i - 1 and its upper wall at 2i, so unit 3 uses entries 5 and 6.
                WallsX[2 * i - 1] = -0.05, WallsX[2 * i] = 0.05;
                WallsZ[2 * i - 1] = -0.03, WallsZ[2 * i] = 0.03;
            } else if (UnitType[i] == "QUADR") {
                HalfGap[i] = 0.05;
                WallsX[2 * i - 1] = -0.035, WallsX[2 * i] = 0.035;
                WallsZ[2 * i - 1] = -0.035, WallsZ[2 * i] = 0.035;
            }
        }
        // The calculator test stores a block in the notebook and finds it again by its time stamp,
        // so lines of earlier tests must not be there.
        NotebookLines.clear();
    }
    // Row of the first unit with that name. Rows start at 1, which leaves 0 free to mean not
    // found.
    static int First(std::string_view name) {
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitName[i].view() == name) return i;
        return 0;
    }
    // Number of units in the series. Each comparison adds 1 or 0.
    static int Count(std::string_view name) {
        int n = 0;
        for (int i = 1; i <= UnitCount; ++i) n += UnitName[i].view() == name;
        return n;
    }
    // Derives the number of sets from the first free one, which works because sets are kept
    // without gaps from 1: with three sets the free one is 4, giving 3. A result of -1 means that
    // none is free, so all AuxSetCount sets are in use.
    static int SetCount() {
        const int f = FreeEddySet();
        return f == -1 ? AuxSetCount : f - 1;
    }
};

TEST_F(EddySetDialogTest, InventoriesListTheFirstOfEachSeriesAndTheSetsByName) {
    ASSERT_GT(First("B"), 0);
    ASSERT_GT(First("QF"), 0);
    // Made before the dialog opens, so the dialog has to pick up an existing set. It also makes
    // the dipole added later set 2.
    ASSERT_TRUE(AddEddySet(EddyListLine(First("QD"), Count("QD"))));
    // ListBox1 and ListBox3 are the inventories of dipoles and quadrupoles in the lattice;
    // ListBox2 and ListBox4 show the sets made from them. A magnet that has a set stays in its
    // inventory, so ListBox3 still has two lines although QD is taken.
    session_->AnswerModal<TEddyCurrentDlg>([&](TEddyCurrentDlg& d) {
        EXPECT_EQ(d.Caption(), "SELECT/REVIEW  UNITS  FOR   EDDY  CURRENT CALCULATIONS");
        ASSERT_EQ(d.ListBox1->Items().Count(), 1);
        // Put together by hand to pin down the line format itself: row number, name padded to 12
        // characters, count. The other checks use EddyListLine and would not notice a changed
        // format.
        const std::string b = StrInt(First("B"), 4) + "____B" + std::string(11, ' ') + "____" + StrInt(Count("B"), 4);
        EXPECT_EQ(d.ListBox1->Items()[0], b);
        ASSERT_EQ(d.ListBox3->Items().Count(), 2);
        EXPECT_EQ(d.ListBox3->Items()[0], EddyListLine(First("QF"), Count("QF")));
        EXPECT_EQ(d.ListBox4->Items().Count(), 1) << "the set made before";
        EXPECT_EQ(d.ListBox2->Items().Count(), 0);
        // A dipole taken over, then the same again.
        testing::DoubleClickListItem(*d.ListBox1, 0);
        EXPECT_EQ(d.ListBox2->Items().Count(), 1);
        EXPECT_EQ(d.StaticText1->Caption(), b);
        // The second double click on the same line must add nothing and bring up one message,
        // which is answered here in advance.
        session_->AnswerMessageBox(IDOK);
        testing::DoubleClickListItem(*d.ListBox1, 0);
        EXPECT_EQ(d.ListBox2->Items().Count(), 1);
        testing::SaveWindowPng(d, Png("eddy_selection_dialog"));
        testing::Click(*d.OKBtn);
    });
    EXPECT_EQ(ExecEddyCurrentDlg(nullptr), 1);
    EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{"Selection is already in the eddy current memory."});
    EXPECT_EQ(SetCount(), 2);
    EXPECT_EQ(AuxEddySets[2].Name.view(), "B");
    EXPECT_EQ(AuxEddySets[2].UnitIndex, First("B"));
    // Nothing was entered for this set, so this and the end field are the values a new set starts
    // with.
    EXPECT_EQ(AuxEddySets[2].EndPlateThickness, 0.05);
    EXPECT_EQ(AuxEddySets[2].RampEndField, 1.5);
    EXPECT_TRUE(StatusFlags[EddyDataPresent]);
}

TEST_F(EddySetDialogTest, TheTwentySixthMagnetIsRefusedAndNoneIsNoMagnet) {
    // 32 magnets of their own names.
    int m = 0;
    // With a name of its own each magnet becomes a series of one and fills a line of its own,
    // which gives the lists enough entries to exhaust the set memory.
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitType[i] == "SBEND" || UnitType[i] == "QUADR") UnitName[i] = "M" + std::to_string(++m);
    ASSERT_EQ(m, 32);
    session_->AnswerModal<TEddyCurrentDlg>([&](TEddyCurrentDlg& d) {
        for (int k = 0; k < 16; ++k) testing::DoubleClickListItem(*d.ListBox1, k);
        for (int k = 0; k < 9; ++k) testing::DoubleClickListItem(*d.ListBox3, k);
        EXPECT_EQ(SetCount(), 25);
        session_->AnswerMessageBox(IDOK);
        testing::DoubleClickListItem(*d.ListBox3, 9);
        EXPECT_EQ(d.ListBox4->Items().Count(), 9);
        testing::Click(*d.OKBtn);
    });
    ExecEddyCurrentDlg(nullptr);
    EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{"Eddy Current memory is full."});

    // A lattice without bends.
    session_->ClearMessages();
    // The sets are left alone here. Opening the dialog again must find that 16 of them no longer
    // belong to a bend and drop them, leaving 25 - 16 = 9.
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitType[i] == "SBEND") UnitType[i] = "DRIFT";
    session_->AnswerModal<TEddyCurrentDlg>([&](TEddyCurrentDlg& d) {
        EXPECT_EQ(d.ListBox1->Items().Count(), 1);
        EXPECT_EQ(d.ListBox1->Items()[0], "None");
        EXPECT_EQ(d.ListBox2->Items().Count(), 0) << "the sets of the former bends are gone";
        session_->AnswerMessageBox(IDOK);
        testing::DoubleClickListItem(*d.ListBox1, 0);
        testing::Click(*d.OKBtn);
    });
    ExecEddyCurrentDlg(nullptr);
    EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{"No suitable dipoles available."});
    EXPECT_EQ(SetCount(), 9);
    // The names were given in row order across both magnet types, and M1 is a quadrupole. Its set
    // was number 17 and becomes number 1 once the 16 dipole sets are gone.
    EXPECT_EQ(AuxEddySets[1].Name.view(), "M1") << "the quadrupole sets moved up in order";
}

// Esc and the close box leave a calculator as Cancel leaves any dialog: the set and its line stay as they were,
// neither deleted, as "Cancel - Delete eddy data" deletes them, nor stored, and no confirmation is shown.
TEST_F(EddySetDialogTest, EscOrTheCloseBoxOfACalculatorKeepsTheSet) {
    ASSERT_TRUE(AddEddySet(EddyListLine(First("QF"), Count("QF"))));
    AuxEddySets[1].ChamberIncluded = true;
    // Data in the set make a loss visible: both a deleted set and one stored anew without results
    // would differ from the copy taken below.
    AuxEddySets[1].ChamberTau[1] = 0.004;
    const TEddySet before = AuxEddySets[1];
    // The second pass works on the set that survived the first one; nothing is set up again in
    // between.
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Esc");
        session_->AnswerModal<TEddyCurrentDlg>([&](TEddyCurrentDlg& d) {
            // Registered from inside the outer handler, since the calculator opens as a second
            // modal dialog on the double click below and closes before that call returns.
            session_->AnswerModal<TEddyInputQ_Dlg>([closeBox](TEddyInputQ_Dlg& q) {
                if (closeBox) testing::CloseBox(q);
                else testing::PressKey(*q.Edit4, VK_ESCAPE);
            });
            testing::ClickListItem(*d.ListBox4, 0);
            testing::DoubleClickListItem(*d.ListBox4, 0);
            EXPECT_EQ(d.ListBox4->Items().Count(), 1);
            testing::Click(*d.OKBtn);
        });
        ExecEddyCurrentDlg(nullptr);
        EXPECT_TRUE(session_->MessageCaptions().empty());
        EXPECT_EQ(SetCount(), 1);
        EXPECT_EQ(AuxEddySets[1].Name.view(), "QF");
        EXPECT_EQ(AuxEddySets[1].ChamberTau[1], before.ChamberTau[1]);
        EXPECT_TRUE(AuxEddySets[1].ChamberIncluded);
    }
}

// Follows the set numbers through a deletion, then stores results in steps. The sets start as QF,
// QD, B and become QD, B, which is the order that the confirmations and the summary are checked
// against.
TEST_F(EddySetDialogTest, CancelledCalculatorDeletesOnlyItsOwnSetAndConfirmationsNameTheSources) {
    ASSERT_TRUE(AddEddySet(EddyListLine(First("QF"), Count("QF"))));
    ASSERT_TRUE(AddEddySet(EddyListLine(First("QD"), Count("QD"))));
    session_->AnswerModal<TEddyCurrentDlg>([&](TEddyCurrentDlg& d) {
        testing::DoubleClickListItem(*d.ListBox1, 0);  // B becomes set 3
        ASSERT_EQ(SetCount(), 3);
        // QF's calculator cancelled: its set goes, QD's and B's move up.
        session_->AnswerModal<TEddyInputQ_Dlg>([](TEddyInputQ_Dlg& q) { testing::Click(*q.CancelBtn); });
        testing::ClickListItem(*d.ListBox4, 0);
        testing::DoubleClickListItem(*d.ListBox4, 0);
        EXPECT_EQ(SetCount(), 2);
        EXPECT_EQ(AuxEddySets[1].Name.view(), "QD");
        EXPECT_EQ(AuxEddySets[2].Name.view(), "B");
        EXPECT_EQ(d.ListBox4->Items().Count(), 1);
        // The dipole's chamber computed and saved, then its yoke too.
        session_->AnswerModal<TEddyInputD_Dlg>([](TEddyInputD_Dlg& q) {
            // Button1 computes the chamber and Button2 the yoke. OK stores what has been computed,
            // and the confirmation names just those parts.
            testing::Click(*q.Button1);
            testing::Click(*q.OKBtn);
        });
        session_->AnswerMessageBox(IDOK);
        testing::ClickListItem(*d.ListBox2, 0);
        testing::Click(*d.Button2);
        session_->AnswerModal<TEddyInputD_Dlg>([](TEddyInputD_Dlg& q) {
            // Only the yoke is computed on this visit, yet the confirmation must name pipe and
            // yoke: the chamber result stored on the first visit has to be loaded again and kept.
            testing::Click(*q.Button2);
            testing::Click(*q.OKBtn);
        });
        session_->AnswerMessageBox(IDOK);
        // The line is not clicked again, so the selection has to outlast the first calculator.
        testing::Click(*d.Button2);
        // The quadrupole's yoke alone.
        session_->AnswerModal<TEddyInputQ_Dlg>([](TEddyInputQ_Dlg& q) {
            // Selects the solid yoke, which is checked through SolidYoke after the dialog closes.
            testing::Click(*q.RadioButton2);
            testing::Click(*q.Button2);
            testing::Click(*q.OKBtn);
        });
        session_->AnswerMessageBox(IDOK);
        testing::ClickListItem(*d.ListBox4, 0);
        testing::Click(*d.Button2);
        testing::Click(*d.OKBtn);
    });
    ExecEddyCurrentDlg(nullptr);
    EXPECT_EQ(session_->MessageCaptions(), (std::vector<std::string>{"CONFIRMATION", "CONFIRMATION", "CONFIRMATION"}));
    EXPECT_EQ(session_->MessageTexts(),
              (std::vector<std::string>{"New dipole pipe data checked, calculated and stored.",
                                        "New dipole pipe and yoke data checked, calculated and stored.",
                                        "New quadrupole yoke data checked, calculated and stored."}));
    // Set 1 is QD here, since the set of QF was removed.
    EXPECT_TRUE(AuxEddySets[1].SolidYoke);
    EXPECT_FALSE(AuxEddySets[1].ChamberIncluded);

    // The summary lists the sets with data, in set order.
    session_->AnswerModal<TECSummary_Dlg>([&](TECSummary_Dlg& d) {
        EXPECT_EQ(d.Caption(), "EDDY  CURRENT  SUMMARY");
        ASSERT_EQ(d.ListBox1->Items().Count(), 2);
        EXPECT_EQ(d.ListBox1->Items()[0], "QD_no pipe_yoke");
        EXPECT_EQ(d.ListBox1->Items()[1], "B_pipe_yoke");
        EXPECT_EQ(d.ListBox1->ItemIndex(), -1);
        testing::Click(*d.CloseBtn);
    });
    EXPECT_EQ(ExecECSummary_Dlg(nullptr), 1);
    // With no sets left, the summary must show a single line saying so instead of an empty list.
    ClearAllAuxSets();
    session_->AnswerModal<TECSummary_Dlg>([&](TECSummary_Dlg& d) {
        ASSERT_EQ(d.ListBox1->Items().Count(), 1);
        EXPECT_EQ(d.ListBox1->Items()[0], "No units with EC data");
        testing::Click(*d.CloseBtn);
    });
    ExecECSummary_Dlg(nullptr);
}

TEST_F(EddySetDialogTest, SetFollowsItsMagnetWhenADriftIsInsertedBeforeIt) {
    const int qd = First("QD");
    ASSERT_TRUE(AddEddySet(EddyListLine(qd, Count("QD"))));
    // Makes room at row 1. The arguments are target and source, and the loop runs from the last
    // row down so that each row is copied before it is overwritten; going upwards would spread row
    // 1 over the whole lattice. Row 0 then replaces the old contents of row 1.
    for (int i = UnitCount; i >= 1; --i) CopyUnitRow(i + 1, i);
    CopyUnitRow(1, 0);
    UnitName[1] = "DX";
    UnitType[1] = "DRIFT";
    ++UnitCount;
    session_->AnswerModal<TEddyCurrentDlg>([&](TEddyCurrentDlg& d) {
        ASSERT_EQ(d.ListBox4->Items().Count(), 1);
        // The set was made with the row number qd, but its magnet now stands at qd + 1. The dialog
        // must find it again by name and show the new row, with the series count unchanged.
        EXPECT_EQ(d.ListBox4->Items()[0], EddyListLine(qd + 1, Count("QD")));
        // Deleting it by its line removes the set of that name.
        testing::ClickListItem(*d.ListBox4, 0);
        testing::Click(*d.Button1);
        EXPECT_EQ(d.ListBox4->Items().Count(), 0);
        EXPECT_EQ(d.StaticText1->Caption(), "**None**");
        testing::Click(*d.OKBtn);
    });
    ExecEddyCurrentDlg(nullptr);
    EXPECT_EQ(FreeEddySet(), 1);
    // Deleting the last set must also take back the flag that announces eddy data.
    EXPECT_FALSE(StatusFlags[EddyDataPresent]);
}

TEST_F(EddySetDialogTest, CalculatorWritesDefaultsComputesStoresAndReloads) {
    const int b = First("B");
    ASSERT_TRUE(AddEddySet(EddyListLine(b, Count("B"))));
    // Zero stands for not yet set. The calculator replaces both values from the half gap of 0.04
    // m: 10 x 0.04 = 0.4 and 40 x 0.04 = 1.6.
    AuxEddySets[1].PoleWidth = 0;
    AuxEddySets[1].IronPathLength = 0;
    int k = 0, result = 0;
    // Cancelled at once: the defaults are in the set all the same.
    session_->AnswerModal<TEddyInputD_Dlg>([](TEddyInputD_Dlg& q) { testing::Click(*q.CancelBtn); });
    ExecEddyInputD_Dlg(nullptr, b, k, result);
    // Called directly, the calculator reports the deletion but leaves the set in place, so the
    // runs below go on with set 1. Through the selection dialog, the same button makes the set
    // disappear.
    EXPECT_EQ(result, EddyDataDeleted);
    EXPECT_EQ(k, 1);
    EXPECT_DOUBLE_EQ(AuxEddySets[1].PoleWidth, 10 * 0.04);
    EXPECT_DOUBLE_EQ(AuxEddySets[1].IronPathLength, 40 * 0.04);

    std::string stamp;
    TEddyModes expected;
    // The same chamber as the dialog shows for B: walls, half gap, wall thickness, resistivity and
    // unit length. The expected constants are computed independently of the window, and a false
    // return means that they were obtained.
    TEddyChamberInput in{true, -0.05, 0.05, 0.04, 0.0015, 7.2e-7, UnitLength[b]};
    ASSERT_FALSE(ChamberTimeConstants(in, expected));
    session_->AnswerModal<TEddyInputD_Dlg>([&](TEddyInputD_Dlg& q) {
        EXPECT_EQ(q.Caption(), "DIPOLE  EDDY  CURRENT  CALCULATOR");
        EXPECT_EQ(q.StaticText1->Caption(), "Selected unit=" + StrInt(b) + ". B");
        EXPECT_EQ(q.Labels[1]->Caption(), "* Left wall [m] =");
        EXPECT_EQ(q.ChamberTexts[0]->Caption(), " *** ");
        testing::Click(*q.Button1);
        // The constants count from 1 and the captions from 0, hence e - 1.
        for (int e = 1; e <= 9; ++e) EXPECT_EQ(q.ChamberTexts[e - 1]->Caption(), StrFixed(expected[e], 12, 8)) << e;
        testing::Click(*q.Button2);
        EXPECT_NE(q.LaminationText->Caption(), " *** ");
        testing::SaveWindowPng(q, Png("eddy_calculator_dipole"));
        // The block: the T 5,3 line carries T 5,3 (set entry 8).
        q.DialogStrings();
        bool found = false;
        for (int i = 0; i < q.Block.Count(); ++i)
            if (q.Block[i].rfind("T 5,3 =", 0) == 0) {
                EXPECT_EQ(q.Block[i], "T 5,3 =" + StrFixed(expected[8], 12, 8));
                found = true;
                break;
            }
        EXPECT_TRUE(found);
        testing::Click(*q.Button4);  // to the notebook
        // The stamp of the block that went to the notebook: the copy stamps the block anew, a second later
        // when the clock turns over in between.
        stamp = q.Block[0];
        EXPECT_EQ(stamp.size(), 8u);
        EXPECT_EQ(stamp[2], ':');
        // A click in the wall thickness drops the chamber result: only the yoke is stored.
        testing::Click(*q.Edit4);
        EXPECT_EQ(q.ChamberTexts[0]->Caption(), " *** ");
        testing::Click(*q.OKBtn);
    });
    ExecEddyInputD_Dlg(nullptr, b, k, result);
    EXPECT_EQ(result, 1);
    // The chamber was computed in this run, but its result was dropped before OK. Storing must
    // follow the results still shown, not the buttons that were pressed.
    EXPECT_FALSE(AuxEddySets[1].ChamberIncluded);
    EXPECT_TRUE(AuxEddySets[1].YokeIncluded);
    EXPECT_FALSE(AuxEddySets[1].SolidYoke);
    EXPECT_GT(AuxEddySets[1].LaminationTau, 0);

    // Reloading the block puts the inputs back and clears the results.
    session_->AnswerModal<TEddyInputD_Dlg>([&](TEddyInputD_Dlg& q) {
        // Both values differ from those in the block, 0.0015 and 0.4, so the checks after the
        // reload cannot pass by leaving the fields untouched. The chamber is computed for the same
        // reason: there must be a result to clear.
        testing::TypeText(*q.Edit4, "0.002");
        testing::TypeText(*q.Edit6, "0.7");
        testing::Click(*q.Button1);
        testing::TypeText(*q.Edit12, stamp);
        testing::Click(*q.Button5);
        EXPECT_EQ(Trim(q.Edit4->Text()), "0.00150000");
        EXPECT_EQ(Trim(q.Edit6->Text()), "0.400000");
        EXPECT_EQ(q.ChamberTexts[0]->Caption(), " *** ");
        // The chamber computed again and saved: the walls and the gap go to every unit of the series.
        testing::TypeText(*q.Edit3, "0.045");
        // Needed again because the reload cleared the result; without it OK would have no chamber
        // to store and the new half gap would not reach the units.
        testing::Click(*q.Button1);
        testing::Click(*q.OKBtn);
    });
    ExecEddyInputD_Dlg(nullptr, b, k, result);
    EXPECT_TRUE(AuxEddySets[1].ChamberIncluded);
    for (int i = 1; i <= UnitCount; ++i) {
        if (UnitName[i].view() == "B") {
            EXPECT_EQ(HalfGap[i], 0.045) << i;
        }
    }
    // Two runs have stored results without a message, so the confirmations seen in the other test
    // belong to the selection dialog and not to the calculator.
    EXPECT_TRUE(session_->MessageTexts().empty());
}

TEST_F(EddySetDialogTest, CalculatorRefusesBadInputWithTheFocusOnTheField) {
    const int q = First("QF");
    ASSERT_TRUE(AddEddySet(EddyListLine(q, Count("QF"))));
    // Members are named by pointer because the field typed into and the field that gets the focus
    // can differ, as with Edit2 and Edit1. The yoke flag chooses which compute button is pressed.
    struct Case {
        TEdit* TEddyInputDlg::*field;
        const char* text;
        bool yoke;
        TEdit* TEddyInputDlg::*focus;
        const char* message;
    };
    // A wall of 0.02 m is refused because 0.035 + 0.02 = 0.055 m exceeds the inscribed radius of
    // 0.05 m.
    const Case cases[] = {
        {&TEddyInputDlg::Edit5, "abc", false, &TEddyInputDlg::Edit5,
         "Cannot decipher parameter value.\r\nField: Resistivity [ohm m]"},
        {&TEddyInputDlg::Edit2, "-0.05", false, &TEddyInputDlg::Edit1, "Parameter cannot be negative or zero."},
        {&TEddyInputDlg::Edit4, "-1", false, &TEddyInputDlg::Edit4, "Parameter cannot be negative."},
        {&TEddyInputDlg::Edit4, "0.02", false, &TEddyInputDlg::Edit3,
         "Inscribed circle too small to accept chamber with quad. centred."},
        {&TEddyInputDlg::Edit6, "0", true, &TEddyInputDlg::Edit6, "Parameter cannot be negative or zero."},
        {&TEddyInputDlg::Edit8, "5", true, &TEddyInputDlg::Edit8,
         "Magnet too short to accept 2 end plates and one lamination."},
    };
    for (const Case& c : cases) {
        session_->ClearMessages();
        int k = 0, result = 0;
        session_->AnswerModal<TEddyInputQ_Dlg>([&](TEddyInputQ_Dlg& d) {
            // Resolves the member pointer of this row on the open dialog; the selection c.field
            // binds first.
            testing::TypeText(*(d.*c.field), c.text);
            session_->AnswerMessageBox(IDOK);
            testing::Click(c.yoke ? *d.Button2 : *d.Button1);
            EXPECT_TRUE((d.*c.focus)->Focused()) << c.message;
            EXPECT_FALSE(d.Results.ChamberComputed || d.Results.LaminatedComputed) << c.message;
            // Unlike the ramp dialog's, this OK can close after a refused calculation: no result
            // exists, so nothing is stored and the set stays without data for the next row.
            testing::Click(*d.OKBtn);
        });
        ExecEddyInputQ_Dlg(nullptr, q, k, result);
        ASSERT_EQ(session_->MessageTexts().size(), 1u) << c.message;
        EXPECT_EQ(session_->MessageTexts()[0], c.message);
        EXPECT_FALSE(AuxEddySets[1].ChamberIncluded || AuxEddySets[1].YokeIncluded) << c.message;
    }
}

// A dipole set with computed chamber time constants.
int PlotSet(int b) {
    // Expects an empty set memory, because it goes on to write to set 1 and returns that number.
    // EXPECT is used since the fatal ASSERT macros need a function that returns void.
    EXPECT_TRUE(AddEddySet(EddyListLine(b, 1)));
    TEddySet& s = AuxEddySets[1];
    s.PoleWidth = 0.4;
    TEddyModes taus;
    EXPECT_FALSE(ChamberTimeConstants({true, -0.2, 0.2, 0.04, 0.0015, 7.2e-7, UnitLength[b]}, taus));
    // Puts the constants straight into the set, as storing from the calculator would, so the plot
    // tests do not have to run that dialog.
    for (int e = 1; e <= 9; ++e) s.ChamberTau[e] = taus[e];
    s.ChamberIncluded = true;
    return 1;
}

TEST_F(EddySetDialogTest, PlotStepsThroughTheRampAndRefusesTimesOutsideIt) {
    const int b = First("B");
    const int k = PlotSet(b);
    session_->AnswerModal<TEddyCurrentDlg>([&](TEddyCurrentDlg& d) {
        testing::ClickListItem(*d.ListBox2, 0);
        testing::Click(*d.Button3);
        ASSERT_NE(d.PlotWindow, nullptr);
        TEddy_Window& w = *d.PlotWindow;
        EXPECT_TRUE(w.Visible());
        EXPECT_FALSE(w.BlockedByModal()) << "the modal dialog does not block its plot";
        EXPECT_EQ(w.Caption(), "FIELD  DISTORTION  DUE  TO  EDDY  CURRENTS");
        EXPECT_EQ(DisplayCode.view(), "EC");
        EXPECT_EQ(w.StepNo, 1);
        EXPECT_EQ(w.RampDuration, 1.0);
        // One ramp is divided into 24 steps, which gives 25 curves including the one at the start.
        EXPECT_DOUBLE_EQ(w.TimeStep, 1.0 / 24);
        EXPECT_EQ(w.ErrorProfiles[1][11], 0) << "no error at t = 0";
        EXPECT_EQ(w.TouchCaption[2 * TouchU(6)], "Step +1");
        w.RunTouch(TouchU(6));
        EXPECT_EQ(w.StepNo, 2);
        EXPECT_LT(w.ErrorProfiles[2][11], 0) << "a rising ramp gives a negative error at the centre";
        EXPECT_EQ(w.Info2[3]->Caption(), "2");
        // Step+24: 25 curves from the time of the current one.
        w.RunTouch(TouchU(7));
        EXPECT_EQ(w.StepNo, 25);
        EXPECT_DOUBLE_EQ(w.StepTimes[1], 1.0 / 24);
        EXPECT_DOUBLE_EQ(w.StepTimes[25], 25.0 / 24);
        EXPECT_EQ(w.Info2[4]->Caption(), "1") << "the ramp rate [T/s]";
        testing::SaveWindowPng(w, Png("eddy_plot_step24"));
        // After the series: the next one from 26/24 s on, up to 1.2 s, then a refusal that changes nothing.
        for (int s = 0; s < 3; ++s) w.RunTouch(TouchU(6));
        EXPECT_EQ(w.StepNo, 3);
        EXPECT_DOUBLE_EQ(w.StepTimes[1], 26.0 / 24);
        EXPECT_DOUBLE_EQ(w.StepTimes[4], 29.0 / 24);
        // A copy, so that the comparison after the refused step covers all times and not just the
        // current one.
        const auto times = w.StepTimes;
        session_->AnswerMessageBox(IDOK);
        w.RunTouch(TouchU(6));
        EXPECT_EQ(w.StepNo, 3);
        EXPECT_EQ(w.StepTimes, times);
        testing::Click(*d.OKBtn);
    });
    ExecEddyCurrentDlg(nullptr);
    EXPECT_EQ(session_->MessageTexts(),
              std::vector<std::string>{
                  "Time is too far outside the ramp. Use \"Options\" to re-position time of calculation."});
    (void)k;
}

TEST_F(EddySetDialogTest, OptionsSetADownRampByItsRateAndTheOutputsCarryIt) {
    const int b = First("B");
    const int k = PlotSet(b);
    const std::string pdf = Path("eddy.pdf");
    const std::string eps = Path("eddy.eps");
    session_->AnswerModal<TEddyCurrentDlg>([&](TEddyCurrentDlg& d) {
        testing::ClickListItem(*d.ListBox2, 0);
        testing::Click(*d.Button3);
        TEddy_Window& w = *d.PlotWindow;
        session_->AnswerModal<TEddyReset_Dlg>([](TEddyReset_Dlg& r) {
            EXPECT_FALSE(r.GroupBox2->Visible()) << "only the chamber has time constants";
            testing::TypeText(*r.Edit1, "1.5");
            testing::TypeText(*r.Edit2, "0.5");
            // Switches Edit3 from duration to rate. From 1.5 to 0.5 T at 2 T/s the ramp takes 1.0
            // / 2 = 0.5 s, the duration checked below; the rate is entered positive although the
            // field falls.
            testing::Click(*r.RadioButton7);
            testing::TypeText(*r.Edit3, "2");
            testing::TypeText(*r.Edit5, "0.02");
            testing::Click(*r.OKBtn);
        });
        w.RunTouch(TouchU(3));
        // The options have to reach both the stored set and the open window; a value kept only in
        // the window would be lost with it.
        EXPECT_EQ(AuxEddySets[k].RampDuration, 0.5);
        EXPECT_EQ(w.RampDuration, 0.5);
        EXPECT_EQ(w.EndField, 0.5);
        w.RunTouch(TouchU(6));
        EXPECT_GT(w.ErrorProfiles[2][11], 0) << "a down ramp reverses the error";
        // A zero time step is refused.
        session_->AnswerModal<TEddyReset_Dlg>([this](TEddyReset_Dlg& r) {
            testing::TypeText(*r.Edit5, "0");
            session_->AnswerMessageBox(IDOK);
            testing::Click(*r.OKBtn);
            EXPECT_TRUE(r.Edit5->Focused());
            testing::Click(*r.CancelBtn);
        });
        w.RunTouch(TouchU(3));
        EXPECT_EQ(w.StepNo, 1) << "a cancelled Options dialog starts the series again";
        w.RunTouch(TouchU(7));
        EXPECT_EQ(w.StepNo, 25);
        // The cancelled dialog must have kept the step of 0.02 s: curve 1 is at time 0 and curve
        // 25 at 24 x 0.02 = 0.48 s.
        EXPECT_DOUBLE_EQ(w.StepTimes[25], 0.48);
        // Printing to a PDF file.
        session_->AnswerModal<TGrphPrntDlg>([](TGrphPrntDlg& p) { p.Print->Click(); });
        // Printing passes through two dialogs. Both answers are registered before the touch that
        // starts the chain, and this one names the file to be written.
        session_->AnswerPrintDialog(pdf);
        w.RunTouch(TouchU(14));
        // The EPS file.
        int status = 0;
        w.WriteEddyEps(status, eps);
        EXPECT_EQ(status, 1);
        testing::Click(*d.OKBtn);
    });
    ExecEddyCurrentDlg(nullptr);
    // The single message comes from the refused time step, so printing and the EPS export raised
    // none.
    EXPECT_TRUE(session_->MessageTexts() == std::vector<std::string>{"Parameter cannot be negative or zero."});
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_GT(fs::file_size(pdf), 1000u);
    std::ifstream in(eps);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix, including the CR LF line ends.
    EXPECT_EQ(text.rfind("%!PS-Adobe-2.0 EPSF-2.0\r\n%%BoundingBox:  60 390 520 630\r\n", 0), 0u);
    for (const char* s : {"(Linear ramp. Field on pole [T]) show", "(Axially integrated field error [Tm]) show",
                          "1155 ", "closepath fill", "showpage", "%%EOF"})
        EXPECT_NE(text.find(s), std::string::npos) << s;
    std::vector<std::string> lines;
    // Splits at CR LF; characters after the last line end would be left out.
    for (std::size_t a = 0, e; (e = text.find("\r\n", a)) != std::string::npos; a = e + 2) lines.push_back(text.substr(a, e - a));
    const std::vector<std::string> shown = testing::ShownTexts(lines);
    for (const std::string& t : {EpsLabel(-0.1, 4), EpsLabel(0.6, 4), std::string("Time [s]"), std::string("x [m]")})
        EXPECT_NE(std::find(shown.begin(), shown.end(), t), shown.end()) << "the right frame spans -0.2 to 1.2 x 0.5 s: " << t;
    // Rendering needs Ghostscript on the machine. Without it the text checks above still cover the
    // file.
    if (testing::GhostscriptPresent()) {
        const std::string png = std::string(LATTICOR_SCREENSHOT_DIR) + "/eddy_plot_eps.png";
        const testing::GsResult r = testing::RenderPng(eps, png);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        testing::Pixels px;
        // A second rendering for counting pixels goes to the test's own directory, while the PNG
        // stays with the screenshots for viewing.
        testing::RenderPixels(eps, Path("eddy.ppm"), px);
        EXPECT_GT(px.NonWhite(), 2000) << "grids, ramp and curves are drawn";
    }
}

}  // namespace
}  // namespace latticor
