// What a desktop user expects of keys, focus and the wheel, driven through the real message box and file dialog
// a user meets: their keys stay theirs, a dialog opens in its first field or on its default button, underlined
// letters answer a box or a dialog of buttons without Alt, titles sharing a menu letter take turns, and the wheel
// reaches the form.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/Testing.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;
using testing::Session;

// A dialog over a window: the window counts every key that reaches it (key preview) and every press of its
// default button, which shows what the test asks for (a message box or a file dialog).
class TBehindForm : public TForm {
public:
    TButton* Other;
    TButton* Go;
    TEdit* Entry;
    TSaveDialog* Save;
    int KeysSeen = 0, GoPresses = 0;
    std::function<void()> Action;

    explicit TBehindForm(TComponent* owner) : TForm(owner) {
        SetCaption("BEHIND");
        SetClientWidth(400);
        SetClientHeight(200);
        Other = new TButton(this);
        Other->SetCaption("Change beam ion?");
        Other->SetBounds(10, 10, 150, 28);
        Entry = new TEdit(this);
        Entry->SetBounds(10, 50, 150, 22);
        Go = new TButton(this);
        Go->SetCaption("Continue");
        Go->SetDefault(true);
        Go->SetBounds(200, 150, 100, 30);
        Go->OnClick = [this](TObject*) {
            ++GoPresses;
            if (Action) Action();
        };
        Save = new TSaveDialog(this);
        Save->Title = "Save MAD lattice file";
        SetKeyPreview(true);
        OnKeyDown = [this](TObject*, WORD&, TShiftState) { ++KeysSeen; };
    }
};

TEST(DesktopKeys, DialogOpensInItsFirstFieldWithTheTextSelectedElseOnItsDefaultButton) {
    // How the form is set up before it is shown, which control must have the keyboard then, and what Enter
    // there gives: the default button's OK, or the focused other button's Abort.
    struct Case {
        const char* what;
        std::function<void(TBehindForm&)> setUp;
        std::function<TWinControl*(TBehindForm&)> focus;
        int enter;
    };
    const Case cases[] = {
        {"a field", [](TBehindForm&) {}, [](TBehindForm& f) { return f.Entry; }, mrOk},
        {"a read-only field only", [](TBehindForm& f) { f.Entry->SetReadOnly(true); },
         [](TBehindForm& f) { return f.Go; }, mrOk},
        {"a hidden field only", [](TBehindForm& f) { f.Entry->Hide(); }, [](TBehindForm& f) { return f.Go; }, mrOk},
        {"a disabled field only", [](TBehindForm& f) { f.Entry->SetEnabled(false); },
         [](TBehindForm& f) { return f.Go; }, mrOk},
        {"no default button and no field",
         [](TBehindForm& f) {
             f.Entry->Hide();
             f.Go->SetDefault(false);
         },
         [](TBehindForm& f) { return f.Other; }, mrAbort},
        {"an active control named by the program", [](TBehindForm& f) { f.SetActiveControl(f.Other); },
         [](TBehindForm& f) { return f.Other; }, mrAbort},
        {"an active control named by the program while shown, then the form hidden",
         [](TBehindForm& f) {
             f.Show();
             f.SetActiveControl(f.Other);
             f.Hide();
         },
         [](TBehindForm& f) { return f.Other; }, mrAbort},
    };
    Session s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto f = MakeForm<TBehindForm>(nullptr);
        f->Entry->SetText("12.5");
        f->Go->SetModalResult(mrOk);
        f->Other->SetModalResult(mrAbort);
        c.setUp(*f);
        TWinControl* expected = c.focus(*f);
        s.AnswerModal([&](TForm& d) {
            EXPECT_EQ(d.ActiveControl(), expected);
            EXPECT_TRUE(expected->Focused());
            testing::PressKey(d, VK_RETURN);
        });
        EXPECT_EQ(f->ShowModal(), c.enter);
        EXPECT_EQ(f->GoPresses, c.enter == mrOk ? 1 : 0);
    }
}

