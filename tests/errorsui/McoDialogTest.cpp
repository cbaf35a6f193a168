// The measured closed-orbit import dialog offscreen: loads, the outcome texts, the plane switch, Cancel and the
// refusal of "Continue" unless the last load placed every reading.
#include "errorsui/Inpt_MCO.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/Globals.h"
#include "core/Layout.h"
#include "core/WindowRegistry.h"
#include "errorsui/ErrorsWindows.h"
#include "platform/FileAccess.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

// The orbit tables give a unit two slots, and this reads the odd one: unit 2 is at index 3, unit 6
// at index 11. Z below uses the same layout for the vertical table.
double X(int i) { return OrbitX[2 * i - 1]; }
double Z(int i) { return OrbitZ[2 * i - 1]; }

// Gives a test a seven-unit line with monitors in both planes, a session that answers boxes and
// dialogs from a queue, and a temporary folder for reading files. Answers are queued before the
// click that needs them, since the box opens inside that click.
class McoDialogTest : public testing::LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        session_ = std::make_unique<testing::Session>();
        testing::SetScreenSize(1024, 1024);
        ScaleToScreen();
        std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
        // D HPU D VPU D HPU D: horizontal monitors at 2 and 6, a vertical one at 4.
        for (const char* t : {"DRIFT", "HPU", "DRIFT", "VPU", "DRIFT", "HPU", "DRIFT"}) {
            // Units are numbered from 1, so the count is raised before it is used as an index. The
            // row copy comes first, so that the name, type and length set after it stand.
            const int i = ++UnitCount;
            CopyUnitRow(i, 0);
            // The name is the first letter of the type, so names repeat: four units are "D" and
            // two are "H". The tests therefore address units by number.
            UnitName[i] = std::string(t).substr(0, 1);
            UnitType[i] = t;
            UnitLength[i] = std::string(t) == "DRIFT" ? 1.0 : 0.0;
        }
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("latticor_mco_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        session_.reset();
        fs::remove_all(dir_);
    }
    // Binary mode writes the bytes as given, which matters for the cases about a missing line end.
    // The temporary stream closes at the end of its statement, so the file is complete when its
    // path is returned.
    std::string File(const std::string& name, const std::string& content) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // The handler is queued first because ExecMCO_Dlg runs the dialog modally and returns after
    // the handler has acted on it. The modal result comes back through the reference argument.
    int Run(std::function<void(TMCO_Dlg&)> answer) {
        session_->AnswerModal<TMCO_Dlg>(std::move(answer));
        int result = 0;
        ExecMCO_Dlg(nullptr, result);
        return result;
    }
    std::unique_ptr<testing::Session> session_;
    fs::path dir_;
};

TEST_F(McoDialogTest, ContinueIsRefusedUntilALoadPlacedEveryReading) {
    // The line has two horizontal monitors, so two readings fill it exactly and the three in the
    // next file are one too many.
    const std::string good = File("good.mco", "0.001,-0.002\n");
    const std::string more = File("more.mco", "0.001 0.002 0.003");
    const std::string bad = File("bad.mco", "0.001\n1-2\n");
    const std::string longer = File("long.mco", "0.001 " + std::string(40, '1'));
    // Two decimals against the three of the line before, and no line end: this could be the start
    // of a longer number.
    const std::string cut = File("cut.mco", "0.001\n-0.00");
    const int result = Run([&](TMCO_Dlg& d) {
        EXPECT_EQ(d.RadioGroup1->ItemIndex(), 0);
        EXPECT_TRUE(d.HorizontalReadings);
        EXPECT_EQ(d.StaticText1->Color(), TColor(0xCCFFFF));
        // No load yet.
        session_->AnswerMessageBox(IDOK);
        testing::Click(*d.ContinueBtn);
        EXPECT_EQ(d.ModalResult(), mrNone) << "the dialog stays open";
        // Each failing load: its own text in maroon, a box that names the file and the line, and Continue still
        // refused.
        struct Case {
            std::string file, text, box;
        };
        // The label text and the box text are separate columns because the cut file has a
        // different wording in the box.
        for (const Case& c : {Case{more, "More readings than monitors.", "More readings than monitors."},
                              Case{bad, "A reading is not a valid number.", "A reading is not a valid number."},
                              Case{longer, "A reading is longer than 32 characters.",
                                   "A reading is longer than 32 characters."},
                              Case{cut, "The last reading has no line end and not the form of the others: it may be cut.",
                                   FileStatusText(StatusLastLineOpen)}}) {
            session_->ClearMessages();
            session_->AnswerFileDialog(c.file);
            session_->AnswerMessageBox(IDOK);
            testing::Click(*d.LoadBtn);
            EXPECT_EQ(d.StaticText1->Caption(), c.text) << c.file;
            EXPECT_EQ(d.StaticText1->Font().Color(), clMaroon);
            EXPECT_TRUE(ShowsWhole(*d.StaticText1, c.text)) << c.text;
            // The files with too many readings and with the 40-digit number hold a single line;
            // the other two fail on their second line.
            const int line = c.file == more || c.file == longer ? 1 : 2;
            EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"FAULT"});
            EXPECT_EQ(session_->MessageTexts(),
                      std::vector<std::string>{c.box + "\r\nFile: " + c.file + "\r\nReading stopped at line " +
                                               std::to_string(line) + "."});
            // Continue opens a second box, which needs its own answer. The FAULT caption is still
            // in the list, so the refusal is looked up as the last entry.
            session_->AnswerMessageBox(IDOK);
            testing::Click(*d.ContinueBtn);
            EXPECT_EQ(d.ModalResult(), mrNone) << c.file;
            EXPECT_EQ(session_->MessageCaptions().back(), "CANNOT CONTINUE");
        }
        // Emptied here so that the check after the dialog covers just the good load and the
        // accepted Continue.
        session_->ClearMessages();
        // A successful load after failures hands the readings over.
        session_->AnswerFileDialog(good);
        testing::Click(*d.LoadBtn);
        EXPECT_EQ(d.StaticText1->Caption(), "Monitor readings succesfully loaded.");
        EXPECT_EQ(d.StaticText1->Font().Color(), clOlive);
        testing::Click(*d.ContinueBtn);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_TRUE(session_->MessageCaptions().empty());
    // Readings go to the monitors of the chosen plane in line order: the first to unit 2, the
    // second to unit 6. The vertical monitor at 4 stays at zero.
    EXPECT_EQ(X(2), 0.001);
    EXPECT_EQ(X(6), -0.002);
    EXPECT_EQ(Z(4), 0.0);
    EXPECT_EQ(Settings.OrbitPath, good);
}

