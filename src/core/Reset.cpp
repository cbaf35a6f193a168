// Reset of the global tables to the empty lattice, the unit count that clears the rows behind the lattice,
// deletion of the run's temporary files by category, and the clearing of the dataset flags that depend on a
// changed dataset.
#include "core/Reset.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "core/AuxSets.h"
#include "core/FiledLattice.h"
#include "core/Globals.h"
#include "core/HeldErrors.h"
#include "core/KickMemoryKind.h"
#include "core/PhysicalConstants.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "core/UnitRow.h"

namespace latticor {

namespace {

// One position of every per-position table back to the empty state.
void ClearPosition(int i) {
    CopyUnitRow(i, 0);
    ZeroRowPart(i, RowRole::UnitInput);
    ZeroRowPart(i, RowRole::Result);
}

void ResetFileNames() {
    TSettings& s = Settings;
    const std::string& lat = s.LatticePath;
    const auto sep = lat.find_last_of('/');
    s.CurrentDir = sep == std::string::npos ? std::string() : lat.substr(0, sep);
    const auto in = [&](const char* mask) { return s.CurrentDir + "/" + mask; };
    s.LatticePath = in("*.lat");
    s.KickPath = in("*.kck");
    s.MomKickPath = in("*.dpk");
    s.MisalignPath = in("*.mis");
    s.ExportPath = in("*.dat");
    s.EpsPath = in("*.eps");
    s.ParticlePath = in("*.pnt");
    s.MapPath = in("*.map");
    s.SedPath = in("*.sed");
    s.MadxPath = in("*.mad");
    s.Trace3DPath = in("*.t3d");
    s.OrbitPath = in("*.mco");
    s.BitmapPath = in("*.bmp");
    s.MetafilePath = in("*.wmf");
    s.TextPath = in("*.txt");
}

void ResetMatchingState(TStateBackup* keep) {
    if (keep) {
        for (int* v : {&MatchVarCount, &MidPoint1, &MidPoint2}) keep->Keep(*v);
        for (double* v : {&StepLength, &StepAngle, &StepGradient, &StepScatterer, &StepSolenoid}) keep->Keep(*v);
        keep->Keep(MatchVars);
        keep->Keep(MatchLinks);
        keep->Keep(MatchVarLimits);
        keep->Keep(MatchLinkRatio);
    }
    MatchVarCount = 0;
    MidPoint1 = 1;
    MidPoint2 = 1;
    for (double* w : {&WeightExitBetaX, &WeightExitAlphaX, &WeightExitBetaZ, &WeightExitAlphaZ, &WeightExitDispX,
                      &WeightExitDDispX, &WeightExitDispZ, &WeightExitDDispZ, &WeightExitMuX, &WeightExitMuZ,
                      &WeightExitEmitX, &WeightExitEmitZ, &WeightExitWidthX, &WeightExitWidthZ,
                      &WeightMid1BetaX, &WeightMid1AlphaX, &WeightMid1BetaZ, &WeightMid1AlphaZ, &WeightMid1DispX,
                      &WeightMid1DDispX, &WeightMid1DispZ, &WeightMid1DDispZ, &WeightMid1MuX, &WeightMid1MuZ,
                      &WeightMid1EmitX, &WeightMid1EmitZ, &WeightMid1WidthX, &WeightMid1WidthZ,
                      &WeightMid2BetaX, &WeightMid2AlphaX, &WeightMid2BetaZ, &WeightMid2AlphaZ, &WeightMid2DispX,
                      &WeightMid2DDispX, &WeightMid2DispZ, &WeightMid2DDispZ, &WeightMid2MuX, &WeightMid2MuZ,
                      &WeightMid2EmitX, &WeightMid2EmitZ, &WeightMid2WidthX, &WeightMid2WidthZ}) {
        if (keep) keep->Keep(*w);
        *w = 0;
    }
    StepLength = Settings.DefStepLength;
    StepAngle = Settings.DefStepAngle;
    StepGradient = Settings.DefStepGradient;
    StepScatterer = Settings.DefStepScatterer;
    StepSolenoid = Settings.DefStepSolenoid;
    MatchVars.Fill(TMatchVar{});
    MatchLinks.Fill(TMatchVar{});
    MatchVarLimits.Fill(0);
    MatchLinkRatio.Fill(0);
}

// The default beam and its kinematics at position 1; with keep, what it changes besides the rows and the sigma
// numbers (which the whole reset keeps before it sets them: a value kept twice would come back as the second copy)
// is kept there.
void ResetBeam(TStateBackup* keep) {
    if (keep) {
        for (double* v : {&RestMass, &RelGamma, &RelBeta, &MagRigidity, &RevolutionTime}) keep->Keep(*v);
        for (int* v : {&NeutronCount, &ChargeState, &MassNumber, &ParticleIndex, &ChargeSign}) keep->Keep(*v);
        keep->Keep(BunchedBeam);
        keep->Keep(IonName);
    }
    const TSettings& s = Settings;
    RestoreEntryConditions();
    KinEnergy[1] = s.DefKinEnergy;
    Transmission[1] = 1;
    BunchedBeam = false;
    IonName = s.DefIonName;
    NeutronCount = s.DefNeutronCount;
    ChargeState = s.DefChargeState;
    MassNumber = s.DefMassNumber;
    RestMass = s.DefRestMass;
    ParticleIndex = s.DefParticleIndex;
    ChargeSign = ChargeState < 0 ? -1 : 1;
    // Kinematics only where they are defined; a rest mass, mass number or charge state of 0 leaves them 0.
    RelGamma = RelBeta = MagRigidity = 0;
    if (RestMass > 0 && MassNumber > 0) {
        const double a = MassNumber;
        RelGamma = a * KinEnergy[1] / RestMass + 1;
        RelBeta = std::sqrt(1 - 1 / (RelGamma * RelGamma));
        Momentum[1] = RestMass * RelBeta * RelGamma / a;  // GeV/c per nucleon
        if (ChargeState != 0) MagRigidity = a * 1e9 * Momentum[1] / (std::abs(ChargeState) * LightSpeed);
    }
    RevolutionTime = 0;
}

void DeleteNumbered(int first, int last) {
    if (Settings.TempFileStem.empty()) return;  // no run directory: nothing of ours to delete
    for (int n = first; n <= last; ++n) {
        std::error_code ec;
        std::filesystem::remove(TempFileName(n), ec);  // a missing file is skipped
    }
}

}  // namespace

int LastUnitRow() {
    int n = 0;
    const auto* type = UnitType.begin();  // type[i - 1] is UnitType[i]; the loop stays inside the table
    const std::string_view blank = BlankType.view();
    for (int i = MaxUnits + 1; i >= 1; --i) {
        // Character by character: a plain loop over the rows, with no call to a compare per row.
        const std::string_view t = type[i - 1].view();
        bool same = t.size() == blank.size();
        for (std::size_t k = 0; same && k < t.size(); ++k) same = t[k] == blank[k];
        if (!same) {
            n = i;
            break;
        }
    }
    return n;
}

int CountUnits() {
    const int n = LastUnitRow();
    ResetLatticeData(n + 1, false);
    return n;
}

std::array<int*, 7> TempFileCounts() {
    return {&LatticeCopyCount, &TrackGraphCount, &OrbitGraphCount, &TwissGraphCount, &WVectorGraphCount,
            &EnvelopeGraphCount, &GeometryGraphCount};
}

namespace {

// x, kept in keep first when there is one: the reset below writes through it, so that what it changes can be
// given back.
template <class T>
T& Kept(TStateBackup* keep, T& x) {
    if (keep) keep->Keep(x);
    return x;
}

// The whole reset; with keep, every value it changes is kept there first and the run's temporary files stay
// (their counts are kept with the rest).
void ResetWhole(bool atStartUp, TStateBackup* keep) {
    // The rows first: the kick memory's values and their kind go back together after them.
    if (keep) {
        keep->KeepRowTables();
        keep->KeepHeld<TKickMemoryHold>();
        keep->Keep(Settings);
    }
    Kept(keep, LatticeName) = "unnamed";
    Kept(keep, RunDate) = "00/00/0000";
    Kept(keep, RunTime) = "  00h00m  ";
    Kept(keep, TreatedAs) = "";
    Kept(keep, UserTitle) = UntitledUserTitle;
    Kept(keep, FileFormat) = 0;
    Kept(keep, WorkingWindow) = "main";
    Kept(keep, PrevWorkingWindow) = "main";
    Kept(keep, DisplayCode) = "X";
    Kept(keep, PrevDisplayCode) = "X";
    Kept(keep, TableId) = -1;

    ResetFileNames();

    Kept(keep, CursorRow) = 1;
    Kept(keep, TopRow) = 1;
    Kept(keep, CursorColumn) = 2;
    Kept(keep, FirstDataColumn) = 1;
    for (int* v : {&SelRowFirst, &SelRowLast, &SelColFirst, &SelColLast, &SelAnchorColumn, &TableRows, &ExtraRowsFirst,
                   &ExtraRowsLast, &ExtraRowsCount, &RowOffset, &UnitCount})
        Kept(keep, *v) = 0;
    Kept(keep, StartPosition) = 1;
    Kept(keep, EndPosition) = 2;
    Kept(keep, CellTextBuffer) = std::string(17, ' ');

    for (bool* b : {&ShowSextupoles, &ShowMultipoles, &ShowSolenoids, &ShowSkewQuads}) Kept(keep, *b) = true;
    for (bool* b : {&ShowHMonitors, &ShowVMonitors, &ShowHCorrectors, &ShowVCorrectors}) Kept(keep, *b) = false;
    for (TPenSpec* p : {&ScreenPenLine1, &ScreenPenLine2, &ScreenPenLine3, &ScreenPenLine4, &ScreenPenLine5,
                        &ScreenPenLine6, &ScreenPenLine7, &ScreenPenLine8})
        Kept(keep, *p).Width = GraphLineWidth;
    Kept(keep, ScreenPenAxis).Width = AxisLineWidth;
    Kept(keep, ScreenPenGrid).Width = GridLineWidth;
    Kept(keep, ScreenPenWall).Width = WallLineWidth;

    Kept(keep, PrintAllTypes) = true;
    for (bool* b : {&PrintDipoles, &PrintQuads, &PrintSextupoles, &PrintSkewQuads, &PrintMultipoles, &PrintSolenoids,
                    &PrintRFCavities, &PrintRFQs, &PrintWigglers, &PrintDrifts, &PrintHMonitors, &PrintVMonitors,
                    &PrintHCorrectors, &PrintVCorrectors})
        Kept(keep, *b) = false;

    const TSettings& s = Settings;
    Kept(keep, ElemHalfWidthDipole) = s.DefHalfWidthDipole;
    Kept(keep, ElemHalfWidthQuad) = s.DefHalfWidthQuad;
    Kept(keep, ElemHalfWidthSext) = s.DefHalfWidthSext;
    Kept(keep, ElemHalfWidthThinLens) = s.DefHalfWidthThinLens;
    Kept(keep, ElemHalfWidthRF) = s.DefHalfWidthRF;
    Kept(keep, ElemHalfWidthSolenoid) = s.DefHalfWidthSolenoid;
    Kept(keep, ElemHalfWidthMonitor) = s.DefHalfWidthMonitor;
    Kept(keep, ElemHalfWidthEBend) = s.DefHalfWidthEBend;
    Kept(keep, ElemHalfWidthEQuad) = s.DefHalfWidthEQuad;

    Kept(keep, TrackingAperture) = 0.5001;
    Kept(keep, SeparatrixBeamValid) = false;
    Kept(keep, SeparatrixBeam).SeptumKick = 0.0025;

    Kept(keep, StatusFlags).Fill(false);
    GiveKickMemoryTo(TKickKind::None);
    // The records of the error files go with the lattice they were read for (TLatticeHold: once it lets go).
    if (!keep) ForgetErrorMemoriesFiled();

    for (bool* b : {&LatticeChecked, &LatticeCompressed, &ClosedRing, &PeriodicSolution, &LongPeriodicSolution,
                    &MultiTurn, &EnvelopeOnTrack, &BeamIonConfirmed, &SpaceChargeImages, &SpaceChargeRFCage,
                    &RFCageScaled, &OffAxisOrbitOn, &DistortedOrbitOn, &IncoherentSpaceChargeOn,
                    &CoherentSpaceChargeOn, &TrackingSpaceChargeOn, &EddyCurrentsActive, &DirectEditing, &ShowAlias,
                    &RFPresent, &RFOn, &RotationPlanesPresent, &RotationPlanesOn, &CouplingElementsPresent,
                    &CouplingElementsOn, &ScatterersPresent, &ScatterersOn, &CoupledMatrixPresent})
        Kept(keep, *b) = false;
    for (bool* b : {&LinearTrajectory, &ExactLongTracking, &ShowNormalised, &TransverseLayout}) Kept(keep, *b) = true;
    Kept(keep, ChromaticityFormula) = 2;
    Kept(keep, QuadFringeCorrection) = s.DefQuadFringe;
    Kept(keep, RepeatsForRing) = 0;
    Kept(keep, StatPosition) = 0;

    for (bool* b : {&MatchPhases, &MidPoint1On, &MidPoint2On, &MatchCoupled, &ScatUseEmittances, &ScatUseBeamSizes,
                    &EqualBetasAtExit, &EqualAlphasAtExit, &OppositeAlphasAtExit, &MidBetasAsLimits, &MatchSpare1,
                    &MatchSpare2})
        Kept(keep, *b) = false;

    Kept(keep, OffAxisCount) = 0;
    Kept(keep, OffAxisCurrent) = 0;
    Kept(keep, OffAxisOrbits).Fill(TOrbitRecord{});
    Kept(keep, CurrentOrbit) = TOrbitRecord{};

    if (atStartUp) {
        for (int* count : TempFileCounts()) *count = 0;
        ForgetLatticeFiled();
    } else if (keep) {
        // The files the reset deletes stay, their counts kept: TLatticeHold deletes them when it lets go.
        for (int* count : TempFileCounts()) keep->Keep(*count);
        for (int* count : TempFileCounts())
            if (count != &GeometryGraphCount) *count = 0;
    } else {
        DeleteTempFiles(true, true, true, true, true, true, false);
    }

    ResetMatchingState(keep);

    Kept(keep, SpChKx) = Kept(keep, SpChKz) = 0;
    Kept(keep, SigmasX) = s.EntrySigmasX;
    Kept(keep, SigmasZ) = s.EntrySigmasZ;
    Kept(keep, SigmasLong) = s.EntrySigmasLong;
    Kept(keep, MaxStoredTurns) = Kept(keep, FirstStoredTurn) = Kept(keep, StoredTurns) = 1;

    if (keep) {
        keep->Keep(AuxEddySets);
        keep->Keep(AuxScatterSets);
        keep->Keep(AuxMatrixSets);
        keep->Keep(AuxCavitySets);
        keep->Keep(AuxHelDipoleSets);
        keep->Keep(AuxHelQuadSets);
        keep->Keep(AuxEBendSets);
        keep->Keep(AuxWigglerSets);
        keep->Keep(AuxRFQData);
    }
    ClearAllAuxSets();

    Kept(keep, CouplingData) = TCouplingData{};
    for (bool* b : {&SumResSummed, &DiffResSummed, &CoupFitDiff, &CoupFitSum, &CoupFitTunes, &DrivingTermSummed,
                    &CoupledDispersionFailed, &ModeChromaticityFailed})
        Kept(keep, *b) = false;
    Kept(keep, StatSetCount) = 0;
    for (auto* h : {&HistX, &HistXp, &HistZ, &HistZp}) Kept(keep, *h).Fill(0);
    for (double* v : {&ClosingErrorX, &ClosingErrorY, &ClosingErrorZ, &ClosingErrorAngleH, &ClosingErrorAngleV, &TuneX,
                      &TuneZ, &TuneY, &ChromX, &ChromZ, &GammaTransition})
        Kept(keep, *v) = 0;

    // Every position is cleared alike: the first, then copied table by table into all the others.
    ClearPosition(1);
    RepeatRow(1, MaxSlots);

    ResetBeam(keep);
}

}  // namespace

void ResetLatticeData(int from, bool atStartUp) {
    if (from >= 1) {
        if (from > MaxSlots) return;
        ClearPosition(from);
        RepeatRow(from, MaxSlots);
        return;
    }
    ResetWhole(atStartUp, nullptr);
}

TLatticeHold::TLatticeHold() : kept_(std::make_unique<TStateBackup>()) {
    static_assert(std::size(decltype(TempFileCounts()){}) == std::size(decltype(counts_){}));
    for (std::size_t k = 0; k < std::size(counts_); ++k) counts_[k] = *TempFileCounts()[k];
    ResetWhole(false, kept_.get());
}

TLatticeHold::~TLatticeHold() = default;

void TLatticeHold::Restore() {
    if (!kept_) return;
    kept_->Restore();
    kept_.reset();
}

void TLatticeHold::Release() {
    if (!kept_) return;
    kept_.reset();
    ForgetErrorMemoriesFiled();
    // The files of the lattice given up, as the reset deletes them; the counts of the lattice read stay.
    int now[7];
    for (std::size_t k = 0; k < std::size(counts_); ++k) {
        now[k] = *TempFileCounts()[k];
        *TempFileCounts()[k] = counts_[k];
    }
    DeleteTempFiles(true, true, true, true, true, true, false);
    for (std::size_t k = 0; k < std::size(counts_); ++k) *TempFileCounts()[k] = now[k];
}

void DeleteTempFiles(bool latticeCopies, bool trajectories, bool orbits, bool twiss, bool envelopes, bool wVectors,
                     bool geometry) {
    if (latticeCopies) {
        if (LatticeCopyCount != 0) DeleteNumbered(190, 190 + LatticeCopyCount);
        LatticeCopyCount = 0;
    }
    const auto category = [](bool on, int& count, int base) {
        if (!on) return;
        if (count != 0) DeleteNumbered(base + 1, base + count);
        count = 0;
    };
    category(trajectories, TrackGraphCount, 200);
    category(orbits, OrbitGraphCount, 250);
    category(twiss, TwissGraphCount, 400);
    category(envelopes, EnvelopeGraphCount, 500);
    category(wVectors, WVectorGraphCount, 475);
    category(geometry, GeometryGraphCount, 600);
}

namespace {
void Clear(std::initializer_list<int> flags) {
    for (int k : flags) StatusFlags[k] = false;
}
void ClearRange(int first, int last) {
    for (int k = first; k <= last; ++k) StatusFlags[k] = false;
}
// Flags that every change of the lattice, beam, options or geometry clears: 9..14 less those kept,
// 16..19, 21..24, 26..29 and 31..39.
void ClearDownstream() {
    ClearRange(16, 19);
    ClearRange(21, 24);
    ClearRange(26, 29);
    ClearRange(31, 39);
}
}  // namespace

void InvalidateResults(int d) {
    switch (d) {
        case 1:
            ClearRange(1, 39);
            MatchVarCount = 0;
            break;
        case 2:
            Clear({2, 4, 6, 7});
            ClearRange(9, 14);
            ClearDownstream();
            break;
        case 3:
            Clear({4, 6, 7, 9, 10, 11, 13, 14});
            ClearDownstream();
            break;
        case 4:
            Clear({1, 2, 4, 6, 7});
            ClearRange(9, 14);
            ClearDownstream();
            break;
        case 5: Clear({6, 7, 9, 12, 16, 17, 18, 21, 24, 32}); break;
        case 6: Clear({4, 6, 7, 9, 12, 16, 18, 21, 24}); break;
        case 7: Clear({4, 7, 9, 12, 18, 21, 24, 32}); break;
        case 8: Clear({4, 6, 9, 12, 18, 21, 24, 32}); break;
        case 9: Clear({4, 6, 7, 9, 12, 16, 18, 21, 24}); break;
        case 10: Clear({12, 16, 17, 18, 21, 22, 24}); break;
        case 16: Clear({4, 6, 7, 9, 12, 16, 17, 18, 21, 24}); break;
        case 17: Clear({9, 12, 17, 18, 19, 21, 22, 24}); break;
        case 18: Clear({9, 12, 16, 18, 19, 21, 22, 24}); break;
        case 19: Clear({4, 6, 7, 9, 12, 16, 17, 19, 21, 22, 24, 32}); break;
        case 20: Clear({9, 12, 16, 17, 18, 21, 22, 24}); break;
        case 21: Clear({4, 6, 7, 9, 12, 16, 18, 21, 24}); break;
        case 23: Clear({9, 12, 16, 17, 18, 19, 21, 24}); break;
        case 25: Clear({4, 6, 7, 9, 12, 17, 18, 19, 21, 22, 32}); break;
        case 28: Clear({12, 21}); break;
        case 29: Clear({9, 12, 21}); break;
        case 31: Clear({4, 9, 12, 21}); break;
        case 33: {
            const bool closedOrbit = StatusFlags[ClosedOrbitValid];
            Clear({4});
            if (closedOrbit) Clear({6, 9, 12, 16, 18, 21, 24});
            break;
        }
        case 34: Clear({2, 12, 21, 28, 29}); break;
        default: break;
    }
}

}  // namespace latticor
