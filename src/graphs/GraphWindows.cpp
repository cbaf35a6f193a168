// Registration of the plot windows.
#include "graphs/GraphWindows.h"

#include "frame/TableChoice.h"
#include "graphs/PltTwis1.h"
#include "graphs/PltTwis2.h"
#include "graphs/Plt_Disp.h"
#include "graphs/Plt_Coup.h"
#include "graphs/Plt_Geom.h"
#include "graphs/Plt_Tune.h"
#include "graphs/Plt_WVec.h"

namespace latticor {

void RegisterGraphWindows() {
    RegisterGraphWindow("TTwissTranWnd", [](TComponent* owner) -> TForm* { return NewForm<TTwissTranWnd>(owner); });
    RegisterGraphWindow("TTwissLongWnd", [](TComponent* owner) -> TForm* { return NewForm<TTwissLongWnd>(owner); });
    RegisterGraphWindow("TDispWnd", [](TComponent* owner) -> TForm* { return NewForm<TDispWnd>(owner); });
    // One geometry window serves the plan, three-dimensional and trajectory openings; the display code set by
    // the opener chooses the view.
    for (const char* name : {"TGeomWnd", "TGeomWnd3D", "TGeomWndTrack"})
        RegisterGraphWindow(name, [](TComponent* owner) -> TForm* { return NewForm<TGeomWnd>(owner); });
    RegisterGraphWindow("TTuneWindow", [](TComponent* owner) -> TForm* { return NewForm<TTuneWindow>(owner); });
    RegisterGraphWindow("TCouplingWnd", [](TComponent* owner) -> TForm* { return NewForm<TCouplingWnd>(owner); });
    RegisterGraphWindow("TWVectorWnd", [](TComponent* owner) -> TForm* { return NewForm<TWVectorWnd>(owner); });
}

}  // namespace latticor
