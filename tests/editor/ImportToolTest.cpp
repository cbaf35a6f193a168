// The import of a lattice file at the cursor line: its units joining their series, bad counts, newer formats
// and space warnings.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "EditFixture.h"
#include "EditToolsFixture.h"
#include "analysis/CalcDriver.h"
#include "core/AuxSets.h"
#include "core/LatticeFile.h"
#include "core/MagnetSlices.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "editor/Div_Unit.h"
#include "editor/Div__All.h"
#include "editor/DlgRenam.h"
#include "editor/DlgUndoD.h"
#include "editor/Dlg_DivL.h"
#include "editor/Mag_HGap.h"
#include "editor/RepNTime.h"
#include "editor/Vac_Cham.h"
#include "editor/Vac_Form.h"

namespace latticor::testing {
namespace {

// ---- Import -----------------------------------------------------------------------------------------------

class ImportToolTest : public EditToolsTest {
protected:
    // A file of the units Q (a quadrupole) and F, then the edited lattice A, Q (the same quadrupole), B with a
    // kick on B.
    void SetUp() override {
        EditToolsTest::SetUp();
        Put({{"Q", "QUADR", 0.3}, {"F", "DRIFT", 2.0}});
        QuadK[1] = -0.7;
        UnitCount = 2;
        SaveFormat = 4.0;
        int status = -1;
        WriteLatticeFile(File(), status, false, 0);
        ASSERT_EQ(status, 0);
        Put({{"A", "DRIFT", 1}, {"Q", "QUADR", 0.3}, {"B", "DRIFT", 1}});
        QuadK[2] = -0.7;
        KickMemory[2 * 3] = 4e-4;
    }
    std::string File() const { return dir_ + "/piece.lat"; }
    // The file with its sixth header line (the unit count) or its format code replaced.
    std::string Variant(const std::string& name, int line, const std::string& text) const {
        std::ifstream in(File(), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        std::string s = all.str(), out;
        std::size_t p = 0;
        for (int k = 1; k < line; ++k) p = s.find('\n', p) + 1;
        const std::size_t e = s.find('\r', p);
        s.replace(p, e - p, text);
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << s;
        return path;
    }
    void Import(const std::string& path) {
        session_->AnswerFileDialog([this, path](TFileDialog& d) {
            EXPECT_EQ(d.Title, "Open lattice file");
            EXPECT_EQ(d.FileName, "*.lat");
            EXPECT_EQ(d.InitialDir, dir_);
            d.FileName = path;
            return true;
        });
        Choose(*window_->ImportQN);
    }
};

TEST_F(ImportToolTest, UnitsComeInAtTheCursorLineAndJoinTheirSeries) {
    OpenEditWindow();
    Cursor(1);
    Import(File());
    EXPECT_EQ(Names(1, 5), "Q|F|A|Q|B|");
    EXPECT_EQ(QuadK[1], -0.7);
    EXPECT_EQ(KickMemory[2 * 5], 4e-4) << "the moved unit keeps its kick";
    EXPECT_EQ(KickMemory[2 * 3], 0.0);
    EXPECT_EQ(UnitGroupCode[1], UnitGroupCode[4]) << "the namesakes form one series";

    Cursor(6);
    Import(File());
    EXPECT_EQ(Names(1, 7), "Q|F|A|Q|B|Q|F|");
    EXPECT_EQ(UnitType[8], BlankType);

    // A namesake of other data is no member of the series: it comes in under a name of its own, and a box says so.
    for (int i : {1, 4, 6}) QuadK[i] = -0.9;
    Cursor(8);
    session_->AnswerMessageBox(IDOK);
    Import(File());
    EXPECT_EQ(Names(1, 9), "Q|F|A|Q|B|Q|F|Q.2|F|");
    EXPECT_EQ(QuadK[8], -0.7);
    EXPECT_EQ(LastCaption(), "INFORMATION");
    EXPECT_EQ(LastText(), "Unit 8 named Q:\r\n  not the kind or data of unit 1 of that name: renamed Q.2, a series "
                          "of its own.\r\nFile: " + File());

    // A column selection and a cancelled file dialog change nothing.
    SelRowFirst = SelRowLast = 0;
    SelColFirst = SelColLast = 5;
    session_->AnswerMessageBox(IDOK);
    Choose(*window_->ImportQN);
    EXPECT_EQ(LastCaption(), "DE-SELECT COLUMNS");
    EXPECT_EQ(LastText(), "Then select box or line at which lattice is to be inserted.");
    Cursor(1);
    session_->CancelFileDialog();
    Choose(*window_->ImportQN);
    EXPECT_EQ(CountUnits(), 9);
}

TEST_F(ImportToolTest, BadCountsNewerFormatsAndSpaceWarnings) {
    OpenEditWindow();
    Cursor(2);
    struct Case {
        const char* what;
        int line;
        const char* text;
        std::vector<int> answers;
        const char* caption;  // of the last box
        const char* message;
        int units;  // after
    };
    const Case cases[] = {
        {"count -1", 6, "-1", {IDOK}, "ABORTING", "Index out of range of lattice.", 3},
        {"count 99999", 6, "99999", {IDOK}, "ABORTING", "Index out of range of lattice.", 3},
        // The file carries its beam block after the units, which the records would read on into.
        {"count beyond the records", 6, "5", {IDOK}, "ABORTING",
         "The file holds fewer units than its head says: it has been cut short or edited. Nothing has been taken "
         "from it.",
         3},
        {"newer format refused", 5, "437", {IDCANCEL}, "CONTINUE?",
         "WARNING - File was made by a more recent version and may not execute correctly.", 3},
        {"newer format accepted", 5, "437", {IDOK}, "CONTINUE?",
         "WARNING - File was made by a more recent version and may not execute correctly.", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Put({{"A", "DRIFT", 1}, {"Q", "QUADR", 0.3}, {"B", "DRIFT", 1}});
        QuadK[2] = -0.7;
        session_->ClearMessages();
        for (int a : c.answers) session_->AnswerMessageBox(a);
        const std::string file = Variant("v.lat", c.line, c.text);
        Import(file);
        EXPECT_EQ(session_->Messages().size(), c.answers.size());
        EXPECT_EQ(LastCaption(), c.caption);
        // A refusal names the file.
        EXPECT_EQ(LastText(), std::string(c.message) + (LastCaption() == "ABORTING" ? "\r\nFile: " + file : ""));
        EXPECT_EQ(CountUnits(), c.units);
        EXPECT_EQ(UnitName[c.units == 3 ? 2 : 4], "Q");
    }
    // A path the system refuses, or that is no regular file, is named with the reason; nothing waits on a FIFO.
    {
        const FifoWithoutWriter fifo(dir_ + "/pipe.lat");
        std::filesystem::create_directory(dir_ + "/folder.lat");
        const std::pair<std::string, std::string> refused[] = {
            {fifo.Path(), "This is not a regular file (it is a device, a FIFO or a socket): only regular files are "
                          "read and written."},
            {dir_ + "/folder.lat", "Is a directory."},
            {dir_ + "/missing.lat", "No such file or directory."}};
        for (const auto& [file, reason] : refused) {
            SCOPED_TRACE(file);
            Put({{"A", "DRIFT", 1}, {"Q", "QUADR", 0.3}, {"B", "DRIFT", 1}});
            session_->ClearMessages();
            session_->AnswerMessageBox(IDOK);
            Import(file);
            EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{reason + "\r\nFile: " + file});
            EXPECT_EQ(CountUnits(), 3);
        }
    }

    // Room for fewer units than the file holds: the warnings, Cancel changes nothing, OK takes what fits.
    std::vector<U> many(5000, U{"D", "DRIFT", 1.0});
    Put(many);
    UnitName[5000] = "LAST";
    session_->ClearMessages();
    session_->AnswerMessageBox(IDCANCEL);
    Cursor(1);
    Import(File());
    EXPECT_EQ(LastText(), "Insufficent space for both lattices. If import is continued some units will be lost.");
    EXPECT_EQ(session_->Messages().size(), 1u) << "no error message after a cancelled warning";
    EXPECT_EQ(CountUnits(), 5000);
    EXPECT_EQ(UnitName[1], "D");
    // A count beyond the file's records is found before any warning.
    session_->ClearMessages();
    session_->AnswerMessageBox(IDOK);
    const std::string shortFile = Variant("short.lat", 6, "5");
    Import(shortFile);
    EXPECT_EQ(session_->MessageTexts(),
              std::vector<std::string>{ErrorCodeText(StatusFewerUnits) + "\r\nFile: " + shortFile});
    EXPECT_EQ(CountUnits(), 5000);
    session_->AnswerMessageBoxes({IDOK, IDOK});
    TopRow = 4991;
    CursorRow = 11;
    Import(File());
    EXPECT_EQ(LastText(),
              "Insufficent space for imported lattice after insertion point. If import is continued some units will "
              "be lost.");
    EXPECT_EQ(Names(5000, 5001), "LAST|Q|") << "what fits behind the insertion point";
    EXPECT_EQ(UnitType[5002], BlankType);
}

}  // namespace
}  // namespace latticor::testing
