// Forms and controls driven offscreen through the test API: placement, drawing from handlers, modal dialogs,
// message boxes, exceptions in handlers, the event orders, keys, menus and the smaller controls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/MessageBox.h"
#include "platform/System.h"
#include "platform/Testing.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;
using testing::Session;

// A small working window: two panels, a paint box inside the second, an edit.
class TSketchForm : public TForm {
public:
    TPanel* Toggle;
    TPanel* Frame;
    // Child of Frame, so its bounds count from Frame's corner: (2, 2) there is (44, 192) in the
    // form.
    TPaintBox* Sheet;
    TEdit* Edit1;
    // What Sheet's mouse handlers saw, in order of arrival; a test that replaces one of those
    // handlers loses its entries here.
    std::vector<std::string> Events;

    explicit TSketchForm(TComponent* owner) : TForm(owner) {
        SetCaption("SKETCH");
        SetClientWidth(400);
        SetClientHeight(300);
        Toggle = new TPanel(this);
        Toggle->SetBounds(0, 150, 42, 40);
        Toggle->SetCaption("Grid");
        Frame = new TPanel(this);
        Frame->SetBounds(42, 190, 250, 100);
        // The first argument is the owner, which frees the control, the second the parent it is
        // placed in. The controls made with the form alone sit directly on the form.
        Sheet = new TPaintBox(this, Frame);
        Sheet->SetBounds(2, 2, 246, 96);
        Sheet->Font().SetColor(clNavy);
        Sheet->Font().SetHeight(-13);
        Edit1 = new TEdit(this);
        Edit1->SetBounds(300, 10, 90, 22);
        Sheet->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
            Events.push_back(s.Contains(ssDouble) ? "down+double" : "down");
            // Draws at once into the paint box's picture, outside any OnPaint. The number comes
            // from an integer division: x = 150 gives 1 + 4, "cell 5", and x = 20 gives 0 + 4,
            // "cell 4".
            if (b == mbLeft) Sheet->Canvas().TextOut(x, y, "cell " + std::to_string(x / 100 + 4));
        };
        Sheet->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { Events.push_back("up"); };
        Sheet->OnClick = [this](TObject*) { Events.push_back("click"); };
        Sheet->OnDblClick = [this](TObject*) { Events.push_back("dblclick"); };
        Toggle->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { Toggle->SetBevelOuter(bvLowered); };
        // The bevel is raised before the throw, so a test can tell from it that the handler ran as
        // far as the exception. Tests that click Toggle need an answer queued for the message box
        // that follows, or a handler of their own here.
        Toggle->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) {
            Toggle->SetBevelOuter(bvRaised);
            throw std::out_of_range("Range check error");
        };
    }
};

// An input dialog whose OK handler keeps it open on a bad entry.
class TEntryDlg : public TForm {
public:
    TEdit* Edit1;
    TButton* OKBtn;
    TButton* CancelBtn;
    // Written only when OK accepts the entry, so it stays 0 after a cancel or a bad entry.
    int Value = 0;

    explicit TEntryDlg(TComponent* owner) : TForm(owner) {
        SetCaption("GO  TO ...");
        SetBorderStyle(bsDialog);
        SetClientWidth(240);
        SetClientHeight(90);
        Edit1 = new TEdit(this);
        Edit1->SetBounds(10, 10, 100, 22);
        Edit1->SetMaxLength(5);
        OKBtn = new TButton(this);
        OKBtn->SetCaption("OK");
        // Enter pressed in the edit reaches OnClick below through this. The button has no modal
        // result of its own, since the handler decides whether the dialog may close.
        OKBtn->SetDefault(true);
        OKBtn->SetBounds(10, 50, 75, 25);
        CancelBtn = new TButton(this);
        CancelBtn->SetCaption("Cancel");
        CancelBtn->SetCancel(true);
        CancelBtn->SetModalResult(mrCancel);
        CancelBtn->SetBounds(100, 50, 75, 25);
        OKBtn->OnClick = [this](TObject*) {
            try {
                std::size_t used = 0;
                // Throws std::invalid_argument where no number starts and std::out_of_range where
                // it does not fit an int; both are std::logic_error, so the one catch below takes
                // them.
                int v = std::stoi(Edit1->Text(), &used);
                // std::stoi stops quietly at the first character that is no digit: "4x" gives v =
                // 4 with used = 1 against a size of 2, and is refused here.
                if (used != Edit1->Text().size()) throw std::invalid_argument("trailing");
                Value = v;
                SetModalResult(mrOk);
            } catch (const std::logic_error&) {
                MessageBox("Cannot decipher integer number.", "PLEASE RE-EDIT", MB_OK | MB_ICONERROR);
                // The modal result is left at mrNone, which is what keeps the dialog open; the
                // focus returns to the field to be corrected.
                Edit1->SetFocus();
            }
        };
        // Set in the constructor but run after it: the text is "1" by the time MakeForm returns.
        // So a dialog answered with Enter alone has a valid entry and ends with mrOk.
        OnCreate = [this](TObject*) { Edit1->SetText("1"); };
    }
};

TEST(Forms, PlacesControlsAtTheirPixelPositions) {
    Session session;
    auto form = MakeForm<TSketchForm>(nullptr);
    form->Show();
    testing::ProcessEvents();
    EXPECT_EQ(form->ClientWidth(), 400);
    EXPECT_EQ(form->ClientHeight(), 300);
    // Rect takes edges, not sizes: the sheet's right edge is 2 + 246 = 248 and its bottom 2 + 96 =
    // 98; for Frame they are 42 + 250 = 292 and 190 + 100 = 290.
    EXPECT_EQ(form->Sheet->BoundsRect(), Rect(2, 2, 248, 98));
    EXPECT_EQ(form->Frame->BoundsRect(), Rect(42, 190, 292, 290));
    // Differences of screen positions are compared, so the place the window gets on the screen
    // does not matter.
    TPoint frameOrigin = form->Frame->ClientToScreen({0, 0});
    TPoint sheetOrigin = form->Sheet->ClientToScreen({0, 0});
    TPoint formOrigin = form->ClientToScreen({0, 0});
    EXPECT_EQ(sheetOrigin.X - frameOrigin.X, 2);
    EXPECT_EQ(sheetOrigin.Y - frameOrigin.Y, 2);
    EXPECT_EQ(frameOrigin.X - formOrigin.X, 42);
    EXPECT_EQ(frameOrigin.Y - formOrigin.Y, 190);
    EXPECT_EQ(form->Sheet->Canvas().Width(), 246) << "the paint box's picture has its size";
    EXPECT_EQ(form->Sheet->Font().Color(), clNavy);
    EXPECT_EQ(form->Edit1->Font().Name(), form->Font().Name()) << "fonts follow the parent until set";
}

