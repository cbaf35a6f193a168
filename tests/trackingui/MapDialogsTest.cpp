// The map and separatrix dialogs through the test API: the map request with its index and precision, the
// search input, the ramp rates and the septum data with their checks in order, and the two read-outs of the
// separatrices with their text blocks; screenshots of each.
#include <cmath>

#include "TrackingWindowFixture.h"
#include "core/NumberText.h"
#include "frame/Notebook.h"
#include "platform/Dialogs.h"
#include "tracking/SeparatrixSearch.h"
#include "trackingui/Dlg_Ext2.h"
#include "trackingui/Dlg_Extr.h"
#include "trackingui/Dlg_Rmp2.h"
#include "trackingui/Dlg__EES.h"
#include "trackingui/Dlg_sptx.h"
#include "trackingui/Inpt_Map.h"

namespace latticor::testing {
namespace {

// Drives each dialog through its real entry call. A test first queues a handler for the dialog's
// type and answers for the message boxes it will raise, then calls the Exec or Show function; the
// handler types, clicks and checks while the dialog is open, and the values passed by reference
// are compared once the call returns. The handlers therefore see the starting values that are
// declared below them. The two read-outs are also followed into the shared notebook, where a test
// looks only at the lines added since its own count.
class MapDialogsTest : public TrackingWindowTest {
protected:
    void SetUp() override {
        TrackingWindowTest::SetUp();
        ASSERT_TRUE(Start());
        // Twelve units set the upper limit of the map request's index check: 12 is accepted there
        // and 13 is refused.
        UnitCount = 12;
    }
    // The lines of the notebook after its first `from` lines.
    static std::vector<std::string> NotebookLinesFrom(int from) {
        // The caller takes the line count before the dialog writes, so element 0 of the result is
        // the first line added. If nothing was added the result is empty, which is why callers
        // assert the size before they index into it.
        std::vector<std::string> out;
        const TStrings& lines = NotebookWnd->RichEdit1->Lines();
        for (int k = from; k < lines.Count(); ++k) out.push_back(lines[k]);
        return out;
    }
};

// Typing each text and pressing OK: the message it gives (none: the dialog closes) and the field then focused.
struct TEntry {
    const char* Text;
    const char* Message;
};

// One dialog takes all four entries of a case in turn: a refusal leaves it open with modal result
// 0, so the accepted "12" has to come last. Coupling overrules the precision: with it on, the
// dialog opens on normal, and picking high still returns normal, with a warning added.
TEST_F(MapDialogsTest, MapRequestChecksTheIndexAndTheCouplingDecidesThePrecision) {
    struct TCase {
        bool Coupling;       // coupling elements present and on
        bool PickHigh;       // the user checks high precision
        // OpensHigh is the button checked when the dialog appears, High the value handed back
        // after OK. In the third case both are false although the user picked high in between.
        bool OpensHigh, High;
        const char* Warning;
    } cases[] = {{false, false, true, true, nullptr},
                 {true, false, false, false, nullptr},
                 {true, true, false, false,
                  "This version of Latticor cannot calculate high precision, off-axis equilibrium orbits with "
                  "coupling."}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Coupling ? "coupled" : "uncoupled") + (c.PickHigh ? ", high picked" : ""));
        session_->ClearMessages();
        // Both flags are set together, and the last case leaves them on for the two calls after
        // the loop.
        CouplingElementsPresent = CouplingElementsOn = c.Coupling;
        const TEntry entries[] = {{"4x", "Cannot decipher integer number."},
                                  {"0", "Index out of range of lattice."},
                                  {"13", "Index out of range of lattice."},
                                  {"12", nullptr}};
        // Three answers serve the refused entries and the fourth the precision warning, which
        // comes up in the third case alone.
        session_->AnswerMessageBoxes({1, 1, 1, 1});
        session_->AnswerModal<TMapInpt_Dlg>([&](TMapInpt_Dlg& d) {
            // The 5 is the caller's element, set further down just before the call that runs this
            // handler.
            EXPECT_EQ(Trim(d.Edit1->Text()), "5");
            EXPECT_TRUE(d.Edit1->AutoSelect());
            EXPECT_EQ(d.RadioButton2->Checked(), c.OpensHigh);
            EXPECT_EQ(d.RadioButton1->Checked(), !c.OpensHigh);
            if (c.PickHigh) Click(*d.RadioButton2);
            if (c.PickHigh) SaveWindowPng(d, Screenshot("map_request_dialog"));
            for (const TEntry& e : entries) {
                TypeText(*d.Edit1, e.Text);
                Click(*d.OKBtn);
                EXPECT_EQ(d.ModalResult(), e.Message ? 0 : 1) << e.Text;
                if (e.Message) {
                    EXPECT_EQ(d.ActiveControl(), d.Edit1) << e.Text;
                }
            }
        });
        int result = 0, element = 5;
        // Starting from the opposite of the expected value shows that the dialog really wrote the
        // precision; had it left the variable alone, the comparison below would fail.
        bool high = !c.High;
        ExecMapInpt_Dlg(nullptr, result, element, high);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(element, 12) << "UnitCount itself is accepted";
        EXPECT_EQ(high, c.High);
        // An undecipherable entry names its field on a second line, while a range refusal does
        // not. The warning is appended last because it accompanies the accepted entry, after the
        // three refusals.
        std::vector<std::string> expected = {
            "Cannot decipher integer number.\r\nField: Index of element at whose entry map is to be made",
            "Index out of range of lattice.", "Index out of range of lattice."};
        if (c.Warning) expected.push_back(c.Warning);
        EXPECT_EQ(session_->MessageTexts(), expected);
        if (c.Warning) {
            EXPECT_EQ(session_->Messages().back().Caption, "WARNING - PRECISION SET TO NORMAL");
        }
    }
    // Cancel after a refused entry leaves both values; 1 is accepted.
    session_->AnswerMessageBox(1);
    session_->AnswerModal<TMapInpt_Dlg>([](TMapInpt_Dlg& d) {
        TypeText(*d.Edit1, "-1");
        Click(*d.OKBtn);
        Click(*d.CancelBtn);
    });
    int result = 0, element = 5;
    // Coupling is still on here, and an accepted entry would have returned normal precision. That
    // high stays true shows that Cancel skips this rule as well as the index.
    bool high = true;
    ExecMapInpt_Dlg(nullptr, result, element, high);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(element, 5);
    EXPECT_TRUE(high);
    session_->AnswerModal<TMapInpt_Dlg>([](TMapInpt_Dlg& d) {
        TypeText(*d.Edit1, "1");
        Click(*d.OKBtn);
    });
    ExecMapInpt_Dlg(nullptr, result, element, high);
    EXPECT_EQ(element, 1);
}

