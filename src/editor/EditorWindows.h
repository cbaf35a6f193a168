// Registration of the editor with the window registry: the working window "edit" and the cell and element
// dialogs that the data sheet of every working window opens on a double click.
#pragma once

namespace latticor {

void RegisterEditorWindows();

}  // namespace latticor