// A form freed in a test leaves no window behind once the test's session ends: the window it kept for the keys
// still on their way goes then, as it goes in the program with the next turn of the message loop.
TEST(Forms, FreedFormsLeaveNoWindowOnceTheSessionEnds) {
    // Stays open over the whole test, so that the end of the inner session is the one event
    // between the two counts.
    Session outer;
    // The windows that earlier tests freed go with the first session that ends: count from there.
    { Session settle; }
    testing::ProcessEvents();
    const int before = testing::WindowCount();
    {
        // The count is compared after this block, since the windows kept for keys on their way go
        // when this session ends.
        Session inner;
        // Freed while shown, and freed once hidden (its window already off the screen).
        for (const bool hiddenFirst : {false, true, false, true}) {
            // Made with plain new and no owner, so that the delete below decides the moment at
            // which the form goes.
            auto* form = new TSketchForm(nullptr);
            form->Show();
            testing::ProcessEvents();
            if (hiddenFirst) {
                form->Hide();
                testing::ProcessEvents();
            }
            delete form;
        }
    }
    EXPECT_EQ(testing::WindowCount(), before);
}

TEST(Forms, MouseHandlerDrawsIntoThePaintBoxOutsideAnyPaint) {
    Session session;
    auto form = MakeForm<TSketchForm>(nullptr);
    int paints = 0;
    form->Sheet->OnPaint = [&](TObject*) { ++paints; };
    form->Show();
    testing::ProcessEvents();
    // Showing the form may paint by itself, so the count is taken after that and only the
    // difference is judged.
    int paintsBefore = paints;
    testing::Click(*form->Sheet, 150, 20);
    // The second click lands in the first hundred pixels and logs "cell 4", with the sheet's font
    // height of -13 and its navy colour.
    testing::Click(*form->Sheet, 20, 60);
    const auto& log = form->Sheet->Canvas().TextLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].Text, "cell 5");
    EXPECT_EQ(log[0].X, 150);
    EXPECT_EQ(log[0].Y, 20);
    EXPECT_EQ(log[1].Text, "cell 4");
    EXPECT_EQ(log[1].FontHeight, -13);
    EXPECT_EQ(log[1].Color, clNavy);
    EXPECT_EQ(paints, paintsBefore) << "drawing from a mouse handler needs no paint event";
    // The first point lies 2 right of and 6 below the origin of the first text at (150, 20),
    // inside its first letter; the second lies below both texts, on the background.
    EXPECT_NE(form->Sheet->Canvas().Pixel(152, 26), form->Sheet->Canvas().Pixel(152, 80))
        << "the text is in the picture";
    // The counterpart to the clicks above: a paint has to be asked for, and it runs when the
    // events are processed.
    form->Sheet->Invalidate();
    testing::ProcessEvents();
    EXPECT_GT(paints, paintsBefore) << "a repaint request runs OnPaint";
}

TEST(Forms, DoubleClickArrivesInTheFrameworksOrder) {
    Session session;
    auto form = MakeForm<TSketchForm>(nullptr);
    form->Show();
    testing::DoubleClick(*form->Sheet, 10, 10);
    // Both presses carry the left button, so the mouse-down handler draws twice, the second time
    // for the press marked as double.
    EXPECT_EQ(form->Sheet->Canvas().Texts().size(), 2u);
    // The click comes before the up of the first press. The second press brings the double click
    // ahead of its own down, and no second click.
    EXPECT_EQ(form->Events, (std::vector<std::string>{"down", "click", "up", "dblclick", "down+double", "up"}));
}

TEST(Forms, DragKeepsTheMouseCapturedBeyondTheControl) {
    Session session;
    auto form = MakeForm<TSketchForm>(nullptr);
    std::vector<TPoint> moves;
    // Replaces the form's own handler and keeps just the moves made with the left button held.
    form->Sheet->OnMouseMove = [&](TObject*, TShiftState s, int x, int y) {
        if (s.Contains(ssLeft)) moves.push_back({x, y});
    };
    TPoint up;
    form->Sheet->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int y) { up = {x, y}; };
    form->Show();
    // Two steps over a way of (-130, 90) make (-65, 45) each: (35, 95) and then (-30, 140). The
    // last point is outside the 246 by 96 sheet, yet it still arrives there, in the sheet's own
    // coordinates.
    testing::Drag(*form->Sheet, {100, 50}, {-30, 140}, 2);
    EXPECT_EQ(moves, (std::vector<TPoint>{{35, 95}, {-30, 140}}));
    EXPECT_EQ(up, Point(-30, 140));
}

TEST(Forms, ModalDialogStaysOpenOnABadEntryAndClosesWithOk) {
    Session session;
    auto dlg = MakeForm<TEntryDlg>(nullptr);
    EXPECT_EQ(dlg->Edit1->Text(), "1") << "OnCreate ran after the constructor";
    // ShowModal does not return until the dialog closes, so the answers are queued before it. This
    // one is used up by the box that the first modal answer provokes.
    session.AnswerMessageBox(IDOK);
    // The bad entry leaves the dialog open, so ShowModal goes on to the next queued answer instead
    // of returning.
    session.AnswerModal<TEntryDlg>([&](TEntryDlg& d) {
        testing::TypeText(*d.Edit1, "4x");
        testing::Click(*d.OKBtn);
        EXPECT_EQ(d.ModalResult(), mrNone);
        EXPECT_TRUE(d.Edit1->Focused()) << "the focus is back on the faulty field";
    });
    session.AnswerModal<TEntryDlg>([&](TEntryDlg& d) {
        EXPECT_TRUE(d.Visible()) << "still open for the second answer";
        // The typed text takes the place of "4x"; of its seven characters the edit keeps the first
        // five.
        testing::TypeText(*d.Edit1, "1234567");
        EXPECT_EQ(d.Edit1->Text(), "12345") << "at most 5 characters";
        testing::PressKey(*d.Edit1, VK_RETURN);
    });
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    EXPECT_EQ(dlg->Value, 12345);
    EXPECT_FALSE(dlg->Visible());
    ASSERT_EQ(session.Messages().size(), 1u);
    EXPECT_EQ(session.Messages()[0].Caption, "PLEASE RE-EDIT");
    EXPECT_EQ(session.Messages()[0].Text, "Cannot decipher integer number.");
    // A caption is recorded for each answer given, so the one ShowModal call with two answers
    // shows up twice.
    EXPECT_EQ(session.ModalCaptions(), (std::vector<std::string>{"GO  TO ...", "GO  TO ..."}));
}

TEST(Forms, CancelCloseBoxAndCloseQueryDecideTheModalResult) {
    Session session;
    auto dlg = MakeForm<TEntryDlg>(nullptr);
    session.AnswerModal([](TForm& f) { testing::PressKey(f, VK_ESCAPE); });
    EXPECT_EQ(dlg->ShowModal(), mrCancel);
    // The same form is shown modally a second time; a finished run does not use it up.
    session.AnswerModal([](TForm& f) { testing::CloseBox(f); });
    EXPECT_EQ(dlg->ShowModal(), mrCancel) << "the close box gives 2";

    bool allow = false;
    // Reads allow at the moment of the query: the first click below is refused, while the second
    // answer sets allow before it clicks.
    dlg->OnCloseQuery = [&](TObject*, bool& can) { can = allow; };
    session.AnswerModal<TEntryDlg>([&](TEntryDlg& d) { testing::Click(*d.CancelBtn); });
    session.AnswerModal<TEntryDlg>([&](TEntryDlg& d) {
        allow = true;
        testing::Click(*d.CancelBtn);
    });
    EXPECT_EQ(dlg->ShowModal(), mrCancel);
    EXPECT_EQ(session.PendingModalAnswers(), 0) << "the refused close kept the dialog for the second answer";

    // The query passes by now, since allow stayed true, so it is OnClose that refuses. One answer
    // is queued; when it has closed nothing, ShowModal has none left and throws.
    dlg->OnClose = [](TObject*, TCloseAction& a) { a = caNone; };
    session.AnswerModal<TEntryDlg>([&](TEntryDlg& d) { testing::Click(*d.CancelBtn); });
    EXPECT_THROW(dlg->ShowModal(), UnansweredDialog) << "OnClose refused and no answer is left";
    // The exception must leave the form as an ordinary end would, hidden and no longer modal.
    EXPECT_FALSE(dlg->Visible());
    EXPECT_FALSE(dlg->Modal());
}

