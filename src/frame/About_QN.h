// The about box: the program's name and version, the disclaimer and the copying notice.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TAboutQN : public TForm {
public:
    explicit TAboutQN(TComponent* owner);
    TPaintBox* ProgramIcon;
    TLabel* ProductName;
    TLabel* Version;
    TLabel* Disclaimer;
    TLabel* Copying;
    TButton* OKButton;
    void OnClickOK_AbtQN(TObject* Sender);
};

// Draws the program's icon (a small ring of magnets) into r.
void PaintProgramIcon(TCanvas& canvas, const TRect& r);

}  // namespace latticor
