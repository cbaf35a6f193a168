// "Write MAD-X lattice file..." in the Output menus of the ring and line windows: the item opens the writing
// dialog, the saved file carries the analysed lattice and its entry conditions, and reading it back gives the
// ring's tunes again.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "AnalysisFixture.h"
#include "ExchangeTestSupport.h"
#include "analysis/InptLine.h"
#include "analysis/InptRng1.h"
#include "analysis/Wnd_Line.h"
#include "analysis/Wnd_Ring.h"
#include "beamui/ConfirmI.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "exchange/LoadMadX.h"
#include "exchangeui/ExchangeDialogs.h"
#include "exchangeui/WritMAD8.h"
#include "frame/Wnd_Main.h"

namespace latticor::testing {
namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WriteFromAnalysisTest : public AnalysisTest {
protected:
    // Chooses the signs in the writing dialog and saves to file.
    void AnswerWriteDialog(bool strict, const fs::path& file) {
        session_->AnswerModal<TMADXDlg>([this, strict, file](TMADXDlg& d) {
            Click(strict ? *d.StrictBtn : *d.NormalBtn);
            session_->AnswerFileDialog(file.string());
            session_->AnswerMessageBox(IDOK);  // "MADX file created."
            Click(*d.OKSaveBtn);
        });
    }
};

TEST_F(WriteFromAnalysisTest, RingWindowWritesTheRingThatReadsBackWithItsTunes) {
    RegisterExchangeDialogs();
    ASSERT_TRUE(Start(std::string(LATTICOR_EXAMPLES "/fodo-ring.lat")));
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { Click(*d.ContinueBtn); });
    session_->AnswerModal<TInput_RingDlg1>([](TInput_RingDlg1& d) { Click(*d.OKBtn); });
    ASSERT_TRUE(ClickMenu(*Main_Window->RingCalc));
    ASSERT_NE(Ring_Window, nullptr);
    TMenuItem* write = Ring_Window->Item("WriteMAD");
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->Caption(), "Write MAD-X lattice file...");
    ASSERT_TRUE(write->Enabled());
    const double tuneX = TuneX, tuneZ = TuneZ;
    const int units = UnitCount;

    const fs::path file = dir_ / "ring.txt";
    AnswerWriteDialog(false, file);
    ASSERT_TRUE(ClickMenu(*write));
    EXPECT_EQ(session_->ModalCaptions().back(), "WRITE  THE  EQUIVALENT  MADX  LATTICE  FILE");
    const std::string text = FileText(file);
    EXPECT_NE(text.find("\r\nTWISS, save, file=\""), std::string::npos) << "a ring's TWISS line has no entry values";
    EXPECT_EQ(text.find("betx="), std::string::npos);

    // Read back with the same signs and analysed again: the same ring.
    Ring_Window->SetVisible(false);
    ResetAllTables();
    TMadxDecodeResult r;
    ASSERT_EQ(LoadMadxFile(file.string(), false, r), 0);
    ASSERT_EQ(r.ResultCode, MadxDecoded);
    ASSERT_EQ(UnitCount, units) << "the written units, nothing behind them";
    ASSERT_TRUE(AnalyseRingOptics());
    // The file carries 15 significant digits.
    ExpectClose(TuneX, tuneX, 1e-12, 0, "horizontal tune read back");
    ExpectClose(TuneZ, tuneZ, 1e-12, 0, "vertical tune read back");
}

TEST_F(WriteFromAnalysisTest, LineWindowWritesItsEntryConditions) {
    RegisterExchangeDialogs();
    ASSERT_TRUE(Start());
    LoadRefCase(ReadRefCase("line_rbend"));
    session_->AnswerModal<TInput_LineDlg>([](TInput_LineDlg& d) {
        TypeText(*d.Edit1, "10");
        TypeText(*d.Edit2, "-1");
        TypeText(*d.Edit3, "5");
        TypeText(*d.Edit4, "0.5");
        TypeText(*d.Edit5, "0.2");
        TypeText(*d.Edit6, "0.02");
        TypeText(*d.Edit7, "0");
        TypeText(*d.Edit8, "0");
        Click(*d.OKBtn);
    });
    ASSERT_TRUE(ClickMenu(*Main_Window->LineCalc));
    ASSERT_NE(Line_Window, nullptr);
    TMenuItem* write = Line_Window->Item("WriteMAD");
    ASSERT_NE(write, nullptr);
    ASSERT_TRUE(write->Enabled());
    const fs::path file = dir_ / "line.txt";
    AnswerWriteDialog(true, file);
    ASSERT_TRUE(ClickMenu(*write));
    const std::string text = FileText(file);
    const std::string head = ", betx=10, alfx=-1, dx=";
    const std::size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos) << text;
    std::istringstream values(text.substr(at + head.size()));
    double dx = 0, dpx = 0;
    std::string between, rest;
    values >> dx;
    std::getline(values, between, '=');
    values >> dpx;
    std::getline(values, rest, '\n');
    // MAD-X's dispersion is per PT, the dialog's per dp/p over beta = pc / E of the reference line's 1.5 GeV
    // protons; strict signs mirror the horizontal dispersion.
    const double beta = 1.17031854146844 / 1.5;
    ExpectClose(dx, -0.2 / beta, 1e-13, 0, "dx per PT");
    ExpectClose(dpx, -0.02 / beta, 1e-13, 0, "dpx per PT");
    EXPECT_EQ(rest, ", bety=5, alfy=0.5, dy=0, dpy=0;\r") << text;
}

}  // namespace
}  // namespace latticor::testing
