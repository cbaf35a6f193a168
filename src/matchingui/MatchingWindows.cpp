// Registration of the matching windows.
#include "matchingui/MatchingWindows.h"

#include "core/WindowRegistry.h"
#include "matchingui/Wnd_Anal.h"
#include "matchingui/Wnd_Mtch.h"

namespace latticor {

// Ties the names "mtch" and "anal" to functions that create the matching windows, so a window is
// built only when its function is called.
void RegisterMatchingWindows() {
    RegisterWorkingWindow("mtch", [](TComponent* owner) -> TForm* { return NewForm<TMtch_Window>(owner); });
    RegisterWorkingWindow("anal", [](TComponent* owner) -> TForm* { return NewForm<TAnal_Window>(owner); });
}

}  // namespace latticor
