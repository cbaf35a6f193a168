// The help window on the program's own pages: opened on the contents or on a form's page by F1 (from a dialog
// too) and reused, its title naming the page, links, back and forward by buttons and keys, find in the page, a
// size that fits a 1024 x 768 screen, a place clear of the other windows' controls, and not modal.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/HelpWindow.h"
#include "platform/Testing.h"
#include "platform/TestingForms.h"

namespace latticor {
namespace {

using testing::Session;

class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::SetScreenSize(1024, 768);
        FreeHelpWindow();
    }
    void TearDown() override { FreeHelpWindow(); }
    Session session_;
};

TEST_F(HelpWindowTest, TheHelpPagesAreFoundBesideTheProgramOrInTheBuildTree) {
    const std::string dir = HelpDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/index.html"));
}

TEST_F(HelpWindowTest, OpensOnTheContentsAtTheScreensRightEdgeAndIsReused) {
    TForm working(nullptr);
    working.SetCaption("MAIN");
    working.SetBounds(0, 0, 1024, 740);
    working.Show();
    ShowHelpContents();
    testing::ProcessEvents();
    THelpWindow* w = HelpWindowInstance();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Visible());
    EXPECT_NE(w->Caption().find("Help"), std::string::npos);
    EXPECT_EQ(w->Page(), "index.html");
    EXPECT_EQ(w->PageTitle(), "Latticor Help: Contents");
    EXPECT_FALSE(w->Modal());
    EXPECT_TRUE(session_.Messages().empty());
    // At the screen's right edge below the title bars, within the screen, and leaving most of the working
    // window's width to it.
    EXPECT_GE(w->Left(), 0);
    EXPECT_LE(w->Left() + w->Width(), 1024);
    EXPECT_GE(w->Left() + w->Width(), 1024 - 16) << "the right edge of the screen";
    EXPECT_GT(w->Top(), 0) << "below the title bars";
    EXPECT_LE(w->Top() + w->Height(), 768);
    EXPECT_GE(w->Width(), 600);
    EXPECT_GE(w->Height(), 500);
    // Both windows stay shown; another Help command brings the same window back on the contents.
    w->FollowLink("start.html");
    EXPECT_EQ(w->Page(), "start.html");
    w->Close();
    testing::ProcessEvents();
    EXPECT_FALSE(w->Visible());
    EXPECT_TRUE(working.Visible());
    ShowHelpContents();
    testing::ProcessEvents();
    EXPECT_EQ(HelpWindowInstance(), w);
    EXPECT_TRUE(w->Visible());
    EXPECT_EQ(w->Page(), "index.html");
    int shown = 0;
    for (TForm* f : testing::VisibleForms()) shown += f == w || f == &working;
    EXPECT_EQ(shown, 2);
}

TEST_F(HelpWindowTest, LinksBackAndForwardByButtonsAndKeys) {
    ShowHelpContents();
    THelpWindow& w = *HelpWindowInstance();
    EXPECT_FALSE(w.BackBtn->Enabled());
    EXPECT_FALSE(w.ForwardBtn->Enabled());
    w.FollowLink("start.html");
    EXPECT_EQ(w.Page(), "start.html");
    EXPECT_TRUE(w.BackBtn->Enabled());
    testing::Click(*w.BackBtn);
    EXPECT_EQ(w.Page(), "index.html");
    EXPECT_TRUE(w.ForwardBtn->Enabled());
    testing::Click(*w.ForwardBtn);
    EXPECT_EQ(w.Page(), "start.html");
    testing::PressKey(w, VK_LEFT, {ssAlt});
    EXPECT_EQ(w.Page(), "index.html");
    testing::PressKey(w, VK_RIGHT, {ssAlt});
    EXPECT_EQ(w.Page(), "start.html");
    testing::Click(*w.ContentsBtn);
    EXPECT_EQ(w.Page(), "index.html");
    // A link to a place in a page.
    w.FollowLink("start.html#top");
    EXPECT_EQ(w.Page(), "start.html#top");
}

