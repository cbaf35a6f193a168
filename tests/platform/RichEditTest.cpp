// The rich edit's account of each change by its lines: a copy of the lines that takes at each change only the
// lines it names stays equal to the editor's lines through typing, line breaks, joins, pastes over several lines,
// undo and the replacement of the whole text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Testing.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

using RichEditTest = LatticorTest;

// The copy is filled by the change handler alone, so a wrong First, Removed or Added count leaves
// it unequal to the editor's lines at the next comparison.
TEST_F(RichEditTest, EachChangeNamesTheLinesItReplaced) {
    auto form = MakeForm<TForm>(nullptr);
    form->SetBounds(0, 0, 600, 400);
    auto* rich = new TRichEdit(form.get(), form.get());
    rich->SetBounds(0, 0, 580, 380);
    form->Show();
    ProcessEvents();
    std::vector<std::string> copy;
    int partial = 0;
    rich->OnChange = [&](TObject*) {
        const TLinesChange c = rich->LastLinesChange();
        if (c.Whole) {
            copy = rich->Lines().ToVector();
            return;
        }
        ++partial;
        // Checked before the erase, which would otherwise run past the end of the copy. A failure
        // here leaves the handler, not the test.
        ASSERT_LE(c.First + c.Removed, static_cast<int>(copy.size()));
        copy.erase(copy.begin() + c.First, copy.begin() + c.First + c.Removed);
        for (int k = 0; k < c.Added; ++k) copy.insert(copy.begin() + c.First + k, rich->Lines()[c.First + k]);
    };
    rich->SetLines({"alpha", "beta", "gamma", "delta", "epsilon"});
    ASSERT_EQ(copy, rich->Lines().ToVector());
    const auto at = [&](int line, int column) {
        int p = 0;
        for (int k = 0; k < line; ++k) p += static_cast<int>(rich->Lines()[k].size()) + 1;
        rich->SetSelStart(p + column);
        rich->SetSelLength(0);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
    };
    // The steps build on each other, so their order matters. The paste selects 5 + 2 = 7 places
    // from column 1 of the first line: four letters, the break and two letters of the next line.
    const Step steps[] = {
        {"a key in a line", [&] { at(1, 2); PressKey(*rich, 'X'); }},
        {"a line break", [&] { at(2, 3); PressKey(*rich, VK_RETURN); }},
        {"a join", [&] { at(3, 0); PressKey(*rich, VK_BACK); }},
        {"a paste of three lines over two", [&] {
             at(0, 1);
             rich->SetSelLength(static_cast<int>(rich->Lines()[0].size()) + 2);
             rich->SetSelText("one\r\ntwo\r\nthree");
         }},
        {"a deletion across lines", [&] {
             at(1, 1);
             rich->SetSelLength(static_cast<int>(rich->Lines()[1].size()) + 3);
             PressKey(*rich, VK_DELETE);
         }},
        {"undo", [&] { PressKey(*rich, 'Z', {ssCtrl}); }},
        {"a key at the end", [&] { rich->SetSelStart(rich->GetTextLen()); PressKey(*rich, 'Y'); }},
        {"the whole text replaced", [&] { rich->SetLines({"just", "two"}); }},
        {"all cleared", [&] { rich->Clear(); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        ProcessEvents();
        ASSERT_EQ(copy, rich->Lines().ToVector());
    }
    // An editor that reported each change as Whole would pass the comparisons above, so the
    // changes told by lines are counted too.
    EXPECT_GE(partial, 6) << "the edits within the text are told by their lines";
    EXPECT_TRUE(rich->HoldsLines({}));
    // A final empty line counts as a line, so the two-line text differs from {"a"}.
    rich->SetLines({"a", ""});
    EXPECT_TRUE(rich->HoldsLines({"a", ""}));
    EXPECT_FALSE(rich->HoldsLines({"a"}));
    EXPECT_FALSE(rich->HoldsLines({"a", "b"}));
}

}  // namespace
}  // namespace latticor::testing
