// The "SAVE FIRST?" question on Quit, Open, New and Purge: when it is asked and when not, what each answer
// does, a failed save after Yes, a cancelled purge, and the beam dialogs' cancels that stop the command.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "beamui/ConfirmI.h"
#include "beamui/Dlg__KEM.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/FiledLattice.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/OrbitAxis.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "platform/FileAccess.h"
#include "core/Startup.h"
#include "core/TextFileIO.h"
#include "core/WindowRegistry.h"
#include "frame/MainAnalysis.h"
#include "frame/Notebook.h"
#include "optics/ElementMatrices.h"
#include "frame/UserTitl.h"
#include "frame/Wnd_Main.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

#include "FileCommandFixture.h"
#include "MainWindowFixture.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;

using FileCommandTest = testing::FileCommandFixture;

TEST_F(FileCommandTest, QuitAsksToSaveAndEachAnswerDoesWhatItSays) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("ring.lat"));
    const double changed = QuadK[1] * 1.25;
    QuadK[1] = changed;  // a unit changed since the file was read
    const std::string saved = Path("saved.lat");

    // Cancel keeps the program and the change.
    session_->AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(testing::ClickMenu(*W().Quit_QUARN));
    EXPECT_EQ(session_->Messages().back().Caption, "SAVE FIRST?");
    EXPECT_EQ(session_->Messages().back().Text, "Before closing, would you like to save this lattice and Notebook?");
    EXPECT_EQ(WorkingWindow.view(), "main");
    EXPECT_TRUE(W().Visible());
    EXPECT_EQ(QuadK[1], changed);

    // The close box asks the same; Yes, then a cancelled save dialog, then No to "Quit anyway?" stays.
    session_->AnswerMessageBoxes({IDYES, IDNO});
    session_->CancelFileDialog();
    testing::CloseBox(W());
    EXPECT_EQ(session_->Messages().back().Caption, "SAVE NOT COMPLETED");
    EXPECT_EQ(WorkingWindow.view(), "main");
    EXPECT_TRUE(W().Visible());

    // Yes writes the lattice, then quits.
    session_->AnswerMessageBox(IDYES);
    session_->AnswerFileDialog(saved, 1);
    ASSERT_TRUE(testing::ClickMenu(*W().Quit_QUARN));
    EXPECT_EQ(WorkingWindow.view(), "quit");
    ASSERT_TRUE(fs::exists(saved));
    int status = -1;
    ReadLatticeFile(saved, status, false);
    ASSERT_EQ(status, 0);
    ExpectClose(QuadK[1], changed, 1e-14, 0, "15 significant digits in the file");
}

