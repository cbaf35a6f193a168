// The separatrix read-out of the septum separatrix beam: the near and far sides of the extracted segment on
// and off resonance.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TMSGap_Dlg : public TForm {
public:
    explicit TMSGap_Dlg(TComponent* owner);

    TEdit *Edit1, *Edit2, *Edit3, *Edit4;
    TButton* OKBtn;
};

// Shows x [m] of the four segment corners: near on- and off-resonance, far on- and off-resonance.
void ExecMSGap_Dlg(TComponent* owner, double nearOn, double nearOff, double farOn, double farOff);

}  // namespace latticor
