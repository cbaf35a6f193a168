// The form that the coil and vacuum design aids share: eight inputs read as plain numbers, outputs blanked when
// an input is changed, and the dialog's text block copied to the clipboard or the notebook.
#pragma once

#include <array>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

class TBlockAidForm : public TForm {
public:
    std::array<TEdit*, 8> Inputs{};  // Edit1 .. Edit8
    TEdit* Edit9 = nullptr;          // time stamp for the reload
    TButton *ComputeBtn = nullptr, *FinishBtn = nullptr, *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;
    TStringList Block;               // the current text block

    // An input left after a change: the outputs no longer belong to the inputs.
    void OnExit_Edit(TObject* Sender);
    void OnClick_CopyToClipboard(TObject* Sender);
    void OnClick_CopyToNotebook(TObject* Sender);
    // Fills Block with the time stamp, the inputs and the outputs.
    virtual void DialogStrings() = 0;

protected:
    explicit TBlockAidForm(TComponent* owner);
    // Sets every output to the placeholder.
    virtual void ClearOutputs() = 0;
    // Empties the inputs, asks for a time stamp and clears the outputs.
    void ResetFields();
    // Reads the inputs in order; at the first unreadable one shows its message under "FAULT", focuses it and
    // returns false.
    bool ReadInputs(std::array<double, 8>& values, const char* const (&messages)[8]);
};

}  // namespace latticor