// A lattice as its file holds it loses nothing when another is opened or the program quits: whether it came by
// the Open dialog or the recent files, or was saved since, nothing is asked. A change of a unit, of the beam or
// of the notebook brings the question back, and so does an undone change no more than a change kept.
TEST_F(FileCommandTest, ALatticeAsItsFileHoldsItIsGivenUpWithoutAQuestion) {
    OpenMainWindow();
    const std::string first = CopyOfExample("first.lat"), second = CopyOfExample("second.lat");
    OpenThroughDialog(first);
    OpenThroughDialog(second);
    struct Road {
        const char* Name;
        std::function<void()> Open;
    };
    const Road roads[] = {
        {"Open dialog", [&] { OpenThroughDialog(first); }},
        {"recent files", [&] {
             ASSERT_EQ(W().ROF[1]->Caption(), first);
             ASSERT_TRUE(testing::ClickMenu(*W().ROF[1]));
         }},
        {"saved since", [&] {
             OpenThroughDialog(first);
             QuadK[1] *= 1.5;
             session_->AnswerFileDialog(first, 1);
             session_->AnswerMessageBox(IDYES);  // replace the file
             ASSERT_TRUE(testing::ClickMenu(*W().SaveAsFile));
             ASSERT_EQ(DisplayCode.view(), "S");
             W().ShowLatticeTable();  // the code of the saved lattice gives way to that of its table
         }},
    };
    struct Change {
        const char* Name;
        std::function<void()> Make;
    };
    const Change changes[] = {
        {"a unit", [] { UnitLength[2] *= 1.25; }},
        {"a unit's exit face", [] { SetFaceFringeInts(3, FringeInt[3], FringeInt[3] + 0.25); }},
        {"the beam", [] { EmittanceX[1] *= 2; }},
        {"the notebook", [] { NotebookLines.push_back("a note"); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.Name);
        // The other lattice is the one in memory: the road's open gives it up as its file holds it.
        std::size_t asked = session_->Messages().size();
        OpenThroughDialog(second);
        EXPECT_EQ(session_->Messages().size(), asked) << "the lattice left was its file's";
        road.Open();
        ASSERT_EQ(LatticeName.view(), "first");
        asked = session_->Messages().size();
        OpenThroughDialog(second);
        EXPECT_EQ(session_->Messages().size(), asked) << "the lattice just opened was left as it was";
        for (const Change& change : changes) {
            SCOPED_TRACE(change.Name);
            change.Make();
            session_->AnswerMessageBox(IDCANCEL);
            ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
            ASSERT_EQ(session_->Messages().size(), asked + 1);
            EXPECT_EQ(session_->Messages().back().Caption, "SAVE FIRST?");
            asked = session_->Messages().size();
            session_->AnswerMessageBox(IDNO);
            OpenThroughDialog(second);  // the change given up, the file read again
            ASSERT_EQ(session_->Messages().size(), asked + 1);
            asked = session_->Messages().size();
        }
    }
    // Quitting after an open asks nothing either.
    const std::size_t asked = session_->Messages().size();
    ASSERT_TRUE(testing::ClickMenu(*W().Quit_QUARN));
    EXPECT_EQ(session_->Messages().size(), asked);
    EXPECT_EQ(WorkingWindow.view(), "quit");
}

// After a save, every change of what the lattice file holds brings the question back, on Quit, Open, New and
// Purge alike, whatever the display code says; a change made and undone, a dialog cancelled or left without a
// change and a look at the notebook bring nothing.
TEST_F(FileCommandTest, AfterASaveEveryChangeOfWhatTheFileHoldsBringsTheQuestionBack) {
    RegisterWorkingWindow("edit", [](TComponent*) -> TForm* { return nullptr; });
    auto notebook = MakeForm<TNotebookWnd>(nullptr);
    NotebookWnd = notebook.get();
    OpenMainWindow();
    const std::string file = CopyOfExample("saved.lat");
    OpenThroughDialog(file);
    const std::string notes = Path("notes.txt");
    std::ofstream(notes, std::ios::binary) << "a page of notes\r\nfrom another file\r\n";
    auto save = [&] {
        ASSERT_TRUE(testing::ClickMenu(*W().SaveFile));
        ASSERT_EQ(DisplayCode.view(), "S");
    };
    const int bend = [] {
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitType[i] == "SBEND") return i;
        return 0;
    }();
    ASSERT_GT(bend, 0);
    struct Change {
        const char* Name;
        std::function<void()> Make;
    };
    const Change changes[] = {
        {"a unit", [] { UnitLength[2] *= 1.25; }},
        {"the beam, by its dialog", [&] {
             session_->AnswerModal<TIonConfirmDlg>([&](TIonConfirmDlg& d) {
                 session_->AnswerModal<TKEMDlg>([](TKEMDlg& k) {
                     testing::TypeText(*k.Edit1, "2.5");
                     testing::Click(*k.OKBtn);
                 });
                 testing::Click(*d.Button2);
                 testing::Click(*d.ContinueBtn);
             });
             ASSERT_TRUE(testing::ClickMenu(*W().SetPartKEM));
             ASSERT_EQ(KinEnergy[1], 2.5);
         }},
        {"the entry emittance", [] { EmittanceX[1] *= 2; }},
        {"the entry Twiss functions of a line", [] {
             TreatedAs = "transfer line";
             BetaX[1] += 0.5;
         }},
        {"an auxiliary set", [] {
             TEddySet e = ClearedEddySet();
             e.Name = UnitName[2];
             e.TypeKey = UnitType[2];
             e.UnitIndex = 2;
             AuxEddySets[FreeEddySet()] = e;
         }},
        {"an orbit path", [bend] {
             AxisOffset[2 * bend - 1] = 1e-3;
             AxisMagnet[2 * bend - 1] = BendAngleX[bend];
             AxisMagnet[2 * bend] = UnitLength[bend];
             AxisMomentum[bend] = 1.0;
             TieAxisPathToRow(bend);
             ASSERT_TRUE(AxisPathUsable(bend));
         }},
        {"the notebook, typed", [&] {
             notebook->Show();
             testing::TypeText(*notebook->RichEdit1, "a note", false);
         }},
        {"the notebook, replaced by its Open", [&] {
             notebook->Show();
             session_->AnswerFileDialog(notes);
             ASSERT_TRUE(testing::ClickMenu(*notebook->OpenFile));
             ASSERT_EQ(NotebookLines.front(), "a page of notes");
         }},
        {"the title, by its dialog", [&] {
             session_->AnswerModal<TUsrTitle>([](TUsrTitle& d) {
                 testing::TypeText(*d.Edit1, "Another title");
                 testing::Click(*d.OKButton);
             });
             testing::Click(*W().PaintHeader2, 100, 50);
             ASSERT_EQ(UserTitle.view(), "Another title");
         }},
    };
    struct Command {
        const char* Name;
        TMenuItem* Item;
        const char* Question;
    };
    const Command commands[] = {
        {"Quit", W().Quit_QUARN, "Before closing, would you like to save this lattice and Notebook?"},
        {"Open", W().OpenFile, "Before opening a new file, would you like to save this lattice and Notebook?"},
        {"New", W().NewFile, "Before creating a new file, would you like to save this lattice and Notebook?"},
        {"Purge", W().XpurgeMem, "Before purging the memory, would you like to save this lattice and Notebook?"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.Name);
        save();
        ASSERT_TRUE(session_->Messages().empty());
        change.Make();
        for (const Command& command : commands) {
            SCOPED_TRACE(command.Name);
            session_->ClearMessages();
            session_->AnswerMessageBox(IDCANCEL);
            ASSERT_TRUE(testing::ClickMenu(*command.Item));
            ASSERT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE FIRST?"});
            EXPECT_EQ(session_->Messages()[0].Text, command.Question);
            EXPECT_TRUE(StatusFlags[LatticePresent]) << "Cancel keeps the lattice";
            EXPECT_EQ(WorkingWindow.view(), "main");
        }
        session_->ClearMessages();
    }

    // What changes nothing a save writes asks nothing: a change undone, the beam dialog closed by Esc, the title
    // dialog left as it was, the notebook shown and hidden, another table.
    save();
    const std::size_t dialogs = session_->ModalCaptions().size();
    const double length = UnitLength[2];
    UnitLength[2] = 2 * length;
    UnitLength[2] = length;
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { testing::PressKey(d, VK_ESCAPE); });
    ASSERT_TRUE(testing::ClickMenu(*W().SetPartKEM));
    session_->AnswerModal<TUsrTitle>([](TUsrTitle& d) { testing::Click(*d.OKButton); });
    testing::Click(*W().PaintHeader2, 100, 50);
    notebook->Show();
    notebook->Hide();
    W().ShowLatticeTable();
    ASSERT_EQ(session_->ModalCaptions().size(), dialogs + 2);
    session_->ClearMessages();
    session_->CancelFileDialog();
    ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
    EXPECT_TRUE(session_->MessageCaptions().empty()) << "Open";
    ASSERT_TRUE(testing::ClickMenu(*W().XpurgeMem));
    EXPECT_TRUE(session_->MessageCaptions().empty()) << "Purge";
    EXPECT_FALSE(StatusFlags[LatticePresent]);
    OpenThroughDialog(file);
    ASSERT_TRUE(StatusFlags[LatticePresent]);
    ASSERT_TRUE(testing::ClickMenu(*W().Quit_QUARN));
    EXPECT_TRUE(session_->MessageCaptions().empty()) << "Quit";
    EXPECT_EQ(WorkingWindow.view(), "quit");
    NotebookWnd = nullptr;
}

