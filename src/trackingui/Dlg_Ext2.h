// The gap read-out of the septum separatrix beam in the distribution window: the near and far sides of the
// extracted segment on and off resonance, with its text block for the clipboard and the notebook.
#pragma once

#include <array>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

class TMSGap_Dlg : public TForm {
public:
    explicit TMSGap_Dlg(TComponent* owner);

    // StaticText[1] .. StaticText[7]: ends of both separatrices, near and far sides of the segment on and off
    // resonance, the gap; 1, 2 and 7 keep their placeholder.
    std::array<TStaticText*, 8> StaticText{};
    TButton *OKBtn, *ClipboardBtn, *NotebookBtn;

    TStringList TextBlock() const;
    void OnClick_CopyToClipBoard(TObject* sender);
    void OnClick_CopyToNotebook(TObject* sender);
};

// Shows x [m] of the four segment corners, as Str(:10:6): near on- and off-resonance, far on- and off-resonance.
void ExecMSGap_Dlg(TComponent* owner, double nearOn, double nearOff, double farOn, double farOff);

}  // namespace latticor