TEST(DesktopKeys, TypingIntoADialogReplacesItsFieldAndShownAgainItStartsThereAgain) {
    Session s;
    auto f = MakeForm<TBehindForm>(nullptr);
    f->Go->SetModalResult(mrOk);
    f->Other->SetModalResult(mrOk);
    for (const char* old : {"1", "Untitled - click here to edit"}) {
        SCOPED_TRACE(old);
        f->Entry->SetText(old);
        s.AnswerModal([&](TForm& d) {
            ASSERT_EQ(d.ActiveControl(), f->Entry);
            EXPECT_EQ(f->Entry->SelLength(), int(std::string(old).size())) << "the whole text is selected";
            for (WORD k : {WORD('1'), WORD('0'), WORD('0')}) testing::PressKey(d, k);
            EXPECT_EQ(f->Entry->Text(), "100");
            // The user moves on to another control before closing; the next opening starts in the field.
            f->Other->SetFocus();
            testing::PressKey(d, VK_RETURN);
        });
        EXPECT_EQ(f->ShowModal(), mrOk);
    }
    EXPECT_EQ(f->GoPresses, 0) << "Enter on the focused other button pressed it, not the default one";
}

// A question whose only controls are buttons with underlined letters, and the same with a field.
class TQuestionForm : public TForm {
public:
    TButton *Yes, *No;
    TEdit* Field = nullptr;
    TQuestionForm(TComponent* owner, bool withField) : TForm(owner) {
        SetClientWidth(300);
        SetClientHeight(120);
        Yes = new TButton(this);
        Yes->SetCaption("&Yes");
        Yes->SetModalResult(mrYes);
        Yes->SetDefault(true);
        Yes->SetBounds(40, 80, 90, 28);
        No = new TButton(this);
        No->SetCaption("&No");
        No->SetModalResult(mrNo);
        No->SetCancel(true);
        No->SetBounds(150, 80, 90, 28);
        if (withField) {
            Field = new TEdit(this);
            Field->SetBounds(40, 20, 200, 24);
        }
    }
};

TEST(DesktopKeys, UnderlinedLettersPressButtonsAloneInAButtonOnlyDialogAndWithAltInAnyDialog) {
    struct Case {
        bool withField;
        WORD key;
        TShiftState shift;
        int result;  // 0: the key leaves the dialog open
        const char* typed;
    };
    const Case cases[] = {
        {false, 'N', {}, mrNo, ""},         {false, 'Y', {}, mrYes, ""},
        {false, 'N', ssShift, mrNo, ""},    {false, 'N', ssAlt, mrNo, ""},
        {false, 'Q', {}, 0, ""},            {false, 'N', ssCtrl, 0, ""},
        {true, 'N', {}, 0, "n"},            {true, 'N', ssAlt, mrNo, ""},
        {true, 'Y', ssAlt, mrYes, ""},
    };
    Session s;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.withField ? "with a field, " : "buttons only, ") << char(c.key)
                                          << " shift " << c.shift.Bits);
        auto f = MakeForm<TQuestionForm>(nullptr, c.withField);
        s.AnswerModal([&](TForm& d) {
            testing::PressKey(d, c.key, c.shift);
            if (c.result != 0) return;
            EXPECT_EQ(d.ModalResult(), 0);
            if (f->Field) {
                EXPECT_EQ(f->Field->Text(), c.typed) << "the letter is typed into the field";
            }
            d.SetModalResult(mrCancel);
        });
        EXPECT_EQ(f->ShowModal(), c.result == 0 ? mrCancel : c.result);
    }
}

