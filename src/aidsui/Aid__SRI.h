// The synchrotron-radiation data aid: radiation integrals of the ring and the damping and equilibrium values
// that follow for a chosen particle and energy. The beam state is put back when the aid closes.
#pragma once

#include <array>

#include "aids/RadiationData.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Strings.h"

namespace latticor {

class TSRI_Dlg : public TForm {
public:
    explicit TSRI_Dlg(TComponent* owner);

    TStaticText* StaticText1;  // the ion name
    TButton *Button1, *Button2, *Button3, *Button4, *OKBtn;
    TRadioGroup* RadioGroup1;
    TEdit* Edit1;
    // The eighteen outputs in the order of the text block: I1, I2, I3, I4x, I4z, I5, Jx, Jz, Js, Tx, Tz, Ts, U0,
    // D~x, D~z, sigma, Ex, Ez.
    std::array<TEdit*, 18> Outputs{};
    TLabel* ModesNote;  // shown while the outputs are those of a coupled lattice's normal modes
    TStringList Block;
    TComponent* RingWindow = nullptr;

    void OnCreate_SRI(TObject* Sender);
    void OnClick_ChangeBeamIon(TObject* Sender);
    void OnClick_RadioGroup1(TObject* Sender);
    void OnExit_Edit1(TObject* Sender);
    void OnClick_Compute(TObject* Sender);
    void DialogStrings();
    void OnClick_CopyToClipboard(TObject* Sender);
    void OnClick_CopyToNotebook(TObject* Sender);

private:
    void EmptyOutputs();
    bool TakeEnergy();
    // Output k shows v with the decimals of its row, in the form its box shows whole.
    void ShowOutput(int k, double v);
};

// Saves the beam state, shows the aid owned by the ring window and puts the saved state back.
int ExecSRI_Dlg(TComponent* ringWindow);

}  // namespace latticor
