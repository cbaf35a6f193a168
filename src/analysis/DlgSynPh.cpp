// The synchronous-phase dialog.
#include "analysis/DlgSynPh.h"

#include <cmath>
#include <numbers>

#include "beam/EnergyProfile.h"
#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/GroupCodes.h"
#include "core/NumberText.h"
#include "core/RfSlices.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"
#include "shell/NumberBoxes.h"

namespace latticor {

namespace {

// Finds the phase at a cavity's entrance that gives a wanted synchronous phase at its centre. On
// showing, the dialog moves to the first slice of the cavity and tracks the stored entrance phase
// through it for the status display. Calculate brackets the new entrance phase and bisects on the
// centre-phase error, tracking the whole cavity for each trial. OK then writes the result to
// SyncPhase. The flag Calculated ties the result to the text in the edit box: a change there
// clears it, and OK refuses to load without it.
constexpr double Pi = std::numbers::pi;
constexpr const char* Placeholder = "~ ~";

}  // namespace

TSynPhaseDlg::TSynPhaseDlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "SynPhaseDlg", "Optimise synchronous phase at cavity centre", 420, 400);
    Label3 = b.Label("Label3",
                     "Start with the cavity that is furthest upstream and move downstream optimising the phases.  "
                     "Changing the synchronous phase in a cavity affects all downstream cavities.",
                     {16, 10, 388, 54})
                 .Alignment(taCenter)
                 .WordWrap(true);
    GroupBox3 = b.GroupBox("GroupBox3", "Enter desired synchronous phase at cavity centre:", {12, 70, 396, 58});
    Edit1 = b.Inside(GroupBox3).Edit("Edit1", {120, 24, 156, 24});
    GroupBox1 = b.GroupBox("GroupBox1", "Calculate corresponding phase at cavity entrance:", {12, 136, 396, 58});
    TFormBuilder c = b.Inside(GroupBox1);
    Calc_Btn = c.Button("Calc_Btn", "Calculate", {16, 22, 110, 28}).OnClick(this, &TSynPhaseDlg::OnClick_Calculate);
    StaticText4 = c.StaticText("StaticText4", Placeholder, {150, 24, 160, 24}).Border(sbsSunken);
    GroupBox4 = b.GroupBox("GroupBox4", "Status of synchronous phase:", {12, 202, 396, 120});
    TFormBuilder s = b.Inside(GroupBox4);
    Label4 = s.Label("Label4", "At entry [rad] =", {16, 26, 130, 20});
    Label8 = s.Label("Label8", "At centre [rad] =", {16, 56, 130, 20});
    Label9 = s.Label("Label9", "At exit [rad] =", {16, 86, 130, 20});
    StaticText1 = s.StaticText("StaticText1", "", {150, 24, 160, 24}).Border(sbsSunken).Alignment(taRightJustify);
    StaticText2 = s.StaticText("StaticText2", "", {150, 54, 160, 24}).Border(sbsSunken).Alignment(taRightJustify);
    StaticText3 = s.StaticText("StaticText3", "", {150, 84, 160, 24}).Border(sbsSunken).Alignment(taRightJustify);
    OKLoadBtn = b.Button("OKLoadBtn", "OK, Load revised entrance value", {12, 336, 260, 32})
                    .Default()
                    .OnClick(this, &TSynPhaseDlg::OnClick_OKLoad);
    CancelBtn = b.Button("CancelBtn", "Cancel", {296, 336, 112, 32}, mrCancel).Cancel();
    Edit1->OnChange = [this](TObject* sender) { OnChange_Edit1(sender); };
    OnShow = [this](TObject* sender) { OnShow_Dlg(sender); };
}

