// The two statistics dialogs offscreen: captions and choices by the run's code, the checks of the number of
// machines, the position and the correctors with their codes and focus, the refusal of kicks of another kind,
// and what preparing new errors clears.
#include "errorsui/Dlg_Sta3.h"
#include "errorsui/Dlg_Stat.h"

#include <functional>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/Layout.h"
#include "core/ShellServices.h"
#include "errors/PickupsCorrectors.h"
#include "errors/StatsRuns.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// Checks the two statistics dialogs, TStatisticsDlg and TCor_Stat_Dlg, by scripting what a user
// does in them and comparing the outcome with expected texts and values. Apart from the caption
// test, which builds the form directly, a test sets globals such as DisplayCode and KickMemory,
// queues answers in the Session, and then calls the Exec function. The answers must be queued
// first, because the Exec call is modal and the script runs inside it. Afterwards the result code,
// the recorded messages and the globals StatSetCount and StatPosition show what the dialog did.
class StatisticsDialogTest : public LatticorTest {
protected:
    // Builds a lattice of 12 units in which every third one (3, 6, 9, 12) is a corrector. Later
    // tests depend on both numbers: the exit position reads 13, that is 12 + 1, and the
    // corrected-orbit dialog shows four HCORR. Changing the loop changes those expectations.
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<Session>();
        SetScreenSize(1024, 1024);
        ScaleToScreen();
        for (int i = 1; i <= 12; ++i) {
            ++UnitCount;
            CopyUnitRow(i, 0);
            UnitName[i] = i % 3 == 0 ? "CH" : "D";
            UnitType[i] = i % 3 == 0 ? "HCORR" : "DRIFT";
        }
        // Both are globals that outlive a test, so they start from 0 here and a value left by an
        // earlier test cannot pass for one stored by the dialog.
        StatSetCount = 0;
        StatPosition = 0;
    }
    // Holds the queued answers and the messages recorded. There is no TearDown here, so it lives
    // until the fixture object is destroyed, before the base part of the object.
    std::unique_ptr<Session> session_;
};

// Makes the dialog once per run code and compares its captions, defaults and the enabling of the
// position field. The forms are not executed modally, so no answers are queued.
TEST_F(StatisticsDialogTest, CaptionAndChoicesFollowTheRun) {
    struct Case {
        const char *code, *caption, *prepare, *use, *global, *local;
    };
    const char* g = "Global statistics for whole lattice.";
    const char* l = "Local statistics at a specific point [enter lattice index below]";
    // The strings are compared exactly, trailing blanks included. The code "XX" belongs to no run
    // and pins the fallback, a general caption and the wording "kicks/misalignments".
    const Case cases[] = {
        {"TS", "STATISTICAL ANALYSIS OF TRAJECTORIES", "Prepare dipole kicks", "Use existing dipole kicks", g, l},
        {"MS", "STATISTICAL TRACK ANALYSIS WITH MISALIGNMENTS", "Prepare misalignments", "Use existing misalignments", g, l},
        {"CS", "STATISTICAL ANALYSIS OF CLOSED ORBITS", "Prepare dipole kicks", "Use existing dipole kicks", g, l},
        {"ES", "STATISTICAL ANALYSIS OF BETA-MODULATION", "Prepare quadrupole kicks", "Use existing quadrupole kicks", g, l},
        {"BS", "STATISTICAL ANALYSIS OF BETA-MODULATION", "Prepare quadrupole kicks", "Use existing quadrupole kicks", g, l},
        {"JS", "STATISTICAL ANALYSIS OF COUPLING", "Prepare skew quad. kicks", "Use existing skew quad. kicks",
         "Statistics for moduli of coupling coefficients.", "Statistics for coupling vectors [enter position index below]."},
        {"XX", "STATISTICAL ANALYSIS ", "Prepare kicks/misalignments ", "Use existing kicks/misalignments", g, l},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Must be set before the form is made: the captions are already checked before Show, so
        // they depend on the code at construction.
        DisplayCode = c.code;
        auto d = MakeForm<TStatisticsDlg>(nullptr);
        EXPECT_EQ(d->Caption(), c.caption);
        EXPECT_EQ(d->RadioButton1->Caption(), c.prepare);
        EXPECT_EQ(d->RadioButton2->Caption(), c.use);
        EXPECT_EQ(d->RadioButton3->Caption(), c.global);
        EXPECT_EQ(d->RadioButton4->Caption(), c.local);
        EXPECT_EQ(d->Color(), clSilver);
        EXPECT_EQ(d->Edit1->Text(), "10");
        EXPECT_EQ(d->Edit2->Text(), "  13") << "the exit N+1 in 4 characters";
        // The position field follows the choice between global and local statistics. It starts
        // disabled, is enabled by the local button and disabled again by the global one.
        EXPECT_FALSE(d->Edit2->Enabled());
        EXPECT_TRUE(d->RadioButton1->Checked());
        d->Show();
        ProcessEvents();
        Click(*d->RadioButton4, 8, 11);
        EXPECT_TRUE(d->Edit2->Enabled());
        Click(*d->RadioButton3, 8, 11);  // on the indicator: a radio button takes clicks on its text or mark
        EXPECT_FALSE(d->Edit2->Enabled());
    }
    // The loop ends with the code "XX", so a real code is set again before the picture is taken,
    // with the local choice made so that the position field appears enabled.
    DisplayCode = "TS";
    auto d = MakeForm<TStatisticsDlg>(nullptr);
    d->Show();
    ProcessEvents();
    Click(*d->RadioButton4, 8, 11);
    SaveWindowPng(*d, std::string(LATTICOR_SCREENSHOT_DIR) + "/statistics-dialog.png");
}

