// The notebook's append service.
#include "core/NotebookService.h"

#include <utility>

#include "core/LatticeFile.h"

namespace latticor {

namespace {
// Lines for the notebook go to the installed routine or, while none is set, to the end of
// NotebookLines; the static local is made at first use, before anything can read it.
NotebookAppender& Appender() {
    static NotebookAppender appender;
    return appender;
}
}  // namespace

NotebookAppender SetNotebookAppender(NotebookAppender appender) { return std::exchange(Appender(), std::move(appender)); }

void AppendToNotebook(const std::vector<std::string>& lines) {
    if (Appender()) {
        Appender()(lines);
        return;
    }
    NotebookLines.insert(NotebookLines.end(), lines.begin(), lines.end());
}

}  // namespace latticor
