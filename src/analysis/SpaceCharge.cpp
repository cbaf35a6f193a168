// The space-charge iteration and its convergence dialog.
#include "analysis/SpaceCharge.h"

#include <cmath>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/PhysicalConstants.h"
#include "core/ShellServices.h"
#include "shell/InputCheck.h"
#include "optics/KernelHelpers.h"
#include "optics/SpaceChargeMatrices.h"
#include "optics/TwissPropagation.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {


// Links the current of a coasting beam to its number of particles, and runs the iteration between
// space-charge matrices and Twiss functions together with the dialog that steers it.
// ApplySpaceCharge runs three cycles and opens the dialog only if none of its refusal results
// applies. Each further request in the dialog calls SpaceChargeCycle again, which goes on from the
// global Twiss functions the previous run left. BeamCurrent is global and is changed directly by
// the dialog, which keeps its own particle number in step. The length enters the conversions only
// if the ring window is active and the lattice closes.
bool IsClosedRingWindow() { return WorkingWindow.view() == "ring" && ClosedRing; }

}  // namespace

double ParticlesFromCurrent(double current, double beta) {
    // The current carried by one particle per metre. For beta = 1 and |Z| = 1 it is about 4.8e-11,
    // so 1 A means about 2.08e10 particles per metre, or 2.08e12 in a closed ring of 100 m.
    const double unit = beta * LightSpeed * ElementaryCharge * std::abs(ChargeState);
    return IsClosedRingWindow() ? current * UnitLength[UnitCount + 1] / unit : current / unit;
}

// The inverse of ParticlesFromCurrent. Both must use the same unit and the same ring test, or
// switching between the two quantities in the dialog would change the beam.
double CurrentFromParticles(double particles, double beta) {
    const double unit = beta * LightSpeed * ElementaryCharge * std::abs(ChargeState);
    return IsClosedRingWindow() ? particles * unit / UnitLength[UnitCount + 1] : particles * unit;
}

void SpaceChargeCycle(double& q, TComponent*, int cycles, int& status) {
    Screen->SetCursor(crHourGlass);
    // The destructor restores the cursor on every way out, including the early returns inside the
    // loop.
    struct Arrow {
        ~Arrow() { Screen->SetCursor(crDefault); }
    } arrow;
    const int n = UnitCount;
    TTwissPoint snapshot;
    // The point after the last unit, that is the exit of the lattice, where convergence is judged.
    snapshot.Index = n + 1;
    for (int c = 0; c < cycles; ++c) {
        // Taken anew in each cycle before anything is recomputed, so the mismatch after the loop
        // measures the last cycle alone and not the whole run.
        GetTwissAt(snapshot);
        ElemMatricesSpaceCharge(status, false);
        if (status != 1) return;
        int t = 1;
        // A ring has no given entry values: the periodic solution must be found again from the new
        // matrices before it is propagated. In the other windows the entry values stay as they
        // are.
        if (WorkingWindow.view() == "ring") {
            double cosX = 0, cosZ = 0;
            PeriodicTwiss(cosX, cosZ);
            if (!PeriodicSolution) {
                // The caption names a plane only when its cosine reaches 1 or more. With cosX =
                // 1.02 and cosZ = 0.4 it reads "UNSTABLE HORIZONTALLY!"; with cosX = -1.1 and cosZ
                // = 0.4 it is the plain "UNSTABLE".
                const bool h = cosX >= 1, v = cosZ >= 1;
                const char* caption = h && v ? "UNSTABLE IN BOTH PLANES!"
                                      : h    ? "UNSTABLE HORIZONTALLY!"
                                      : v    ? "UNSTABLE VERTICALLY!"
                                             : "UNSTABLE";
                MessageBox("Try reducing current or increasing emittance or changing tune.", caption, MB_OK);
                // A marker, not a measured mismatch. Callers compare it with ==, which holds
                // because the constant is passed on without arithmetic.
                q = UnstableQuality;
                return;
            }
        }
        PropagateTwiss(1, n, t);
    }
    SpaceChargeMismatch(snapshot, q);
}

void ApplySpaceCharge(TComponent* owner, int& result) {
    double q = 0;
    int status = 1;
    // The status has to be examined before q, since q still holds its initial 0 when the matrices
    // were refused.
    SpaceChargeCycle(q, owner, 3, status);
    if (status == 2) {
        MessageBox("Vacuum chamber aperture(s) is/are zero or negative. Resetting!", "WARNING - CANNOT CALCULATE IMAGES",
                   MB_OK | MB_ICONWARNING);
        result = 2;
        return;
    }
    if (status == 3) {
        MessageBox("Dipole magnet gap(s) is/are zero. Resetting!", "WARNING - CANNOT CALCULATE IMAGES",
                   MB_OK | MB_ICONWARNING);
        result = 3;
        return;
    }
    if (q == UnstableQuality) {
        MessageBox("Unstable with this level of space charge!", "WARNING", MB_OK | MB_ICONWARNING);
        result = 4;
        return;
    }
    auto dialog = MakeForm<TSpChConv_Dlg>(owner);
    // Q must be set before ShowModal, because OnShow_Dlg displays it.
    dialog->Q = q;
    dialog->Cycles = 3;
    result = dialog->ShowModal();
}