// Esc and the close box of the beam-ion confirmation give its cancel result: the command that asked stops, the
// ion stays unconfirmed, and nothing is asked at the next Open. Continue goes on with the ion confirmed, which is
// no change of the lattice either.
TEST_F(FileCommandTest, EscAtTheBeamIonConfirmationStopsTheCommand) {
    OpenMainWindow();
    const std::string file = CopyOfExample("ring.lat");
    OpenThroughDialog(file);
    ASSERT_FALSE(BeamIonConfirmed);
    ASSERT_TRUE(W().MatrixCalc->Enabled());
    struct Case {
        const char* Name;
        std::function<void(TIonConfirmDlg&)> Answer;
        bool GoesOn;
    };
    const Case cases[] = {
        {"Esc", [](TIonConfirmDlg& d) { testing::PressKey(d, VK_ESCAPE); }, false},
        {"close box", [](TIonConfirmDlg& d) { testing::CloseBox(d); }, false},
        {"Continue", [](TIonConfirmDlg& d) { testing::Click(*d.ContinueBtn); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        session_->AnswerModal<TIonConfirmDlg>(c.Answer);
        ASSERT_TRUE(testing::ClickMenu(*W().MatrixCalc));
        EXPECT_EQ(session_->ModalCaptions().back(), "CONFIRM BEAM ION");
        EXPECT_EQ(BeamIonConfirmed, c.GoesOn);
        EXPECT_EQ(StatusFlags[MatricesValid], c.GoesOn);
        EXPECT_EQ(TableId, c.GoesOn ? 2 : 1);
        session_->CancelFileDialog();
        ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
        EXPECT_TRUE(session_->MessageCaptions().empty());
    }
}

// An energy set in "SET/CHANGE BEAM ION AND ENERGY" and the dialog then left by its close box: the command does
// nothing on that cancel, so the energy is the one the matrices in memory were made for, and they stay valid.
TEST_F(FileCommandTest, TheCloseBoxOfTheBeamCommandLeavesTheBeamTheResultsWereMadeFor) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("ring.lat"));
    session_->AnswerModal<TIonConfirmDlg>([](TIonConfirmDlg& d) { testing::Click(*d.ContinueBtn); });
    ASSERT_TRUE(testing::ClickMenu(*W().MatrixCalc));
    ASSERT_TRUE(StatusFlags[MatricesValid]);
    // The longitudinal terms depend on the energy, whatever the units' definitions.
    const auto r56 = [] {
        std::vector<double> v;
        for (int i = 1; i <= UnitCount; ++i) v.push_back(R56[i]);
        return v;
    };
    const double E0 = KinEnergy[1];
    const std::vector<double> made = r56();
    session_->AnswerModal<TIonConfirmDlg>([&](TIonConfirmDlg& d) {
        session_->AnswerModal<TKEMDlg>([](TKEMDlg& k) {
            testing::TypeText(*k.Edit1, "2.5");
            testing::Click(*k.OKBtn);
        });
        testing::Click(*d.Button2);
        EXPECT_EQ(KinEnergy[1], 2.5);
        testing::CloseBox(d);
    });
    ASSERT_TRUE(testing::ClickMenu(*W().SetPartKEM));
    EXPECT_EQ(session_->PendingModalAnswers(), 0);
    EXPECT_EQ(KinEnergy[1], E0);
    EXPECT_TRUE(StatusFlags[MatricesValid]);
    ElemMatrices(false);
    EXPECT_EQ(r56(), made) << "the matrices in memory are those of the beam";
    EXPECT_TRUE(BeamIonConfirmed);
}