// A file that cannot be read keeps its outcome text, and a box names the file and the system's reason; a FIFO
// without a writer is refused at once.
TEST_F(McoDialogTest, AFileThatCannotBeReadIsNamedWithTheReason) {
    // Opening a FIFO for reading normally blocks until a writer appears, so a load that simply
    // opened it would hang the test.
    const testing::FifoWithoutWriter fifo((dir_ / "fifo.mco").string());
    const std::string folder = (dir_ / "folder.mco").string(), missing = (dir_ / "missing.mco").string();
    fs::create_directories(folder);
    const struct {
        std::string file, reason;
    } cases[] = {{missing, "No such file or directory."},
                 {folder, "Is a directory."},
                 {fifo.Path(), "This is not a regular file (it is a device, a FIFO or a socket): only regular files "
                               "are read and written."}};
    Run([&](TMCO_Dlg& d) {
        for (const auto& c : cases) {
            session_->ClearMessages();
            session_->AnswerFileDialog(c.file);
            session_->AnswerMessageBox(IDOK);
            testing::Click(*d.LoadBtn);
            EXPECT_EQ(d.StaticText1->Caption(), "File manipulation error.") << c.file;
            EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"FAULT"}) << c.file;
            // Nothing was read from these files, so the box has no "Reading stopped at line" part,
            // unlike the faults in a file's content.
            EXPECT_EQ(session_->MessageTexts(), std::vector<std::string>{c.reason + "\r\nFile: " + c.file});
        }
        testing::Click(*d.CancelBtn);
    });
}

TEST_F(McoDialogTest, AChangeOfPlaneOrCancelDiscardsTheReadings) {
    const std::string one = File("one.mco", "0.004\n");
    const std::string two = File("two.mco", "0.001 0.002\n");
    const int result = Run([&](TMCO_Dlg& d) {
        session_->AnswerFileDialog(two);
        testing::Click(*d.LoadBtn);
        ASSERT_EQ(X(6), 0.002);
        // Setting the index acts at once: the tables and the label are checked without processing
        // events in between.
        d.RadioGroup1->SetItemIndex(1);
        EXPECT_EQ(X(2), 0.0);
        EXPECT_EQ(X(6), 0.0);
        EXPECT_EQ(d.StaticText1->Caption(), "");
        session_->AnswerMessageBox(IDOK);
        testing::Click(*d.ContinueBtn);
        EXPECT_EQ(d.ModalResult(), mrNone) << "the plane change left nothing to hand over";
        // The vertical plane has one monitor.
        session_->AnswerFileDialog(one);
        testing::Click(*d.LoadBtn);
        EXPECT_FALSE(d.HorizontalReadings);
        EXPECT_EQ(Z(4), 0.004);
        // A cancelled file dialog replaces the earlier text and counts as no load.
        session_->CancelFileDialog();
        testing::Click(*d.LoadBtn);
        EXPECT_EQ(d.StaticText1->Caption(), "File not opened. User abort");
        EXPECT_EQ(d.StaticText1->Font().Color(), clMaroon);
        // The vertical load before the cancelled one had succeeded, yet Continue is refused: the
        // outcome of the latest attempt decides.
        session_->AnswerMessageBox(IDOK);
        testing::Click(*d.ContinueBtn);
        EXPECT_EQ(d.ModalResult(), mrNone);
        testing::SaveWindowPng(d, std::string(LATTICOR_SCREENSHOT_DIR) + "/mco_dialog.png");
        testing::Click(*d.CancelBtn);
    });
    EXPECT_EQ(result, mrCancel);
    // The reading 0.004 was placed here by the vertical load, so the zero shows a real clearing
    // and not a table that was never filled.
    EXPECT_EQ(Z(4), 0.0) << "Cancel clears the orbit tables";
}

TEST_F(McoDialogTest, TheLauncherRunsTheDialog) {
    RegisterErrorsWindows();
    ASSERT_TRUE(LauncherRegistered("ExecMCO_Dlg"));
    session_->AnswerModal<TMCO_Dlg>([](TMCO_Dlg& d) { testing::Click(*d.CancelBtn); });
    EXPECT_EQ(RunLauncher("ExecMCO_Dlg", nullptr), mrCancel);
    // The registry outlives the test, so it is emptied to keep these registrations from reaching
    // later tests in the same process.
    ClearWindowRegistry();
}

}  // namespace
}  // namespace latticor
