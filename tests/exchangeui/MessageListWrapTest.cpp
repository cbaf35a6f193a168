// The message lists of the four exchange dialogs break their lines for the list's width, and again whenever the
// dialog is made wider or narrower: every item shows whole, and the line selected stays selected.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchangeui/ExchangeDialogs.h"
#include "exchangeui/LoadMadX.h"
#include "exchangeui/LoadTr3D.h"
#include "exchangeui/WritMAD8.h"
#include "exchangeui/WritTr3D.h"
#include "frame/MainWindowFixture.h"
#include "platform/Testing.h"

namespace latticor::testing {
namespace {

class MessageListWrapTest : public MainWindowTest {};

std::vector<std::string> ListItems(TListBox& list) {
    std::vector<std::string> v;
    for (int k = 0; k < list.Items().Count(); ++k) v.push_back(list.Items()[k]);
    return v;
}

// The items of the lines in the list as it stands.
std::vector<std::string> WrappedFor(TListBox& list, const std::vector<std::string>& lines) {
    return ListLinesOf(lines, [&list](std::string_view t) { return ShowsWhole(list, t); });
}

TEST_F(MessageListWrapTest, TheListsBreakTheirLinesAgainForTheirNewWidth) {
    // Lines of many words, a short one among them, more than the list shows at once.
    std::vector<std::string> lines;
    for (int k = 0; k < 30; ++k) {
        std::string line = "Line " + std::to_string(k) + ":";
        for (int w = 0; w < (k % 5 == 0 ? 3 : 40); ++w) line += " word" + std::to_string(w);
        lines.push_back(line);
    }
    const struct {
        const char* name;
        std::function<std::unique_ptr<TForm>()> make;
        std::function<TMessageLines&(TForm&)> messages;
    } dialogs[] = {
        {"LoadMADXDlg", [] { return std::unique_ptr<TForm>(MakeForm<TLoadMADXDlg>(nullptr)); },
         [](TForm& f) -> TMessageLines& { return *static_cast<TLoadMADXDlg&>(f).Messages; }},
        {"MADXDlg", [] { return std::unique_ptr<TForm>(MakeForm<TMADXDlg>(nullptr)); },
         [](TForm& f) -> TMessageLines& { return *static_cast<TMADXDlg&>(f).Messages; }},
        {"Trace3DDlg", [] { return std::unique_ptr<TForm>(MakeForm<TTrace3DDlg>(nullptr)); },
         [](TForm& f) -> TMessageLines& { return *static_cast<TTrace3DDlg&>(f).Messages; }},
        {"Trace3D_Dlg", [] { return std::unique_ptr<TForm>(MakeForm<TTrace3D_Dlg>(nullptr)); },
         [](TForm& f) -> TMessageLines& { return *static_cast<TTrace3D_Dlg&>(f).Messages; }},
    };
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        std::unique_ptr<TForm> f = dialog.make();
        f->Show();
        ProcessEvents();
        TMessageLines& messages = dialog.messages(*f);
        TListBox& list = messages.List();
        messages.Show(lines);
        const std::vector<std::string> first = ListItems(list);
        ASSERT_EQ(first, WrappedFor(list, lines));
        // The user selects the last item of line 12, which goes on over several items.
        int item = 0;
        for (int k = 0; k < list.Items().Count(); ++k)
            if (list.Items()[k].starts_with("Line 13:")) item = k - 1;
        ASSERT_TRUE(list.Items()[item].starts_with("   ")) << list.Items()[item];
        list.SetItemIndex(item);
        const int width = f->Width(), height = f->Height();
        for (const int wider : {400, 0}) {
            f->SetBounds(f->Left(), f->Top(), width + wider, height);
            ProcessEvents();
            const std::vector<std::string> now = ListItems(list);
            EXPECT_EQ(now, WrappedFor(list, lines)) << "wider by " << wider;
            if (wider > 0) EXPECT_LT(now.size(), first.size()) << "the lines take fewer items in a wider list";
            else EXPECT_EQ(now, first) << "back at its width, the list is as it was";
            EXPECT_EQ(messages.Lines(), lines);
            ASSERT_GE(list.ItemIndex(), 0);
            EXPECT_TRUE(list.Items()[list.ItemIndex()].starts_with("Line 12:")) << "the line selected stays selected";
        }
    }
}

}  // namespace
}  // namespace latticor::testing