// Steps the phase through the cavity from -L/2 to L/2 and returns its values at the centre and the
// exit. The momentum is set back to the stored entrance value first, so that one trial does not
// build on the one before.
void TSynPhaseDlg::TrackCavityPhase(double phi, double& centrePhase, double& exitPhase) {
    const int p = CavityPosition;
    CavityMomentum = Momentum[p];
    const double L = CavityLength, h = CavityStepLength;
    const int n = CavityStepCount;
    const int m = n / 2 + 1;
    // With an even n the centre falls between two steps: n = 12 gives m = k = 7, six steps before
    // and six after. With an odd n it falls inside one: n = 5 gives m = 3 and k = 4, two steps,
    // the middle one, then two more.
    const int k = n % 2 == 1 ? m + 1 : m;
    double s = -L / 2;
    double focus1 = 0, focus2 = 0, beta = 0, gamma = 0, field = 0;
    auto step = [&] {
        CavityGain(CavitySet, CavityMomentum, phi, s, s + h, CavityVoltage, CavityFrequency, L, focus1, focus2, beta,
                   gamma, field);
        s += h;
    };
    for (int j = 1; j <= m - 1; ++j) {
        // The phase is kept within one turn below the wanted centre phase.
        const double before = phi;
        if (before < -Pi) phi = before + 2 * Pi;
        if (before > DesiredCentrePhase) phi = before - 2 * Pi;
        step();
    }
    if (n % 2 == 1) {
        const double before = phi;
        step();
        // The centre lies halfway through the middle step, so the mean of the phases on both sides
        // of it is used.
        centrePhase = (before + phi) / 2;
    } else {
        centrePhase = phi;
    }
    for (int j = k; j <= n; ++j) step();
    exitPhase = phi;
}

// Each call overwrites CentrePhase and ExitPhase with those of the trial x, so they must be
// tracked again for the value finally chosen.
double TSynPhaseDlg::CentrePhaseError(double x) {
    TrackCavityPhase(x, CentrePhase, ExitPhase);
    return CentrePhase - DesiredCentrePhase;
}

// Needs errors of opposite sign at a and b. Keeping fa as the error at a is enough: a midpoint of
// the same sign replaces a, any other replaces b, and the root stays between them.
void TSynPhaseDlg::BisectEntryPhase(double& root, double a, double b, double fa, double tolerance) {
    // Starting above the tolerance lets the loop run at least once. Twenty halvings bring an
    // interval of 0.2 rad down to about 2e-7.
    double e = 2 * tolerance;
    for (int i = 0; std::fabs(e) > tolerance && i < 20; ++i) {
        const double mid = (a + b) / 2;
        e = CentrePhaseError(mid);
        // The midpoint that met the tolerance is the root; the halved interval's middle lies off it.
        if (std::fabs(e) <= tolerance) {
            root = mid;
            return;
        }
        if (fa * e > 0) {
            fa = e;
            a = mid;
        } else {
            b = mid;
        }
    }
    root = (a + b) / 2;
}

void TSynPhaseDlg::ShowStatus(double entry) {
    ShowNumber(StaticText1, entry, StrFixedFit(entry, 12, 8));
    ShowNumber(StaticText2, CentrePhase, StrFixedFit(CentrePhase, 12, 8));
    ShowNumber(StaticText3, ExitPhase, StrFixedFit(ExitPhase, 12, 8));
}

void TSynPhaseDlg::OnShow_Dlg(TObject*) {
    // Setting the placeholder text below may raise the change event, which the flag keeps from
    // tracking again.
    showing_ = true;
    Edit1->SetColor(static_cast<TColor>(0xFFFFDD));
    CavitySet = CavitySetOfUnit(CavityPosition);
    if (CavitySet >= 1) {
        CavityStepCount = AuxCavitySets[CavitySet].Steps;
        // The slices of one cavity are consecutive RFCAV units of one group: the cavity starts at the first.
        const int parity = CavityGroupParity(CavityPosition);
        while (CavityPosition >= 2 && UnitType[CavityPosition - 1] == "RFCAV" &&
               CavityGroupParity(CavityPosition - 1) == parity)
            --CavityPosition;
    } else {
        CavityStepCount = 12;
    }
    if (CavityStepCount < 1) CavityStepCount = 1;
    // Read only after the walk back above, so that phase, momentum and voltage are those of the
    // cavity's first unit, the one that OnClick_OKLoad writes to.
    const int p = CavityPosition;
    // The steps and length of the cavity as the energy profile integrates them; the frequency in MHz also for a
    // cavity given by its harmonic number.
    const TCavityElement cavity = CavityElementAt(p);
    CavityStepCount = cavity.Steps;
    CavityLength = cavity.Length;
    CavityMomentum = Momentum[p];
    CavityVoltage = RFVoltage[p];
    CavityFrequency = RFFrequencyOf(p);
    CavityStepLength = CavityLength / CavityStepCount;
    EntryPhase = SyncPhase[p];
    TrackCavityPhase(EntryPhase, CentrePhase, ExitPhase);
    ShowStatus(EntryPhase);
    Calculated = false;
    Edit1->SetText(Placeholder);
    StaticText4->SetCaption(Placeholder);
    SetActiveControl(Edit1);
    showing_ = false;
}