TEST(DesktopKeys, MessageBoxKeysPressItsButtonsAndNeverReachTheWindowBehind) {
    struct Case {
        unsigned flags;
        WORD key;
        int result;
    };
    const Case cases[] = {
        {MB_OK, VK_RETURN, IDOK},
        {MB_OK, VK_ESCAPE, IDOK},
        {MB_OKCANCEL, VK_RETURN, IDOK},
        {MB_OKCANCEL, VK_ESCAPE, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON2, VK_RETURN, IDCANCEL},
        {MB_YESNOCANCEL, VK_RETURN, IDYES},
        {MB_YESNOCANCEL, VK_ESCAPE, IDCANCEL},
        {MB_YESNOCANCEL, 'Y', IDYES},
        {MB_YESNOCANCEL, 'N', IDNO},
        {MB_YESNOCANCEL, 'C', IDCANCEL},
        {MB_YESNO, 'N', IDNO},
        {MB_YESNO | MB_DEFBUTTON2, VK_RETURN, IDNO},
        {MB_RETRYCANCEL, 'R', IDRETRY},
    };
    Session s;
    auto f = MakeForm<TBehindForm>(nullptr);
    f->Show();
    testing::ProcessEvents();  // the window becomes the active one, which the box opens over
    ASSERT_TRUE(f->Active());
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags) + " key " + std::to_string(c.key));
        int result = 0;
        f->Action = [&] { result = MessageBox("Wrong entry.", "PLEASE RE-EDIT", c.flags); };
        f->KeysSeen = f->GoPresses = 0;
        s.AnswerMessageBoxByKey(c.key);
        testing::PressKey(*f, VK_RETURN);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(f->GoPresses, 1) << "the key on the box pressed no button of the window behind";
        EXPECT_EQ(f->KeysSeen, 1) << "only the Enter that opened the box reached the window";
    }
    EXPECT_EQ(s.PendingMessageAnswers(), 0);
}

TEST(DesktopKeys, AKeyThatDoesNotAnswerTheBoxFailsTheTest) {
    Session s;
    s.AnswerMessageBoxByKey('Q');
    EXPECT_THROW(MessageBox("Save first?", "SAVE FIRST?", MB_YESNOCANCEL), UnansweredDialog);
}

TEST(DesktopKeys, MessageBoxIsNeverNarrowerThanItsCaption) {
    Session s;
    for (const char* caption : {"A", "RETURN TO MAIN WINDOW ?", "ATTENTION: THE LATTICE FILE WAS REFUSED BY THE READER"}) {
        s.AnswerMessageBoxByKey(VK_RETURN);
        MessageBox("x", caption, MB_OK);
        const testing::MessageRecord& m = s.Messages().back();
        EXPECT_GT(m.CaptionWidth, 0);
        EXPECT_GE(m.Width, m.CaptionWidth + 100) << caption << ": the title bar shows the whole caption";
    }
}

TEST(DesktopKeys, EnterInAFileDialogOpenedFromADialogSavesAndOpensNothingElse) {
    Session s;
    char templ[] = "/tmp/latticor-keys-XXXXXX";
    const fs::path dir = mkdtemp(templ);
    auto f = MakeForm<TBehindForm>(nullptr);
    int executions = 0;
    bool saved = false;
    f->Save->InitialDir = dir.string();
    f->Save->DefaultExt = "mad";
    f->Action = [&] {
        ++executions;
        saved = f->Save->Execute();
        if (saved) f->SetModalResult(mrOk);
    };
    s.AnswerFileDialogByTyping("lattice");
    s.AnswerModal([&](TForm& d) {
        testing::ProcessEvents();  // the dialog becomes the active window, which the file dialog opens over
        ASSERT_TRUE(d.Active());
        testing::PressKey(d, VK_RETURN);
    });
    EXPECT_EQ(f->ShowModal(), mrOk);
    EXPECT_TRUE(saved);
    EXPECT_EQ(executions, 1) << "the Enter that closed the file dialog did not reach the dialog below";
    EXPECT_EQ(f->KeysSeen, 1);
    EXPECT_EQ(f->Save->FileName, (dir / "lattice.mad").string());
    fs::remove_all(dir);
}

TEST(DesktopKeys, AFileDialogReportsTheFilterTheUserChose) {
    // The lattice save's filters, two of them with a doubled blank, which the dialog keeps as one: the filter the
    // user chooses is the one reported, whichever was chosen the time before.
    Session s;
    char templ[] = "/tmp/latticor-keys-XXXXXX";
    const fs::path dir = mkdtemp(templ);
    auto f = MakeForm<TBehindForm>(nullptr);
    f->Save->InitialDir = dir.string();
    f->Save->DefaultExt = "lat";
    f->Save->Filter = "Version 4.0  standard lattice file (*.lat)|*.lat;*.LAT|Version 4.0 with normalised values only "
                      "(*.lat)|*.lat;*.LAT|Version 4.0  with field values only (*.lat)|*.lat;*.LAT|Version 3.5 lattice "
                      "file (*.lat)|*.lat;*.LAT|All files (*.*)|*.*";
    for (const int before : {1, 2, 3, 4})
        for (const int chosen : {1, 2, 3, 4}) {
            f->Save->FilterIndex = before;
            s.AnswerFileDialogByTyping("lattice", chosen);
            ASSERT_TRUE(f->Save->Execute());
            EXPECT_EQ(f->Save->FilterIndex, chosen) << "chosen the time before: " << before;
        }
    fs::remove_all(dir);
}

