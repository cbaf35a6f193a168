// The space-charge iteration: the element matrices with two-dimensional space charge rebuilt from the current
// Twiss functions, the Twiss functions recomputed, cycle after cycle; and the convergence dialog in which the
// user runs more cycles, changes the beam current and accepts or abandons the result.
#pragma once

#include "platform/Controls.h"
#include "platform/Forms.h"

namespace latticor {

// The quality factor of a lattice made unstable by space charge.
constexpr double UnstableQuality = 99999999.0;

// The number of particles of a coasting beam of current [A] at beta: in a closed ring (the ring window) the
// particles of the whole circumference, N = I L / (beta c e |Z|), otherwise the particles per metre,
// I / (beta c e |Z|); the current is the beam's whatever the sign of its charge.
double ParticlesFromCurrent(double current, double beta);
double CurrentFromParticles(double particles, double beta);

// Runs cycles cycles; q := 1e6 x the squared change of the exit Twiss values over the last cycle. status: that
// of the last matrix call (q unwritten when it is not 1).
void SpaceChargeCycle(double& q, TComponent* owner, int cycles, int& status);
// Three cycles and the convergence dialog. result 1 accepted; 2 abandoned, or a chamber aperture unusable;
// 3 a dipole gap unusable; 4 unstable in the first three cycles.
void ApplySpaceCharge(TComponent* owner, int& result);

class TSpChConv_Dlg : public TForm {
public:
    explicit TSpChConv_Dlg(TComponent* owner);
    TGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
    TStaticText *StaticText1, *StaticText2;
    TLabel *Label1, *Label2, *Label3, *Label6, *Label7;
    TButton *Button1, *OKBtn, *CancelBtn;
    TRadioButton *RadioButton7, *RadioButton8;
    TEdit* Edit1;

    double NumberOfParticles = 0, Q = 0, Beta = 0, Gamma = 0;
    int Cycles = 3;

    void OnShow_Dlg(TObject* Sender);
    void OnClick_RadioButton(TObject* Sender);
    void OnExit_Edit1(TObject* Sender);
    void OnClick_3cycles(TObject* Sender);

private:
    double ParticlesFromCurrent(double current) const;
    double CurrentFromParticles(double particles) const;
    void ShowQuality();
};

}  // namespace latticor
