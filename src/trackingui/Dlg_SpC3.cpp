// The direct space-charge dialog.
#include "trackingui/Dlg_SpC3.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "beam/OffMomentum.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "core/PhysicalConstants.h"
#include "core/ShellServices.h"
#include "core/Subdivision.h"
#include "platform/FormBuilder.h"
#include "platform/MessageBox.h"
#include "shell/InputCheck.h"
#include "shell/NumberBoxes.h"
#include "tracking/Calc_Bm3.h"
#include "tracking/DirectSpaceCharge.h"
#include "trackingui/TrackingOptics.h"

namespace latticor {

namespace {
// Sets up tracking with direct space charge: it converts a particle number into a beam current,
// shares the current among macro-particles, and cuts lattice units until they meet a requested
// figure of merit. OnShow_SpCh computes RelGamma and RelBeta, which the current button needs
// later. Current and lattice are global tables and values, so both buttons act on them at once,
// before OK is pressed. Cutting renumbers the units, so OnClick_Divide follows the caller's
// element by a temporary alias and updates Element afterwards.
const std::string MarkerAlias(8, '@');
constexpr int MaxBeamlets = 100;

// Slice count and whether position i is too long against target t.
bool TooLong(int i, double t, int& slices) {
    const double l = UnitLength[i];
    // The measure in each plane is the length times the square root of the Twiss gamma, (1 +
    // alpha^2) / beta. A 2 m unit with alpha 0 and beta 4 m gives 2 * 0.5 = 1.
    const double fx = l * std::sqrt((1 + AlphaX[i] * AlphaX[i]) / BetaX[i]);
    const double fz = l * std::sqrt((1 + AlphaZ[i] * AlphaZ[i]) / BetaZ[i]);
    // The worse plane sets the count, which is filled in even when the unit is short enough. A
    // measure of 1.1 against t = 0.25 gives Trunc(4.4) + 1 = 5 slices of 0.22 each, below the
    // target if the optics stay the same.
    slices = static_cast<int>(Trunc(std::max(fx, fz) / t)) + 1;
    return fx > t || fz > t;
}
}  // namespace

TDirectSpCh_Dlg::TDirectSpCh_Dlg(TComponent* owner) : TForm(owner) {
    TFormBuilder b(*this, "DirectSpCh_Dlg", "TRACKING WITH DIRECT SPACE CHARGE FORCES", 620, 470);
    auto g1 = b.Inside(b.GroupBox("GroupBox1", "1. BEAM PARTICLE :", {10, 8, 600, 96}));
    g1.Label("Ion :", 10, 22);
    StaticText1 = g1.StaticText("StaticText1", "", {160, 20, 160, 20});
    g1.Label("Kinetic energy [GeV/u] =", 10, 46);
    StaticText2 = g1.StaticText("StaticText2", "", {160, 44, 160, 20});
    g1.Label("Momentum [GeV/c/u] =", 10, 70);
    StaticText3 = g1.StaticText("StaticText3", "", {160, 68, 160, 20});
    g1.Label("Note1", "To change these parameters please return to the Main Window", {330, 22, 260, 40});
    auto g2 = b.Inside(b.GroupBox("GroupBox2", "2. BEAM CURRENT AND MACRO-PARTICLES :", {10, 110, 600, 170}));
    Label5 = g2.Label("Label5", "", {10, 20, 420, 20});
    Edit1 = g2.Edit("Edit1", {440, 18, 140, 24});
    IBeamBtn = g2.Button("IBeamBtn", "Compute beam current", {440, 46, 140, 26})
                   .OnClick(this, &TDirectSpCh_Dlg::OnClick_IBeam);
    g2.Label("Beam current [A] =", 10, 82);
    StaticText4 = g2.StaticText("StaticText4", "", {160, 80, 120, 20});
    Edit2 = g2.Edit("Edit2", {300, 78, 120, 24});
    g2.Label("[If beam is bunched use peak]", 430, 82);
    g2.Label("Number of beamlets carrying the current =", 10, 116);
    Edit3 = g2.Edit("Edit3", {300, 112, 60, 24});
    g2.Label("Note2", "(Max. of 100 beamlets of 100 macro-particles)", {370, 116, 220, 40});
    auto g3 = b.Inside(b.GroupBox("GroupBox3", "3. SUBDIVISION OF THE LATTICE :", {10, 286, 600, 140}));
    g3.Label("Current figure of merit.  Should be < 0.25", 10, 22);
    StaticText7 = g3.StaticText("StaticText7", "", {300, 20, 80, 20});
    g3.Label("Requested figure of merit =", 10, 50);
    Edit4 = g3.Edit("Edit4", {300, 46, 80, 24});
    DivideBtn = g3.Button("DivideBtn", "(Re)-subdivide lattice ?", {400, 46, 180, 26})
                    .OnClick(this, &TDirectSpCh_Dlg::OnClick_Divide);
    g3.Label("Number of elements on entry =", 10, 82);
    StaticText5 = g3.StaticText("StaticText5", "", {300, 80, 80, 20});
    g3.Label("Present number of elements =", 10, 106);
    StaticText6 = g3.StaticText("StaticText6", "", {300, 104, 80, 20});
    g3.Label("Note3", "Increasing the figure of merit does NOT recombine the elements.", {400, 80, 190, 50});
    b.Label("Cancel reverses subdivision to the condition on entry. ", 10, 440);
    OKBtn = b.Button("OKBtn", "OK", {410, 434, 90, 28}).Default().OnClick(this, &TDirectSpCh_Dlg::OnClick_OK);
    CancelBtn = b.Button("CancelBtn", "Cancel", {516, 434, 90, 28}, mrCancel).Cancel();
    b.At(GraphUnit200 + GraphUnit100 - 2 * GraphUnit4, GraphUnit200 - 2 * GraphUnit4);
    OnShow = [this](TObject*) { OnShow_SpCh(); };
}

bool TDirectSpCh_Dlg::RingMode() const { return WorkingWindow == "ring" && ClosedRing; }

void TDirectSpCh_Dlg::ShowMerit() {
    const std::string f = StrFixed(FigureOfMerit(), 8, 4);
    Edit4->SetText(f);
    StaticText7->SetCaption(f);
}

void TDirectSpCh_Dlg::OnShow_SpCh() {
    StaticText1->SetCaption(std::string(IonName.view()));
    ShowNumber(StaticText2, KinEnergy[1], StrFixedFit(KinEnergy[1], 15, 8));
    ShowNumber(StaticText3, Momentum[1], StrFixedFit(Momentum[1], 15, 8));
    // The kinetic energy is per nucleon, so the mass number scales it up to the whole ion. When
    // that total equals RestMass, gamma is 2 and beta is sqrt(0.75), about 0.866.
    RelGamma = MassNumber * KinEnergy[1] / RestMass + 1;
    RelBeta = std::sqrt(1 - 1 / (RelGamma * RelGamma));
    // Current carried by a density of one particle per metre: speed times charge. The sign of the
    // charge is dropped, so the current comes out positive for negative ions too.
    const double perParticle = RelBeta * LightSpeed * ElementaryCharge * std::abs(ChargeState);
    if (RingMode()) {
        Label5->SetCaption("Enter total number of particles in the closed ring e.g. 2.5E10");
        // The reverse of the sum in OnClick_IBeam, so the box opens with the particle number that
        // belongs to the present current. The entry after the last unit serves as the length of
        // the whole ring.
        const double particles = BeamCurrent * UnitLength[UnitCount + 1] / perParticle;
        Edit1->ShowValue(particles, StrSci(particles, 12));
    } else {
        Label5->SetCaption("Enter particle line density [#/m] inthe line or matched section e.g. 2.5E8");
        const double particles = BeamCurrent / perParticle;
        Edit1->ShowValue(particles, StrSci(particles, 12));
    }
    ShowNumber(StaticText4, BeamCurrent, StrFixedFit(BeamCurrent, 12, 7));
    Edit2->ShowValue(BeamCurrent, StrFixed(BeamCurrent, 12, 7));
    Edit3->SetText(StrInt(Beamlets, 3));
    ShowMerit();
    // Both counts start equal; a later subdivision updates only StaticText6, so this one keeps the
    // number on entry.
    StaticText5->SetCaption(StrInt(UnitCount, 4));
    StaticText6->SetCaption(StrInt(UnitCount, 4));
}

void TDirectSpCh_Dlg::OnClick_IBeam(TObject*) {
    TInputCheck in(*this);
    const double n = in.Real(Edit1, CodeBadInteger).NotNegative();
    if (!in.Passed()) return;
    const double perParticle = RelBeta * LightSpeed * ElementaryCharge * std::abs(ChargeState);
    // A ring total is first spread over the circumference, while a line density is used directly.
    // For singly charged ions near light speed perParticle is about 4.8e-11, so 2.5e10 particles
    // in a 100 m ring, or 2.5e8 per metre in a line, give about 0.012 A.
    BeamCurrent = RingMode() ? n * perParticle / UnitLength[UnitCount + 1] : n * perParticle;
    ShowNumber(StaticText4, BeamCurrent, StrFixedFit(BeamCurrent, 12, 7));
    // OK reads the current from this box, so the computed value can still be overtyped.
    Edit2->ShowValue(BeamCurrent, StrFixed(BeamCurrent, 12, 7));
}

void TDirectSpCh_Dlg::OnClick_OK(TObject*) {
    TInputCheck in(*this);
    const double current = in.Real(Edit2);
    const int beamlets = in.Integer(Edit3);
    in.Require(current >= 0, CodeNegative, Edit2);
    in.Require(BeamCurrentRange.Keeps(current), BeamCurrentRange.Refusal(), Edit2);
    // No beamlet would carry the current: 0 is refused with the range message as well.
    in.Require(beamlets >= 1 && beamlets <= MaxBeamlets, "No. of beamlets is out of range.", Edit3, "FAULT");
    if (!in.Passed()) return;
    BeamCurrent = current;
    // The check on beamlets above keeps this divisor from being zero. With the 100 macro-particles
    // per beamlet named on the form, 0.012 A over 10 beamlets gives 1.2e-5 A each.
    MacroParticleCurrent = current / (ParticlesPerBeamlet * beamlets);
    work_.clear();
    SetModalResult(mrOk);
}

// Cuts the series of unit p into n slices and reports whether work can go on. Passing recompute as
// false puts off the optics, so a batch of cuts can share one calculation at its end.
bool TDirectSpCh_Dlg::Slice(int p, int n, bool recompute) {
    int status = 0;
    SubdivideUnits(status, p, false, 0.5, n);
    if (status == 3) return false;
    return !recompute || RecomputeTrackingOptics(this) == 1;
}

void TDirectSpCh_Dlg::OnClick_Divide(TObject*) {
    work_.clear();
    const TUnitAlias saved = UnitAlias[Element];
    // Cuts ahead of the element shift its index, so it is marked by alias and found again
    // afterwards. The old alias is kept in saved and has to be put back on every way out.
    UnitAlias[Element] = MarkerAlias;
    // Goes through all units, because slices of the marked element can carry the marker as well.
    auto unmark = [&saved] {
        for (int i = 1; i <= UnitCount; ++i)
            if (UnitAlias[i] == MarkerAlias) UnitAlias[i] = saved;
    };
    auto focus = [this] {
        Edit4->SetFocus();
        Edit4->SelectAll();
    };
    TInputCheck in(*this);
    const double t = in.Real(Edit4).Positive();
    // A lattice that is already fine enough is reported as a refused entry, so it leaves by the
    // same path that restores the alias.
    if (in.Passed() && FigureOfMerit() <= t)
        in.Fail(Edit4, "Figure of Merit already better than requested.", "NO ACTION", MB_ICONINFORMATION);
    if (!in.Passed()) {
        unmark();
        return;
    }
    auto abort = [&] {
        ShowErrorCode("ABORT", 0);
        unmark();
    };
    // Planning: every series too coarse, judged at its first member.
    for (int i = 1; i <= UnitCount; ++i) {
        if (UnitLength[i] == 0 || UnitName[i] == BlankName) continue;
        bool earlier = false;
        // A name seen before is skipped: with units Q1, D, Q1 the third is not planned again, as
        // its series is cut as a whole.
        for (int j = 1; j < i && !earlier; ++j) earlier = UnitName[j] == UnitName[i];
        int n = 0;
        if (!earlier && TooLong(i, t, n)) work_.emplace_back(std::string(UnitName[i].view()), n);
    }
    // The plan holds names instead of positions because each cut can move the units behind it; the
    // position is looked up afresh every time.
    for (const auto& [name, n] : work_) {
        int p = 0;
        for (int i = 1; i <= UnitCount && p == 0; ++i)
            if (UnitName[i].view() == name) p = i;
        // The optics are left alone here, since all planned counts come from the values on entry.
        // They are recomputed once after the loop.
        if (p != 0 && !Slice(p, n, false)) return abort();
    }
    if (RecomputeTrackingOptics(this) != 1) return abort();
    // Refinement at the Twiss values of the sliced lattice, bounded by the table size.
    // A series that cannot be cut (its type is never subdivided) is passed over from then on.
    std::set<std::string> uncut;
    for (int guard = 0; guard < MaxUnits; ++guard) {
        int p = 0, n = 0;
        // Each pass starts again from the first unit, because the cut before it has changed the
        // Twiss values and may have made an earlier unit too long.
        for (int i = 1; i <= UnitCount && p == 0; ++i)
            if (UnitLength[i] != 0 && !uncut.count(std::string(UnitName[i].view())) && TooLong(i, t, n)) p = i;
        if (p == 0) break;
        const int before = UnitCount;
        if (!Slice(p, n, true)) return abort();
        // An unchanged count means that nothing was cut. Without this entry the same unit would be
        // picked again in every remaining pass.
        if (UnitCount == before) uncut.insert(std::string(UnitName[p].view()));
    }
    int status = 0;
    SaveNominalStrengths(status);
    // The first marked unit is the start of the former element: if three units were added ahead of
    // element 7, it is found at 10. This search has to come before the markers are removed.
    for (int i = 1; i <= UnitCount; ++i)
        if (UnitAlias[i] == MarkerAlias) {
            Element = i;
            break;
        }
    unmark();
    // The series that stayed too coarse because their magnets carry an orbit's path are named.
    std::vector<int> whole;
    for (const std::string& name : uncut)
        for (int i : PathMagnetsLeftWhole(false, name, 0.0)) whole.push_back(i);
    // The set delivers names alphabetically, so sorting brings the positions back into lattice
    // order.
    std::sort(whole.begin(), whole.end());
    if (const std::string text = PathMagnetsLeftWholeText(whole, false); !text.empty())
        MessageBox(text, "INFORMATION", MB_OK | MB_ICONINFORMATION);
    // Replaces the requested figure in the box with the one actually reached.
    ShowMerit();
    StaticText6->SetCaption(StrInt(UnitCount, 4));
    focus();
}

void ExecDirectSpCh_Dlg(TComponent* owner, int& element, int& result, int beamlets, double& macroCurrent) {
    auto d = MakeForm<TDirectSpCh_Dlg>(owner);
    d->Element = element;
    d->Beamlets = beamlets;
    d->MacroParticleCurrent = macroCurrent;
    result = d->ShowModal();
    // The element goes back however the form closes, since a subdivision may have moved it; the
    // macro-particle current changes only on OK.
    element = d->Element;
    if (result == mrOk) macroCurrent = d->MacroParticleCurrent;
}

}  // namespace latticor
