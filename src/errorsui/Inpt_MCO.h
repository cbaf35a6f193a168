// The measured closed-orbit import dialog: loads an ".mco" file of monitor readings into the orbit tables at
// the monitors of the chosen plane, for the ring window to show and correct.
#pragma once

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

namespace latticor {

class TMCO_Dlg : public TForm {
public:
    explicit TMCO_Dlg(TComponent* owner);

    TRadioGroup* RadioGroup1 = nullptr;  // "SPECIFY PLANE :"
    TStaticText* StaticText1 = nullptr;  // the outcome of the last load
    TButton* LoadBtn = nullptr;          // "GET DISK FILE"
    TButton* ContinueBtn = nullptr;
    TButton* CancelBtn = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;

    bool HorizontalReadings = true;  // the readings belong to the horizontal plane
    // Outcome of the last load (0: none since the dialog opened or the plane changed; 1 all placed).
    int LastOutcome() const { return lastOutcome_; }

    void OnClick_Load(TObject* sender);
    void OnClick_Plane(TObject* sender);
    void OnClick_Continue(TObject* sender);
    void OnClick_Cancel(TObject* sender);

private:
    void ShowOutcome(const std::string& text, bool success);
    int lastOutcome_ = 0;
};

// Runs the dialog: result 1 "Continue" with the readings in OrbitX or OrbitZ, 2 "Cancel" (or the close box)
// with both cleared.
void ExecMCO_Dlg(TComponent* owner, int& result);

// Clears both members of OrbitX and OrbitZ at positions 1..N + 1.
void ClearOrbitTables();

}  // namespace latticor