// Esc in a dialog without a cancel button (the user-title box, a cell's entry box) acts as its close box: the
// dialog closes with Cancel, unless its close handlers keep it open; a window that is not modal keeps it.
TEST(Forms, EscWithoutACancelButtonActsAsTheCloseBox) {
    struct Case {
        const char* what;
        bool cancelButton;
        bool closeAllowed;
    };
    const Case cases[] = {
        {"a cancel button", true, true},
        {"no cancel button", false, true},
        {"no cancel button, the close refused", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session session;
        auto dlg = MakeForm<TEntryDlg>(nullptr);
        // A hidden cancel button counts as none, so one dialog class serves all the rows.
        dlg->CancelBtn->SetVisible(c.cancelButton);
        TEntryDlg* d = dlg.get();
        // An mrOk passes even where the close is refused; without that the OK click of the last
        // row could not end the dialog. The plain pointer d stands for the form that owns this
        // handler.
        dlg->OnCloseQuery = [&c, d](TObject*, bool& can) { can = c.closeAllowed || d->ModalResult() == mrOk; };
        session.AnswerModal<TEntryDlg>([](TEntryDlg& e) {
            testing::TypeText(*e.Edit1, "77");
            testing::PressKey(*e.Edit1, VK_ESCAPE);
        });
        // Where the dialog stays open after Esc, OK ends it.
        if (!c.closeAllowed) session.AnswerModal<TEntryDlg>([](TEntryDlg& e) { testing::Click(*e.OKBtn); });
        // In the refused row the typed "77" survives Esc and OK then takes it, giving mrOk and 77;
        // in the others the dialog closes with mrCancel and Value keeps its 0.
        EXPECT_EQ(dlg->ShowModal(), c.closeAllowed ? mrCancel : mrOk);
        EXPECT_EQ(dlg->Value, c.closeAllowed ? 0 : 77) << "Esc takes nothing from the dialog";
        EXPECT_EQ(session.PendingModalAnswers(), 0);
    }
    Session session;
    auto window = MakeForm<TEntryDlg>(nullptr);
    window->CancelBtn->SetVisible(false);
    window->Show();
    testing::PressKey(*window->Edit1, VK_ESCAPE);
    EXPECT_TRUE(window->Visible()) << "a window that is not modal stays";
}

// A save dialog that names a file which exists asks before the file is replaced, in one question: No opens the
// dialog again on that name, Yes takes it. A new file, a file the save could not replace anyway (the writer names
// that reason) and an open dialog ask nothing.
TEST(Forms, ASaveDialogAsksBeforeItNamesAFileThatExists) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    const fs::path dir = fs::temp_directory_path() / ("latticor-replace-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string old = (dir / "old.eps").string(), locked = (dir / "locked.eps").string(),
                      fresh = (dir / "new.eps").string();
    for (const std::string& f : {old, locked}) std::ofstream(f) << "%!PS\n";
    // Replaces all permissions by read for the owner, so this file exists but cannot be written.
    fs::permissions(locked, fs::perms::owner_read);
    const std::string question = "The file \"" + old + "\" exists already.\nReplace it?";
    struct Case {
        const char* what;
        bool save;
        std::string name;
        std::vector<int> answers;  // to the questions, in order
        bool chosen;
        std::vector<std::string> proposed;  // the name each later run of the dialog starts on
    };
    // In the row kept twice, the first run names old and gets No; the second starts on old, names
    // it again and gets No; the third starts on old and is cancelled. That makes two questions,
    // two proposals and a false Execute.
    const Case cases[] = {
        {"an existing file, replaced", true, old, {IDYES}, true, {}},
        {"an existing file kept, then a new one", true, old, {IDNO}, true, {old}},
        {"an existing file kept twice, then cancelled", true, old, {IDNO, IDNO}, false, {old, old}},
        {"a new file", true, fresh, {}, true, {}},
        {"a read-only file", true, locked, {}, true, {}},
        {"an open dialog", false, old, {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session session;
        auto form = MakeForm<TForm>(nullptr);
        TSaveDialog save(form.get());
        TOpenDialog open(form.get());
        TFileDialog& d = c.save ? static_cast<TFileDialog&>(save) : open;
        d.Title = "WRITE GRAPH IMAGE (EPS  FILE)";
        // Answers the first run of the dialog; the loop below queues one answer for each further
        // run that a No leads to.
        session.AnswerFileDialog(c.name);
        std::vector<std::string> proposed;
        for (std::size_t k = 0; k < c.proposed.size(); ++k) {
            const bool last = k + 1 == c.proposed.size();
            // The handler runs later, inside Execute, so last is copied: it is gone by then, while
            // the variables taken by reference still live.
            session.AnswerFileDialog([&proposed, &c, &fresh, last](TFileDialog& again) {
                proposed.push_back(again.FileName);
                if (last && !c.chosen) return false;
                // Earlier runs insist on the same name and so provoke the next question; the last
                // one turns to the new file, which asks nothing.
                again.FileName = last ? fresh : c.name;
                return true;
            });
        }
        for (int a : c.answers) session.AnswerMessageBox(a);
        EXPECT_EQ(d.Execute(), c.chosen);
        EXPECT_EQ(proposed, c.proposed);
        ASSERT_EQ(session.Messages().size(), c.answers.size());
        for (const testing::MessageRecord& m : session.Messages()) {
            EXPECT_EQ(m.Caption, d.Title);
            EXPECT_EQ(m.Text, question);
            EXPECT_EQ(m.Flags, unsigned(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)) << "No is the default";
        }
        if (c.chosen) {
            // The name in c.name stands when nothing was asked or the last answer was Yes; after a
            // No the chosen name is the new file of the last run.
            EXPECT_EQ(d.FileName, c.answers.empty() || c.answers.back() == IDYES ? c.name : fresh);
        }
    }
    fs::permissions(locked, fs::perms::owner_all);
    fs::remove_all(dir);
}

TEST(Forms, UnansweredDialogsFailAtOnce) {
    // Made before any Session exists, to show that a dialog offscreen fails instead of waiting for
    // a user.
    auto dlg = MakeForm<TEntryDlg>(nullptr);
    EXPECT_THROW(dlg->ShowModal(), UnansweredDialog) << "offscreen, without a session";
    {
        Session session;
        EXPECT_THROW(dlg->ShowModal(), UnansweredDialog);
        EXPECT_THROW(MessageBox("text", "CAPTION", MB_OK), UnansweredDialog);
        session.AnswerMessageBox(IDYES);
        // An answer has to be one of the box's own buttons: IDYES fits MB_YESNO but not
        // MB_OKCANCEL, and the mismatch is reported like a missing answer.
        EXPECT_THROW(MessageBox("text", "CAPTION", MB_OKCANCEL), UnansweredDialog) << "Yes is no button of the box";
        TOpenDialog open(nullptr);
        EXPECT_THROW(open.Execute(), UnansweredDialog);
        // The answer runs but leaves the dialog open, and no other follows, so ShowModal throws
        // rather than wait for ever.
        session.AnswerModal([](TForm&) {});
        EXPECT_THROW(dlg->ShowModal(), UnansweredDialog) << "an answer that closes nothing";
    }
}

TEST(Forms, YesNoCancelAnswersSteerTheHandler) {
    struct Case {
        int answer;
        const char* outcome;
    };
    for (Case c : {Case{IDYES, "saved"}, Case{IDNO, "closed"}, Case{IDCANCEL, "stayed"}}) {
        // A new session for each answer, so that the count of one message below holds in every
        // round.
        Session session;
        auto form = MakeForm<TSketchForm>(nullptr);
        std::string outcome;
        // Takes the place of the form's throwing handler. The message box is answered while the
        // click is still running, so outcome is set when Click returns.
        form->Toggle->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) {
            int r = MessageBox("Before closing, would you like to save this lattice and Notebook?", "SAVE FIRST?",
                               MB_YESNOCANCEL | MB_ICONQUESTION);
            outcome = r == IDYES ? "saved" : r == IDNO ? "closed" : "stayed";
        };
        form->Show();
        session.AnswerMessageBox(c.answer);
        testing::Click(*form->Toggle);
        EXPECT_EQ(outcome, c.outcome);
        ASSERT_EQ(session.Messages().size(), 1u);
        EXPECT_EQ(session.Messages()[0].Caption, "SAVE FIRST?");
        EXPECT_EQ(session.Messages()[0].Flags, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
        EXPECT_EQ(session.Messages()[0].Result, c.answer);
    }
}

TEST(Forms, ExceptionInAHandlerIsShownAndTheFormGoesOn) {
    Session session;
    auto form = MakeForm<TSketchForm>(nullptr);
    form->Show();
    // The exception is turned into a message box inside the click, so its answer must be there
    // beforehand.
    session.AnswerMessageBox(IDOK);
    testing::Click(*form->Toggle);
    ASSERT_EQ(session.Messages().size(), 1u);
    // The box adds a full stop to the exception's text, "Range check error".
    EXPECT_EQ(session.Messages()[0].Text, "Range check error.");
    EXPECT_EQ(session.Messages()[0].Caption, "Latticor");
    // The mask keeps the icon bits of the flags and leaves the button bits out of the comparison.
    EXPECT_EQ(session.Messages()[0].Flags & 0xF0, unsigned(MB_ICONERROR));
    EXPECT_EQ(form->Toggle->BevelOuter(), bvRaised) << "the handler ran up to the throw";
    testing::Click(*form->Sheet, 5, 5);
    EXPECT_TRUE(form->Sheet->Canvas().HasText("cell 4")) << "the form stays usable";
    EXPECT_TRUE(form->Visible());
}

TEST(Forms, KeyPreviewShortcutsAndAltArrowsReachTheForm) {
    Session session;
    auto form = MakeForm<TSketchForm>(nullptr);
    auto* menu = new TMainMenu(form.get());
    TMenuItem* file = menu->AddMenu("&File");
    int opened = 0;
    TMenuItem* open = TMainMenu::AddItem(file, "&Open a Latticor lattice file...", [&](TObject*) { ++opened; },
                                         ShortCut('O', ssCtrl));
    form->SetMenu(menu);
    form->SetKeyPreview(true);
    std::vector<std::pair<WORD, TShiftState>> keys;
    // With key preview the form sees a key before the focused control. The key comes by reference,
    // and setting it to 0 ends its way there: the edit gets VK_UP but not VK_DOWN.
    form->OnKeyDown = [&](TObject*, WORD& key, TShiftState shift) {
        keys.emplace_back(key, shift.Keys());
        if (key == VK_DOWN) key = 0;
    };
    std::vector<WORD> editKeys;
    form->Edit1->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { editKeys.push_back(key); };
    form->Show();
    form->Edit1->SetFocus();
    testing::PressKey(*form->Edit1, VK_UP, ssAlt);
    testing::PressKey(*form->Edit1, VK_DOWN);
    testing::PressKey(*form, 'O', ssCtrl);
    // Three keys: the two arrows and the O of Ctrl+O, which the form sees even though a menu
    // shortcut answers it.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].first, VK_UP);
    EXPECT_EQ(keys[0].second, TShiftState(ssAlt));
    EXPECT_EQ(editKeys, (std::vector<WORD>{VK_UP})) << "the form took VK_DOWN by setting it to 0";
    EXPECT_EQ(opened, 1);
    // ClickMenu tells whether the item could be chosen: true here, false below once the item is
    // disabled.
    EXPECT_TRUE(testing::ClickMenu(*open));
    EXPECT_EQ(opened, 2);
    open->SetEnabled(false);
    EXPECT_FALSE(testing::ClickMenu(*open));
    testing::PressKey(*form, 'O', ssCtrl);
    EXPECT_EQ(opened, 2) << "a disabled item's shortcut does nothing";
    EXPECT_EQ(ShortCutToText(open->GetShortCut()), "Ctrl+O");
}

TEST(Forms, MenusOpenMoveAndRunFromTheKeyboard) {
    Session session;
    auto form = MakeForm<TSketchForm>(nullptr);
    auto* menu = new TMainMenu(form.get());
    std::vector<std::string> ran;
    auto item = [&](TMenuItem* m, const char* caption) {
        // The caption is copied as a pointer, which holds because the callers pass string
        // literals; ran is taken by reference and must outlive the clicks.
        return TMainMenu::AddItem(m, caption, [&ran, caption](TObject*) { ran.push_back(caption); });
    };
    TMenuItem* options = menu->AddMenu("Options");
    item(options, "Quit");
    TMenuItem* file = menu->AddMenu("File");
    TMenuItem* fresh = item(file, "&New...");
    // The caption "-" makes a separator. It has a handler like the other items, so its caption
    // would show up in ran if it were ever chosen.
    TMenuItem* line = item(file, "-");
    TMenuItem* open = item(file, "&Open a Latticor lattice file...");
    TMenuItem* exit = item(file, "E&xit");
    TMenuItem* tables = menu->AddMenu("Tables");
    item(tables, "Lattice elements");
    TMenuItem* output = menu->AddMenu("Output");
    item(output, "Print");
    form->SetMenu(menu);
    form->SetKeyPreview(true);
    std::vector<WORD> formKeys;
    form->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { formKeys.push_back(key); };
    form->Show();
    form->Edit1->SetFocus();

    EXPECT_EQ(file->AccelKey(), 'F') << "a title without a mark is chosen by its first letter";
    EXPECT_EQ(open->AccelKey(), 'O');
    EXPECT_TRUE(line->IsLine());

    testing::PressKey(*form, 'F', ssAlt);
    ASSERT_EQ(testing::OpenMenu(), file);
    EXPECT_EQ(testing::HighlightedMenuItem(), fresh);
    // Forgets what opening the menu may have sent to the form, so that the later check covers the
    // keys pressed while a menu is open.
    formKeys.clear();
    testing::PressKey(*form, VK_DOWN);
    EXPECT_EQ(testing::HighlightedMenuItem(), open) << "the separator line is passed over";
    testing::PressKey(*form, VK_DOWN);
    EXPECT_EQ(testing::HighlightedMenuItem(), exit);
    testing::PressKey(*form, VK_UP);
    EXPECT_EQ(testing::HighlightedMenuItem(), open);
    testing::PressKey(*form, VK_RIGHT);
    EXPECT_EQ(testing::OpenMenu(), tables) << "right goes to the next menu";
    testing::PressKey(*form, VK_LEFT);
    ASSERT_EQ(testing::OpenMenu(), file);
    // Coming back to File starts again at its first item, so a single Down passes the line and
    // reaches Open, which Enter then runs.
    testing::PressKey(*form, VK_DOWN);
    testing::PressKey(*form, VK_RETURN);
    EXPECT_EQ(testing::OpenMenu(), nullptr);
    EXPECT_EQ(ran, (std::vector<std::string>{"&Open a Latticor lattice file..."}));
    EXPECT_TRUE(formKeys.empty()) << "keys in an open menu never reach the form behind it";

    // F10 opens the first menu, Esc closes it; the underlined letter chooses in an open menu.
    testing::PressKey(*form, VK_F10);
    EXPECT_EQ(testing::OpenMenu(), options);
    testing::PressKey(*form, VK_ESCAPE);
    EXPECT_EQ(testing::OpenMenu(), nullptr);
    testing::PressKey(*form, 'F', ssAlt);
    testing::PressKey(*form, 'X');
    EXPECT_EQ(ran.back(), "E&xit");
    EXPECT_EQ(testing::OpenMenu(), nullptr);

    // Titles that share a letter: the first; a disabled title is not opened; a plain letter is the form's.
    testing::PressKey(*form, 'O', ssAlt);
    // Options and Output both answer to O, and Options was added first.
    EXPECT_EQ(testing::OpenMenu(), options);
    testing::PressKey(*form, VK_ESCAPE);
    tables->SetEnabled(false);
    testing::PressKey(*form, 'T', ssAlt);
    EXPECT_EQ(testing::OpenMenu(), nullptr);
    formKeys.clear();
    // Without Alt the letter is ordinary input: it opens no menu and passes through the form's
    // preview.
    testing::PressKey(*form->Edit1, 'F');
    EXPECT_EQ(testing::OpenMenu(), nullptr);
    EXPECT_EQ(formKeys, (std::vector<WORD>{'F'}));
}

TEST(Forms, CloseHidesAndWindowMessagesRunSynchronouslyOrQueued) {
    Session session;
    auto owner = MakeForm<TForm>(nullptr);
    // Owned by owner, so the plain pointer need not be deleted here; ComponentCount below tells
    // whether the form still exists.
    auto* child = NewForm<TForm>(owner.get());
    std::vector<std::string> seen;
    child->OnClose = [&](TObject*, TCloseAction& a) {
        seen.push_back("close");
        a = caHide;
    };
    child->SetMessageHandler(WM_USER + 2001, [&](TMessage& m) {
        seen.push_back("msg " + std::to_string(m.WParam));
        // The value set here is what SendMessage returns, as the handler runs before it comes
        // back; a posted message has no caller waiting for it.
        m.Result = 7;
    });
    child->Show();
    EXPECT_EQ(SendMessage(child, WM_USER + 2001, 3, 0), 7);
    PostMessage(child, WM_USER + 2001, 4, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"msg 3"})) << "posted messages wait for the event loop";
    testing::ProcessEvents();
    EXPECT_EQ(seen.back(), "msg 4");
    testing::CloseBox(*child);
    EXPECT_FALSE(child->Visible());
    EXPECT_EQ(seen.back(), "close");
    EXPECT_EQ(owner->ComponentCount(), 1) << "closing only hides; the owner keeps the window";

    // With caFree the form is gone once the events are processed, and child must not be used after
    // that.
    child->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
    child->Show();
    child->Close();
    testing::ProcessEvents();
    EXPECT_EQ(owner->ComponentCount(), 0) << "caFree releases the form";
}

// A global pointer kept by a form is cleared when the form goes, however it goes, but not when it points at a
// newer form by then.
TSketchForm* KeptSketch = nullptr;

TEST(Forms, AKeptPointerIsClearedWithItsFormUnlessANewerFormTookIt) {
    Session session;
    auto owner = MakeForm<TForm>(nullptr);
    // The tests below end with KeptSketch null, so each way of losing a form starts from an empty
    // pointer.
    auto* released = NewForm<TSketchForm>(owner.get());
    released->KeepPointerIn(KeptSketch);
    EXPECT_EQ(KeptSketch, released);
    // Release leaves the freeing to the event loop, so the pointer is checked after the events are
    // processed.
    released->Release();
    testing::ProcessEvents();
    EXPECT_EQ(KeptSketch, nullptr) << "a released form";

    auto* older = NewForm<TSketchForm>(owner.get());
    older->KeepPointerIn(KeptSketch);
    auto newer = MakeForm<TSketchForm>(nullptr);
    // The same variable now points at the newer form. When the older one is deleted, it must
    // compare the pointer with itself before clearing it, or the newer form's pointer would be
    // lost.
    newer->KeepPointerIn(KeptSketch);
    delete older;
    EXPECT_EQ(KeptSketch, newer.get()) << "the older form leaves the newer one's pointer";
    newer.reset();
    EXPECT_EQ(KeptSketch, nullptr) << "a deleted form";

    // The form is held by its owner alone, so resetting the owner destroys it and has to clear the
    // pointer as well.
    NewForm<TSketchForm>(owner.get())->KeepPointerIn(KeptSketch);
    owner.reset();
    EXPECT_EQ(KeptSketch, nullptr) << "a form destroyed with its owner";
}

// Keys a user typed while a window went away are still queued for that window; they reach the window that shows
// instead, each once and in their order; the Enter that closed a dialog, held down or not, is not repeated there.
TEST(Forms, KeysQueuedForAWindowThatGoesReachTheWindowShownInstead) {
    const std::vector<WORD> typed{'2', '5', VK_RETURN};
    struct Case {
        const char* what;
        // Takes the window away after queueing the typed keys for it; next is shown by then.
        std::function<void(Session&, TSketchForm& next, const std::function<void(TForm&)>& queue)> leave;
    };
    const Case cases[] = {
        {"a working-window switch hides the window",
         [](Session&, TSketchForm& next, const auto& queue) {
             auto old = MakeForm<TSketchForm>(nullptr);
             old->Show();
             queue(*old);
             // The order matters in these cases: the keys are queued first, the next window is
             // shown, and then the old one goes, so a window is there to take the keys over.
             next.Show();
             old->Hide();
             testing::ProcessEvents();
         }},
        {"a working-window switch frees the window",
         [](Session&, TSketchForm& next, const auto& queue) {
             // A plain pointer, since caFree lets the form free itself; a smart pointer would
             // delete it a second time.
             auto* old = NewForm<TSketchForm>(nullptr);
             old->OnClose = [](TObject*, TCloseAction& a) { a = caFree; };
             old->Show();
             queue(*old);
             next.Show();
             old->Close();
             testing::ProcessEvents();
         }},
        {"a dialog closed by its Enter is destroyed",
         [](Session& session, TSketchForm& next, const auto& queue) {
             next.Show();
             session.AnswerModal([&](TForm& dialog) {
                 // The entry is still "1" from OnCreate, so Enter is accepted and the dialog ends
                 // with mrOk. The typed keys are queued after that, for a dialog that is already
                 // closing.
                 testing::PressKey(dialog, VK_RETURN);
                 queue(dialog);
             });
             auto dialog = MakeForm<TEntryDlg>(nullptr);
             EXPECT_EQ(dialog->ShowModal(), mrOk);
             // Destroyed before the events are processed, so the keys still queued have lost the
             // window they were meant for.
             dialog.reset();
             testing::ProcessEvents();
         }},
        {"a dialog closed by an Enter held down is destroyed",
         [](Session& session, TSketchForm& next, const auto& queue) {
             next.Show();
             session.AnswerModal([&](TForm& dialog) {
                 testing::PressKey(dialog, VK_RETURN);
                 // Two repeats of the closing Enter stand in the queue before the typed keys. They
                 // must be dropped, while the Enter that is part of the typed keys must arrive.
                 testing::QueueKeyRepeats(dialog, VK_RETURN, 2);
                 queue(dialog);
             });
             auto dialog = MakeForm<TEntryDlg>(nullptr);
             EXPECT_EQ(dialog->ShowModal(), mrOk);
             dialog.reset();
             testing::ProcessEvents();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session session;
        auto next = MakeForm<TSketchForm>(nullptr);
        std::vector<WORD> arrived;
        next->Edit1->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { arrived.push_back(key); };
        next->Edit1->SetText("");
        c.leave(session, *next, [&](TForm& gone) {
            for (WORD k : typed) testing::QueueKey(gone, k);
        });
        // Compares the whole list, so a lost, doubled or reordered key fails, and so does a
        // repeated Enter. The Enter adds no text, which leaves "25" in the edit.
        EXPECT_EQ(arrived, typed);
        EXPECT_EQ(next->Edit1->Text(), "25");
    }
}

TEST(Forms, ScreenSizeIsSettableForLayouts) {
    Session session;
    testing::SetScreenSize(1024, 600);
    EXPECT_EQ(Screen->Width(), 1024);
    EXPECT_GT(GetSystemMetrics(SM_CYCAPTION), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 600 - GetSystemMetrics(SM_CYCAPTION)) << "the screen less a title bar";
    auto form = MakeForm<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 400);
    // Centring overrides the left and top given above: (1024 - 300) / 2 = 362 and (600 - 400) / 2
    // = 100.
    form->SetPosition(poScreenCenter);
    form->Show();
    EXPECT_EQ(form->Left(), 362);
    EXPECT_EQ(form->Top(), 100);
}

TEST(Forms, RightButtonPressIsSeenByALongRun) {
    Session session;
    auto form = MakeForm<TSketchForm>(nullptr);
    form->Show();
    EXPECT_FALSE(Application->RightButtonPressed(*form));
    testing::Click(*form->Sheet, 10, 10, mbRight);
    // Asking uses the press up, so a run that polls this must act on the first true it gets.
    EXPECT_TRUE(Application->RightButtonPressed(*form));
    EXPECT_FALSE(Application->RightButtonPressed(*form)) << "each press is seen once";
}

TEST(Forms, PaletteFollowsTheSystemColoursAndWindowSavesAsPng) {
    Session session;
    auto form = MakeForm<TSketchForm>(nullptr);
    form->Show();
    form->Sheet->Canvas().Brush().SetColor(clRed);
    // A square of known colour in the sheet's corner, large enough to hold the point (5, 5) that
    // is looked up in the saved picture.
    form->Sheet->Canvas().FillRect(Rect(0, 0, 10, 10));
    fs::path p = fs::temp_directory_path() / (std::to_string(::getpid()) + "-sketch.png");
    testing::SaveWindowPng(*form, p.string());
    TBitmap shot;
    shot.LoadFromFile(p.string());
    fs::remove(p);
    EXPECT_EQ(shot.Width(), form->Width());
    TPoint at = form->Sheet->ClientToScreen({5, 5});
    // The saved picture starts at the form's client corner, so a screen position less this origin
    // is a pixel in it: 44 + 5 = 49 across and 192 + 5 = 197 down.
    TPoint origin = form->ClientToScreen({0, 0});
    EXPECT_EQ(shot.Canvas().Pixel(at.X - origin.X, at.Y - origin.Y), clRed);
}

TEST(Controls, ScrollBarChangesOnlyOnARealChange) {
    Session session;
    auto form = MakeForm<TForm>(nullptr);
    auto* bar = new TScrollBar(form.get(), nullptr, sbVertical);
    // Position, lowest and highest value, set before OnChange is attached so that the count starts
    // with the moves below.
    bar->SetParams(0, 0, 4993);
    bar->SetLargeChange(23);
    int changes = 0;
    bar->OnChange = [&](TObject*) { ++changes; };
    bar->SetPosition(10);
    bar->SetPosition(10);
    bar->SetPosition(9000);
    EXPECT_EQ(bar->Position(), 4993) << "clamped into the range";
    bar->SetPosition(-5);
    EXPECT_EQ(bar->Position(), 0);
    // The move to 10 counts, its repetition does not, and the two moves beyond the ends count as
    // moves to 4993 and to 0.
    EXPECT_EQ(changes, 3);
}

TEST(Controls, RadioGroupMayHaveNothingSelectedAndClicksOnChoice) {
    Session session;
    auto form = MakeForm<TForm>(nullptr);
    auto* group = new TRadioGroup(form.get());
    group->SetBounds(10, 10, 250, 100);
    group->SetCaption("Choose basis for search:");
    // The text is split into one button per line, so Buttons(2) is the third line.
    group->Items().SetText("Element name (12 char.max.)\nAlias name of element (30char. max.)\nElement type (5 char. max.)");
    std::vector<int> clicks;
    group->OnClick = [&](TObject*) { clicks.push_back(group->ItemIndex()); };
    form->Show();
    EXPECT_EQ(group->ItemIndex(), -1);
    group->SetItemIndex(1);
    testing::Click(*group->Buttons(2));
    EXPECT_EQ(group->ItemIndex(), 2);
    group->SetItemIndex(-1);
    EXPECT_EQ(group->ItemIndex(), -1);
    EXPECT_FALSE(group->Buttons(2)->Checked());
    // Choosing by program and by mouse both run OnClick, while clearing the choice with -1 does
    // not.
    EXPECT_EQ(clicks, (std::vector<int>{1, 2}));
}

TEST(Controls, ListBoxSingleAndMultiSelection) {
    Session session;
    auto form = MakeForm<TForm>(nullptr);
    auto* list = new TListBox(form.get());
    list->SetBounds(10, 10, 200, 150);
    for (const char* s : {"Custom search", "Drift spaces", "Markers", "Magnetic quadrupoles"}) list->Items().Add(s);
    int clicks = 0, dbl = 0;
    list->OnClick = [&](TObject*) { ++clicks; };
    list->OnDblClick = [&](TObject*) { ++dbl; };
    // Starts with the wrong button on purpose, so that mbLeft below shows that the handler ran.
    TMouseButton released = mbRight;
    list->OnMouseUp = [&](TObject*, TMouseButton b, TShiftState, int, int) { released = b; };
    form->Show();
    EXPECT_EQ(list->ItemIndex(), -1);
    testing::ClickListItem(*list, 2);
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_EQ(released, mbLeft);
    EXPECT_EQ(clicks, 1);
    list->SetItemIndex(0);
    EXPECT_EQ(clicks, 1) << "setting the index is no click";
    testing::DoubleClickListItem(*list, 3);
    EXPECT_EQ(dbl, 1);
    EXPECT_EQ(list->ItemIndex(), 3);

    list->SetMultiSelect(true);
    list->SetSelected(0, true);
    testing::ClickListItem(*list, 2, ssCtrl);
    // Three are selected: item 3 from the double click before, item 0 by program and item 2 by
    // Ctrl+click, which adds to the selection instead of replacing it.
    EXPECT_EQ(list->SelCount(), 3);
    EXPECT_TRUE(list->Selected(0));
    EXPECT_FALSE(list->Selected(1));
    list->Items().Delete(0);
    EXPECT_EQ(list->Items()[0], "Drift spaces");
}

TEST(Controls, UpDownStepsWithinItsLimitsAndClicksEachTime) {
    Session session;
    auto form = MakeForm<TForm>(nullptr);
    auto* ud = new TUpDown(form.get());
    ud->SetBounds(10, 10, 17, 30);
    ud->SetMin(-1);
    ud->SetMax(6);
    ud->SetPosition(5);
    std::vector<std::pair<int, TUDBtnType>> clicks;
    ud->OnClick = [&](TObject*, TUDBtnType b) { clicks.emplace_back(ud->Position(), b); };
    form->Show();
    testing::ClickUpDown(*ud, btNext);
    testing::ClickUpDown(*ud, btNext);
    testing::ClickUpDown(*ud, btPrev);
    // From 5 the first step reaches the maximum of 6 and the second stays there, yet still runs
    // OnClick; the step back gives 5.
    EXPECT_EQ(clicks, (std::vector<std::pair<int, TUDBtnType>>{{6, btNext}, {6, btNext}, {5, btPrev}}));
}

TEST(Controls, RichEditLinesAppendCaretFindAndFiles) {
    Session session;
    auto form = MakeForm<TForm>(nullptr);
    auto* rich = new TRichEdit(form.get());
    rich->SetBounds(0, 0, 300, 200);
    EXPECT_EQ(rich->Lines().Count(), 0);
    rich->Lines().Add("");
    EXPECT_EQ(rich->Lines().Count(), 1) << "one empty line";
    rich->Lines().Clear();
    rich->Lines().Add("12:00:01");
    rich->Lines().Add("RELATIVISTIC DATA");
    rich->Lines().Add("Beta (v/c) = 0.875");
    rich->Lines().Insert(1, "inserted");
    EXPECT_EQ(rich->Lines().ToVector(),
              (std::vector<std::string>{"12:00:01", "inserted", "RELATIVISTIC DATA", "Beta (v/c) = 0.875"}));
    rich->Lines().Delete(1);
    rich->Lines().Delete(2);
    EXPECT_EQ(rich->Text(), "12:00:01\r\nRELATIVISTIC DATA");
    rich->SetSelStart(rich->GetTextLen());
    // Positions count a line end as one character although Text holds two: 8 for the time, 1 for
    // the line end and 17 for the heading make 26. In the same way DATA starts at 9 + 13 = 22.
    EXPECT_EQ(rich->SelStart(), 26);
    int at = rich->FindText("DATA", 0, rich->GetTextLen(), 0);
    EXPECT_EQ(at, 22);
    EXPECT_EQ(rich->FindText("data", 0, rich->GetTextLen(), stMatchCase), -1);
    // The third argument is a length, not an end, hence the subtraction. The search starts one
    // past the match at 22 and does not return to the beginning.
    EXPECT_EQ(rich->FindText("DATA", 23, rich->GetTextLen() - 23, 0), -1) << "no wrap round";
    fs::path p = fs::temp_directory_path() / (std::to_string(::getpid()) + "-notebook.txt");
    rich->SaveToFile(p.string());
    // Emptied first, so that the two lines found afterwards can only come from the file.
    rich->Clear();
    rich->LoadFromFile(p.string());
    fs::remove(p);
    EXPECT_EQ(rich->Lines().Count(), 2);
    EXPECT_EQ(rich->Lines()[1], "RELATIVISTIC DATA");
}

TEST(Controls, EditTimerClipboardAndDialogAnswers) {
    Session session;
    auto form = MakeForm<TForm>(nullptr);
    auto* edit = new TEdit(form.get());
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    form->Show();
    testing::TypeText(*edit, "ab");
    EXPECT_EQ(edit->Text(), "ab");
    // One change for each character typed, not one for the whole text.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(edit->Modified());

    auto* timer = new TTimer(form.get());
    timer->SetInterval(500);
    int ticks = 0;
    timer->OnTimer = [&](TObject*) { ++ticks; };
    testing::FireTimer(*timer);
    timer->SetEnabled(false);
    // The timer is disabled by now, so firing it adds no tick and the count stays at 1.
    testing::FireTimer(*timer);
    EXPECT_EQ(ticks, 1);

    // Holds a line end and a byte above the ASCII range; both must come back unchanged.
    Clipboard()->SetAsText("Selected References\r\n\xB0");
    EXPECT_EQ(Clipboard()->AsText(), "Selected References\r\n\xB0");

    TSaveDialog save(form.get());
    // Descriptions and patterns alternate between the bars, which makes two filters here; both
    // FilterPatterns and FilterIndex count them from 1.
    save.Filter = "Version 4.0  standard lattice file (*.lat)|*.lat;*.LAT|All files (*.*)|*.*";
    save.DefaultExt = "lat";
    EXPECT_EQ(save.FilterCount(), 2);
    EXPECT_EQ(save.FilterPatterns(1), "*.lat;*.LAT");
    session.AnswerFileDialog("/tmp/ring", 2);
    // Queued behind the named file, so the first Execute below succeeds and the second returns
    // false.
    session.CancelFileDialog();
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName, "/tmp/ring.lat");
    EXPECT_EQ(save.FilterIndex, 2);
    EXPECT_FALSE(save.Execute());
    // A dot before digits alone is part of a saved name, not its extension; an open dialog takes the name it chose.
    for (const auto& [typed, saved] : std::vector<std::pair<std::string, std::string>>{
             {"/tmp/0.35", "/tmp/0.35.lat"}, {"/tmp/-0.5", "/tmp/-0.5.lat"}, {"/tmp/beam_1.5", "/tmp/beam_1.5.lat"},
             {"/tmp/old.txt", "/tmp/old.txt"}, {"/tmp/v1.2/ring", "/tmp/v1.2/ring.lat"}}) {
        session.AnswerFileDialog(typed, 1);
        EXPECT_TRUE(save.Execute());
        EXPECT_EQ(save.FileName, saved);
    }
    TOpenDialog open(form.get());
    open.DefaultExt = "lat";
    // The same name that a save dialog completes to "/tmp/0.35.lat" stays as chosen here, although
    // DefaultExt is set.
    session.AnswerFileDialog("/tmp/0.35", 2);
    EXPECT_TRUE(open.Execute());
    EXPECT_EQ(open.FileName, "/tmp/0.35");
    TColorDialog colour(form.get());
    session.AnswerColorDialog(0x004800);
    EXPECT_TRUE(colour.Execute());
    EXPECT_EQ(colour.Color, TColor(0x004800));
}

// A field shown with ShowValue gives back the value it was shown with, whole, for as long as its text is the text
// shown (blanks around it aside), also when typed away and back; a text typed in its place is the user's. The text
// kept is the one the field holds, so a text cut by the field's length still counts as shown.
TEST(Controls, AnEditHoldsTheValueItShowsWhileItsTextIsAsShown) {
    Session session;
    auto form = MakeForm<TForm>(nullptr);
    auto* edit = new TEdit(form.get());
    form->Show();
    // Has more digits than the texts shown for it, so reading the text back could not give this
    // value.
    const double mass = 0.00051099895000000;
    struct Case {
        const char* What;
        // 0 means no limit, as the substr below takes it.
        int MaxLength;
        const char* Shown;
        std::vector<std::string> Typed;
        // Whether the edit still gives back the number after the typing; the texts are compared as
        // text, so the same number written as 5.11E-4 no longer counts.
        bool Held;
    };
    for (const Case& c : {Case{"left as shown", 0, "0.000511", {}, true},
                          Case{"shown with blanks around it", 0, "   0.000511 ", {}, true},
                          Case{"typed anew", 0, "0.000511", {"0.000512"}, false},
                          Case{"the same number typed in another form", 0, "0.000511", {"5.11E-4"}, false},
                          Case{"a digit more typed", 0, "0.000511", {"0.0005110"}, false},
                          Case{"typed away and back", 0, "0.000511", {"0.0005", "0.000511"}, true},
                          Case{"typed back with blanks around it", 0, " 0.000511", {"1", "0.000511  "}, true},
                          Case{"typed blank", 0, "0.000511", {" "}, false},
                          Case{"cut by the field's length", 6, "0.000511", {}, true},
                          Case{"cut, and the cut text typed again", 6, "0.000511", {"0", "0.0005"}, true},
                          Case{"cut, and the whole text typed", 6, "0.000511", {"0.000511"}, true}}) {
        SCOPED_TRACE(c.What);
        // Set before ShowValue, so the text is already cut when it is shown: with 6 characters
        // "0.000511" becomes "0.0005". Typing the whole text again is cut alike and so matches.
        edit->SetMaxLength(c.MaxLength);
        edit->ShowValue(mass, c.Shown);
        EXPECT_EQ(edit->Text(), std::string(c.Shown).substr(0, c.MaxLength ? c.MaxLength : std::string::npos));
        // Each entry replaces the one before it; the state is judged after the last, so "0.0005"
        // followed by "0.000511" counts as shown again.
        for (const std::string& t : c.Typed) testing::TypeText(*edit, t);
        ASSERT_EQ(edit->ShownValue().has_value(), c.Held) << "text " << edit->Text();
        if (c.Held) {
            EXPECT_EQ(*edit->ShownValue(), mass);
        }
    }
    // Lifts the limit of 6 left by the last row, which would cut the texts shown below.
    edit->SetMaxLength(0);

    // A text the program puts in ends what the field held, though it is the same text.
    edit->ShowValue(mass, "0.000511");
    // The text does not change, so what ends the held value is the call itself.
    edit->SetText("0.000511");
    EXPECT_FALSE(edit->ShownValue());
    // A newer ShowValue replaces the older.
    edit->ShowValue(mass, "0.000511");
    edit->ShowValue(0.93827208816, "0.938272");
    EXPECT_EQ(edit->ShownValue(), 0.93827208816);
    // A length set later that cuts the text leaves the value held.
    edit->SetMaxLength(4);
    EXPECT_EQ(edit->Text(), "0.93");
    EXPECT_EQ(edit->ShownValue(), 0.93827208816);
    testing::TypeText(*edit, "0.94");
    EXPECT_FALSE(edit->ShownValue());
}

// A long run that draws a point per step and processes its messages between steps: the screen catches up at
// most once a display frame, every step's point is in the picture shown at the end, and a Stop posted during the
// run is answered at the next step.
TEST(Forms, LongRunRepaintsOncePerFrameAndShowsEveryStep) {
    Session session;
    auto form = MakeForm<TSketchForm>(nullptr);
    form->Show();
    testing::ProcessEvents();
    constexpr unsigned Stop = WM_USER + 5;
    bool busy = true;
    int stoppedAt = -1, step = 0;
    form->SetMessageHandler(Stop, [&](TMessage&) { busy = false; });
    // A frame drawn just before (by an earlier test in this process) must not hold back the run's first one.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    const long framesBefore = testing::FramesDrawn();
    const auto t0 = std::chrono::steady_clock::now();
    TCanvas& c = form->Sheet->Canvas();
    // The upper bound ends the run if the Stop message is never answered; stoppedAt would then
    // stay at -1 and fail the test.
    for (; busy && step < 200000; ++step) {
        // Fills rows of 240 points, 90 rows high, which fits the 246 by 96 sheet. The area holds
        // 21600 points, so up to step 20000, at (80, 83), no point is drawn over another and each
        // can be checked by itself.
        c.SetPixel(step % 240, (step / 240) % 90, clRed);
        // Posted, not sent, so it waits for the ProcessMessages call just below, which delivers it
        // within the same step.
        if (step == 20000) PostMessage(form.get(), Stop);
        Application->ProcessMessages();
        if (!busy) stoppedAt = step;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const long frames = testing::FramesDrawn() - framesBefore;
    EXPECT_EQ(stoppedAt, 20000);
    EXPECT_GE(frames, 1);
    // The limit grows with the time really taken, so a slow machine does not fail it: half a
    // second allows 30 + 2 frames. The 2 leaves room for frames at the two ends of the run.
    EXPECT_LE(frames, long(seconds * 60) + 2) << "at most one frame per 1/60 s over " << seconds << " s";
    const fs::path png = fs::temp_directory_path() / ("latticor-pacing-" + std::to_string(::getpid()) + ".png");
    testing::SaveWindowPng(*form, png.string());
    TBitmap shown;
    shown.LoadFromFile(png.string());
    fs::remove(png);
    const TPoint origin{42 + 2, 190 + 2};  // the sheet's place in the window
    int missing = 0;
    // Repeats the run's own arithmetic, shifted by the sheet's place in the window, so a point
    // that was drawn but did not get onto the screen is counted as missing.
    for (int k = 0; k <= stoppedAt; ++k)
        if (shown.Canvas().Pixel(origin.X + k % 240, origin.Y + (k / 240) % 90) != clRed) ++missing;
    EXPECT_EQ(missing, 0);
}

}  // namespace
}  // namespace latticor
