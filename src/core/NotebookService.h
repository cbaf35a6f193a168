// Text blocks for the notebook from libraries below the notebook window: the window installs the routine that
// appends to its text; without it the lines go straight to the notebook text that the lattice file carries.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace latticor {

using NotebookAppender = std::function<void(const std::vector<std::string>& lines)>;
// Installs the notebook window's append routine (an empty one removes it); returns the previous one.
NotebookAppender SetNotebookAppender(NotebookAppender appender);
// Appends lines at the end of the notebook text (the window's caret follows when it is visible).
void AppendToNotebook(const std::vector<std::string>& lines);

}  // namespace latticor
