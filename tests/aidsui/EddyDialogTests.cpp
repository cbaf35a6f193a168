// The eddy-current dialogs, offscreen through the layer's test API: the ramp data dialog of the ring window.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "aidsui/EddyRamp.h"
#include "core/DrawingTools.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

class EddyDialogTest : public testing::LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<testing::Session>();
        testing::SetScreenSize(1024, 1024);
        ScaleToScreen();
        CreateDrawingTools();
        fs::create_directories(LATTICOR_SCREENSHOT_DIR);
        // A proton beam.
        ParticleIndex = 1;
        RestMass = 0.938272088;
        ChargeState = 1;
    }
    void TearDown() override { session_.reset(); }
    static std::string Png(const std::string& name) { return std::string(LATTICOR_SCREENSHOT_DIR) + "/" + name + ".png"; }
    std::unique_ptr<testing::Session> session_;
};

struct TRamp {
    double Start = 0.1, Final = 0.5, Duration = 0.5, Time = 0.02;
    bool Aligned = false;
};

int RunRamp(TRamp& r) {
    int result = 0;
    ExecEddyRamp_Dlg(nullptr, result, r.Start, r.Final, r.Duration, r.Time, r.Aligned);
    return result;
}

void FillRamp(TEddyRamp_Dlg& d, const char* a, const char* b, const char* c, const char* e) {
    testing::TypeText(*d.Edit1, a);
    testing::TypeText(*d.Edit2, b);
    testing::TypeText(*d.Edit3, c);
    testing::TypeText(*d.Edit4, e);
}

TEST_F(EddyDialogTest, RampDialogShowsTheCallersValuesAndReturnsTheEditedOnes) {
    TRamp r;
    session_->AnswerModal<TEddyRamp_Dlg>([this](TEddyRamp_Dlg& d) {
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

    session_->AnswerModal<TEddyRamp_Dlg>([](TEddyRamp_Dlg& d) {
        FillRamp(d, "9", "9.5", "3", "1");
        testing::Click(*d.CancelBtn);
    });
    const TRamp before = r;
    EXPECT_EQ(RunRamp(r), 2);
    EXPECT_EQ(r.Start, before.Start);
    EXPECT_EQ(r.Duration, before.Duration);
    EXPECT_TRUE(r.Aligned);
}

TEST_F(EddyDialogTest, RampDialogRefusesBadInputWithTheFocusOnTheField) {
    struct Case {
        const char *a, *b, *c, *e;
        int focus;  // 1..4
        const char* message;
    };
    const Case cases[] = {
        {"x", "0.5", "0.5", "0.02", 1, "Cannot decipher parameter value."},
        {"0.1", "0.5", " ", "0.02", 3, "Cannot decipher parameter value."},
        {"0", "0.5", "0.5", "0.02", 1, "Parameter cannot be negative or zero."},
        {"0.1", "-1", "0.5", "0.02", 2, "Parameter cannot be negative or zero."},
        {"0.3", "0.3", "0.5", "0.02", 1, "There is no ramp. Start and end of ramp are equal."},
        {"0.1", "0.5", "0", "0.02", 3, "Parameter cannot be negative or zero."},
        {"0.1", "0.5", "0.5", "0", 4, "Parameter cannot be negative or zero."},
        {"0.1", "0.5", "0.5", "0.5501", 4, "Calculation is too far outside ramp times."},
    };
    for (const Case& c : cases) {
        session_->ClearMessages();
        TRamp r;
        session_->AnswerModal<TEddyRamp_Dlg>([&](TEddyRamp_Dlg& d) {
            FillRamp(d, c.a, c.b, c.c, c.e);
            session_->AnswerMessageBox(IDOK);
            testing::Click(*d.OKBtn);
            TEdit* fields[4] = {d.Edit1, d.Edit2, d.Edit3, d.Edit4};
            EXPECT_TRUE(fields[c.focus - 1]->Focused()) << c.message;
            testing::Click(*d.CancelBtn);
        });
        EXPECT_EQ(RunRamp(r), 2) << c.message;
        ASSERT_EQ(session_->MessageTexts().size(), 1u) << c.message;
        EXPECT_EQ(session_->MessageTexts()[0], c.message);
        EXPECT_EQ(session_->MessageCaptions()[0], "PLEASE RE-EDIT");
        EXPECT_EQ(r.Start, 0.1);
    }
}

TEST_F(EddyDialogTest, RampDialogTakesEnergiesAndConvertsBetweenTheModes) {
    const double m = RestMass;  // GeV per nucleon of a proton
    auto momentum = [m](double ek) { return std::sqrt(ek * ek + 2 * ek * m); };
    TRamp r;
    session_->AnswerModal<TEddyRamp_Dlg>([&](TEddyRamp_Dlg& d) {
        testing::Click(*d.RadioButton2);
        EXPECT_EQ(d.Label1->Caption(), "Start energy [GeV/nucleon] =");
        EXPECT_EQ(d.Label2->Caption(), "Final energy [GeV/nucleon] =");
        // The momenta shown as energies, then back: the first values within the 6-decimal rounding.
        double ek = std::stod(d.Edit1->Text());
        EXPECT_NEAR(momentum(ek), 0.1, 2e-6);
        testing::Click(*d.RadioButton1);
        EXPECT_EQ(d.Label1->Caption(), "Start momentum [GeV/c /nucleon] =");
        EXPECT_NEAR(std::stod(d.Edit1->Text()), 0.1, 2e-6);
        EXPECT_NEAR(std::stod(d.Edit2->Text()), 0.5, 2e-6);
        testing::Click(*d.RadioButton2);
        testing::TypeText(*d.Edit1, "1.0");
        testing::TypeText(*d.Edit2, "2.0");
        testing::Click(*d.OKBtn);
    });
    EXPECT_EQ(RunRamp(r), 1);
    EXPECT_NEAR(r.Start, momentum(1.0), 1e-12);
    EXPECT_NEAR(r.Final, momentum(2.0), 1e-12);
}

}  // namespace
}  // namespace latticor