// Several rows hold two bad fields at once, so the message tells which check runs first. In row
// two both dp/p and z are unreadable and dp/p is reported; in row three dp/p 0.10001 and aperture
// 0.0099 are both out of range and dp/p is reported again. Row four brings dp/p to exactly 0.1,
// which passes, and so reaches the aperture check; 0.01 in the last row is the smallest aperture
// shown to pass.
TEST_F(MapDialogsTest, SeparatrixInputRefusesInOrderAndKeepsOnlyAValidEntry) {
    struct TCase {
        const char* DpP;
        const char* Z;
        const char* ZP;
        const char* Aperture;
        const char* Message;  // nullptr: accepted
        const char* Caption;
        int Focus;            // 1..4: the field focused after the refusal
    };
    // The table below keeps bare pointers into these two strings, so they must be declared before
    // it and live as long as it is used.
    const std::string angle = "Cannot decipher parameter value.\r\nField: Vertical angle of the test particle [rad]";
    const std::string spread = "Cannot decipher parameter value.\r\nField: Enter momentum spread to be extracted or "
                               "momentum deviation from resonance [dp/p]";
    // "1+1" is refused here as unreadable: these fields take plain numbers, unlike the ramp
    // dialog, which evaluates "0.005*2".
    const TCase cases[] = {{"0.001", "0", "0.0001a", "0.08", angle.c_str(), "PLEASE RE-EDIT", 3},
                           {"0.0o1", "x", "0", "0.08", spread.c_str(), "PLEASE RE-EDIT", 1},
                           {"0.10001", "0", "0", "0.0099", "dp/p value is too large.", "PLEASE EDIT", 1},
                           {"0.1", "0", "0", "0.0099", "Half aperture is too small.", "PLEASE EDIT", 4},
                           {"1+1", "0", "0", "0.08", spread.c_str(), "PLEASE RE-EDIT", 1},
                           {"-0.5", "0.002", "-0.0001", "0.01", nullptr, nullptr, 0}};
    session_->AnswerMessageBoxes({1, 1, 1, 1, 1});
    session_->AnswerModal<TSeparatrixDlg>([&](TSeparatrixDlg& d) {
        // The fields show the caller's values right-aligned to ten characters, with 6, 4, 5 and 4
        // decimals in turn; the padding is part of the comparison.
        EXPECT_EQ(d.Edit1->Text(), "  0.001000");
        EXPECT_EQ(d.Edit2->Text(), "    0.0000");
        EXPECT_EQ(d.Edit3->Text(), "   0.00000");
        EXPECT_EQ(d.Edit4->Text(), "    0.0800");
        SaveWindowPng(d, Screenshot("separatrix_input_dialog"));
        // Slot 0 is a filler so that Focus can count the fields from 1, as the edit names do.
        TEdit* fields[5] = {nullptr, d.Edit1, d.Edit2, d.Edit3, d.Edit4};
        for (const TCase& c : cases) {
            TypeText(*d.Edit1, c.DpP);
            TypeText(*d.Edit2, c.Z);
            TypeText(*d.Edit3, c.ZP);
            TypeText(*d.Edit4, c.Aperture);
            Click(*d.OKBtn);
            EXPECT_EQ(d.ModalResult(), c.Message ? 0 : 1) << c.DpP;
            if (!c.Message) continue;
            EXPECT_EQ(d.ActiveControl(), fields[c.Focus]) << c.DpP << " " << c.Message;
            EXPECT_EQ(session_->Messages().back().Text, c.Message);
            EXPECT_EQ(session_->Messages().back().Caption, c.Caption);
            EXPECT_EQ(d.ExtractDpP, 0.001) << "nothing stored on refusal";
            EXPECT_EQ(d.HalfAperture, 0.08);
        }
    });
    int result = 0;
    double dpp = 0.001, aperture = 0.08, zp = 0, z = 0;
    // The vertical angle comes before the position in this call, whereas the dialog's fields have
    // the position first. All four are doubles, so a swap would compile; the accepted row uses
    // four different values so that the checks below would catch it.
    ExecSeparatrixDlg(nullptr, result, dpp, aperture, zp, z);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(session_->Messages().size(), 5u);
    EXPECT_EQ(dpp, -0.5) << "a negative dp/p of any size is accepted";
    EXPECT_EQ(aperture, 0.01);
    EXPECT_EQ(z, 0.002);
    EXPECT_EQ(zp, -0.0001);
    // Cancel keeps the caller's values.
    session_->AnswerModal<TSeparatrixDlg>([](TSeparatrixDlg& d) {
        TypeText(*d.Edit1, "0.05");
        Click(*d.CancelBtn);
    });
    ExecSeparatrixDlg(nullptr, result, dpp, aperture, zp, z);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(dpp, -0.5);
}

