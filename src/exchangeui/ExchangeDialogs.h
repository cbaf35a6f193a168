// Registration of the exchange dialogs as launchers, so that the main, ring and line windows, which stand below
// this library, open them by name.
#pragma once

namespace latticor {

// "ExecLoadMADXDlg" (the second result is the beam items) and "ExecMADXDlg".
void RegisterExchangeDialogs();

}  // namespace latticor
