// The links table of the matching window: for each matching variable, the cell linked to it and the ratio.
#pragma once

#include <array>
#include <string>

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

class TLinks_Dlg : public TForm {
public:
    explicit TLinks_Dlg(TComponent* owner);

    // Row i (1..24): StaticText i the linked variable, 24 + i the link factor, 48 + i the master variable.
    std::array<TStaticText*, 73> StaticText{};
    TButton *OKBtn, *CancelBtn;

    void OnCreate_Links();
};

// The nine-character name of a variable kind (1..9).
std::string LinkKindName(int kind);
// Shows the table modally.
void ExecLinks_Dlg(TComponent* owner);

}  // namespace latticor
