// The map request of the ring window: the unit at whose entrance the Poincare map is taken and the precision of
// the tracking, asked before the map window opens.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TMapInpt_Dlg : public TForm {
public:
    explicit TMapInpt_Dlg(TComponent* owner);

    TEdit* Edit1;
    TRadioButton *RadioButton1, *RadioButton2;
    TButton *OKBtn, *CancelBtn;
    int MapElement = 1;
    bool HighPrecision = false;

    void OnClick_OK(TObject* sender);
};

// Asks for the map unit (1..UnitCount) and the precision; high precision is proposed for uncoupled lattices and
// refused (normal precision, with a warning) while coupling elements are present and on. result is the modal
// result; mapElement and highPrecision change only on OK.
void ExecMapInpt_Dlg(TComponent* owner, int& result, int& mapElement, bool& highPrecision);

}  // namespace latticor