TEST_F(HelpWindowTest, FindSelectsTheNextMatchAndWrapsAroundOrSaysNotFound) {
    ShowHelpContents();
    THelpWindow& w = *HelpWindowInstance();
    w.FollowLink("start.html");
    const std::string text = w.PageText();
    ASSERT_NE(text.find("Open"), std::string::npos);
    testing::PressKey(w, 'F', {ssCtrl});
    EXPECT_EQ(w.ActiveControl(), w.FindEdit);
    testing::TypeText(*w.FindEdit, "open");
    testing::PressKey(*w.FindEdit, VK_RETURN);
    EXPECT_EQ(w.SelectedText(), "Open");
    EXPECT_EQ(w.FindNote->Caption(), "");
    // Every match in turn (the search ignores case), then the first one again.
    std::string lower = text;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    int matches = 0;
    for (std::size_t at = 0; (at = lower.find("pen", at)) != std::string::npos; ++at) ++matches;
    testing::TypeText(*w.FindEdit, "pen");
    for (int k = 0; k < matches; ++k) EXPECT_TRUE(w.FindInPage("pen"));
    EXPECT_TRUE(w.FindInPage("pen"));
    testing::PressKey(w, VK_F3);
    EXPECT_EQ(w.SelectedText(), "pen");
    testing::TypeText(*w.FindEdit, "qqzzxq");
    testing::Click(*w.FindBtn);
    EXPECT_EQ(w.FindNote->Caption(), "Not found");
    EXPECT_EQ(w.SelectedText(), "pen");
}

TEST_F(HelpWindowTest, APageOpensUnderItsTitleAndThePageBeingReadKeepsItsPlace) {
    struct Case {
        const char* Page;
        const char* Shown;
        const char* Caption;
    };
    const Case cases[] = {{"start.html", "start.html", "Latticor Help - Getting started"},
                          {"", "index.html", "Latticor Help - Contents"},
                          {"no-such-page.html", "index.html", "Latticor Help - Contents"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Page);
        ShowHelpPage(c.Page);
        THelpWindow& w = *HelpWindowInstance();
        EXPECT_EQ(w.Page(), c.Shown);
        EXPECT_EQ(w.Caption(), c.Caption);
    }
    THelpWindow& w = *HelpWindowInstance();
    w.FollowLink("start.html");
    EXPECT_EQ(w.Caption(), "Latticor Help - Getting started");
    testing::PressKey(w, VK_LEFT, {ssAlt});
    EXPECT_EQ(w.Caption(), "Latticor Help - Contents");
    // Asked for again, the page being read stays where the reader is.
    ShowHelpPage("start.html");
    ASSERT_TRUE(w.FindInPage("example"));
    ShowHelpPage("start.html");
    EXPECT_EQ(w.SelectedText(), "example");
    EXPECT_TRUE(w.CanGoBack());
}

TEST_F(HelpWindowTest, F1OpensThePageOfTheFormOrOfTheWindowBeneathADialog) {
    TForm window(nullptr);
    window.SetHelpPage("start.html");
    window.SetBounds(0, 0, 400, 300);
    window.Show();
    testing::ProcessEvents();
    testing::PressKey(window, VK_F1);
    ASSERT_NE(HelpWindowInstance(), nullptr);
    EXPECT_EQ(HelpWindowInstance()->Page(), "start.html");
    HelpWindowInstance()->Close();
    // A dialog without a page of its own: F1 in it opens its window's page, and the help can be used while the
    // dialog is up and stays when the dialog goes.
    TForm dialog(nullptr);
    dialog.SetCaption("A DIALOG");
    TButton* ok = new TButton(&dialog, &dialog);
    ok->SetModalResult(mrOk);
    bool usable = false;
    session_.AnswerModal([&](TForm& d) {
        EXPECT_EQ(d.HelpPageHere(), "start.html");
        HelpWindowInstance()->FollowLink("index.html");
        testing::PressKey(d, VK_F1);
        THelpWindow* help = HelpWindowInstance();
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->Page(), "start.html");
        usable = help->Visible() && !help->BlockedByModal();
        testing::Click(*ok);
    });
    window.SetFocus();
    testing::ProcessEvents();
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    testing::ProcessEvents();
    EXPECT_TRUE(usable);
    ASSERT_NE(HelpWindowInstance(), nullptr);
    EXPECT_TRUE(HelpWindowInstance()->Visible());
    // A dialog with a page of its own opens that one.
    dialog.SetHelpPage("index.html");
    EXPECT_EQ(dialog.HelpPageHere(), "index.html");
    TForm owned(&window);
    EXPECT_EQ(owned.HelpPageHere(), "start.html") << "the page of the owner";
}

