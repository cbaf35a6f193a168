// What the ring road does when it cannot go the whole way: the stability report of an unstable ring, a refused
// Twiss stage (a unit whose matrix makes the one-turn matrix singular) that leaves its tables unoffered, bad entries in the input
// dialogs, a cancelled input that restores the lattice; and the options that recalculate only what they touch.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "AnalysisFixture.h"
#include "analysis/CalcOptionDlgs.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Stab_Msg.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "core/WindowRegistry.h"
#include "platform/MessageBox.h"
#include "datasheet/CellTexts.h"
#include "frame/MainAnalysis.h"
#include "frame/Wnd_Main.h"

namespace latticor::testing {
namespace {

class RingFailureTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        ASSERT_TRUE(Start());
        LoadRefCase(ReadRefCase("fodo_sbend"));
    }
    void ScaleQuads(double f) {
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i] == "QUADR") QuadK[i] *= f;
    }
    // A MATRX unit after unit 10 whose horizontal block sends every x to 0: the beta function is 0 behind it.
    void InsertSingularMatrix() {
        for (int i = UnitCount; i >= 11; --i) CopyUnitRow(i + 1, i);
        CopyUnitRow(11, 0);
        UnitName[11] = "MX";
        UnitType[11] = "MATRX";
        ++UnitCount;
        CountUnits();
        const int k = FreeMatrixSet();
        AuxMatrixSets[k] = TMatrixSet{};
        AuxMatrixSets[k].Name = "MX";
        AuxMatrixSets[k].Matrix[1] = 0;  // R11
        AuxMatrixSets[k].Matrix[2] = 0;  // R12
        ScanLatticeContents();
        Main_Window->UpdateMenus();
    }
};

