// Registration of the exchange and export dialogs as launchers, so that the main, ring, line and matching
// windows, which stand below this library, open them by name; and the message list the dialogs report in.
#pragma once

#include <string>
#include <vector>

namespace latticor {

class TListBox;

// Shows the lines in the dialog's message list in place of what it held, the last line selected.
void ShowMessageLines(TListBox& list, const std::vector<std::string>& lines);

// "ExecLoadMADXDlg" (the second result is the beam items), "ExecMADXDlg", "ExecTrace3DDlg" (the second
// result 0: a TRACE-3D file gives no beam), "ExecTrace3D_Dlg" and "ExecWriteData_Dlg" (1 when a file was
// written).
void RegisterExchangeDialogs();

}  // namespace latticor
