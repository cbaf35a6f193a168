// Private to the widget layer: the Qt file dialog behind the open and save dialogs, for the dialogs and the
// test API. Never included outside src/platform.
#pragma once

#include <QFileDialog>
#include <QStringList>

#include <string>

#include "platform/Dialogs.h"

namespace latticor::detail {

// Sets a Qt file dialog up as the framework's dialog f asks (title, directory, mode, filters, default suffix,
// proposed file); returns the filter texts in their order, as the dialog keeps them.
QStringList ConfigureFileDialog(QFileDialog& d, const TFileDialog& f);
// The file dialog a user meets; with typed, the name is typed into its file-name box and Enter pressed there
// once it is up (the test API's answer), after the user's choice of the filter chosen (1-based) where it is
// above 0, and a dialog that Enter leaves open fails.
bool RealFileDialog(TFileDialog& f, const std::string* typed, int chosen = 0);

}  // namespace latticor::detail
