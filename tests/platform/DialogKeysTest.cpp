// The keyboard in dialogs and between windows: the arrows reach every radio group and choose within it, a
// disabled option looks disabled, the keyboard rests on the default button when its control goes, it returns to
// the window that opened a window or system dialog that closes, and every menu title opens by a letter of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/MessageBox.h"
#include "platform/Testing.h"

namespace latticor {
namespace {

namespace fs = std::filesystem;
using testing::Session;

// A dialog of one radio group in a box of its own, its last option disabled, over "Next" (the default) and
// "Cancel".
class TChoiceForm : public TForm {
public:
    TGroupBox* Box;
    TRadioButton* Options[3];
    TButton *Next, *Cancel;

    explicit TChoiceForm(TComponent* owner) : TForm(owner) {
        SetCaption("CLOSED ORBIT");
        SetClientWidth(380);
        SetClientHeight(170);
        Box = new TGroupBox(this);
        Box->SetBounds(12, 8, 356, 100);
        for (int k = 0; k < 3; ++k) {
            Options[k] = new TRadioButton(this, Box);
            Options[k]->SetCaption("Option " + std::to_string(k + 1));
            Options[k]->SetBounds(16, 20 + 24 * k, 320, 22);
        }
        Options[0]->SetChecked(true);
        Options[2]->SetEnabled(false);
        Next = new TButton(this);
        Next->SetCaption("Next");
        Next->SetBounds(90, 118, 90, 28);
        Next->SetModalResult(mrOk);
        Next->SetDefault(true);
        Cancel = new TButton(this);
        Cancel->SetCaption("Cancel");
        Cancel->SetBounds(200, 118, 90, 28);
        Cancel->SetModalResult(mrCancel);
        Cancel->SetCancel(true);
    }
    int Chosen() const {
        for (int k = 0; k < 3; ++k)
            if (Options[k]->Checked()) return k;
        return -1;
    }
};

TEST(DialogKeys, ArrowsChooseInTheRadioGroupFromItsOptionsAndFromTheButtonsAndEnterGoesOn) {
    struct Case {
        const char* what;
        bool fromCancel;           // the keyboard put on "Cancel" first
        std::vector<WORD> keys;
        int chosen;                // the option chosen and with the keyboard afterwards
    };
    const Case cases[] = {
        {"Down on Next", false, {VK_DOWN}, 1},
        {"Down twice: the disabled option is passed over", false, {VK_DOWN, VK_DOWN}, 1},
        {"Right, then Up", false, {VK_RIGHT, VK_UP}, 0},
        {"Up on the first option stays", false, {VK_UP}, 0},
        {"Down on Cancel", true, {VK_DOWN}, 1},
        {"Left on Cancel", true, {VK_LEFT}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        auto f = MakeForm<TChoiceForm>(nullptr);
        f->Show();
        ASSERT_EQ(f->ActiveControl(), f->Next) << "the dialog opens on its default button";
        if (c.fromCancel) f->Cancel->SetFocus();
        for (WORD key : c.keys) testing::PressKey(*f, key);
        EXPECT_EQ(f->Chosen(), c.chosen);
        EXPECT_EQ(f->ActiveControl(), f->Options[c.chosen]) << "the keyboard is on the option chosen";
        testing::PressKey(*f, VK_RETURN);
        EXPECT_EQ(f->ModalResult(), mrOk) << "Enter pressed Next, not the button the arrows passed";
    }
}

TEST(DialogKeys, ADisabledOptionShowsItsTextInGrey) {
    Session s;
    auto f = MakeForm<TChoiceForm>(nullptr);
    f->Options[0]->Font().SetColor(clNavy);
    f->Options[2]->Font().SetColor(clNavy);
    f->Show();
    EXPECT_EQ(testing::ShownTextColor(*f->Options[0]), clNavy);
    EXPECT_EQ(testing::ShownTextColor(*f->Options[2]), ColorToRGB(clGrayText)) << "a coloured option, disabled";
    f->Options[2]->SetEnabled(true);
    EXPECT_EQ(testing::ShownTextColor(*f->Options[2]), clNavy);
}

// A dialog of two radio groups, a check box and two buttons: the arrows on a push button go to the group after
// or before it in the tab order, on a check box to the next control, and on an option they choose within its
// group.
TEST(DialogKeys, WithTwoRadioGroupsTheArrowsOnAButtonGoToTheNextGroupAndOnAnOptionStayInItsGroup) {
    Session s;
    auto f = MakeForm<TForm>(nullptr);
    f->SetClientWidth(400);
    f->SetClientHeight(260);
    auto* first = new TRadioGroup(f.get());
    first->SetBounds(10, 10, 180, 100);
    first->Items().Add("A1");
    first->Items().Add("A2");
    first->SetItemIndex(0);
    auto* second = new TRadioGroup(f.get());
    second->SetBounds(200, 10, 180, 100);
    second->Items().Add("B1");
    second->Items().Add("B2");
    second->SetItemIndex(1);
    auto* check = new TCheckBox(f.get());
    check->SetBounds(10, 120, 180, 22);
    auto* ok = new TButton(f.get());
    ok->SetBounds(10, 200, 90, 28);
    ok->SetDefault(true);
    auto* cancel = new TButton(f.get());
    cancel->SetBounds(110, 200, 90, 28);
    f->Show();
    ASSERT_EQ(f->ActiveControl(), ok);
    testing::PressKey(*f, VK_DOWN);
    EXPECT_EQ(f->ActiveControl(), first->Buttons(0)) << "on to the chosen option of the group after the button";
    EXPECT_EQ(first->ItemIndex(), 0) << "coming to a group chooses nothing";
    testing::PressKey(*f, VK_DOWN);
    EXPECT_EQ(f->ActiveControl(), first->Buttons(1));
    EXPECT_EQ(first->ItemIndex(), 1) << "in the group Down chooses the next option";
    testing::PressKey(*f, VK_DOWN);
    EXPECT_EQ(f->ActiveControl(), first->Buttons(1)) << "the arrows stay in the option's group";
    cancel->SetFocus();
    testing::PressKey(*f, VK_UP);
    EXPECT_EQ(f->ActiveControl(), second->Buttons(1)) << "back to the chosen option of the group before";
    testing::PressKey(*f, VK_UP);
    EXPECT_EQ(second->ItemIndex(), 0);
    EXPECT_EQ(first->ItemIndex(), 1);
    check->SetFocus();
    testing::PressKey(*f, VK_DOWN);
    EXPECT_EQ(f->ActiveControl(), ok) << "on a check box the arrows go through the tab order";
    check->SetFocus();
    testing::PressKey(*f, VK_UP);
    EXPECT_EQ(f->ActiveControl(), second->Buttons(0));
}

// A dialog whose step is done: the button that had the keyboard is disabled or hidden. The keyboard goes to the
// default button, not to the list that follows the button.
TEST(DialogKeys, WhenTheControlWithTheKeyboardGoesTheKeyboardGoesToTheDefaultButton) {
    for (const bool hide : {false, true}) {
        SCOPED_TRACE(hide ? "hidden" : "disabled");
        Session s;
        auto f = MakeForm<TForm>(nullptr);
        f->SetClientWidth(400);
        f->SetClientHeight(260);
        auto* load = new TButton(f.get());
        load->SetBounds(10, 10, 120, 28);
        load->SetDefault(true);
        auto* list = new TListBox(f.get());
        list->SetBounds(10, 50, 380, 120);
        list->Items().Add("message");
        auto* purge = new TButton(f.get());
        purge->SetBounds(10, 200, 120, 28);
        purge->SetModalResult(mrCancel);
        auto* ok = new TButton(f.get());
        ok->SetBounds(270, 200, 120, 28);
        ok->SetModalResult(mrOk);
        f->Show();
        ASSERT_EQ(f->ActiveControl(), load);
        load->SetDefault(false);
        ok->SetDefault(true);
        if (hide) load->Hide();
        else load->SetEnabled(false);
        EXPECT_EQ(f->ActiveControl(), ok);
        testing::PressKey(*f, VK_RETURN);
        EXPECT_EQ(f->ModalResult(), mrOk);
    }
}

// A working window, the help window beside it and a plot the working window opened. The help window had the
// keyboard before the user clicked the plot again; when the plot goes (or a file dialog or message box of the
// working window closes), the keyboard returns to the working window, where the keys typed next are read.
class TWorkForm : public TForm {
public:
    int Keys = 0;
    TSaveDialog* Save;
    explicit TWorkForm(TComponent* owner) : TForm(owner) {
        SetCaption("RING");
        SetBounds(0, 0, 600, 400);
        SetKeyPreview(true);
        OnKeyDown = [this](TObject*, WORD&, TShiftState) { ++Keys; };
        Save = new TSaveDialog(this);
        Save->Title = "Save";
    }
};

// The program's main form, shown: a small window of its own, which the working windows below belong to.
std::unique_ptr<TWorkForm> ShownMainForm() {
    auto main = MakeForm<TWorkForm>(nullptr);
    main->SetCaption("Latticor");
    main->SetBounds(700, 300, 260, 300);
    Application->SetMainForm(main.get());
    main->Show();
    return main;
}

TEST(DialogKeys, TheKeyboardReturnsToTheWindowThatOpenedTheOneThatCloses) {
    const fs::path dir = fs::temp_directory_path() / ("latticor-keys-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // What closes, and the window that must have the keyboard afterwards.
    struct Case {
        const char* what;
        std::function<TWorkForm*(TWorkForm&, TWorkForm& plot, Session&)> close;
    };
    const Case cases[] = {
        {"a plot hidden", [](TWorkForm& w, TWorkForm& plot, Session&) {
             plot.Hide();
             return &w;
         }},
        {"a plot closed", [](TWorkForm& w, TWorkForm& plot, Session&) {
             plot.Close();
             return &w;
         }},
        {"a file dialog", [&dir](TWorkForm& w, TWorkForm& plot, Session& s) {
             plot.Hide();
             w.SetFocus();
             testing::ProcessEvents();
             w.Save->InitialDir = dir.string();
             s.AnswerFileDialogByTyping("lattice");
             EXPECT_TRUE(w.Save->Execute());
             return &w;
         }},
        {"a file dialog that a dialog of the plot asked for", [&dir](TWorkForm&, TWorkForm& plot, Session& s) {
             s.AnswerModal([](TForm& d) { d.SetModalResult(mrOk); });
             auto dialog = MakeForm<TForm>(&plot);
             dialog->SetCaption("IMAGE FILES");
             dialog->ShowModal();
             plot.Save->InitialDir = dir.string();
             s.AnswerFileDialogByTyping("plot");
             EXPECT_TRUE(plot.Save->Execute());
             return &plot;
         }},
        {"a message box", [](TWorkForm& w, TWorkForm& plot, Session& s) {
             plot.Hide();
             w.SetFocus();
             testing::ProcessEvents();
             s.AnswerMessageBoxByKey(VK_RETURN);
             MessageBox("Saved.", "NOTE", MB_OK);
             return &w;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        auto work = MakeForm<TWorkForm>(nullptr);
        work->Show();
        auto help = MakeForm<TForm>(nullptr);
        help->SetBounds(620, 0, 300, 400);
        help->Show();
        auto* plot = NewForm<TWorkForm>(work.get());
        plot->SetBounds(50, 50, 400, 300);
        plot->Show();
        help->SetFocus();
        testing::ProcessEvents();
        plot->SetFocus();
        testing::ProcessEvents();
        ASSERT_TRUE(plot->Active());
        TWorkForm* expected = c.close(*work, *plot, s);
        testing::ProcessEvents();
        EXPECT_TRUE(expected->Active()) << "the keyboard is in " << expected->Caption();
        EXPECT_FALSE(help->Active());
        const int before = expected->Keys;
        testing::QueueKey(*expected, 'A');
        testing::ProcessEvents();
        EXPECT_EQ(expected->Keys, before + 1);
    }
    fs::remove_all(dir);
}

// The main form, and a working window it owns that has the keyboard. A dialog the working window opens (an entry
// box made without an owner, a dialog owned by the main form or by the window) gives the keyboard back to the
// working window when it closes, not to the main form: the keys typed next reach the sheet.
TEST(DialogKeys, ADialogGivesTheKeyboardBackToTheWindowItWasOpenedFromWhoeverOwnsIt) {
    Session s;
    auto main = ShownMainForm();
    auto* work = NewForm<TWorkForm>(main.get());
    work->SetCaption("EDIT WINDOW");
    work->Show();
    work->SetFocus();
    testing::ProcessEvents();
    ASSERT_TRUE(work->Active());
    const std::pair<const char*, TComponent*> owners[] = {
        {"no owner", nullptr}, {"the main form", main.get()}, {"the working window", work}};
    for (const auto& [what, owner] : owners) {
        SCOPED_TRACE(what);
        auto box = MakeForm<TForm>(owner);
        box->SetBorderStyle(bsNone);
        box->SetBounds(4, 47, 410, 100);
        auto* edit = new TEdit(box.get());
        edit->SetBounds(110, 10, 200, 25);
        auto* ok = new TButton(box.get());
        ok->SetCaption("OK");
        ok->SetDefault(true);
        ok->SetModalResult(mrOk);
        ok->SetBounds(335, 10, 60, 25);
        s.AnswerModal([edit](TForm&) {
            testing::TypeText(*edit, "10");
            testing::PressKey(*edit, VK_RETURN);
        });
        EXPECT_EQ(box->ShowModal(), mrOk);
        testing::ProcessEvents();
        EXPECT_TRUE(work->Active());
        EXPECT_FALSE(main->Active()) << "the main form took the keyboard";
        ASSERT_NE(Screen->ActiveForm(), nullptr);
        const int before = work->Keys;
        testing::QueueKey(*Screen->ActiveForm(), VK_DOWN);
        testing::ProcessEvents();
        EXPECT_EQ(work->Keys, before + 1) << "the next key reached the working window";
    }
    Application->SetMainForm(nullptr);
}

// A window that lives beside the working windows, owned by the main form (the notebook) or by nobody (the help),
// shown from the working window that has the keyboard. When it goes, however it is closed, the keyboard goes back
// to the window it was shown from, not to the main form: also when the user read another window and came back to
// it meanwhile. Brought to the front from a second window, it goes back to that one; shown from a window that was
// replaced meanwhile, to the window that had the keyboard last.
TEST(DialogKeys, AWindowShownFromAnotherGivesTheKeyboardBackToItNotToTheMainForm) {
    enum Meanwhile { Nothing, OtherWindowRead, BroughtUpFromASecondWindow, ShownFromAWindowReplaced };
    struct Case {
        const char* what;
        bool ownedByMain;
        Meanwhile meanwhile;
        void (*close)(TForm&);
        bool toSecond;  // the keyboard goes to the second working window, else to the first
    };
    const Case cases[] = {
        {"owned by the main form, hidden", true, Nothing, [](TForm& f) { f.Hide(); }, false},
        {"owned by the main form, closed", true, Nothing, [](TForm& f) { f.Close(); }, false},
        {"owned by the main form, its close box", true, Nothing, [](TForm& f) { testing::CloseBox(f); }, false},
        {"owned by nobody, its close box", false, Nothing, [](TForm& f) { testing::CloseBox(f); }, false},
        {"another window read meanwhile", true, OtherWindowRead, [](TForm& f) { testing::CloseBox(f); }, false},
        {"owned by nobody, another window read meanwhile", false, OtherWindowRead, [](TForm& f) { f.Hide(); },
         false},
        {"brought to the front from a second window", true, BroughtUpFromASecondWindow,
         [](TForm& f) { testing::CloseBox(f); }, true},
        {"the window it was shown from replaced", true, ShownFromAWindowReplaced,
         [](TForm& f) { testing::CloseBox(f); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        auto main = ShownMainForm();
        auto other = MakeForm<TWorkForm>(nullptr);
        other->SetCaption("HELP");
        other->SetBounds(620, 0, 300, 400);
        other->Show();
        auto* work = NewForm<TWorkForm>(main.get());
        work->Show();
        auto* second = NewForm<TWorkForm>(main.get());
        second->SetCaption("LINE");
        if (c.meanwhile == BroughtUpFromASecondWindow) second->Show();
        work->SetFocus();
        testing::ProcessEvents();
        ASSERT_TRUE(work->Active());
        auto notebook = MakeForm<TWorkForm>(c.ownedByMain ? main.get() : nullptr);
        notebook->SetCaption("NOTEBOOK");
        notebook->SetBounds(40, 420, 900, 300);
        notebook->Show();
        testing::ProcessEvents();
        ASSERT_TRUE(notebook->Active());
        switch (c.meanwhile) {
            case Nothing: break;
            case OtherWindowRead:
                other->SetFocus();
                testing::ProcessEvents();
                notebook->SetFocus();
                break;
            case BroughtUpFromASecondWindow:
                second->SetFocus();
                testing::ProcessEvents();
                notebook->Show();
                break;
            case ShownFromAWindowReplaced:
                second->Show();
                work->Hide();
                testing::ProcessEvents();
                notebook->SetFocus();
                break;
        }
        testing::ProcessEvents();
        ASSERT_TRUE(notebook->Active());
        c.close(*notebook);
        testing::ProcessEvents();
        EXPECT_FALSE(notebook->Visible());
        TWorkForm* expected = c.toSecond ? second : work;
        EXPECT_TRUE(expected->Active()) << "the keyboard is not in " << expected->Caption();
        EXPECT_FALSE(main->Active()) << "the main form took the keyboard";
        EXPECT_FALSE(other->Active());
        const int before = expected->Keys;
        ASSERT_NE(Screen->ActiveForm(), nullptr);
        testing::QueueKey(*Screen->ActiveForm(), 'A');
        testing::ProcessEvents();
        EXPECT_EQ(expected->Keys, before + 1) << "the next key typed reached " << expected->Caption();
        Application->SetMainForm(nullptr);
    }
}

// Every title of a bar opens by its underlined letter: titles without a mark take letters of their own, the
// first letter where it is free, else the first free letter of a later word, else the first free letter.
TEST(DialogKeys, EveryMenuTitleOpensByALetterOfItsOwn) {
    Session s;
    auto f = MakeForm<TForm>(nullptr);
    f->SetClientWidth(600);
    f->SetClientHeight(200);
    auto* menu = new TMainMenu(f.get());
    const std::vector<std::pair<std::string, char>> titles = {
        {"Options", 'O'}, {"File", 'F'},   {"Calculations I", 'C'}, {"Calculations II", 'I'},
        {"Tables", 'T'},  {"Graphs", 'G'}, {"Output", 'U'},         {"&Help", 'H'}, {"Hints", 'N'}};
    std::vector<TMenuItem*> items;
    for (const auto& [caption, letter] : titles) {
        items.push_back(menu->AddMenu(caption));
        TMainMenu::AddItem(items.back(), "Item");
    }
    f->SetMenu(menu);
    f->Show();
    for (std::size_t k = 0; k < titles.size(); ++k) {
        SCOPED_TRACE(titles[k].first);
        EXPECT_EQ(items[k]->AccelKey(), titles[k].second);
        testing::PressKey(*f, WORD(items[k]->AccelKey()), ssAlt);
        EXPECT_EQ(testing::OpenMenu(), items[k]);
        testing::PressKey(*f, VK_ESCAPE);
    }
    // A title renamed: the letters are given anew.
    items[0]->SetCaption("Settings");
    EXPECT_EQ(items[0]->AccelKey(), 'S');
    EXPECT_EQ(items[6]->AccelKey(), 'O') << "Output takes its first letter once Options has gone";
}

}  // namespace
}  // namespace latticor
