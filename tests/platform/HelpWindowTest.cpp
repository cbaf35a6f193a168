// The help window on the program's own pages: opened on the contents and reused, links, back and forward by
// buttons and keys, find in the page, a size that fits a 1024 x 768 screen, and not modal.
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

}  // namespace
}  // namespace latticor