// The help opened from a window that stays in front of the others (the notebook), by F1 or from its menu while it
// is active, stays in front too, where it had opened behind that window; pressed again it stays so; when that
// window goes the help stays on the screen as a window like any other, and opened from a plain window it is one.
TEST_F(HelpWindowTest, HelpFromAWindowThatStaysInFrontStaysInFrontWhileThatIsShown) {
    TForm window(nullptr);
    window.SetHelpPage("start.html");
    window.SetBounds(0, 0, 400, 300);
    window.Show();
    TForm notes(nullptr);
    notes.SetFormStyle(fsStayOnTop);
    notes.SetHelpPage("index.html");
    notes.SetBounds(40, 40, 400, 300);
    for (bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "F1" : "the menu's contents");
        notes.Show();
        notes.SetFocus();
        testing::ProcessEvents();
        ASSERT_TRUE(notes.Active());
        if (byKey) {
            testing::PressKey(notes, VK_F1);
            notes.SetFocus();
            testing::PressKey(notes, VK_F1);
        } else {
            ShowHelpContents();
        }
        testing::ProcessEvents();
        THelpWindow* help = HelpWindowInstance();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->Visible());
        EXPECT_TRUE(help->Active());
        EXPECT_EQ(help->FormStyle(), fsStayOnTop);
        notes.Hide();
        testing::ProcessEvents();
        EXPECT_TRUE(help->Visible()) << "the help stays when the window goes";
        EXPECT_EQ(help->FormStyle(), fsNormal);
        if (byKey) help->Close();
        testing::ProcessEvents();
    }
    window.SetFocus();
    testing::ProcessEvents();
    testing::PressKey(window, VK_F1);
    ASSERT_NE(HelpWindowInstance(), nullptr);
    EXPECT_EQ(HelpWindowInstance()->FormStyle(), fsNormal);
}

TEST_F(HelpWindowTest, OpensWhereItCoversNoButtonOfTheWindowsShownWhenThereIsRoom) {
    testing::SetScreenSize(1600, 1000);
    // A window across the screen with a row of buttons along its foot and a column at the right, as the plots
    // have, and a window with buttons along its top: the usual place of the help would cover some of them.
    TForm plot(nullptr);
    plot.SetBounds(0, 0, 1600, 960);
    std::vector<TButton*> buttons;
    for (int i = 0; i < 16; ++i) {
        auto* b = new TButton(&plot, &plot);
        b->SetBounds(20 + 98 * i, 620, 90, 40);
        buttons.push_back(b);
    }
    for (int j = 0; j < 3; ++j) {
        auto* b = new TButton(&plot, &plot);
        b->SetBounds(1480, 200 + 60 * j, 100, 40);
        buttons.push_back(b);
    }
    plot.Show();
    testing::ProcessEvents();
    ShowHelpContents();
    testing::ProcessEvents();
    THelpWindow& w = *HelpWindowInstance();
    const TPoint client = w.ClientToScreen({0, 0});
    const TRect covered{w.Left(), w.Top(), client.X + w.ClientWidth(), client.Y + w.ClientHeight()};
    EXPECT_GE(covered.Left, 0);
    EXPECT_LE(covered.Right, 1600);
    EXPECT_LE(covered.Bottom, 1000);
    EXPECT_GE(w.ClientHeight(), 400) << "room for a page";
    for (TButton* b : buttons) {
        const TPoint at = b->ClientToScreen({0, 0});
        EXPECT_TRUE(at.X >= covered.Right || at.X + b->Width() <= covered.Left || at.Y >= covered.Bottom ||
                    at.Y + b->Height() <= covered.Top)
            << "covers the button at " << at.X << ", " << at.Y;
    }
    // With no room at all it goes to the right edge of the screen as before.
    w.Close();
    auto* everywhere = new TButton(&plot, &plot);
    everywhere->SetBounds(0, 0, 1600, 960);
    ShowHelpContents();
    testing::ProcessEvents();
    EXPECT_GE(w.Left() + w.Width(), 1600 - 16);
    EXPECT_GT(w.Top(), 0);
}

}  // namespace
}  // namespace latticor