// Bad entries of either dialog: the message, the focus on the field, the dialog open, nothing stored.
TEST_F(StatisticsDialogTest, BadEntriesKeepTheDialogOpenWithTheFocusOnTheField) {
    // One bad entry with the message expected and the field that must get the focus. The position
    // is typed only where it is given; otherwise the dialog stays on global statistics.
    struct Case {
        const char *datasets, *position;  // position nullptr: global statistics
        const char* text;
        int field;  // 1 datasets, 2 position
    };
    const std::string tooMany = "No. of dataset to be calculated exceeds maximum of 1000";
    // A field that holds no number is named: the datasets by their label, the position by the option chosen above it.
    const std::string datasets = "Cannot decipher integer number.\r\nField: Enter number of datasets to be calculated";
    // The field named here is the caption of the local-statistics button, as the caption test
    // expects it for the code "CS" that is set below.
    const std::string position = "Cannot decipher integer number.\r\nField: Local statistics at a specific point "
                                 "[enter lattice index below]";
    // The entries sit on the limits. 1001 is one above the maximum of 1000, while 1000 passes, so
    // that the error then falls on the position. With 12 units position 13 is the exit, which
    // makes 14 the first one out of range, and 0 lies just below the first.
    const Case cases[] = {{"ten", nullptr, datasets.c_str(), 1},
                          {"0", nullptr, "Parameter cannot be negative or zero.", 1},
                          {"-3", nullptr, "Parameter cannot be negative or zero.", 1},
                          {"1001", nullptr, tooMany.c_str(), 1},
                          {"1000", "x", position.c_str(), 2},
                          {"1000", "0", "Index out of range of lattice.", 2},
                          {"5", "14", "Index out of range of lattice.", 2}};
    // Pins the first line of the two expected messages to the text of code 1002, so a changed
    // wording shows up here as well as in the dialog cases.
    EXPECT_EQ(ErrorCodeText(1002), "Cannot decipher integer number.");
    // Runs the same cases through both dialogs: 0 is the plain one, 1 the corrected-orbit one.
    for (int which = 0; which < 2; ++which) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(which ? "corrected " : "") + c.datasets + " " + (c.position ? c.position : "-"));
            session_->ClearMessages();
            DisplayCode = "CS";
            // A marker that no case types, so finding 77 again afterwards proves that a refused
            // entry was not stored, even where the number of datasets itself was valid.
            StatSetCount = 77;
            // Shared by both dialogs, which is why the controls are passed in. It runs inside the
            // Exec call, while the locals it captures by reference are still alive.
            auto check = [&](TForm& d, TEdit* e1, TEdit* e2, TRadioButton* local, TButton* ok) {
                e1->SetText(c.datasets);
                if (c.position) {
                    // Local statistics are chosen before the position is typed, because the
                    // position field is disabled under the global choice.
                    local->SetChecked(true);
                    Click(*local);
                    e2->SetText(c.position);
                }
                // Queued before the click on OK, since the message box opens during that click.
                session_->AnswerMessageBox(IDOK);
                Click(*ok);
                // A modal result of 0 means that OK did not close the dialog. The focus is checked
                // at this moment, before the dialog is ended.
                EXPECT_EQ(d.ModalResult(), 0);
                EXPECT_TRUE((c.field == 1 ? e1 : e2)->Focused());
                // The dialog has refused to close, so the script ends it. This is where the
                // mrCancel expected as the result further down comes from.
                d.SetModalResult(mrCancel);
            };
            int result = 0;
            if (which == 0) {
                session_->AnswerModal<TStatisticsDlg>([&](TStatisticsDlg& d) {
                    check(d, d.Edit1, d.Edit2, d.RadioButton4, d.OKBtn);
                });
                ExecStatisticsDlg(nullptr, result);
            } else {
                // Four correctors in the table against the two passed below, so the number of
                // correctors is within its limit and the entry under test is the one refused.
                CorrectorCount = 4;
                session_->AnswerModal<TCor_Stat_Dlg>([&](TCor_Stat_Dlg& d) {
                    check(d, d.Edit1, d.Edit2, d.RadioButton4, d.OKBtn);
                });
                TPickupCorrectorLists lists;
                InitPickupCorrectorLists(lists);
                int method = 1, correctors = 2;
                ExecCor_Stat_Dlg(nullptr, result, lists, method, correctors);
            }
            EXPECT_EQ(result, mrCancel);
            // Comparing the whole list also proves that one message appeared and no second one
            // followed.
            EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{c.text});
            EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"PLEASE RE-EDIT"});
            EXPECT_EQ(StatSetCount, 77) << "nothing stored";
        }
    }
}