// A purge that the user cancels leaves the lattice, and its changes, for the next question: no code of a purge
// is set on it.
TEST_F(FileCommandTest, ACancelledPurgeLeavesTheLatticeUnsaved) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("ring.lat"));
    ForgetLatticeFiled();  // a lattice no file holds, as one decoded from another format
    SetDisplayCode("O");
    session_->AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(testing::ClickMenu(*W().XpurgeMem));
    ASSERT_TRUE(StatusFlags[LatticePresent]);
    EXPECT_NE(DisplayCode.view(), "X");
    session_->ClearMessages();
    session_->AnswerMessageBox(IDCANCEL);
    ASSERT_TRUE(testing::ClickMenu(*W().Quit_QUARN));
    EXPECT_EQ(session_->MessageCaptions(), std::vector<std::string>{"SAVE FIRST?"});
    EXPECT_EQ(WorkingWindow.view(), "main");
}

TEST_F(FileCommandTest, QuitWithoutSavingWritesNothing) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("ring.lat"));
    QuadK[1] *= 2;
    session_->AnswerMessageBox(IDNO);
    testing::CloseBox(W());
    EXPECT_EQ(WorkingWindow.view(), "quit");
    EXPECT_EQ(fs::directory_iterator(dir_) == fs::directory_iterator(), false);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
    EXPECT_EQ(files, 1) << "only the copy that was opened";
}

