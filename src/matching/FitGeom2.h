// The dialog that closes the survey geometry of a ring onto its entry point by the staged geometry fit, and its
// launcher.
#pragma once

#include "matching/GeomFit.h"

namespace latticor {

class TGeomFit2Dlg : public TGeomFitDlg {
public:
    explicit TGeomFit2Dlg(TComponent* owner);
    void OnClick_Finished(TObject* Sender);
};

// Result 1 after "FINISHED", 2 after "RESET - QUIT" (or the close box, which resets as it does).
void ExecGeomFit2Dlg(TComponent* owner, int& result);

}  // namespace latticor
