// The beam ion, user ion, energy and confirmation dialogs, offscreen through the layer's test API.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "beam/Kinematics.h"
#include "beam/NuclideMasses.h"
#include "beamui/ConfirmI.h"
#include "beamui/Dlg__KEM.h"
#include "beamui/Ion_Defn.h"
#include "beamui/Particle.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/SettingRanges.h"
#include "core/ShellServices.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

// Runs the beam dialogs against the global beam (KinEnergy, Momentum, RestMass, IonName and the
// rest) without a user. A test queues an answer for each dialog or message box before the call
// that opens it, and the answer runs while that dialog is open. Answers for nested dialogs are
// queued in the order in which the dialogs open. What can be seen only while a dialog is open is
// checked in its answer or copied to a local; the result, the messages and the beam are checked
// after the call returns. Each answer must leave its dialog closed, unless a further answer is
// queued for it.
class BeamDialogTest : public testing::LatticorTest {
protected:
    // The screen size is set before ScaleToScreen, which derives the layout units from it. The
    // kinetic energy of 0.2 is the opening value that later tests compare with, and
    // ParticleKinematics brings momentum, gamma and rigidity into line with it, so a saved set of
    // them is consistent from the start.
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<testing::Session>();
        testing::SetScreenSize(1024, 1024);
        ScaleToScreen();
        KinEnergy[1] = 0.2;
        ParticleKinematics(KinEnergy[1], Momentum[1], true);
    }
    void TearDown() override { session_.reset(); }

    // Runs the beam ion dialog with answer, which chooses in it and presses a button; returns the result.
    int RunParticleDlg(std::function<void(TParticleDlg&)> answer) {
        // The answer has to be queued first: ExecParticleDlg returns only when the dialog has
        // closed, so nothing after it could press a button.
        session_->AnswerModal<TParticleDlg>(std::move(answer));
        int result = 0;
        ExecParticleDlg(nullptr, result);
        return result;
    }
    // Chooses the first user ion and OKs the particle dialog, which must refuse it with message and keep the proton.
    void ExpectTheFirstUserIonRefused(const std::string& message) {
        // The box opens from inside the click on OK, so its answer must already be waiting by
        // then.
        session_->AnswerMessageBox(IDOK);
        int shownResult = -1;
        const int result = RunParticleDlg([&](TParticleDlg& d) {
            testing::ClickListItem(*d.ListBox1, 8);
            testing::Click(*d.OKBtn);
            // Read between the two clicks: after the refused OK the result is still mrNone, and
            // the click on Cancel overwrites it. The start value of -1 makes the check below fail
            // if the answer never ran.
            shownResult = d.ModalResult();
            testing::Click(*d.CancelBtn);
        });
        EXPECT_EQ(shownResult, mrNone) << "the dialog stays open";
        EXPECT_EQ(result, mrCancel);
        // ASSERT rather than EXPECT, since the next lines index the first message.
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE RE-EDIT");
        EXPECT_EQ(session_->Messages()[0].Text, message);
        // The proton's values: species 1, charge +1 and a rest mass of about 0.938 GeV. A user ion
        // taken in spite of the message would show here as species 9, with its zero charge or zero
        // mass.
        EXPECT_EQ(ParticleIndex, 1);
        EXPECT_EQ(ChargeState, 1);
        EXPECT_GT(RestMass, 0.9);
    }
    // Types the user ion's mass [GeV], charge state, neutron number and mass number.
    static void TypeUserIon(TIonDefn& f, const char* mass, const char* charge, const char* neutrons,
                            const char* massNumber) {
        // The texts are passed as typed, not as numbers, so that a test can enter "x" or "1.5".
        // Edit1, the name, keeps what the dialog put there.
        testing::TypeText(*f.Edit2, mass);
        testing::TypeText(*f.Edit3, charge);
        testing::TypeText(*f.Edit4, neutrons);
        testing::TypeText(*f.Edit5, massNumber);
    }
    // Made anew for each test, so that counts of messages and the first entry of ModalCaptions
    // refer to that test alone. Tests that loop over cases share one session and clear the
    // messages themselves.
    std::unique_ptr<testing::Session> session_;
};