TEST_F(RingFailureTest, UnstableRingBringsTheStabilityReportAndOpensOnTheMatrices) {
    ScaleQuads(3.0);
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    double traceX = 0, traceZ = 0;
    session_->AnswerModal<TStabMessage>([&](TStabMessage& d) {
        traceX = d.TraceX;
        traceZ = d.TraceZ;
        EXPECT_EQ(d.StaticText1->Caption(), StrFixed(d.TraceX, 10, DecimalsToFit(16, 12, d.TraceX)));
        EXPECT_EQ(d.StaticText3->Caption(), "not calculated");
        EXPECT_FALSE(d.StaticText3->Enabled());
        EXPECT_TRUE(d.Label5->Visible());
        EXPECT_EQ(d.Label5->Caption(),
                  "Transverse planes are unstable. Program can continue with tracking routines ONLY!");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    EXPECT_EQ(session_->ModalCaptions().back(), "LATTICE  STABILITY");
    EXPECT_TRUE(std::fabs(traceX) >= 2 || std::fabs(traceZ) >= 2) << traceX << " " << traceZ;
    const int m = UnitCount + 2;
    ExpectClose(traceX, R11[m] + R22[m], 1e-15, 1e-15, "the trace of the decoupled one-turn matrix");
    ASSERT_NE(Ring_Window, nullptr);
    EXPECT_FALSE(StatusFlags[TwissValid]);
    EXPECT_EQ(TableId, 2);
    EXPECT_FALSE(Ring_Window->Item("TwissTranTable")->Enabled());
    EXPECT_FALSE(Ring_Window->Item("SigmaTable")->Enabled());
}

TEST_F(RingFailureTest, StabilityReportClosedByItsBoxRestoresTheMainWindow) {
    ScaleQuads(3.0);
    const double before = QuadK[1];
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    session_->AnswerModal<TStabMessage>([](TStabMessage& d) { CloseBox(d); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    EXPECT_EQ(Ring_Window, nullptr);
    EXPECT_EQ(WorkingWindow.view(), "main");
    EXPECT_EQ(TableId, 1);
    ExpectClose(QuadK[1], before, 1e-14, 0, "read back from the temporary copy, which keeps 15 digits");
}

TEST_F(RingFailureTest, RefusedTwissStageIsReportedAndItsTablesAreNotOffered) {
    InsertSingularMatrix();
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    session_->AnswerMessageBox(IDOK);
    session_->AnswerModal<TCalcStatus_Dlg>([](TCalcStatus_Dlg& d) {
        EXPECT_EQ(d.StaticText1->Caption(), "YES");
        EXPECT_EQ(d.StaticText2->Caption(), "NO");
        EXPECT_EQ(d.StaticText4->Caption(), "NO");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->MessageCaptions()[0], "UNFORESEEN ERROR");
    EXPECT_EQ(session_->MessageTexts()[0].rfind("Fatal error when calculating Twiss and dispersion functions.", 0), 0u)
        << session_->MessageTexts()[0];
    // The one-turn matrix has no inverse: the periodic solution is refused with the unit that makes it singular.
    EXPECT_NE(session_->MessageTexts()[0].find("The one-turn matrix is singular, so there is no periodic solution: "
                                               "the matrix of unit 11, MX (type MATRX), is singular."),
              std::string::npos)
        << session_->MessageTexts()[0];
    EXPECT_FALSE(PeriodicSolution);
    ASSERT_NE(Ring_Window, nullptr);
    EXPECT_FALSE(StatusFlags[TwissValid]);
    EXPECT_FALSE(StatusFlags[SigmaValid]) << "the sigma stage does not run after a refused Twiss stage";
    EXPECT_EQ(TableId, 2) << "the matrices, not a half-written Twiss table";
    for (const char* item : {"TwissTranTable", "TwissTranGrph", "NormDispTable", "SigmaTable", "TwissBunchTable"})
        EXPECT_FALSE(Ring_Window->Item(item)->Enabled()) << item;

    // The re-analysis after an edit meets the same refusal: the driver's code 3, the lattice table shown.
    session_->ClearMessages();
    session_->AnswerMessageBox(IDOK);
    Ring_Window->RecalculateRing();
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->MessageCaptions()[0], "UNFORESEEN ERROR");
    EXPECT_NE(session_->MessageTexts()[0].find("the matrix of unit 11, MX (type MATRX), is singular."), std::string::npos)
        << session_->MessageTexts()[0];
    EXPECT_FALSE(StatusFlags[TwissValid]);
    EXPECT_TRUE(StatusFlags[MatricesValid]);
    EXPECT_TRUE(StatusFlags[GeometryValid]);
    EXPECT_EQ(TableId, 1);
    EXPECT_FALSE(Ring_Window->CurrentGraph->Enabled());
}

// A survey that fails is reported, the lattice tables go back to what they were, and no geometry is offered.
TEST_F(RingFailureTest, FailedGeometryCalculationIsReportedAndRestoresTheTables) {
    BeamIonConfirmed = true;
    const double k1 = QuadK[1];
    RegisterLauncher("ExecGeomDlg", [](TComponent*) {
        QuadK[1] *= 2;  // what a survey run may have touched before it failed
        return 3;
    });
    StatusFlags[GeometryValid] = true;
    Main_Window->ShowLatticeTable();
    session_->AnswerMessageBox(IDOK);
    ASSERT_TRUE(ClickMenu(*Main_Window->GeomCalc));
    EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{"Error in geometry calculation."});
    EXPECT_FALSE(StatusFlags[GeometryValid]);
    EXPECT_FALSE(Main_Window->GeomTable->Enabled());
    EXPECT_EQ(TableId, 1) << "the geometry table is not shown";
    EXPECT_EQ(QuadK[1], k1);
}

// "Quit and reset lattice" after the RF could not be adjusted puts back the lattice and the RF and bunching
// choices that the input dialog's OK had made.
TEST_F(RingFailureTest, QuitAfterTheRfCouldNotBeAdjustedPutsTheRfChoicesBack) {
    BeamIonConfirmed = true;
    RFOn = BunchedBeam = false;
    const double k1 = QuadK[1];
    struct THookSwap {
        std::function<int(TComponent*)> kept = AnalysisDialogs().InputRing1;
        ~THookSwap() { AnalysisDialogs().InputRing1 = kept; }
    } swap;
    AnalysisDialogs().InputRing1 = [](TComponent*) {
        RFOn = BunchedBeam = true;  // the dialog's choices
        QuadK[1] *= 2;              // what a failed adjustment may have touched
        return 3;
    };
    session_->AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_EQ(session_->MessageTexts().size(), 1u);
    EXPECT_TRUE(session_->MessageTexts()[0].starts_with("Unable to adjust RF")) << session_->MessageTexts()[0];
    EXPECT_FALSE(RFOn);
    EXPECT_FALSE(BunchedBeam);
    EXPECT_EQ(QuadK[1], k1);
    EXPECT_EQ(WorkingWindow.view(), "main");
    EXPECT_EQ(TableId, 1);
}

TEST_F(RingFailureTest, BadEntriesInTheRingDialogAreRefusedAndNothingIsStored) {
    const double ex = EmittanceX[1], ez = EmittanceZ[1], spread = MomentumSpread[1];
    struct Case {
        TEdit* TInput_RingDlg1::*field;
        const char* text;
        std::string message;
    };
    // An emittance whose beam sizes and sigma products would overflow is refused where it is typed.
    const Case cases[] = {{&TInput_RingDlg1::Edit12, "2*", ErrorCodeText(1004)},
                          {&TInput_RingDlg1::Edit11, "0", ErrorCodeText(1005)},
                          {&TInput_RingDlg1::Edit14, "-2", ErrorCodeText(1005)},
                          {&TInput_RingDlg1::Edit13, "-0.001", ErrorCodeText(1006)},
                          {&TInput_RingDlg1::Edit11, "1e300", std::string(EmittanceTooLargeText)},
                          {&TInput_RingDlg1::Edit12, "1000001", std::string(EmittanceTooLargeText)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        session_->ClearMessages();
        session_->AnswerMessageBoxes({IDOK, IDOK});
        session_->AnswerModal<TInput_RingDlg1>([&](TInput_RingDlg1& d) {
            // A ring without RF: unbunched, the choice fixed, the momentum spread asked for.
            EXPECT_EQ(d.Label11->Caption(), "No RF in ring. Beam is unbunched.");
            EXPECT_FALSE(d.RadioGroup1->Enabled());
            EXPECT_EQ(d.RadioGroup1->ItemIndex(), 1);
            EXPECT_EQ(d.Label15->Caption(), "Full mom. spread of beam");
            EXPECT_FALSE(d.Edit17->Visible());
            EXPECT_EQ(d.Label6->Caption(), "Lattice is a closed ring.");
            TypeText(*(d.*c.field), c.text);
            Click(*d.OKBtn);
            EXPECT_EQ(d.ModalResult(), 0) << "the dialog stays open";
            EXPECT_EQ(d.ActiveControl(), d.*c.field) << "the focus is on the faulty field";
            EXPECT_EQ(EmittanceX[1], ex);
            EXPECT_EQ(EmittanceZ[1], ez);
            EXPECT_EQ(MomentumSpread[1], spread);
            Click(*d.CancelBtn);
        });
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        ASSERT_FALSE(session_->Messages().empty());
        EXPECT_EQ(session_->MessageCaptions().back(), "PLEASE RE-EDIT");
        // One box: an expression that cannot be read gives its reason and its field after the message.
        EXPECT_TRUE(session_->MessageTexts().back().starts_with(c.message)) << session_->MessageTexts().back();
        // Cancel restores the main window.
        EXPECT_EQ(WorkingWindow.view(), "main");
        EXPECT_EQ(TableId, 1);
        while (session_->PendingMessageAnswers() > 0) MessageBox("", "", MB_OK);
    }
    // A momentum spread of 0 is accepted.
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) {
        TypeText(*d.Edit13, "0");
        TypeText(*d.Edit11, "2.5");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    EXPECT_EQ(MomentumSpread[1], 0.0);
    EXPECT_EQ(EmittanceX[1], 2.5);
    EXPECT_NE(Ring_Window, nullptr);
}

TEST_F(RingFailureTest, BadEntriesInTheLineDialogAreRefused) {
    const double beta = BetaX[3];
    struct Case {
        TEdit* TInput_LineDlg::*field;
        const char* text;
        int code;
        TEdit* TInput_LineDlg::*focus;
    };
    const std::string beyond = std::to_string(UnitCount + 2);
    const Case cases[] = {{&TInput_LineDlg::Edit18, beyond.c_str(), 1003, &TInput_LineDlg::Edit18},
                          {&TInput_LineDlg::Edit18, "0", 1003, &TInput_LineDlg::Edit18},
                          {&TInput_LineDlg::Edit3, "abc", 1004, &TInput_LineDlg::Edit3},
                          {&TInput_LineDlg::Edit1, "-1", 1005, &TInput_LineDlg::Edit1},
                          {&TInput_LineDlg::Edit13, "-1", 1006, &TInput_LineDlg::Edit13},
                          {&TInput_LineDlg::Edit11, "1e300", 0, &TInput_LineDlg::Edit11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        session_->ClearMessages();
        session_->AnswerMessageBoxes({IDOK, IDOK});
        session_->AnswerModal<TInput_LineDlg>([&](TInput_LineDlg& d) {
            TypeText(*d.Edit18, "3");
            TypeText(*(d.*c.field), c.text);
            Click(*d.OKBtn);
            EXPECT_EQ(d.ModalResult(), 0);
            EXPECT_EQ(d.ActiveControl(), d.*c.focus);
            Click(*d.CancelBtn);
        });
        ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
        EXPECT_EQ(session_->MessageCaptions().back(), "PLEASE RE-EDIT");
        EXPECT_TRUE(session_->MessageTexts().back().starts_with(c.code ? ErrorCodeText(c.code)
                                                                        : std::string(EmittanceTooLargeText)))
            << session_->MessageTexts().back();
        EXPECT_EQ(BetaX[3], beta) << "nothing stored";
        EXPECT_EQ(StartPosition, 1);
        EXPECT_EQ(WorkingWindow.view(), "main");
        while (session_->PendingMessageAnswers() > 0) MessageBox("", "", MB_OK);
    }
}

TEST_F(RingFailureTest, OptionsRecalculateOnlyWhatTheyTouch) {
    auto runRing = [this] {
        session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
        ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
        ASSERT_NE(Ring_Window, nullptr);
        ASSERT_TRUE(ClickMenu(*Ring_Window->Item("Prior")));
    };
    runRing();
    const double tune = TuneX, chrom2 = ChromX;
    ASSERT_TRUE(StatusFlags[MatricesValid]);
    // A strength changed behind the matrices' back: a ring run with valid matrices does not see it.
    ScaleQuads(1.01);

    // The chromaticity formula: the dialog shows the formula in use; the matrices stay as they are.
    ASSERT_TRUE(Main_Window->ChromForm->Enabled());
    session_->AnswerModal<TChromFormDlg>([](TChromFormDlg& d) {
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 1);
        Click(*d.RadioGroup1->Buttons(0), 8, 10);  // on the button, not the empty space beside its caption
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->ChromForm));
    EXPECT_EQ(ChromaticityFormula, 1);
    EXPECT_TRUE(StatusFlags[MatricesValid]);
    runRing();
    EXPECT_EQ(TuneX, tune) << "the matrices were not recomputed";
    EXPECT_NE(ChromX, chrom2) << "the other formula";
    const double chrom1 = ChromX;

    // Cancel changes nothing.
    session_->AnswerModal<TChromFormDlg>([](TChromFormDlg& d) {
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 0);
        Click(*d.CancelBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->ChromForm));
    EXPECT_EQ(ChromaticityFormula, 1);

    // The fringe-field switch drops the matrices: the next ring run rebuilds them with the new strengths.
    ASSERT_TRUE(Main_Window->FringeCorr->Enabled());
    session_->AnswerModal<TFringeDlg>([](TFringeDlg& d) {
        EXPECT_FALSE(d.CheckBox1->Checked());
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->FringeCorr));
    EXPECT_FALSE(QuadFringeCorrection);
    EXPECT_FALSE(StatusFlags[MatricesValid]);
    runRing();
    EXPECT_NE(TuneX, tune);
    EXPECT_NE(ChromX, chrom1);
}

}  // namespace
}  // namespace latticor::testing