// A form with a menu bar whose Options and Output titles share the letter O.
class TMenuForm : public TForm {
public:
    TMainMenu* Menu1;
    TMenuItem *File, *Options, *Output;
    TPaintBox* Sheet;
    int Backs = 0;

    explicit TMenuForm(TComponent* owner) : TForm(owner) {
        SetClientWidth(400);
        SetClientHeight(200);
        Menu1 = new TMainMenu(this);
        File = Menu1->AddMenu("&File");
        Menu1->AddItem(File, "&Open", {});
        Menu1->AddItem(File, "&Back", [this](TObject*) { ++Backs; }, ShortCut(VK_F9, {}));
        Options = Menu1->AddMenu("&Options");
        Menu1->AddItem(Options, "&Quit", {});
        Output = Menu1->AddMenu("O&utput");
        Menu1->AddItem(Output, "&Print", {});
        auto* second = Menu1->AddMenu("&Output 2");
        Menu1->AddItem(second, "&Text", {});
        SetMenu(Menu1);
        Sheet = new TPaintBox(this, this);
        Sheet->SetBounds(10, 10, 300, 150);
    }
};

// Esc closes a menu opened by its letter and leaves the keyboard with the window: its shortcuts go on working, and
// so they do after a click on a control that takes no focus.
TEST(DesktopKeys, ShortCutsWorkAfterAMenuClosedWithEscape) {
    Session s;
    auto f = MakeForm<TMenuForm>(nullptr);
    f->Show();
    for (WORD letter : {'F', 'O', 'U'}) {
        SCOPED_TRACE(std::string("Alt+") + char(letter));
        const int before = f->Backs;
        testing::PressKey(*f, letter, ssAlt);
        ASSERT_NE(testing::OpenMenu(), nullptr);
        testing::PressKey(*f, VK_ESCAPE);
        EXPECT_EQ(testing::OpenMenu(), nullptr);
        testing::PressKey(*f, VK_F9);
        EXPECT_EQ(f->Backs, before + 1) << "F9 right after Esc";
        testing::Click(*f->Sheet);
        testing::PressKey(*f, VK_F9);
        EXPECT_EQ(f->Backs, before + 2) << "F9 after a click on the sheet";
        testing::PressKey(*f, VK_ESCAPE);
        testing::PressKey(*f, VK_F9);
        EXPECT_EQ(f->Backs, before + 3) << "F9 after a second Esc";
    }
}

TEST(DesktopKeys, TitlesSharingAMenuLetterTakeTurns) {
    Session s;
    auto f = MakeForm<TMenuForm>(nullptr);
    f->Show();
    TMenuItem* second = f->Menu1->Items().Items(3);
    testing::PressKey(*f, 'O', ssAlt);
    EXPECT_EQ(testing::OpenMenu(), f->Options);
    testing::PressKey(*f, 'O', ssAlt);
    EXPECT_EQ(testing::OpenMenu(), second) << "the second Alt+O reaches the other title with O";
    testing::PressKey(*f, 'O', ssAlt);
    EXPECT_EQ(testing::OpenMenu(), f->Options) << "presses cycle";
    // A real keyboard sends the Alt press on its own first; it leaves the open menu open.
    testing::PressKey(*f, VK_MENU, ssAlt);
    EXPECT_EQ(testing::OpenMenu(), f->Options);
    testing::PressKey(*f, 'O', ssAlt);
    EXPECT_EQ(testing::OpenMenu(), second) << "Alt pressed apart, then O";
    testing::PressKey(*f, 'F', ssAlt);
    EXPECT_EQ(testing::OpenMenu(), f->File) << "another title's letter switches menus";
    testing::PressKey(*f, VK_ESCAPE);
    EXPECT_EQ(testing::OpenMenu(), nullptr);
    testing::PressKey(*f, VK_F9);
    EXPECT_EQ(f->Backs, 1) << "a switch between menus leaves the keyboard with the window";
    EXPECT_EQ(f->Menu1->MenuForKey('U', ssAlt), f->Output);
}