// Pairs run codes with the kind of kicks held. "TS" and "CS" need dipole, "ES" and "BS" quadrupole
// and "JS" skew quadrupole kicks; a mismatch ends in a refusal, a match in the question about
// replacing them.
TEST_F(StatisticsDialogTest, UsingExistingKicksOfAnotherKindIsRefused) {
    struct Case {
        const char* code;
        TKickKind kind;
        const char* text;  // nullptr: accepted
    };
    const Case cases[] = {{"TS", TKickKind::Quad, "Abort. Existing kicks were not of dipole type."},
                          {"CS", TKickKind::Skew, "Abort. Existing kicks were not of dipole type."},
                          {"CS", TKickKind::Dipole, nullptr},
                          {"ES", TKickKind::Dipole, "Abort. Existing kicks were not of quadrupole type."},
                          {"BS", TKickKind::Skew, "Abort. Existing kicks were not of quadrupole type."},
                          {"BS", TKickKind::Quad, nullptr},
                          {"JS", TKickKind::Quad, "Abort. Existing kicks were not of skew quadrupole type."},
                          {"JS", TKickKind::Skew, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(int(c.kind)));
        session_->ClearMessages();
        GiveKickMemoryTo(c.kind);
        DisplayCode = c.code;
        // Serves twice: it is the value that must survive, and it makes the memory non-empty,
        // without which the accepted cases would raise no question.
        KickMemory[4] = 0.5;
        session_->AnswerModal<TStatisticsDlg>([](TStatisticsDlg& d) {
            d.RadioButton2->SetChecked(true);
            d.Edit1->SetText("250");
            d.RadioButton4->SetChecked(true);
            Click(*d.RadioButton4);
            d.Edit2->SetText("13");
            Click(*d.OKBtn);
        });
        // The refusal, or the question before the run's machines replace the kick held.
        session_->AnswerMessageBox(c.text ? IDOK : IDYES);
        int result = 0;
        ExecStatisticsDlg(nullptr, result);
        // The script does not press Cancel, so mrCancel comes from the dialog itself. A wrong kind
        // closes it, unlike a bad entry, which leaves it open for correction.
        EXPECT_EQ(result, c.text ? mrCancel : StatsUseStored);
        EXPECT_EQ(KickMemory[4], 0.5) << "the memory is used as it is";
        if (c.text) {
            EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{c.text});
            EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"NO ACTION"});
        } else {
            // On acceptance the one box is the question, answered with Yes, and both entries are
            // stored. Position 13 is the exit, the highest one allowed for 12 units.
            EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"DELETE?"});
            EXPECT_EQ(StatSetCount, 250);
            EXPECT_EQ(StatPosition, 13);
        }
    }
    // The corrected-orbit dialog refuses quadrupole kicks the same way.
    session_->ClearMessages();
    // DisplayCode is not set for this part; the corrected-orbit dialog is expected to ask for
    // dipole kicks.
    HoldKicksAs(TKickKind::Quad);
    session_->AnswerModal<TCor_Stat_Dlg>([](TCor_Stat_Dlg& d) {
        d.RadioButton2->SetChecked(true);
        Click(*d.OKBtn);
    });
    session_->AnswerMessageBox(IDOK);
    TPickupCorrectorLists lists;
    InitPickupCorrectorLists(lists);
    int result = 0, method = 1, correctors = 2;
    CorrectorCount = 4;
    ExecCor_Stat_Dlg(nullptr, result, lists, method, correctors);
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{"Abort. Existing kicks were not of dipole type."});
}

