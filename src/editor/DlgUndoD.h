// The offer to undo the last sub-division, made when space charge is switched off.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TRevSubDiv_Dlg : public TForm {
public:
    explicit TRevSubDiv_Dlg(TComponent* owner);

    TLabel* Label1;
    TButton *OKBtn, *CancelBtn;
};

// "Undo" brings back the lattice from before the last sub-division offer (store 190), or, when that cannot be
// read, the lattice to recover (store 191) after a warning; "Leave" changes nothing.
void ExecRevSubDiv_Dlg(TComponent* window);

}  // namespace latticor