TEST(DesktopMouse, WheelReachesTheFormFromAnyControlWithNotchesAndShift) {
    Session s;
    auto f = MakeForm<TBehindForm>(nullptr);
    auto* panel = new TPanel(f.get());
    panel->SetBounds(170, 10, 200, 100);
    auto* box = new TPaintBox(f.get(), panel);
    box->SetBounds(5, 5, 190, 90);
    std::vector<std::pair<int, bool>> turns;
    f->OnMouseWheel = [&](TObject*, TShiftState shift, int delta, TPoint, bool& handled) {
        turns.emplace_back(delta, shift.Contains(ssShift));
        handled = true;
    };
    f->Show();
    testing::MouseWheel(*box, -1);
    testing::MouseWheel(*box, 2, ssShift);
    testing::MouseWheel(*panel, 1);
    ASSERT_EQ(turns.size(), 3u);
    EXPECT_EQ(turns[0], std::make_pair(-120, false));
    EXPECT_EQ(turns[1], std::make_pair(240, true));
    EXPECT_EQ(turns[2], std::make_pair(120, false));
}

TEST(DesktopSizes, NoWindowRunsPastTheScreen) {
    Session s;
    testing::SetScreenSize(1024, 768);
    // A plot-like window taller than the screen takes the screen's height; one placed low moves up.
    auto plot = MakeForm<TForm>(nullptr);
    plot->SetBounds(0, 0, 1014, 773);
    plot->Show();
    EXPECT_LE(plot->Height(), 768);
    EXPECT_LE(testing::WindowRect(*plot).Bottom, 768);
    auto dialog = MakeForm<TForm>(nullptr);
    dialog->SetBorderStyle(bsDialog);
    dialog->SetBounds(60, 200, 870, 685);
    dialog->Show();
    EXPECT_EQ(dialog->Height(), 685) << "a dialog keeps the size its controls need";
    EXPECT_LE(testing::WindowRect(*dialog).Bottom, 768);
    EXPECT_GE(dialog->Top(), 0);
    auto wide = MakeForm<TForm>(nullptr);
    wide->SetBounds(900, 10, 300, 200);
    wide->Show();
    EXPECT_LE(testing::WindowRect(*wide).Right, 1024);
}

TEST(DesktopSizes, AModalDialogStaysInsideTheWindowItOpensFromWhereItFits) {
    Session s;
    testing::SetScreenSize(1024, 768);
    auto window = MakeForm<TForm>(nullptr);
    window->SetBounds(0, 0, 900, 560);
    window->Show();
    const TRect outer = testing::WindowRect(*window);
    struct TCase {
        TRect bounds;  // where the dialog was designed to stand, and its size
        bool inside;   // it fits into the window, so it is kept inside; else only on the screen
    };
    const TCase cases[] = {{{60, 450, 420, 300}, true},   // designed below the window's bottom
                           {{700, 40, 320, 200}, true},   // past its right edge
                           {{20, 300, 400, 700}, false}};  // taller than the window
    for (const TCase& c : cases) {
        auto dialog = NewForm<TForm>(window.get());
        dialog->SetBorderStyle(bsDialog);
        dialog->SetBounds(c.bounds.Left, c.bounds.Top, c.bounds.Right, c.bounds.Bottom);
        TRect placed{};
        s.AnswerModal([&](TForm& d) {
            placed = testing::WindowRect(d);
            d.SetModalResult(mrCancel);
        });
        dialog->ShowModal();
        SCOPED_TRACE(std::to_string(c.bounds.Left) + ", " + std::to_string(c.bounds.Top));
        EXPECT_EQ(placed.Width(), c.bounds.Right + testing::WindowRect(*dialog).Width() - dialog->Width());
        EXPECT_GE(placed.Top, 0);
        EXPECT_LE(placed.Bottom, 768);
        EXPECT_LE(placed.Right, 1024);
        if (c.inside) {
            EXPECT_GE(placed.Left, outer.Left);
            EXPECT_GE(placed.Top, outer.Top);
            EXPECT_LE(placed.Right, outer.Right);
            EXPECT_LE(placed.Bottom, outer.Bottom);
        }
    }
}

}  // namespace
}  // namespace latticor
