// Registration of the exchange and export dialogs as launchers, so that the main, ring, line and matching
// windows, which stand below this library, open them by name; and the message list the dialogs report in.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace latticor {

class TButton;
class TControl;
class TForm;
class TListBox;

// The lines of a dialog's message list, each shown in items of the list's width: a line too wide for the list
// goes on in further items (ListLinesOf), and the lines are broken again for the list's width whenever it
// changes, the line selected and the line at the top staying where they were.
class TMessageLines {
public:
    explicit TMessageLines(TListBox& list) : list_(&list) {}
    // Shows the lines in place of what the list held, from the first, which is selected (the dialogs list what
    // changes the lattice first).
    void Show(const std::vector<std::string>& lines);
    // Adds the lines behind those shown; the list opens at the first of them, which is selected.
    void Add(const std::vector<std::string>& lines);
    // Breaks the lines again for the list's present width, where it has changed since they were last broken.
    void Rewrap();
    // The lines shown, as they were given.
    const std::vector<std::string>& Lines() const { return lines_; }
    TListBox& List() const { return *list_; }

private:
    // Fills the list for its width; the items of lines top and selected (-1: none) at the top and selected.
    void Fill(int top, int selected);
    // The line that item k shows part of.
    int LineOfItem(int k) const;

    TListBox* list_;
    std::vector<std::string> lines_;
    std::vector<int> firstItem_;  // the item each line begins at
    int width_ = -1;              // the list's width the items were made for
};

// The message list of a dialog grows with the dialog: the dialog takes a sizeable border, the list keeps its
// margins to the dialog's sides and to the controls below it, which keep their places from the dialog's bottom
// (and from its right side, those in its right half), and its lines are broken again for its width. The dialog
// can be made smaller than it was built only by the list's height, down to a few lines.
void LetMessageListGrow(TForm& dialog, TMessageLines& lines, const std::vector<TControl*>& below);

// The items that show the lines in a list whose width shows a text whole when fits(text): a line that does not
// fit is broken at its blanks, the lines that go on from it indented by three blanks; a word that fits in no line
// stays whole.
std::vector<std::string> ListLinesOf(const std::vector<std::string>& lines,
                                     const std::function<bool(std::string_view)>& fits);

// Once a dialog's step is done (a lattice loaded, a file's lines made), the button that goes on from there is
// the dialog's one default button and takes the keyboard, so that Enter goes on rather than doing the step again.
// After a load it answers Esc too: Esc leaves with the lattice, never discarding it.
void GoOnWith(TForm& dialog, TButton& next, bool answersEsc);

// "ExecLoadMADXDlg" (the second result is the beam items), "ExecMADXDlg", "ExecTrace3DDlg" (the second
// result 0: a TRACE-3D file gives no beam), "ExecTrace3D_Dlg" and "ExecWriteData_Dlg" (1 when a file was
// written).
void RegisterExchangeDialogs();

}  // namespace latticor
