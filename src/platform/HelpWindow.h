// The program's help: HTML pages shipped beside the program, shown in a help window of their own that stays
// open beside the working windows. Qt-free; the page view lives in HelpWindow.cpp.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

// The folder of the help pages: "<program folder>/../share/latticor/help" where the program is installed,
// "<program folder>/help" beside the program in the build tree, else the build tree's copy; "" when none of
// them holds "index.html".
std::string HelpDirectory();

// A window with the help pages: the contents, links between pages, back and forward, find in the page.
// Alt+Left and Alt+Right go back and forward, Ctrl+F goes to the find field, F3 finds the next match.
class THelpWindow : public TForm {
public:
    explicit THelpWindow(TComponent* owner);
    ~THelpWindow() override;

    // Shows page (a file name of the help folder, with an optional "#anchor"); the contents for "".
    void ShowPage(std::string_view page);
    // The page shown: its file name with the anchor it was opened at ("ring.html#fit"), "" for none.
    std::string Page() const;
    // The title of the page shown and its text as a reader sees it.
    std::string PageTitle() const;
    std::string PageText() const;
    // Follows a link of the page shown, as a click on it does (href as written in the page).
    void FollowLink(std::string_view href);
    bool CanGoBack() const;
    bool CanGoForward() const;
    // Finds the next (or previous) occurrence of text in the page after the present selection, from the top
    // again at the end; selects it and returns true, or says "Not found" beside the field.
    bool FindInPage(std::string_view text, bool backwards = false);
    std::string SelectedText() const;
    // The keyboard goes to the page (arrows and page keys scroll it).
    void FocusPage();

    TButton *ContentsBtn, *BackBtn, *ForwardBtn, *FindBtn;
    TLabel* FindLabel;
    TEdit* FindEdit;
    TLabel* FindNote;

private:
    void PlaceControls();
    void UpdateButtons();
    struct View;
    std::unique_ptr<View> view_;
};

// Opens the help window on its contents; ShowHelpPage(page, from) on page, for F1 pressed in the form from
// (a modal dialog's page can be read while the dialog is up). A window shown anew is placed where it covers no
// control of the other windows on the screen when there is room, else at the right edge of the screen below the
// title bars; while it stays shown it stays where it was left. A page already shown keeps its place in the text.
// The window is made once and reused; without the help pages a message box says where they were looked for.
void ShowHelpContents();
void ShowHelpPage(std::string_view page, TForm* from = nullptr);
// The help window, or nullptr while none has been opened.
THelpWindow* HelpWindowInstance();
// Destroys the help window (at the program's end).
void FreeHelpWindow();

}  // namespace latticor
