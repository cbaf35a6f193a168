// Registration of the plot windows.
#include "graphs/GraphWindows.h"

#include "frame/TableChoice.h"
#include "graphs/PltTwis1.h"
#include "graphs/PltTwis2.h"
#include "graphs/Plt_Disp.h"

namespace latticor {

void RegisterGraphWindows() {
    RegisterGraphWindow("TTwissTranWnd", [](TComponent* owner) -> TForm* { return NewForm<TTwissTranWnd>(owner); });
    RegisterGraphWindow("TTwissLongWnd", [](TComponent* owner) -> TForm* { return NewForm<TTwissLongWnd>(owner); });
    RegisterGraphWindow("TDispWnd", [](TComponent* owner) -> TForm* { return NewForm<TDispWnd>(owner); });
}

}  // namespace latticor
