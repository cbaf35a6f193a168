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

// Shows the lines in the dialog's message list in place of what it held, from its first line, which is selected
// (the dialogs list what changes the lattice first); a line too wide for the list goes on in further lines
// (ListLinesOf).
void ShowMessageLines(TListBox& list, const std::vector<std::string>& lines);

// The message list of a dialog grows with the dialog: the dialog takes a sizeable border, the list keeps its
// margins to the dialog's sides and to the controls below it, which keep their places from the dialog's bottom
// (and from its right side, those in its right half). The dialog can be made smaller than it was built only by
// the list's height, down to a few lines.
void LetMessageListGrow(TForm& dialog, TListBox& list, const std::vector<TControl*>& below);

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
