// Dispatch of message boxes to the installed handler.
#include "platform/MessageBox.h"

#include <stdexcept>
#include <utility>

namespace latticor {

namespace {
// The handler is built on the first call, so it can be installed even while other files' globals
// are still being initialized.
MessageBoxHandler& Handler() {
    static MessageBoxHandler h;
    return h;
}
}  // namespace

// The caller can keep the returned handler and put it back later; installing an empty one makes
// MessageBox throw again.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) { return std::exchange(Handler(), std::move(handler)); }

int MessageBox(std::string_view text, std::string_view caption, unsigned flags) {
    if (!Handler())
        throw UnansweredDialog("message box \"" + std::string(caption) + "\" shown with nobody to answer it: " +
                               std::string(text));
    return Handler()(text, caption, flags);
}

void ShowMessage(std::string_view text) { MessageBox(text, "Latticor", MB_OK); }

}  // namespace latticor