TSpChConv_Dlg::TSpChConv_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "SpChConv_Dlg", "COMPUTING  MATRICES  FOR  SPACE  CHARGE", 520, 330);
    b.Font("Arial", -12).Position(poScreenCenter);
    GroupBox1 = b.GroupBox("GroupBox1", "ADJUST CONVERGENCE :", {8, 8, 504, 120});
    auto g1 = b.Inside(GroupBox1);
    StaticText1 = g1.StaticText("StaticText1", "Cycle number =", {12, 20, 200, 20});
    StaticText2 = g1.StaticText("StaticText2", "Quality-convergence factor =", {12, 44, 340, 20});
    Label3 = g1.Label("Label3", "[Quality-convergence factor should be <<1]", {12, 68, 340, 18});
    Button1 = g1.Button("Button1", "Make 3 more cycles", {360, 20, 130, 28})
                  .OnClick(this, &TSpChConv_Dlg::OnClick_3cycles);
    OKBtn = g1.Button("OKBtn", "OK accept convergence", {12, 88, 200, 26}, mrOk).Default();
    CancelBtn = g1.Button("CancelBtn", "Cancel reset zero sp. ch.", {222, 88, 200, 26}, mrCancel).Cancel();
    GroupBox3 = b.GroupBox("GroupBox3", "REDUCE/INCREASE CURRENT:", {8, 134, 504, 80});
    auto g3 = b.Inside(GroupBox3);
    Label6 = g3.Label("Label6", "EITHER", {12, 22, 60, 18});
    RadioButton7 = g3.RadioButton("RadioButton7", "Beam current [A] =", {76, 20, 160, 20})
                       .OnClick(this, &TSpChConv_Dlg::OnClick_RadioButton);
    Label7 = g3.Label("Label7", "OR", {12, 48, 60, 18});
    RadioButton8 = g3.RadioButton("RadioButton8", "Number of particles =", {76, 46, 160, 20})
                       .OnClick(this, &TSpChConv_Dlg::OnClick_RadioButton);
    Edit1 = g3.Edit("Edit1", {250, 32, 140, 24}).OnExit(this, &TSpChConv_Dlg::OnExit_Edit1);
    GroupBox2 = b.GroupBox("GroupBox2", "NOTES :", {8, 220, 504, 100});
    auto g2 = b.Inside(GroupBox2);
    Label1 = g2.Label("Label1",
                      "If unstable try reducing current, or emittances, or momentum spread, or increasing energy or "
                      "changing tunes.",
                      {12, 20, 480, 34});
    Label2 = g2.Label("Label2", "To approach the space-charge limit increase the current slowly.", {12, 60, 480, 18});
    OnCreate = [this](TObject*) {
        // The kinetic energy is multiplied by the mass number, so it counts per nucleon. A total
        // kinetic energy equal to RestMass gives Gamma = 2 and Beta = 0.866. Both conversions of
        // the dialog need Beta.
        Gamma = MassNumber * KinEnergy[1] / RestMass + 1;
        Beta = std::sqrt(1 - 1 / (Gamma * Gamma));
    };
    OnShow = [this](TObject* s) { OnShow_Dlg(s); };
}

double TSpChConv_Dlg::ParticlesFromCurrent(double current) const { return latticor::ParticlesFromCurrent(current, Beta); }

double TSpChConv_Dlg::CurrentFromParticles(double particles) const {
    return latticor::CurrentFromParticles(particles, Beta);
}

void TSpChConv_Dlg::ShowQuality() {
    ShowNumber(StaticText2, Q, StrFixed(Q, 14, 8), "Quality-convergence factor =");
}

void TSpChConv_Dlg::OnShow_Dlg(TObject*) {
    StaticText1->SetCaption("Cycle number = 3");
    ShowQuality();
    Edit1->ShowValue(BeamCurrent, StrFixed(BeamCurrent, 12, 7));
    RadioButton7->SetChecked(true);
    NumberOfParticles = ParticlesFromCurrent(BeamCurrent);
}

// Shows the stored value of the chosen quantity and does not read Edit1; typed text reaches the
// stored pair only through OnExit_Edit1.
void TSpChConv_Dlg::OnClick_RadioButton(TObject*) {
    if (RadioButton7->Checked()) Edit1->ShowValue(BeamCurrent, StrFixed(BeamCurrent, 12, 7));
    else Edit1->ShowValue(NumberOfParticles, StrSci(NumberOfParticles, 12));
}

void TSpChConv_Dlg::OnExit_Edit1(TObject*) {
    TInputCheck in(*this);
    const double v = in.Real(Edit1).NotNegative();
    // The current is the default beam's, which the settings file keeps within a range.
    if (in.Passed()) {
        // The permitted range is one of currents, so an entered particle number is converted
        // before the test.
        const double current = v == 0 || RadioButton7->Checked() ? v : CurrentFromParticles(v);
        in.Require(BeamCurrentRange.Keeps(current), BeamCurrentRange.Refusal(), Edit1);
    }
    // A refused entry leaves both BeamCurrent and NumberOfParticles at their previous values.
    if (!in.Passed()) return;
    if (v == 0) {
        BeamCurrent = 0;
        NumberOfParticles = 0;
    } else if (RadioButton7->Checked()) {
        BeamCurrent = v;
        NumberOfParticles = ParticlesFromCurrent(v);
    } else {
        NumberOfParticles = v;
        BeamCurrent = CurrentFromParticles(v);
    }
}

void TSpChConv_Dlg::OnClick_3cycles(TObject*) {
    int status = 1;
    double q = Q;
    SpaceChargeCycle(q, this, 3, status);
    Q = q;
    // The count continues from the three cycles of ApplySpaceCharge, so the first click shows 6.
    Cycles += 3;
    StaticText1->SetCaption("Cycle number =" + StrInt(Cycles, 4));
    if (Q == UnstableQuality) MessageBox("Try reducing current or increasing emittance or changing tune.", "UNSTABLE", MB_OK);
    ShowQuality();
}

}  // namespace latticor
