// The count dialog of "Sub-divide selected unit...": the number of slices (2 to 100) for the unit's series.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TNumberSlices : public TForm {
public:
    explicit TNumberSlices(TComponent* owner);

    TLabel *Label1, *Label2, *Label3;
    TEdit* Edit1;
    TButton *SliceBtn, *CancelBtn;
    TGroupBox* GroupBox1;
    int SliceCount = 2;  // the count read by the last check

    void Click_Slice(TObject* Sender);
};

// Shows the dialog with "2" proposed; on modal result 1 sliceCount is the count entered.
void ExecNumberSlices(TComponent* owner, int& modalResult, int& sliceCount);

}  // namespace latticor