// Using the stored errors, the run's machines replace the kicks (for "MS" the misalignments) held in memory, the
// last machine's staying: the question names them, No keeps them with the dialog open, Yes lets the run go; an
// empty memory asks nothing.
TEST_F(StatisticsDialogTest, UsingTheStoredErrorsAsksBeforeTheMachinesReplaceWhatMemoryHolds) {
    // Held is the wording the question must use for what would be lost; nullptr stands for a run
    // that must start without a question.
    struct Case {
        const char* Code;
        TKickKind Kind;
        const char* Held;  // nullptr: nothing held of the run's kind
    };
    // "MS" holds two dipole kicks as well as one misalignment, yet its question counts the
    // misalignment alone. "CC" goes to the corrected-orbit dialog. The last case has an empty
    // memory.
    const Case cases[] = {{"TS", TKickKind::Dipole, "2 dipole kicks"},    {"CS", TKickKind::Dipole, "2 dipole kicks"},
                          {"ES", TKickKind::Quad, "2 quadrupole kicks"},  {"BS", TKickKind::Quad, "2 quadrupole kicks"},
                          {"JS", TKickKind::Skew, "2 skew quadrupole kicks"}, {"MS", TKickKind::Dipole, "1 misalignment"},
                          {"CC", TKickKind::Dipole, "2 dipole kicks"},    {"CS", TKickKind::None, nullptr}};
    const std::string lead = "The run, each of whose machines draws its ";
    for (const Case& c : cases) {
        for (const int answer : {IDNO, IDYES}) {
            SCOPED_TRACE(std::string(c.Code) + (answer == IDNO ? " no" : " yes"));
            session_->ClearMessages();
            // The dialog deletes nothing in this test, so the kicks of the previous pass are still
            // there and have to be cleared before the kind is set.
            KickMemory.Fill(0);
            HoldKicksAs(c.Kind);
            MisalignZ[2] = std::string(c.Code) == "MS" ? 5e-4 : 0.0;
            // Two non-zero entries give the "2" in the question. One is negative, so the count
            // cannot be of positive values alone.
            if (c.Kind != TKickKind::None) {
                KickMemory[3] = 1e-4;
                KickMemory[8] = -2e-4;
            }
            DisplayCode = c.Code;
            // Queued only where a question is due. For the empty memory the test demands that no
            // message appears.
            if (c.Held) session_->AnswerMessageBox(answer);
            bool open = false;
            // Chooses the stored errors and presses OK. After No the modal result is still mrNone
            // and Cancel has to end the dialog; after Yes the result is already set and must not
            // be overwritten.
            auto use = [&](TForm& d, TRadioButton* stored, TButton* ok, TButton* cancel) {
                stored->SetChecked(true);
                Click(*ok);
                open = d.ModalResult() == mrNone;
                if (open) Click(*cancel);
            };
            int result = 0;
            if (std::string(c.Code) == "CC") {
                session_->AnswerModal<TCor_Stat_Dlg>(
                    [&](TCor_Stat_Dlg& d) { use(d, d.RadioButton2, d.OKBtn, d.CancelBtn); });
                TPickupCorrectorLists lists;
                InitPickupCorrectorLists(lists);
                int method = 1, correctors = 2;
                CorrectorCount = 4;
                ExecCor_Stat_Dlg(nullptr, result, lists, method, correctors);
            } else {
                session_->AnswerModal<TStatisticsDlg>(
                    [&](TStatisticsDlg& d) { use(d, d.RadioButton2, d.OKBtn, d.CancelBtn); });
                ExecStatisticsDlg(nullptr, result);
            }
            const bool kept = c.Held && answer == IDNO;
            EXPECT_EQ(open, kept);
            EXPECT_EQ(result, kept ? mrCancel : StatsUseStored);
            // Without a question the answer makes no difference, so the second pass for this case
            // is left out.
            if (!c.Held) {
                EXPECT_TRUE(session_->Messages().empty());
                break;
            }
            const bool misalignments = std::string(c.Code) == "MS";
            // For "CS" the text reads "... draws its kicks anew from the stored errors, deletes
            // what memory holds: 2 dipole kicks." followed by the question on a new line.
            EXPECT_EQ(session_->MessageTexts(),
                      std::vector<std::string>{lead + (misalignments ? "misalignments" : "kicks") +
                                               " anew from the stored errors, deletes what memory holds: " + c.Held +
                                               ".\r\nDelete them? No keeps them."});
            EXPECT_EQ(KickMemory[3], c.Kind == TKickKind::None ? 0.0 : 1e-4) << "the dialog deletes nothing";
        }
    }
}

