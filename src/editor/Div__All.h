// The length dialog of "Sub-divide all units...": the longest slice allowed [m].
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TMaxSlice : public TForm {
public:
    explicit TMaxSlice(TComponent* owner);

    TLabel *Label1, *Label2, *Label3;
    TEdit* Edit1;
    TButton *SliceBtn, *CancelBtn;
    TGroupBox* GroupBox1;
    double MaxSliceLength = 0.025;  // m, read by the last check

    void Click_Slice(TObject* Sender);
};

// Shows the dialog with "0.025" proposed; on modal result 1 maxLength is the length entered [m].
void ExecMaxSlice(TComponent* owner, int& modalResult, double& maxLength);

}  // namespace latticor