// The limit applies to the size of the rate, whatever its sign: -0.0101 is refused as 0.0101 is,
// while -0.01 passes. In the second row the momentum sits exactly on the limit, so the refusal can
// only come from the field rate.
TEST_F(MapDialogsTest, RampRatesUpToOnePercentPerTurnAreKept) {
    struct TCase {
        const char* Momentum;
        const char* Field;
        const char* Message;
        int Focus;  // 1 or 2
    } cases[] = {{"0.0101", "0.02", "Momentum ramp rate is too large", 1},
                 {"-0.01", "-0.0101", "Field ramp rate is too large", 2},
                 {"0.005*2", "-0.01", nullptr, 0}};
    session_->AnswerMessageBoxes({1, 1});
    session_->AnswerModal<TRamps_Dlg>([&](TRamps_Dlg& d) {
        EXPECT_EQ(d.Edit1->Text(), "0.0002000000");
        EXPECT_EQ(d.Edit2->Text(), "0.0000000000");
        EXPECT_EQ(d.Edit1->Color(), TColor(0xFFFFDD));
        SaveWindowPng(d, Screenshot("map_ramps_dialog"));
        for (const TCase& c : cases) {
            TypeText(*d.Edit1, c.Momentum);
            TypeText(*d.Edit2, c.Field);
            Click(*d.OKBtn);
            EXPECT_EQ(d.ModalResult(), c.Message ? 0 : 1) << c.Momentum;
            if (!c.Message) continue;
            EXPECT_EQ(d.ActiveControl(), c.Focus == 1 ? d.Edit1 : d.Edit2);
            EXPECT_EQ(session_->Messages().back().Text, c.Message);
            EXPECT_EQ(session_->Messages().back().Caption, "PLEASE RE-EDIT");
        }
    });
    int result = 0;
    double momentum = 0.0002, field = 0;
    ExecRamps_Dlg(nullptr, result, momentum, field);
    EXPECT_EQ(result, 1);
    // Exact comparison is sound here because doubling 0.005 in binary gives the same double as the
    // literal 0.01.
    EXPECT_EQ(momentum, 0.01) << "an expression, exactly at the limit";
    EXPECT_EQ(field, -0.01);
    // A bad expression is refused on its field; Cancel keeps both values.
    session_->ClearMessages();
    session_->AnswerMessageBox(1);
    session_->AnswerModal<TRamps_Dlg>([](TRamps_Dlg& d) {
        TypeText(*d.Edit2, "2*(");
        Click(*d.OKBtn);
        EXPECT_EQ(d.ModalResult(), 0);
        EXPECT_EQ(d.ActiveControl(), d.Edit2);
        Click(*d.CancelBtn);
    });
    ExecRamps_Dlg(nullptr, result, momentum, field);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(momentum, 0.01);
    EXPECT_EQ(field, -0.01);
    ASSERT_FALSE(session_->MessageTexts().empty());
    // For a broken expression the parser's own reason stands between the general message and the
    // field's name.
    EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{"Cannot decipher parameter value.\r\nError. Too many "
                                                                 "opening brackets.\r\nField: Relative field ramp of "
                                                                 "the machine per turn"});
}