// Preparing new errors deletes the numbers of the kind's random and systematic sets too: the question names
// those that hold a number, beside the kicks or misalignments held; numbers alone are asked for as well.
TEST_F(StatisticsDialogTest, PrepareNamesTheStoredNumbersItDeletes) {
    TSettings& s = Settings;
    // Set writes the numbers of the case into Settings. It is a function, not data, because the
    // cases touch different fields and must run after the reset in the loop.
    struct Case {
        const char* Code;
        std::function<void()> Set;
        const char* Held;  // after "deletes what memory holds: "
    };
    // The first case puts one number into each dipole set, hence "random and systematic"; the
    // second fills just the systematic one. "BS" and "JS" hold no kicks, so there the numbers
    // alone raise the question.
    const Case cases[] = {
        {"TS", [&] { s.RandomDipoleErrors.ExcitationX = 1e-3; s.SystemDipoleErrors.SeriesKickZ3 = 1e-4; },
         "2 dipole kicks and the numbers of the random and systematic dipole errors"},
        {"CS", [&] { s.SystemDipoleErrors.AxialShift = 1e-3; }, "2 dipole kicks and the numbers of the systematic dipole errors"},
        {"BS", [&] { s.RandomQuadErrors.SeriesKick2 = 1e-3; }, "the numbers of the random quadrupole errors"},
        {"JS", [&] { s.RandomSkewErrors.QuadTilt = 1e-3; s.SystemSkewErrors.SkewExcitation = 1e-3; },
         "the numbers of the random and systematic skew quadrupole errors"},
        {"MS", [&] { s.SystemMisalignErrors.Tilt = 1e-3; }, "1 misalignment and the numbers of the systematic misalignments"},
        {"CS", [&] { s.RandomDipoleErrors.Cut = 1.5; s.RandomDipoleErrors.SeriesName1 = "CH"; s.RandomQuadErrors.Excitation = 1e-3; },
         nullptr},  // a Cut, a series name and another kind's number are kept: nothing to ask
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        session_->ClearMessages();
        // Settings is global and the cases add to it. These are the six sets the cases write to,
        // and a number left by one case would appear in the question of the next.
        s.RandomDipoleErrors = {};
        s.SystemDipoleErrors = {};
        s.RandomQuadErrors = {};
        s.RandomSkewErrors = {};
        s.SystemSkewErrors = {};
        s.SystemMisalignErrors = {};
        const std::string code = c.Code;
        // Whether kicks are put in memory is read off the expected text, so the cases need no
        // separate flag for it.
        const bool kicks = c.Held && std::string(c.Held).starts_with("2 dipole kicks");
        KickMemory.Fill(0);
        HoldKicksAs(kicks ? TKickKind::Dipole : TKickKind::None);
        if (kicks) {
            KickMemory[3] = 1e-4;
            KickMemory[8] = -2e-4;
        }
        MisalignZ[2] = code == "MS" ? 5e-4 : 0.0;
        c.Set();
        DisplayCode = c.Code;
        if (c.Held) session_->AnswerMessageBox(IDNO);
        bool open = false;
        session_->AnswerModal<TStatisticsDlg>([&](TStatisticsDlg& d) {
            // Prepare is the preselected choice, so a click on OK alone starts it.
            Click(*d.OKBtn);
            open = d.ModalResult() == mrNone;
            if (open) Click(*d.CancelBtn);
        });
        int result = 0;
        ExecStatisticsDlg(nullptr, result);
        // The kept fields raise no question, and the dialog returns StatsPrepare at once. The Cut
        // is still 1.5 afterwards, although preparing has cleared the numbers of this kind.
        if (!c.Held) {
            EXPECT_TRUE(session_->Messages().empty());
            EXPECT_EQ(result, StatsPrepare);
            EXPECT_EQ(s.RandomDipoleErrors.Cut, 1.5);
            continue;
        }
        EXPECT_TRUE(open);
        EXPECT_EQ(session_->MessageTexts(),
                  std::vector<std::string>{"Preparing new " +
                                           std::string(code == "MS"   ? "misalignments"
                                                       : code == "BS" ? "quadrupole kicks"
                                                       : code == "JS" ? "skew quadrupole kicks"
                                                                      : "dipole kicks") +
                                           " deletes what memory holds: " + c.Held + ".\r\nDelete them? No keeps them."});
    }
}

