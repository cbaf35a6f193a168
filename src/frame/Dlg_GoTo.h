// The go-to dialog: asks for the table row (element index) that the data sheet should bring into view.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TLineDialog : public TForm {
public:
    explicit TLineDialog(TComponent* owner);

    TStaticText* StaticText1;
    TEdit* Edit1;
    TButton* OKButton;
    TButton* CancelButton;
    // The accepted line number.
    int Line = 1;

    // Accepts a whole number from 1 to the lattice exit (any number from 1 up in multi-turn mode).
    void OnClick_OK(TObject* Sender);
};

// Shows the go-to dialog with line proposed; result is its modal result, and on OK line is the number entered.
void ExecLineDialog(TComponent* owner, int& result, int& line);

}  // namespace latticor