TEST_F(MapDialogsTest, SeptumDataProposesTheUnitAfterTheMapUnit) {
    session_->AnswerMessageBoxes({1, 1});
    session_->AnswerModal<TElecExtrSep>([](TElecExtrSep& d) {
        EXPECT_EQ(d.Edit1->Text(), "0.0025");
        // The proposal is the map unit 7 passed in the call plus one; the caller's own value of 0
        // plays no part in it.
        EXPECT_EQ(d.Edit2->Text(), "8");
        EXPECT_EQ(d.StaticText1->Caption(), "7");
        EXPECT_EQ(d.StaticText1->Color(), TColor(0xCCFFFF));
        SaveWindowPng(d, Screenshot("septum_data_dialog"));
        // A fraction and an empty field are both refused as unreadable, with the same text, hence
        // the two equal messages expected below.
        for (const char* after : {"8.5", ""}) {
            TypeText(*d.Edit2, after);
            Click(*d.OKBtn);
            EXPECT_EQ(d.ModalResult(), 0);
            EXPECT_EQ(d.ActiveControl(), d.Edit2);
        }
        TypeText(*d.Edit1, "1e-3");
        TypeText(*d.Edit2, "5000");  // not range-checked here
        Click(*d.OKBtn);
    });
    double kick = 0.0025;
    int result = 0, after = 0;
    ExecElecExtrSep(nullptr, kick, 7, result, after);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(kick, 0.001);
    EXPECT_EQ(after, 5000);
    EXPECT_EQ(session_->MessageTexts(),
              (std::vector<std::string>(2, "Cannot decipher parameter value.\r\nField: Enter element no. directly after EES")));
    session_->AnswerModal<TElecExtrSep>([](TElecExtrSep& d) {
        TypeText(*d.Edit1, "0.5");
        Click(*d.CancelBtn);
    });
    // 9 differs from the proposed 8 and from the earlier 5000, so neither could pass for the kept
    // value after Cancel.
    after = 9;
    ExecElecExtrSep(nullptr, kick, 7, result, after);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(kick, 0.001);
    EXPECT_EQ(after, 9);
}

