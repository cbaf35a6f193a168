// The repetition dialog of the edit window: the repeat count (-2 to 99) of the selected lines, which the edit
// window writes into the closing line of a bracket pair around them.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TRepNTimeDlg : public TForm {
public:
    explicit TRepNTimeDlg(TComponent* owner);

    TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;
    TEdit* Edit1;
    TButton *Button1, *CancelBtn;
    TGroupBox* GroupBox1;
    int RepeatCount = 1;  // the count read by the last OK

    // "OK": an integer from -2 to 99 closes with modal result 1.
    void Click_OK(TObject* Sender);
};

}  // namespace latticor