// Rows count from 0 but species from 1: row 1 reads "002  electron" and gives ParticleIndex 2, and
// the last of the 102 rows is row 101.
TEST_F(BeamDialogTest, NamedParticleSetsTheBeam) {
    const int result = RunParticleDlg([](TParticleDlg& d) {
        EXPECT_EQ(d.ListBox1->Items().Count(), 102);
        EXPECT_EQ(d.ListBox1->Items()[1], "002  electron");
        EXPECT_EQ(d.ListBox1->Items()[24], "025   P");
        EXPECT_EQ(d.ListBox1->Items()[101], "102  U");
        EXPECT_EQ(d.ListBox1->ItemIndex(), 0) << "the current species is selected";
        testing::ClickListItem(*d.ListBox1, 1);
        EXPECT_EQ(d.ST1->Caption(), "-1");
        EXPECT_EQ(d.ST3->Caption(), "electron");
        EXPECT_EQ(d.ST4->Caption(), "  0.000511") << "six decimals after a choice";
        testing::Click(*d.OKBtn);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(ParticleIndex, 2);
    EXPECT_EQ(ChargeState, -1);
    EXPECT_EQ(ChargeSign, -1);
    EXPECT_EQ(IonName.view(), "electron");
    // Exact equality is meant: a mass read back from the caption would be 0.000511 and fail.
    EXPECT_EQ(RestMass, 0.00051099895) << "the whole mass, not the digits shown";
    // At 0.2 GeV the electron's gamma is 1 + 0.2/0.000511, about 392, while the proton's is about
    // 1.21. The limit of 300 therefore tells a fresh computation from values left over from the
    // proton.
    EXPECT_GT(RelGamma, 300) << "the entry kinematics were recomputed for the electron";
}

// The electron and the proton step to their antiparticles; a positron beam opens with the electron chosen and
// its own charge state, and OK keeps it.
TEST_F(BeamDialogTest, TheElectronAndTheProtonStepToTheirAntiparticles) {
    int result = RunParticleDlg([](TParticleDlg& d) {
        testing::ClickListItem(*d.ListBox1, 1);
        EXPECT_EQ(d.ST1->Caption(), "-1");
        testing::ClickUpDown(*d.UpDown1, btNext);
        EXPECT_EQ(d.ST1->Caption(), "1") << "from -1 up to +1, past 0";
        EXPECT_EQ(d.ST3->Caption(), "positron");
        EXPECT_EQ(d.ST4->Caption(), "  0.000511");
        testing::ClickUpDown(*d.UpDown1, btNext);
        EXPECT_EQ(d.ST1->Caption(), "1") << "no higher charge state";
        testing::Click(*d.OKBtn);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(ParticleIndex, 2);
    EXPECT_EQ(ChargeState, 1);
    EXPECT_EQ(ChargeSign, 1);
    EXPECT_EQ(IonName.view(), "positron");

    // This run starts from the positron that the first one left in the globals, so the runs of
    // this test cannot be reordered. Species 2 covers both signs, and the dialog has to take the
    // sign from the beam's charge state instead of the species' usual -1.
    result = RunParticleDlg([](TParticleDlg& d) {
        EXPECT_EQ(d.ListBox1->ItemIndex(), 1) << "the positron's species";
        EXPECT_EQ(d.ST1->Caption(), "1");
        EXPECT_EQ(d.UpDown1->Position(), 1) << "the up-down at the beam's own charge state";
        EXPECT_EQ(d.ST3->Caption(), "positron");
        testing::Click(*d.OKBtn);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(ChargeState, 1) << "OK keeps the positron";
    EXPECT_EQ(IonName.view(), "positron");

    result = RunParticleDlg([](TParticleDlg& d) {
        testing::ClickListItem(*d.ListBox1, 0);
        EXPECT_EQ(d.ST1->Caption(), "1");
        testing::ClickUpDown(*d.UpDown1, btPrev);
        EXPECT_EQ(d.ST1->Caption(), "-1");
        EXPECT_EQ(d.ST3->Caption(), "antiproton");
        testing::ClickListItem(*d.ListBox1, 6);  // muon+: no antiparticle of its own code
        testing::ClickUpDown(*d.UpDown1, btPrev);
        EXPECT_EQ(d.ST1->Caption(), "1");
        EXPECT_EQ(d.ST3->Caption(), "muon+");
        // Choosing a row starts again at that species' own charge state, so the earlier step to
        // the antiproton is lost and has to be repeated before OK.
        testing::ClickListItem(*d.ListBox1, 0);
        testing::ClickUpDown(*d.UpDown1, btPrev);
        testing::Click(*d.OKBtn);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(ParticleIndex, 1);
    EXPECT_EQ(ChargeState, -1);
    EXPECT_EQ(ChargeSign, -1);
    EXPECT_EQ(IonName.view(), "antiproton");
}

// Choosing an element row fills in the highest charge state and a default neutron number; OK then
// has to carry over the whole mass, not the six decimals of the caption.
TEST_F(BeamDialogTest, ElementIonTakesItsMassFromTheTableAndItsFormattedName) {
    const int result = RunParticleDlg([](TParticleDlg& d) {
        testing::ClickListItem(*d.ListBox1, 15);  // "016  C"
        EXPECT_EQ(d.ST1->Caption(), "6") << "the highest charge state";
        EXPECT_EQ(d.ST2->Caption(), "6") << "the default neutron number";
        EXPECT_EQ(d.ST3->Caption(), "  12C 6+");
        EXPECT_EQ(d.ST4->Caption(), " 11.174863");
        testing::Click(*d.OKBtn);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(ParticleIndex, 16);
    EXPECT_EQ(ChargeState, 6);
    EXPECT_EQ(NeutronCount, 6);
    EXPECT_EQ(IonName.view(), "  12C 6+");
    bool estimated = true;
    EXPECT_EQ(RestMass, ElementIonMass(16, 6, 6, estimated)) << "12 u less six electrons (CODATA 2018), whole";
    // Worked out: 12 x 0.931494 GeV is 11.177929, less 6 x 0.000511 for the missing electrons
    // gives 11.174863. The tolerance is half a unit of the last decimal shown.
    EXPECT_NEAR(RestMass, 11.174863, 5e-7);
    // Six protons and six neutrons. The charge state does not enter: carbon with 10 neutrons is
    // labelled 16C at charge 5+ too.
    EXPECT_EQ(MassNumber, 12);
}

TEST_F(BeamDialogTest, SpinnersSkipChargeZeroStopAtTheLimitsAndMarkEstimatedMasses) {
    RunParticleDlg([](TParticleDlg& d) {
        testing::ClickListItem(*d.ListBox1, 15);  // carbon, charge 6
        // Five steps lead from 6 to 1; the next one would land on 0, which is no ion, and has to
        // go on to -1.
        for (int k = 0; k < 5; ++k) testing::ClickUpDown(*d.UpDown1, btPrev);
        EXPECT_EQ(d.ST1->Caption(), "1");
        testing::ClickUpDown(*d.UpDown1, btPrev);
        EXPECT_EQ(d.ST1->Caption(), "-1") << "a step down from +1 gives -1";
        // The control's own position has to follow the jump over 0 as well as the caption, or the
        // two would disagree about where the beam stands.
        EXPECT_EQ(d.UpDown1->Position(), -1);
        EXPECT_EQ(d.ST3->Caption(), "  12C 1-");
        testing::ClickUpDown(*d.UpDown1, btNext);
        EXPECT_EQ(d.ST1->Caption(), "1") << "a step up from -1 gives +1";

        // The charge takes two places in the name, so carbon reads " 6+" and phosphorus "15+" with
        // no blank before it.
        testing::ClickListItem(*d.ListBox1, 24);  // " P": phosphorus-31 15+ keeps its blank
        EXPECT_EQ(d.ST3->Caption(), "  31 P15+");

        // Helium opens at its highest charge, 2. The first step down gives 1 and the second must
        // do nothing, where carbon went on to -1.
        testing::ClickListItem(*d.ListBox1, 11);  // He: charge 1..2
        testing::ClickUpDown(*d.UpDown1, btPrev);
        testing::ClickUpDown(*d.UpDown1, btPrev);
        EXPECT_EQ(d.ST1->Caption(), "1") << "a noble gas stops at 1";

        // Beryllium has four protons, so 5 neutrons make Be-9 and one step down makes Be-8.
        // Stepping back checks that the mark is also taken away again once the mass comes from the
        // table.
        testing::ClickListItem(*d.ListBox1, 13);  // Be, default 5 neutrons
        testing::ClickUpDown(*d.UpDown2, btPrev);
        EXPECT_EQ(d.ST2->Caption(), "4");
        EXPECT_EQ(d.ST5->Caption(), "(Estimated)") << "Be-8 has no tabulated excess";
        testing::ClickUpDown(*d.UpDown2, btNext);
        EXPECT_EQ(d.ST5->Caption(), "");
        testing::Click(*d.CancelBtn);
    });
}

// The name "46C" follows from 6 protons and 40 neutrons. The dialog must show such a beam
// unaltered at first, and bring it into range on the first change.
TEST_F(BeamDialogTest, ABeamFromAFileOutsideTheNeutronRangeOpensInsideIt) {
    ParticleIndex = 16;  // carbon with 40 neutrons, as a damaged file may give it
    ChargeState = 6;
    NeutronCount = 40;
    RestMass = 11.17467;
    IonName = "  46C 6+";
    RunParticleDlg([](TParticleDlg& d) {
        EXPECT_EQ(d.ST2->Caption(), "40") << "the beam as it is until something changes";
        // The step is on the charge, not on the neutrons, yet it also pulls the neutron number
        // from 40 to carbon's limit of 10. The new label is therefore 6 + 10 = 16 at charge 5+.
        testing::ClickUpDown(*d.UpDown1, btPrev);
        EXPECT_EQ(d.UpDown2->Position(), 10);
        EXPECT_EQ(d.ST3->Caption(), "  16C 5+") << "carbon's highest neutron number";
        testing::Click(*d.CancelBtn);
    });
    // The limit was applied inside the dialog only; Cancel leaves the global as the file gave it.
    EXPECT_EQ(NeutronCount, 40);
}

TEST_F(BeamDialogTest, UserIonIsDefinedKeptOnCancelAndUsable) {
    const double mass = RestMass;
    int result = RunParticleDlg([this](TParticleDlg& d) {
        // Queued inside the outer answer, because the user ion dialog opens from the click on
        // User1 below while the particle dialog is still open.
        session_->AnswerModal<TIonDefn>([](TIonDefn& u) {
            EXPECT_EQ(u.Edit1->Text(), "User 1");
            testing::TypeText(*u.Edit1, "Pb208");
            testing::TypeText(*u.Edit2, "193.68");
            testing::TypeText(*u.Edit3, "54");
            testing::TypeText(*u.Edit4, "126");
            testing::TypeText(*u.Edit5, "208");
            testing::Click(*u.OKBtn);
        });
        testing::Click(*d.User1);
        EXPECT_EQ(d.ListBox1->Items()[8], "009  Pb208");
        testing::Click(*d.CancelBtn);
    });
    // Two kinds of state part here: Cancel in the particle dialog leaves the beam alone, but the
    // definition accepted in the inner dialog has already been stored and is not undone.
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(ParticleIndex, 1) << "Cancel and Reset leaves the beam";
    EXPECT_EQ(RestMass, mass);
    EXPECT_EQ(UserIonName1.view(), "Pb208") << "the user ion keeps its new definition";
    EXPECT_EQ(UserIonA1, 208);

    result = RunParticleDlg([](TParticleDlg& d) {
        EXPECT_EQ(d.ListBox1->Items()[8], "009  Pb208");
        testing::ClickListItem(*d.ListBox1, 8);
        EXPECT_EQ(d.ST5->Caption(), "User definable");
        EXPECT_EQ(d.ST3->Caption(), "Pb208");
        testing::Click(*d.OKBtn);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(ParticleIndex, 9);
    EXPECT_EQ(ChargeState, 54);
    EXPECT_EQ(NeutronCount, 126);
    EXPECT_DOUBLE_EQ(RestMass, 193.68);
    // Taken as typed, not added up: charge 54 and 126 neutrons would make 180. For an ion that is
    // not fully stripped the charge state does not give the proton number.
    EXPECT_EQ(MassNumber, 208);
}

TEST_F(BeamDialogTest, AUserIonOfChargeZeroIsNotTakenAsTheBeam) {
    // Set directly in the global, since the user ion dialog itself refuses a zero charge with the
    // same code 1011.
    UserIonCharge1 = 0;  // as an old lattice file may carry it
    ExpectTheFirstUserIonRefused(ErrorCodeText(1011));
}

// A user ion whose mass shows as zero in the dialog (below its six decimals) would leave the kinematics undefined.
TEST_F(BeamDialogTest, AUserIonWithoutKinematicsIsNotTakenAsTheBeam) {
    // The user ion dialog refuses a zero mass with code 1005, so this state too can only be made
    // by writing the global.
    UserIonMass1 = 0;
    ExpectTheFirstUserIonRefused("The beam particle has no positive mass: its kinematics are undefined.");
}

// Each row spoils a single field and keeps the other three valid, so the code in the message and
// the focus can come only from that field. A charge of 1.5 brings the same code as a neutron
// number of "y": both fields want whole numbers.
TEST_F(BeamDialogTest, UserIonFieldsAreCheckedInOrder) {
    struct Case {
        const char *Mass, *Charge, *Neutrons, *MassNumber;
        int Code;
        int Field;          // 2..5: Edit2..Edit5
        const char* Named;  // the field's name that a text that is no number brings
    };
    const char* mass = "Mass equivalent in Gev/c";
    const char* charge = "Charge state [e.g. +4, -1]";
    const Case cases[] = {
        {"x", "1", "0", "1", 1004, 2, mass}, {"0", "1", "0", "1", 1005, 2, ""},  {"1", "1.5", "0", "1", 1002, 3, charge},
        {"1", "0", "0", "1", 1011, 3, ""},   {"1", "1", "-1", "1", 1006, 4, ""}, {"1", "1", "y", "1", 1002, 4, "Number of neutrons"},
        {"1", "1", "0", "0", 1005, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Mass) + " " + c.Charge + " " + c.Neutrons + " " + c.MassNumber);
        // The session outlives the loop's rounds, and the check for exactly one message would
        // otherwise count those of earlier rows.
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        auto u = MakeForm<TIonDefn>(nullptr);
        bool focused = false;
        session_->AnswerModal<TIonDefn>([&](TIonDefn& f) {
            TypeUserIon(f, c.Mass, c.Charge, c.Neutrons, c.MassNumber);
            testing::Click(*f.OKBtn);
            TEdit* edits[] = {f.Edit2, f.Edit3, f.Edit4, f.Edit5};
            // Field counts from 2 as the edits are named, the array from 0: field 2 is edits[0]
            // and field 5 is edits[3].
            focused = f.ActiveControl() == edits[c.Field - 2];
        });
        // A second answer for the same dialog: the refused OK leaves it open when the first answer
        // ends, so this one is run in turn and closes it. Had OK been accepted, ShowModal would
        // not have returned mrCancel.
        session_->AnswerModal<TIonDefn>([](TIonDefn& f) { testing::Click(*f.CancelBtn); });
        EXPECT_EQ(u->ShowModal(), mrCancel) << "the dialog stayed open";
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE RE-EDIT");
        EXPECT_EQ(session_->Messages()[0].Text,
                  ErrorCodeText(c.Code) + (*c.Named ? std::string("\r\nField: ") + c.Named : std::string()));
        EXPECT_TRUE(focused);
    }
    EXPECT_EQ(UserIonName1.view(), "User 1") << "nothing stored";
}

TEST_F(BeamDialogTest, EnergyDialogTakesEnergyOrMomentumAndResets) {
    const double E0 = KinEnergy[1], p0 = Momentum[1];
    int result = 0;
    session_->AnswerModal<TKEMDlg>([](TKEMDlg& d) {
        EXPECT_EQ(d.Edit1->Text(), "     0.20000000");
        // The choice is made before the text is typed. In the other order, leaving the field would
        // store 1.0 as an energy.
        d.RadioGroup1->SetItemIndex(1);
        testing::TypeText(*d.Edit1, "1.0");
        testing::Click(*d.OKBtn);
    });
    ExecKEMDlg(nullptr, result);
    EXPECT_EQ(result, mrOk);
    EXPECT_DOUBLE_EQ(Momentum[1], 1.0);
    const double m = RestMass;
    // From E = sqrt(p^2 + m^2) - m with p = 1 and m = 0.938 GeV, about 0.433 GeV.
    ExpectClose(KinEnergy[1], std::sqrt(1.0 + m * m) - m, 1e-12, 1e-15, "closed form of a proton's energy");

    session_->AnswerModal<TKEMDlg>([](TKEMDlg& d) {
        testing::TypeText(*d.Edit1, "3.5");
        d.RadioGroup1->SetItemIndex(1);  // leaving the field stores the energy already
        testing::Click(*d.CancelBtn);
    });
    // The answer above is only queued at this point and runs inside ExecKEMDlg, so E1 is the
    // energy that the first run left, about 0.433. Cancel must return to this value, not to the
    // 0.2 of SetUp.
    const double E1 = KinEnergy[1];
    ExecKEMDlg(nullptr, result);
    EXPECT_EQ(result, mrCancel);
    EXPECT_DOUBLE_EQ(KinEnergy[1], E1) << "Cancel and Reset restores the opening energy";
    EXPECT_NE(E1, E0);
    EXPECT_NE(Momentum[1], p0);
}

// An energy typed and left is taken at once; "Cancel and Reset", Esc (which presses it) and the close box all
// give the energy of the opening back, with its momentum and beam scalars, and give the cancel result.
TEST_F(BeamDialogTest, EscAndTheCloseBoxOfTheEnergyDialogResetAsCancelDoes) {
    const double E0 = KinEnergy[1], p0 = Momentum[1], brho0 = MagRigidity;
    struct Way {
        const char* Name;
        void (*Leave)(TKEMDlg&);
    };
    const Way ways[] = {
        {"Cancel and Reset", [](TKEMDlg& d) { testing::Click(*d.CancelBtn); }},
        {"Esc", [](TKEMDlg& d) { testing::PressKey(*d.RadioGroup1, VK_ESCAPE); }},
        {"the close box", [](TKEMDlg& d) { testing::CloseBox(d); }},
    };
    // Every round opens at E0 because the one before has restored it; a way that fails to reset
    // would also upset the rounds after it.
    for (const Way& way : ways) {
        SCOPED_TRACE(way.Name);
        double taken = 0;
        session_->AnswerModal<TKEMDlg>([&](TKEMDlg& d) {
            testing::TypeText(*d.Edit1, "1.5");
            // Moving the focus off the edit is what stores the energy. Without this step there
            // might be nothing to give back, and the checks below would pass for the wrong reason.
            d.RadioGroup1->SetFocus();
            taken = KinEnergy[1];
            way.Leave(d);
        });
        int result = 0;
        ExecKEMDlg(nullptr, result);
        EXPECT_EQ(taken, 1.5) << "leaving the field took the energy";
        EXPECT_EQ(result, mrCancel);
        // The energy is compared exactly, as a saved value put back. Momentum and rigidity are
        // computed from it again and are allowed a rounding error.
        EXPECT_EQ(KinEnergy[1], E0);
        ExpectClose(Momentum[1], p0, 1e-14, 0, "the momentum computed again from the same energy");
        ExpectClose(MagRigidity, brho0, 1e-14, 0, "the rigidity computed again from the same energy");
    }
}

// The confirmation's close box and Esc cancel what was set in it: an energy and an ion accepted in their own
// dialogs are given back, so that the caller, which stops or does nothing on the cancel result, finds the beam
// its results were made for. "Continue" keeps them.
TEST_F(BeamDialogTest, TheCloseBoxAndEscOfTheConfirmationGiveTheBeamOfItsOpeningBack) {
    const double E0 = KinEnergy[1], p0 = Momentum[1], gamma0 = RelGamma, brho0 = MagRigidity;
    const std::string ion0 = IonName.str();
    struct Way {
        const char* Name;
        void (*Leave)(TIonConfirmDlg&);
        int Result;
    };
    // "Continue" stands last because it leaves the changed beam in the globals, while the other
    // ways compare with the opening beam. A further way that cancels belongs before it.
    const Way ways[] = {
        {"the close box", [](TIonConfirmDlg& d) { testing::CloseBox(d); }, mrCancel},
        {"Esc", [](TIonConfirmDlg& d) { testing::PressKey(d, VK_ESCAPE); }, mrCancel},
        {"Continue", [](TIonConfirmDlg& d) { testing::Click(*d.ContinueBtn); }, mrOk},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.Name);
        // Button1 opens the ion dialog and Button2 the energy dialog; their answers are queued
        // below in that order. The two checks before leaving prove that the beam really was
        // changed, so that finding the old one afterwards means it was restored.
        session_->AnswerModal<TIonConfirmDlg>([&](TIonConfirmDlg& d) {
            testing::Click(*d.Button1);
            testing::Click(*d.Button2);
            EXPECT_NE(IonName.str(), ion0);
            EXPECT_EQ(KinEnergy[1], 1.5);
            way.Leave(d);
        });
        session_->AnswerModal<TParticleDlg>([](TParticleDlg& d) {
            testing::ClickListItem(*d.ListBox1, 15);
            testing::Click(*d.OKBtn);
        });
        session_->AnswerModal<TKEMDlg>([](TKEMDlg& d) {
            testing::TypeText(*d.Edit1, "1.5");
            testing::Click(*d.OKBtn);
        });
        int result = 0;
        SetBeamIonAndEnergy(nullptr, result);
        // No answer left over means that all three dialogs did open.
        EXPECT_EQ(session_->PendingModalAnswers(), 0);
        EXPECT_EQ(result, way.Result);
        if (way.Result == mrOk) {
            EXPECT_EQ(KinEnergy[1], 1.5);
            EXPECT_NE(IonName.str(), ion0);
            continue;
        }
        EXPECT_EQ(IonName.str(), ion0);
        EXPECT_EQ(KinEnergy[1], E0);
        // Compared bit for bit, unlike in the energy dialog's own test, and with gamma and
        // rigidity, so that no part of the changed beam's kinematics stays behind.
        EXPECT_EQ(Momentum[1], p0);
        EXPECT_EQ(RelGamma, gamma0);
        EXPECT_EQ(MagRigidity, brho0);
    }
}

// The user ion and the energy set the beam that Customize keeps as the default beam: what the settings file
// cannot keep is refused, with the range in the message, and nothing is stored; its ends are taken.
TEST_F(BeamDialogTest, TheBeamDialogsTakeOnlyWhatTheDefaultBeamKeeps) {
    struct IonCase {
        const char *Mass, *Charge, *Neutrons, *MassNumber;
        const TSettingRange* Refused;  // nullptr: taken
    };
    // Five rows step just past one limit each, the charge on both sides of zero. The last puts all
    // four fields on an end at once (1000, -200, 300, 500) and must be taken, which shows that the
    // ends belong to the ranges.
    const IonCase ions[] = {
        {"1000.1", "1", "0", "1", &RestMassRange},   {"1", "201", "0", "1", &ChargeStateRange},
        {"1", "-201", "0", "1", &ChargeStateRange},  {"1", "1", "301", "1", &NeutronCountRange},
        {"1", "1", "0", "501", &MassNumberRange},    {"1000", "-200", "300", "500", nullptr},
    };
    for (const IonCase& c : ions) {
        SCOPED_TRACE(std::string(c.Mass) + " " + c.Charge + " " + c.Neutrons + " " + c.MassNumber);
        session_->ClearMessages();
        if (c.Refused) session_->AnswerMessageBox(IDOK);
        auto u = MakeForm<TIonDefn>(nullptr);
        session_->AnswerModal<TIonDefn>([&](TIonDefn& f) {
            TypeUserIon(f, c.Mass, c.Charge, c.Neutrons, c.MassNumber);
            testing::Click(*f.OKBtn);
            // mrNone after OK means that the entry was refused and the dialog is still open; an
            // accepted one is already closing and must not be cancelled.
            if (f.ModalResult() == mrNone) testing::Click(*f.CancelBtn);
        });
        const int result = u->ShowModal();
        if (!c.Refused) {
            EXPECT_EQ(result, mrOk);
            EXPECT_TRUE(session_->Messages().empty());
            EXPECT_EQ(u->Mass, 1000);
            EXPECT_EQ(u->Charge, -200);
            continue;
        }
        EXPECT_EQ(result, mrCancel) << "the dialog stayed open";
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE RE-EDIT");
        EXPECT_EQ(session_->Messages()[0].Text, c.Refused->Refusal());
    }
    // A kinetic energy above the default beam's range, typed as the energy or reached by the momentum.
    const struct {
        const char* Text;
        int Choice;  // 0 energy, 1 momentum
        bool Taken;
    } energies[] = {{"2e6", 0, false}, {"3e6", 1, false}, {"1e6", 0, true}};
    // The momentum of 3e6 GeV/c gives a proton a kinetic energy just 0.94 GeV below 3e6, far above
    // the limit of 1e6, so it is refused with the energy's range though no energy was typed. The
    // limit itself is taken.
    for (const auto& c : energies) {
        SCOPED_TRACE(c.Text);
        session_->ClearMessages();
        // Each round starts at 0.2 with its matching momentum, which the "nothing stored" check
        // relies on whatever the round before did.
        KinEnergy[1] = 0.2;
        ParticleKinematics(KinEnergy[1], Momentum[1], true);
        if (!c.Taken) session_->AnswerMessageBox(IDOK);
        session_->AnswerModal<TKEMDlg>([&](TKEMDlg& d) {
            d.RadioGroup1->SetItemIndex(c.Choice);
            testing::TypeText(*d.Edit1, c.Text);
            testing::Click(*d.OKBtn);
            if (d.ModalResult() == mrNone) testing::Click(*d.CancelBtn);
        });
        int result = 0;
        ExecKEMDlg(nullptr, result);
        if (c.Taken) {
            EXPECT_TRUE(session_->Messages().empty());
            EXPECT_EQ(KinEnergy[1], 1e6);
            continue;
        }
        EXPECT_EQ(result, mrCancel);
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Text, KinEnergyRange.Refusal());
        EXPECT_DOUBLE_EQ(KinEnergy[1], 0.2) << "nothing stored";
    }
}

// The field takes expressions, so the unfinished "2*" reaches the evaluator and brings its reason
// along with the field's name; -1 and 0 are proper numbers and are refused for their value.
TEST_F(BeamDialogTest, EnergyDialogRefusesNegativeAndZeroEntries) {
    const struct {
        const char* Text;
        int Code;
        const char* More;  // what the box says after the code's message: the evaluator's reason and the field
    } cases[] = {{"-1", 1006, ""}, {"0", 1005, ""}, {"2*", 1004, "\r\nSyntax error.\r\nField: Kinetic energy [GeV/n]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        bool focused = false;
        session_->AnswerModal<TKEMDlg>([&](TKEMDlg& d) {
            testing::TypeText(*d.Edit1, c.Text);
            testing::Click(*d.OKBtn);
            focused = d.ActiveControl() == d.Edit1;
            testing::Click(*d.CancelBtn);
        });
        int result = 0;
        ExecKEMDlg(nullptr, result);
        EXPECT_EQ(result, mrCancel);
        EXPECT_TRUE(focused);
        ASSERT_FALSE(session_->Messages().empty());
        EXPECT_EQ(session_->Messages().back().Caption, "PLEASE RE-EDIT");
        EXPECT_EQ(session_->Messages().back().Text, ErrorCodeText(c.Code) + c.More);
        // The bad text is still in the field when OK is pressed and again when Cancel is, and
        // leaving the field also reads it. Together these may bring up only the one box that an
        // answer was queued for.
        EXPECT_EQ(session_->Messages().size(), 1u) << "one box";
        EXPECT_DOUBLE_EQ(KinEnergy[1], 0.2) << "nothing stored";
    }
}

// Both entries also lie far above the energy range's end of 1e6, yet the message is about finite
// kinematics, so that check has to come before the range. 1e160 squared is 1e320, beyond a
// double's 1.8e308; 1.3e153 squared is 1.69e306 and still fits, so testing the square alone would
// let it through.
TEST_F(BeamDialogTest, EnergyDialogRefusesEntriesWhoseKinematicsAreNotFinite) {
    const struct {
        int Item;  // 0 kinetic energy, 1 momentum
        const char* Text;
        const char* Message;
    } cases[] = {{1, "1.3e153", "Momentum too high: the beam kinematics are not finite."},
                 {0, "1e160", "Kinetic energy too high: the beam kinematics are not finite."}};
    const double E0 = KinEnergy[1], p0 = Momentum[1], gamma0 = RelGamma, brho0 = MagRigidity;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        session_->ClearMessages();
        session_->AnswerMessageBox(IDOK);
        bool open = false, focused = false, unchanged = false;
        session_->AnswerModal<TKEMDlg>([&](TKEMDlg& d) {
            d.RadioGroup1->SetItemIndex(c.Item);
            testing::TypeText(*d.Edit1, c.Text);
            testing::Click(*d.OKBtn);
            open = d.ModalResult() == mrNone;
            focused = d.ActiveControl() == d.Edit1;
            // Looked at before the click on Cancel, which restores the opening values and would
            // hide anything that had been stored.
            unchanged = KinEnergy[1] == E0 && Momentum[1] == p0 && RelGamma == gamma0 && MagRigidity == brho0;
            testing::Click(*d.CancelBtn);
        });
        int result = 0;
        ExecKEMDlg(nullptr, result);
        EXPECT_TRUE(open);
        EXPECT_TRUE(focused);
        EXPECT_TRUE(unchanged) << "nothing stored";
        ASSERT_EQ(session_->Messages().size(), 1u);
        EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE RE-EDIT");
        EXPECT_EQ(session_->Messages()[0].Text, c.Message);
    }
}

// The four rows are all combinations of opening the two change dialogs, each of which is then
// cancelled. One cancelled change still lets the caller go on; only both together turn "Continue"
// into a cancel result.
TEST_F(BeamDialogTest, ConfirmationRefusesOnlyWhenBothDialogsWereCancelled) {
    struct Case {
        bool OpenIon, OpenEnergy;
        int Expected;
    };
    const Case cases[] = {{false, false, mrOk}, {true, false, mrOk}, {false, true, mrOk}, {true, true, mrCancel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.OpenIon) + std::to_string(c.OpenEnergy));
        session_->AnswerModal<TIonConfirmDlg>([&](TIonConfirmDlg& d) {
            EXPECT_EQ(d.StaticText1->Caption(), " Current beam ion is a proton ");
            if (c.OpenIon) testing::Click(*d.Button1);
            if (c.OpenEnergy) testing::Click(*d.Button2);
            testing::Click(*d.ContinueBtn);
        });
        // Queued only if the dialog will open, or the unused answer would be left waiting for a
        // later round.
        if (c.OpenIon) session_->AnswerModal<TParticleDlg>([](TParticleDlg& d) { testing::Click(*d.CancelBtn); });
        if (c.OpenEnergy) session_->AnswerModal<TKEMDlg>([](TKEMDlg& d) { testing::Click(*d.CancelBtn); });
        int result = 0;
        ConfirmBeamIon(nullptr, result);
        EXPECT_EQ(result, c.Expected);
    }
    EXPECT_EQ(session_->ModalCaptions()[0], "CONFIRM BEAM ION");
}

TEST_F(BeamDialogTest, EnterAfterAChangeContinuesRatherThanOpeningTheChangeAgain) {
    for (const bool energy : {false, true}) {
        SCOPED_TRACE(energy ? "Change KE/momentum?" : "Change beam ion?");
        int shown = -1;
        const std::size_t before = session_->ModalCaptions().size();
        session_->AnswerModal<TIonConfirmDlg>([&](TIonConfirmDlg& d) {
            testing::Click(energy ? *d.Button2 : *d.Button1);
            // The focus has to move to "Continue" once the change dialog closes: Enter presses the
            // focused button, and on the button just clicked it would open the same dialog again.
            EXPECT_EQ(d.ActiveControl(), d.ContinueBtn);
            testing::PressKey(d, VK_RETURN);
            shown = d.ModalResult();
        });
        if (energy) session_->AnswerModal<TKEMDlg>([](TKEMDlg& d) { testing::Click(*d.OKBtn); });
        else session_->AnswerModal<TParticleDlg>([](TParticleDlg& d) { testing::Click(*d.OKBtn); });
        int result = 0;
        SetBeamIonAndEnergy(nullptr, result);
        EXPECT_EQ(shown, mrOk) << "Enter pressed \"Continue\"";
        EXPECT_EQ(result, mrOk);
        // Two captions are added per round, the confirmation's and one change dialog's; a third
        // would mean that Enter had reopened the change.
        EXPECT_EQ(session_->ModalCaptions().size(), before + 2) << "no second change dialog";
    }
}

TEST_F(BeamDialogTest, ConfirmationGreysWhatTheLatticeDoesNotNeed) {
    // Both flags are set here so that the colours do not depend on a lattice: with no RF
    // StaticText4 has to be grey, and with scatterers StaticText5 and StaticText6 must not be.
    RFPresent = false;
    ScatterersPresent = true;
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) {
        EXPECT_EQ(d.StaticText2->Caption(), " K.E. at entry=     0.200000000 [Gev/n] ");
        EXPECT_EQ(d.StaticText4->Font().Color(), clGrayText);
        EXPECT_NE(d.StaticText5->Font().Color(), clGrayText);
        EXPECT_NE(d.StaticText6->Font().Color(), clGrayText);
        EXPECT_EQ(d.StaticText3->Font().Color(), clGrayText) << "no strength units at all";
        testing::CloseBox(d);
    });
    int result = 0;
    SetBeamIonAndEnergy(nullptr, result);
    EXPECT_EQ(result, mrCancel) << "the close box cancels";
    // The same form serves both entry points under different captions; ConfirmBeamIon shows it as
    // "CONFIRM BEAM ION".
    EXPECT_EQ(session_->ModalCaptions()[0], "SET/CHANGE BEAM ION AND ENERGY");
}

TEST_F(BeamDialogTest, ScreenshotsOfTheBeamDialogs) {
    // Made first, since the pictures below are written straight into this directory.
    fs::create_directories(LATTICOR_SCREENSHOT_DIR);
    const std::string dir = LATTICOR_SCREENSHOT_DIR;
    RunParticleDlg([&](TParticleDlg& d) {
        testing::ClickListItem(*d.ListBox1, 15);
        testing::SaveWindowPng(d, dir + "/beam_ion_dialog.png");
        testing::Click(*d.CancelBtn);
    });
    session_->AnswerModal<TIonConfirmDlg>([&](TIonConfirmDlg& d) {
        testing::SaveWindowPng(d, dir + "/confirm_beam_ion.png");
        testing::Click(*d.ContinueBtn);
    });
    int result = 0;
    ConfirmBeamIon(nullptr, result);
    session_->AnswerModal<TKEMDlg>([&](TKEMDlg& d) {
        testing::SaveWindowPng(d, dir + "/energy_dialog.png");
        testing::Click(*d.CancelBtn);
    });
    ExecKEMDlg(nullptr, result);
    auto u = MakeForm<TIonDefn>(nullptr);
    // Shown without a modal loop, so it needs no queued answer and the picture can be taken from
    // the test itself.
    u->Show();
    testing::SaveWindowPng(*u, dir + "/user_ion_dialog.png");
    EXPECT_TRUE(fs::exists(dir + "/beam_ion_dialog.png"));
}

}  // namespace
}  // namespace latticor