// The form is first filled without being shown, once for each combination of steps, and its
// captions are read directly. The complete results then go through the modal dialog to test the
// two copy buttons.
TEST_F(MapDialogsTest, SearchResultsShowStarsForASideWithoutAStepAndCopyTheirBlock) {
    TSeparatrixSearch r;
    r.ResonanceDpP = -0.0025, r.ExtractDpP = 0.001, r.WaitingEmittance = 12.5;
    r.SeptumX = 0.03, r.SpiralStepOn = 0.008, r.SpiralStepOff = 0.006;
    r.SeptumAngleOn = 0.0011, r.SeptumAngleOnFar = 0.0016, r.SeptumAngleOff = -0.0012, r.SeptumAngleOffFar = 0.0004;
    // The fixed point is taken from this global array and not from the search record, so it has to
    // be set before the form is filled.
    ResultPairsX[1] = 0.0005, ResultPairsX[2] = -0.00002;
    struct TCase {
        double StepOn, StepOff;
        bool StarsOn, StarsOff;
    } cases[] = {{0.008, 0.006, false, false}, {-9999.0, 0.006, true, false}, {0.008, -8888.0, false, true}};
    // A large negative step, here -9999 or -8888, marks a side on which no step was found. That
    // side's step, far position and both angles turn to stars, and the other side keeps its
    // numbers.
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.StepOn) + " " + std::to_string(c.StepOff));
        r.SpiralStepOn = c.StepOn, r.SpiralStepOff = c.StepOff;
        auto d = MakeForm<TExtr3rdOrder_Dlg>(nullptr);
        FillExtr3rdOrder(*d, r);
        auto text = [&](int k) { return d->StaticText[k]->Caption(); };
        EXPECT_EQ(text(1), " -0.002500");
        EXPECT_EQ(text(2), "  0.000500") << "the fixed point";
        EXPECT_EQ(text(3), " -0.000020");
        EXPECT_EQ(text(4), "  0.001000");
        // The sum of the two lines above it in the record: -0.0025 + 0.001 = -0.0015.
        EXPECT_EQ(text(5), " -0.001500");
        EXPECT_EQ(text(6), " 12.500000");
        EXPECT_EQ(text(9), "  0.030000") << "the septum position always";
        EXPECT_EQ(text(15), "  0.030000");
        const std::string stars = "**********";
        for (int k : {7, 10, 11, 12}) EXPECT_EQ(text(k) == stars, c.StarsOn) << k;
        for (int k : {13, 16, 17, 18}) EXPECT_EQ(text(k) == stars, c.StarsOff) << k;
        if (!c.StarsOn) {
            // The far beam position is the septum position plus the spiral step, 0.030 + 0.008;
            // off resonance it is 0.030 + 0.006 = 0.036.
            EXPECT_EQ(text(10), "  0.038000");
            EXPECT_EQ(text(11), "  0.001100");
            EXPECT_EQ(text(12), "  0.001600");
        }
        if (!c.StarsOff) {
            EXPECT_EQ(text(13), "  0.006000");
            EXPECT_EQ(text(16), "  0.036000");
            EXPECT_EQ(text(18), "  0.000400");
        }
    }
    // The complete results: the screenshot and the block, on the clipboard and in the notebook.
    r.SpiralStepOn = 0.008, r.SpiralStepOff = 0.006;
    const int before = NotebookWnd->RichEdit1->Lines().Count();
    session_->AnswerModal<TExtr3rdOrder_Dlg>([&](TExtr3rdOrder_Dlg& d) {
        SaveWindowPng(d, Screenshot("separatrix_results_dialog"));
        Click(*d.ClipboardBtn);
        Click(*d.NotebookBtn);
        Click(*d.OKBtn);
    });
    ShowExtr3rdOrder_Dlg(nullptr, r);
    const std::vector<std::string> block = NotebookLinesFrom(before);
    ASSERT_GE(block.size(), 16u);
    EXPECT_EQ(block[1], "3RD ORDER EXTRACTION - can be reloaded, do not re-format");
    EXPECT_EQ(block[2], "Absolute dp/p of resonance (determined by lattice) =  -0.002500");
    EXPECT_EQ(block[7], "Emittance required in \"waiting\" beam [Pi mm mrad] =  12.500000");
    EXPECT_EQ(block[8], "") << "an empty line, CR LF";
    EXPECT_EQ(block[11], "Extracted beam positions (on-res.) [m] =   0.030000 to   0.038000");
    EXPECT_EQ(block[15], "Spiral step (off-resonance ions) [m] =   0.006000");
    const std::string clip = Clipboard()->AsText();
    EXPECT_NE(clip.find("Extracted beam angles (off-res. ) [rad] =  -0.001200 to   0.000400"), std::string::npos);
    EXPECT_EQ(clip.find(block[0]), 0u) << "the block begins with the time of day";
}

TEST_F(MapDialogsTest, GapReadOutCopiesItsBlock) {
    const int before = NotebookWnd->RichEdit1->Lines().Count();
    session_->AnswerModal<TMSGap_Dlg>([](TMSGap_Dlg& d) {
        SaveWindowPng(d, Screenshot("septum_gap_dialog"));
        Click(*d.NotebookBtn);
        Click(*d.OKBtn);
    });
    // The arguments run near side on and off resonance, then far side on and off. Four different
    // numbers tie each one to its line in the block.
    ExecMSGap_Dlg(nullptr, 0.031, 0.0305, 0.039, 0.0365);
    const std::vector<std::string> block = NotebookLinesFrom(before);
    ASSERT_GE(block.size(), 11u);
    EXPECT_EQ(block[1], "PARAMETERS FOR DETERMINING GAP FOR WALL OF MS");
    EXPECT_EQ(block[4], "Near side of segment (on-resonance) [m] =   0.031000");
    EXPECT_EQ(block[5], "Near side of segment (off-resonance) [m] =   0.030500");
    EXPECT_EQ(block[6], "Far side of segment (on-resonance) [m] =   0.039000");
    EXPECT_EQ(block[7], "Far side of segment (off-resonance ) [m] =   0.036500");
    // Only the label is compared here; the value of the gap is left open.
    EXPECT_EQ(block[10].rfind("Gap for marnetic septum wall [m] = ", 0), 0u);
}

}  // namespace
}  // namespace latticor::testing