// Fills settings of the quadrupole kind and one of the dipole kind, then lets a "BS" run prepare
// new errors. The numbers and the kick go, while the cuts, the series names and the dipole value
// stay. The second half repeats this for the corrected-orbit dialog.
TEST_F(StatisticsDialogTest, PrepareClearsTheKindsMemoryAndNumbersNotNamesAndCuts) {
    TSettings& s = Settings;
    s.RandomQuadErrors.Cut = 1.25;
    s.RandomQuadErrors.SeriesName1 = "QF";
    s.RandomQuadErrors.SeriesKick1 = 0.01;
    s.SystemQuadErrors.Excitation = 0.02;
    s.SystemQuadErrors.SeriesName2 = "QD";
    s.RandomDipoleErrors.ExcitationX = 0.5;
    KickMemory[5] = 0.1;
    DisplayCode = "BS";
    session_->AnswerMessageBox(IDYES);  // the kick in memory may go
    session_->AnswerModal<TStatisticsDlg>([](TStatisticsDlg& d) {
        // 1000 is the largest number accepted, the counterpart of the 1001 refused above. Global
        // statistics stay chosen, so the position stored is 0.
        d.Edit1->SetText("1000");
        Click(*d.OKBtn);
    });
    int result = 0;
    ExecStatisticsDlg(nullptr, result);
    EXPECT_EQ(result, StatsPrepare);
    EXPECT_EQ(StatSetCount, 1000);
    EXPECT_EQ(StatPosition, 0);
    EXPECT_EQ(KickMemory[5], 0);
    EXPECT_EQ(s.RandomQuadErrors.SeriesKick1, 0);
    EXPECT_EQ(s.SystemQuadErrors.Excitation, 0);
    EXPECT_EQ(s.RandomQuadErrors.Cut, 1.25);
    EXPECT_EQ(s.RandomQuadErrors.SeriesName1, "QF");
    EXPECT_EQ(s.SystemQuadErrors.SeriesName2, "QD");
    EXPECT_EQ(s.RandomDipoleErrors.ExcitationX, 0.5) << "another kind stays";

    // The corrected-orbit dialog: its defaults, the correctors lowered to the table's count, the method back.
    s.RandomDipoleErrors.SeriesName1 = "CH";
    s.RandomDipoleErrors.SeriesKickX1 = 1e-4;
    // Deliberately fewer than the four HCORR of the lattice. The dialog shows 4 from the lattice,
    // but the entry 9 is lowered to this 3, so the two counts cannot be confused.
    CorrectorCount = 3;
    KickMemory[5] = 0.1;
    session_->ClearMessages();
    session_->AnswerMessageBox(IDYES);
    TPickupCorrectorLists lists;
    InitPickupCorrectorLists(lists);
    // The defaults are checked before anything is typed. Edit3 shows the 2 that is passed in as
    // the number of correctors.
    session_->AnswerModal<TCor_Stat_Dlg>([](TCor_Stat_Dlg& d) {
        EXPECT_EQ(d.Caption(), "STATISTICAL  ANALYSES  OF  CLOSED-ORBITS  BEFORE AND  AFTER  CORRECTION");
        EXPECT_EQ(d.Edit1->Text(), "10");
        EXPECT_EQ(d.Edit2->Text(), "  13");
        EXPECT_EQ(d.Edit3->Text(), "2");
        EXPECT_TRUE(d.RadioButton1->Checked());
        EXPECT_TRUE(d.RadioButton5->Checked());
        EXPECT_EQ(d.StaticText2->Caption(), "4") << "four HCORR in the lattice";
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/corrected-orbit-statistics-dialog.png");
        d.Edit3->SetText("9");
        // The list index counts from 0 and the method from 1, so index 1 comes back as method 2.
        d.RadioGroup1->SetItemIndex(1);
        d.RadioButton4->SetChecked(true);
        Click(*d.RadioButton4);
        d.Edit2->SetText("7");
        Click(*d.OKBtn);
    });
    // Both go in as defaults and come back changed: the method as 2, the correctors as 3.
    int method = 1, correctors = 2;
    ExecCor_Stat_Dlg(nullptr, result, lists, method, correctors);
    EXPECT_EQ(result, StatsPrepare);
    EXPECT_EQ(correctors, 3) << "lowered to the corrector count without a message";
    EXPECT_EQ(method, 2);
    // The untouched default of 10 replaces the 1000 stored by the first half, and position 7
    // replaces its 0.
    EXPECT_EQ(StatSetCount, 10);
    EXPECT_EQ(StatPosition, 7);
    EXPECT_EQ(KickMemory[5], 0);
    EXPECT_EQ(s.RandomDipoleErrors.SeriesKickX1, 0);
    EXPECT_EQ(s.RandomDipoleErrors.SeriesName1, "CH");
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"DELETE?"});
}