TEST_F(FileCommandTest, NothingIsAskedWithoutALatticeOrAfterASaveOrPurge) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("ring.lat"));
    // Purging asks once; the second purge asks nothing and clears nothing more.
    NotebookLines = {"a note"};
    session_->AnswerMessageBox(IDNO);
    ASSERT_TRUE(testing::ClickMenu(*W().XpurgeMem));
    EXPECT_EQ(session_->Messages().back().Text,
              "Before purging the memory, would you like to save this lattice and Notebook?");
    EXPECT_FALSE(StatusFlags[LatticePresent]);
    EXPECT_EQ(UnitCount, 0);
    EXPECT_TRUE(NotebookLines.empty());
    const std::size_t asked = session_->Messages().size();
    ASSERT_TRUE(testing::ClickMenu(*W().XpurgeMem));
    EXPECT_EQ(session_->Messages().size(), asked);
    // With no lattice the quit asks nothing.
    ASSERT_TRUE(testing::ClickMenu(*W().Quit_QUARN));
    EXPECT_EQ(session_->Messages().size(), asked);
    EXPECT_EQ(WorkingWindow.view(), "quit");
}

TEST_F(FileCommandTest, YesWithAFailedSaveAsksWhetherToGoOn) {
    OpenMainWindow();
    OpenThroughDialog(CopyOfExample("one.lat"));
    const int N = UnitCount;
    UnitLength[1] *= 1.5;  // a change since the open, which the question is about
    // Yes, the save dialog cancelled, then No: Open is abandoned and the lattice kept.
    session_->AnswerMessageBoxes({IDYES, IDNO});
    session_->CancelFileDialog();
    ASSERT_TRUE(testing::ClickMenu(*W().OpenFile));
    EXPECT_EQ(session_->Messages().back().Caption, "LATTICE NOT SAVED");
    EXPECT_EQ(session_->Messages().back().Text, "Input new file anyway?");
    EXPECT_EQ(UnitCount, N);
    EXPECT_TRUE(StatusFlags[LatticePresent]);
}

}  // namespace
}  // namespace latticor
