// The entry dialogs of the line and ring analyses take only the entry values that Customize can keep as the
// next start's defaults.
#include <functional>
#include <string>

#include "AnalysisFixture.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "core/Globals.h"
#include "core/SettingRanges.h"
#include "core/SettingsFile.h"
#include "frame/Wnd_Main.h"

namespace latticor::testing {
namespace {

class EntryDialogsTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        ASSERT_TRUE(Start());
        LoadRefCase(ReadRefCase("fodo_sbend"));
    }
    // Runs the analysis by item with the dialog's entry typed by type and OK pressed: the refusal shown, or
    // empty when the dialog took the entry.
    template <class Dialog>
    std::string Refusal(TMenuItem& item, const std::function<void(Dialog&)>& type) {
        session_->ClearMessages();
        bool taken = false;
        session_->AnswerModal<Dialog>([&](Dialog& d) {
            type(d);
            session_->AnswerMessageBox(IDOK);
            Click(*d.OKBtn);
            taken = d.ModalResult() != mrNone;
            if (!taken) Click(*d.CancelBtn);
        });
        EXPECT_TRUE(ClickMenu(item));
        if (taken) return {};
        return session_->MessageTexts().empty() ? std::string("no message") : session_->MessageTexts().front();
    }
};

// Beta, alpha, dispersion and its slope, the numbers of sigma and the momentum width: beyond the ranges of the
// settings file each is refused with its range; at their ends the line is computed and its entry kept.
TEST_F(EntryDialogsTest, TheLineEntryTakesWhatTheTwissDefaultsKeep) {
    const struct {
        int Field;  // 1..8: the Twiss entries; 13 the momentum width; 14 the horizontal sigma number
        const char* Text;
        const TSettingRange* Range;
    } cases[] = {{1, "2e6", &BetaRange},          {3, "1000001", &BetaRange},
                 {2, "-2e6", &AlphaRange},        {5, "1001", &DispersionRange},
                 {6, "-1001", &DispersionSlopeRange}, {14, "101", &SigmaCountRange},
                 {13, "1", &MomentumWidthRange}};
    const auto field = [](TInput_LineDlg& d, int k) { return k <= 8 ? d.TwissEdit[k] : k == 13 ? d.Edit13 : d.Edit14; };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " in field " + std::to_string(c.Field));
        EXPECT_EQ(Refusal<TInput_LineDlg>(*Main_Window->LineCalc,
                                          [&](TInput_LineDlg& d) { TypeText(*field(d, c.Field), c.Text); }),
                  c.Range->Refusal());
    }
    EXPECT_EQ(Refusal<TInput_LineDlg>(*Main_Window->LineCalc,
                                      [&](TInput_LineDlg& d) {
                                          TypeText(*d.TwissEdit[1], "1000000");
                                          TypeText(*d.TwissEdit[5], "-1000");
                                          TypeText(*d.Edit14, "100");
                                      }),
              "");
    EXPECT_EQ(BetaX[1], 1e6);
    EXPECT_EQ(WriteTwissDefaults(), "");
}

// The ring's sigma numbers and momentum width likewise.
TEST_F(EntryDialogsTest, TheRingEntryTakesWhatTheTwissDefaultsKeep) {
    const struct {
        TEdit* TInput_RingDlg1::*Field;
        const char* Text;
        const TSettingRange* Range;
    } cases[] = {{&TInput_RingDlg1::Edit14, "150", &SigmaCountRange},
                 {&TInput_RingDlg1::Edit15, "100.5", &SigmaCountRange},
                 {&TInput_RingDlg1::Edit13, "1", &MomentumWidthRange}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Refusal<TInput_RingDlg1>(*Main_Window->RingCalc,
                                           [&](TInput_RingDlg1& d) { TypeText(*(d.*c.Field), c.Text); }),
                  c.Range->Refusal());
    }
}

// The bunching the ring and line dialogs show and let the user change becomes the beam's with an OK only: a
// cancelled dialog leaves it as it was, whatever its choice showed.
TEST_F(EntryDialogsTest, OnlyAnOkTakesTheBeamsBunching) {
    RFPresent = true;
    RFOn = false;
    for (const bool bunched : {false, true}) {
        SCOPED_TRACE(bunched ? "bunched" : "coasting");
        BunchedBeam = bunched;
        session_->AnswerModal<TInput_RingDlg1>([&](TInput_RingDlg1& d) {
            d.RadioGroup1->SetItemIndex(bunched ? 1 : 0);
            d.OnClick_RadioGroup1(d.RadioGroup1);
            Click(*d.CancelBtn);
        });
        int result = 0;
        ExecInput_RingDlg1(nullptr, result);
        EXPECT_EQ(result, mrCancel);
        EXPECT_EQ(BunchedBeam, bunched) << "the ring dialog cancelled";
        session_->AnswerModal<TInput_LineDlg>([&](TInput_LineDlg& d) {
            (bunched ? d.RadioButton1 : d.RadioButton2)->SetChecked(true);
            EXPECT_EQ(d.Edit9->Visible(), !bunched) << "the longitudinal rows follow the choice";
            Click(*d.CancelBtn);
        });
        EXPECT_TRUE(ClickMenu(*Main_Window->LineCalc));
        EXPECT_EQ(BunchedBeam, bunched) << "the line dialog cancelled";
    }
    BunchedBeam = true;
    session_->AnswerModal<TInput_RingDlg1>([&](TInput_RingDlg1& d) {
        d.RadioGroup1->SetItemIndex(1);
        d.OnClick_RadioGroup1(d.RadioGroup1);
        Click(*d.OKBtn);
    });
    int result = 0;
    ExecInput_RingDlg1(nullptr, result);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(BunchedBeam) << "the ring dialog's OK with the RF off";
    EXPECT_FALSE(RFOn);
}

}  // namespace
}  // namespace latticor::testing