// The preselected "Prepare dipole kicks" and Enter ask before the kicks typed in the kick window go; Enter on the
// question keeps them, and the dialog stays open.
TEST_F(StatisticsDialogTest, PrepareAsksBeforeTheKicksTypedGo) {
    struct Case {
        const char* Code;
        const char* Question;
    } cases[] = {{"TS", "Preparing new dipole kicks deletes what memory holds: 2 dipole kicks."},
                 {"MS", "Preparing new misalignments deletes what memory holds: 1 misalignment."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        session_->ClearMessages();
        // Kicks and a misalignment are held together, so each question must pick out its own kind:
        // two kicks for "TS", one misalignment for "MS".
        GiveKickMemoryTo(TKickKind::Dipole);
        KickMemory[3] = 1e-4;
        KickMemory[8] = -2e-4;
        MisalignZ[2] = 5e-4;
        DisplayCode = c.Code;
        session_->AnswerMessageBox(IDNO);  // the Enter default
        bool open = false;
        session_->AnswerModal<TStatisticsDlg>([&](TStatisticsDlg& d) {
            EXPECT_TRUE(d.RadioButton1->Checked()) << "prepare is preselected";
            // Enter acts on the dialog as OK does and raises the question, which gets No. The
            // dialog is then still open and needs the Cancel below to end.
            PressKey(d, VK_RETURN);
            open = d.ModalResult() == mrNone;
            Click(*d.CancelBtn);
        });
        int result = 0;
        ExecStatisticsDlg(nullptr, result);
        EXPECT_TRUE(open);
        EXPECT_EQ(result, mrCancel);
        // An assertion that stops the test, because the next lines read the first message.
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Text, std::string(c.Question) + "\r\nDelete them? No keeps them.");
        // Makes the second button, No, the default of the question, so a second Enter keeps the
        // data.
        EXPECT_NE(session_->Messages()[0].Flags & MB_DEFBUTTON2, 0u);
        EXPECT_EQ(KickMemory[3], 1e-4);
        EXPECT_EQ(KickMemory[8], -2e-4);
        EXPECT_EQ(MisalignZ[2], 5e-4);
    }
}

}  // namespace
}  // namespace latticor::testing