// A new wanted phase makes the old result void. Tracking the stored phase again restores the
// status display and the entry and exit phases from which OnClick_Calculate sets its bracket.
void TSynPhaseDlg::OnChange_Edit1(TObject*) {
    if (showing_) return;
    const int p = CavityPosition;
    CavityMomentum = Momentum[p];
    EntryPhase = SyncPhase[p];
    TrackCavityPhase(EntryPhase, CentrePhase, ExitPhase);
    ShowStatus(EntryPhase);
    Calculated = false;
    StaticText4->SetCaption(Placeholder);
}

void TSynPhaseDlg::OnClick_Calculate(TObject*) {
    if (Calculated) return;
    TInputCheck in(*this);
    const double desired =
        in.Expression(Edit1).Satisfies([](double v) { return std::fabs(v) <= Pi; }, 1008);
    if (!in.Passed()) return;
    DesiredCentrePhase = desired;
    Calculated = true;
    // The centre phase is expected about halfway between entry and exit, five tenths of the phase
    // change after the entrance, so the bracket spans six to four tenths. With a change of 1.0 and
    // a wanted phase of 0.3, it runs from -0.3 to -0.1.
    const double d = 0.1 * (ExitPhase - EntryPhase);
    const double x1 = desired - 6 * d, x2 = desired - 4 * d;
    double f1 = CentrePhaseError(x1), f2 = CentrePhaseError(x2);
    // The errors are expected to rise from x1 to x2, and a reversed order is taken as a jump of
    // one turn. For a wanted phase of 0 or more, f1 = -0.1 and f2 = -6.18 turn f2 into about 0.10,
    // which restores the change of sign.
    if (f1 > f2) {
        if (desired >= 0) f2 += 2 * Pi;
        else f1 -= 2 * Pi;
    }
    // Without a change of sign bisection has nothing to close in on, so the dialog ends with
    // result 3.
    if (f1 * f2 > 0) {
        SetModalResult(3);
        return;
    }
    BisectEntryPhase(NewEntryPhase, x1, x2, f1, 1e-6);
    // A root taken as the last interval's middle has not been tracked yet, so the status values
    // are computed for it here.
    TrackCavityPhase(NewEntryPhase, CentrePhase, ExitPhase);
    ShowNumber(StaticText4, NewEntryPhase, StrFixedFit(NewEntryPhase, 12, 8));
    ShowStatus(NewEntryPhase);
}

void TSynPhaseDlg::OnClick_OKLoad(TObject*) {
    if (StaticText4->Caption() == Placeholder || !Calculated) {
        MessageBox("Phase at entrance has not been calculated.\r\nMake sure phase at cavity centre is specified in top "
                   "edit box and click \"Calculate\" button.",
                   "CANNOT LOAD ENTRY PHASE", MB_OK | MB_ICONERROR);
        // A result of 0 keeps the dialog open for another try.
        SetModalResult(0);
        SetActiveControl(Edit1);
        return;
    }
    double phase = NewEntryPhase;
    // The search may leave the range of -pi to pi by part of a turn: -3.5 is stored as about
    // 2.783, the same phase.
    if (phase < -Pi) phase += 2 * Pi;
    else if (phase > Pi) phase -= 2 * Pi;
    SyncPhase[CavityPosition] = phase;
    SetModalResult(mrOk);
}

void ExecSynPhaseDlg(TComponent* mainWindow, int position, int& modalResult) {
    auto d = MakeForm<TSynPhaseDlg>(mainWindow);
    d->CavityPosition = position;
    modalResult = d->ShowModal();
}

}  // namespace latticor
