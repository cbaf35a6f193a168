// What numerical matching starts from: the marks of the selectable matching variables with their default
// limits, and the dialog that links a parameter to a matching variable by a ratio.
#include <filesystem>

#include "analysis/AnalysisFixture.h"
#include "analysis/MatchSelection.h"
#include "core/Globals.h"
#include "matching/Dlg_Lnk1.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

class MatchingSetupTest : public AnalysisTest {
protected:
    void SetUp() override {
        AnalysisTest::SetUp();
        fs::create_directories(LATTICOR_SCREENSHOT_DIR);
        ASSERT_TRUE(Start());
    }
    static void Unit(int i, const char* type, const char* name, double bendZ = 0) {
        UnitType[i] = type;
        UnitName[i] = name;
        BendAngleZ[i] = bendZ;
    }
    // The kinds marked "  Free  " at position i.
    static std::string Marks(int i) {
        std::string s;
        for (int k = 1; k <= 9; ++k)
            if (MatchCellText[i][k].view() == "  Free  ") s += char('0' + k);
            else EXPECT_EQ(MatchCellText[i][k].view(), "   --   ") << i << " " << k;
        return s;
    }
};

TEST_F(MatchingSetupTest, ResetMatchSelectionMarksEachTypeWithItsLimits) {
    // Every listed type between two differently named drifts, so that each may move; then the cases that
    // may not: at the ends, beside a marker, between two drifts of one name.
    const struct {
        const char* type;
        double bendZ;
        bool coupled;
        std::string marks;
        std::vector<std::array<double, 3>> limits;  // class, lower, upper
    } cases[] = {
        {"QUADR", 0, false, "169", {{1, 0.01, 99.9999}, {4, -99.9999, 99.9999}}},
        {"THINQ", 0, false, "69", {{4, -99.9999, 99.9999}}},
        {"RBEND", 0, false, "1269", {{1, 0.01, 99.9999}, {2, -1.4001, 1.4001}, {4, -99.9999, 99.9999}}},
        {"RBEND", 0.1, false, "1369", {{1, 0.01, 99.9999}, {2, -1.4001, 1.4001}, {4, -99.9999, 99.9999}}},
        {"SBEND", 0, false, "124569", {{1, 0.01, 99.9999}, {2, -2.1001, 2.1001}, {3, -0.7001, 0.7001}, {4, -99.9999, 99.9999}}},
        {"SCATR", 0, false, "19", {{1, 0.01, 99.9999}}},
        {"SKEWQ", 0, true, "179", {{1, 0.01, 99.9999}, {5, -99.9999, 99.9999}}},
        {"SOLEN", 0, true, "189", {{1, 0.01, 99.9999}, {6, -99.9999, 99.9999}}},
        {"SKEWQ", 0, false, "", {}},
        {"SOLEN", 0, false, "", {}},
        {"SEXTU", 0, false, "", {}},
        {"MARK", 0, false, "", {}},
        {"HCORR", 0, false, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.coupled ? " coupled" : ""));
        UnitCount = 3;
        Unit(1, "DRIFT", "D1");
        Unit(2, c.type, "U", c.bendZ);
        Unit(3, "DRIFT", "D2");
        CoupledAnalysis = c.coupled;
        MatchCellText[900][3] = "  Free  ";  // a mark left from an earlier, longer lattice
        MatchLimitsAt[900][1] = 5;
        MatchVarCount = 4;
        ResetMatchSelection();
        EXPECT_EQ(Marks(2), c.marks);
        EXPECT_EQ(Marks(1), "1");
        EXPECT_EQ(MatchLimitsAt[1][2], 99.9999);
        EXPECT_EQ(MatchLimitsAt[1][1], 0);
        for (const auto& l : c.limits) {
            EXPECT_EQ(MatchLimitsAt[2][2 * int(l[0]) - 1], l[1]) << "class " << l[0];
            EXPECT_EQ(MatchLimitsAt[2][2 * int(l[0])], l[2]) << "class " << l[0];
        }
        int set = 0;
        for (int k = 1; k <= 12; ++k) set += MatchLimitsAt[2][k] != 0;
        EXPECT_EQ(set, 2 * int(c.limits.size())) << "no other limit is set";
        EXPECT_EQ(Marks(900), "");
        EXPECT_EQ(MatchLimitsAt[900][1], 0);
        EXPECT_EQ(MatchVarCount, 0);
    }
    // No move: at the ends, beside a marker, between two drifts of one name.
    UnitCount = 5;
    CoupledAnalysis = false;
    Unit(1, "QUADR", "Q1");
    Unit(2, "DRIFT", "D1");
    Unit(3, "QUADR", "Q2");
    Unit(4, "MARK", "M");
    Unit(5, "QUADR", "Q3");
    ResetMatchSelection();
    EXPECT_EQ(Marks(1), "16");
    EXPECT_EQ(Marks(3), "16");
    EXPECT_EQ(Marks(5), "16");
    Unit(4, "DRIFT", "D1");
    Unit(5, "DRIFT", "D3");
    ResetMatchSelection();
    EXPECT_EQ(Marks(3), "16") << "two drifts of the same name";
}

TEST_F(MatchingSetupTest, LinkDialogShowsTheVariableAndRefusesZeroAndNegativeLengthRatios) {
    // OK at once: the ratio 1.0; the label for variables 3 and 12.
    double ratio = -1;
    int result = 0;
    session_->AnswerModal<TLink_Dlg>([&](TLink_Dlg& d) {
        EXPECT_EQ(d.Caption(), "LINKING MATCHING VARIABLES");
        EXPECT_EQ(d.Label2->Caption(), "Ratio of (Link VAR)/(VAR 3)=");
        EXPECT_EQ(d.Edit1->Text(), "1.0");
        SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/link_ratio.png");
        Click(*d.OKBtn);
    });
    ExecLink_Dlg(nullptr, ratio, 3, result, 6);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ratio, 1.0);

    // Refused entries keep the dialog open: 0 for any kind, a negative ratio for a length; a negative
    // gradient ratio is taken; Cancel gives 0.
    const struct {
        int kind;
        const char* text;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {1, "0", "Parameter cannot be zero."},
        {6, "0", "Parameter cannot be zero."},
        {1, "-2", "When linking lengths the link ratio must be positive."},
        {1, "abc", "Cannot decipher parameter value.\r\nField: Ratio of (Link VAR)/(VAR12)"},
        {6, "-2", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " kind " + std::to_string(c.kind));
        session_->ClearMessages();
        session_->AnswerModal<TLink_Dlg>([&](TLink_Dlg& d) {
            EXPECT_EQ(d.Label2->Caption(), "Ratio of (Link VAR)/(VAR12)=");
            TypeText(*d.Edit1, c.text);
            if (c.message) session_->AnswerMessageBox(IDOK);
            Click(*d.OKBtn);
            if (!c.message) return;
            ASSERT_EQ(session_->Messages().size(), 1u);
            EXPECT_EQ(session_->Messages()[0].Caption, "PLEASE RE-EDIT");
            EXPECT_EQ(session_->Messages()[0].Text, c.message);
            EXPECT_EQ(d.ModalResult(), 0);
            EXPECT_EQ(d.Edit1->Text(), c.text);
            Click(*d.CancelBtn);
        });
        ExecLink_Dlg(nullptr, ratio, 12, result, c.kind);
        EXPECT_EQ(result, c.message ? 2 : 1);
        EXPECT_EQ(ratio, c.message ? 0 : -2);
    }
}

}  // namespace
}  // namespace latticor::testing
