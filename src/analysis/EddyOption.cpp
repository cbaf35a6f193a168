// The ring window's eddy-current option.
#include "analysis/EddyOption.h"

#include <optional>
#include <string>

#include "aids/CalcLat6.h"
#include "aids/EddyMultipoles.h"
#include "aidsui/EddyRamp.h"
#include "analysis/CalcDriver.h"
#include "analysis/Wnd_Ring.h"
#include "beam/EddyUnits.h"
#include "beam/Kinematics.h"
#include "beam/UnitInsertion.h"
#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/GraphStore.h"
#include "core/KickMemoryKind.h"
#include "core/NumberText.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "frame/Wnd_Main.h"
#include "platform/Forms.h"
#include "platform/MessageBox.h"

namespace latticor {

namespace {

// Kick memory holds a pair per lattice position, 2 i - 1 and 2 i, for the UnitCount unit entries
// and the exit of the last unit. With 3 units the loop reads entries 1 to 8. One nonzero member is
// enough to count as kicks held.
bool KicksHeld() {
    for (int i = 1; i <= UnitCount + 1; ++i)
        if (KickMemory[2 * i - 1] != 0 || KickMemory[2 * i] != 0) return true;
    return false;
}

// Rigidity [T m] at momentum p per nucleon of the beam particle.
double RigidityAt(double p) {
    // ParticleKinematics leaves its result in the global MagRigidity, so a call here disturbs the
    // beam's working values; the caller has to put them back once it has taken the rigidities it
    // needs.
    double ek = 0;
    ParticleKinematics(ek, p, false);
    return MagRigidity;
}

// The user's own kicks, set aside while the eddy-current kicks take the memory and given back when they go.
std::optional<TKickMemoryHold> UserKicks;

void RecalculateWithFlags(TRing_Window& w) {
    // The validity flags go in as they stand at the call. The longitudinal Twiss follows only if
    // its own flag is set once CalcOptics has returned. The local status is not handed back: a
    // caller that needs the outcome looks at StatusFlags, as EddyOFF_Click does with TwissValid.
    int status = 1;
    CalcOptics(status, &w, StatusFlags[MatricesValid], StatusFlags[GeometryValid], StatusFlags[TwissValid],
               StatusFlags[SigmaValid]);
    if (StatusFlags[LongTwissValid]) CalcLongTwiss(status, &w);
}

// The reduced strengths of one set.
struct TSetStrengths {
    // C0 is the dipole part and goes into kick memory; C1, C2, C3 and C4 go to the inserted units
    // ecQU, ecSX, ecOC and ecDE.
    TEddyMultipoles M;
    bool Bend = false, Vertical = false;
};

}  // namespace

// The strengths are computed on the lattice without eddy units and kept in a local table, then the
// units are inserted, and only then are kicks and strengths handed out. If the option was already
// on, the lattice is reset before the dialog opens, so a Cancel there leaves eddy currents off.
void EddyON_Click(TRing_Window& w) {
    if (DefinitionModeSummary() != 3) {
        MessageBox("Eddy current calculations are only available for magnetic lattices defined by ONLY normalised "
                   "parameters.",
                   "SORRY, CANNOT CONTINUE", MB_OK | MB_ICONERROR);
        return;
    }
    if (IncoherentSpaceChargeOn || CoherentSpaceChargeOn) {
        MessageBox("Eddy currents must be applied before space charge.", "PLEASE SWITCH SPACE CHARGE OFF ",
                   MB_OK | MB_ICONWARNING);
        return;
    }
    // Asked only while the option is off: with it on, the kick memory holds the eddy-current
    // kicks, not the user's.
    if (!EddyCurrentsActive && KicksHeld() &&
        MessageBox("The kicks in memory are set aside while the eddy currents are on: their dipole errors take the "
                   "place of the kicks. \"Eddy currents OFF\" gives the kicks back.",
                   "WARNING", MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return;
    // Going back first keeps a second set of units from being inserted on top of the first. It
    // also returns the user's kicks to memory, from where they are set aside again below.
    if (EddyCurrentsActive) {
        MessageBox("Eddy currents are already ON. The lattice will be reset and eddy currents re-applied.",
                   "INFORMATION", MB_OK | MB_ICONINFORMATION);
        EddyOFF_Click(w);
    }
    if (FreeEddySet() == 1) {
        ShowErrorCode("NO ACTION", 605);
        return;
    }
    // n bounds the later loops over sets 1..n, which use a set's UnitIndex as its place in the
    // lattice, so the anchoring has to come before them.
    const int n = AnchorEddySetsByName();
    if (n == 0) {
        ShowErrorCode("NO ACTION", 605);
        StatusFlags[EddyDataPresent] = false;
        return;
    }
    // Preset to the cancel value, so only a result set by the dialog lets the calculation go on.
    int result = 2;
    ExecEddyRamp_Dlg(&w, result, w.RampStartMomentum, w.RampEndMomentum, w.RampDuration, w.RampTime,
                     w.RampsAligned);
    if (result == 2) return;
    // A set without a pole width (or, with a laminated yoke, a magnet without length) has no error profile:
    // refused before anything changes, so that no strength is computed from a division by zero.
    for (int j = 1; j <= n; ++j) {
        const TEddySet& s = AuxEddySets[j];
        const bool laminated = s.YokeIncluded && !s.SolidYoke;
        if (s.PoleWidth > 0 && !(laminated && !(UnitLength[s.UnitIndex] > 0))) continue;
        ShowErrorCode("PLEASE RE-EDIT", 1005);
        MessageBox("Eddy current data of " + Trim(s.Name.view()) +
                       " has no pole width. Please edit it with the Eddy current calculator (Aids menu of the Main "
                       "Window).",
                   "CANNOT CONTINUE", MB_OK | MB_ICONINFORMATION);
        return;
    }

    Screen->SetCursor(crHourGlass);
    // The beam's working values are restored after the rigidities of the ramp are taken.
    double entryEnergy = KinEnergy[1], entryMomentum = Momentum[1];
    int status = 0;
    // Three momenta matter: the one at the chosen time scales the error reduction, those at the
    // start and end of the ramp give the pole fields.
    const double pt =
        EddyRampMomentum(w.RampStartMomentum, w.RampEndMomentum, w.RampDuration, w.RampTime, status);
    const double brhoT = RigidityAt(pt);
    const double brhoStart = RigidityAt(w.RampStartMomentum), brhoEnd = RigidityAt(w.RampEndMomentum);
    ParticleKinematics(entryEnergy, entryMomentum, true);

    // The kicks in memory belong to the lattice without the eddy units, which "off" brings back with them.
    UserKicks.emplace();
    // Kind and contents are overwritten from here on, so the hold on the user's kicks must already
    // exist.
    SetKickMemoryKind(TKickKind::Dipole);
    ClearKickMemory();

    // Indexed by set number, not by lattice position, because inserting units moves the positions.
    Table<TSetStrengths, 1, AuxSetCount> strengths;
    for (int j = 1; j <= n; ++j) {
        TEddySet& s = AuxEddySets[j];
        const int p = s.UnitIndex;
        TSetStrengths& st = strengths[j];
        // Whatever is not a QUADR is treated as a bend. A nonzero BendAngleZ makes it vertical,
        // even if BendAngleX is nonzero too.
        st.Bend = !(UnitType[p] == "QUADR");
        st.Vertical = st.Bend && BendAngleZ[p] != 0;
        const double angle = st.Vertical ? BendAngleZ[p] : BendAngleX[p];
        int fs = 0;
        // The pole fields are stored in the set before EddyFieldErrors is called, since that call
        // receives the set itself.
        s.RampStartField = EddyPoleField(st.Bend, angle, UnitLength[p], QuadK[p], HalfGap[p],
                                         brhoStart, fs);
        s.RampEndField =
            EddyPoleField(st.Bend, angle, UnitLength[p], QuadK[p], HalfGap[p], brhoEnd, fs);
        s.RampDuration = w.RampDuration;
        const double width = s.PoleWidth;
        const TEddySamples x = EddySamplePositions(width);
        TEddySamples e;
        e.Fill(0.0);
        const TEddyErrorInput in{UnitLength[p], width, w.RampTime, st.Bend, s.ChamberIncluded, s.YokeIncluded,
                                 s.SolidYoke};
        int es = 0;
        EddyFieldErrors(s, in, x, e, es);
        TEddyReductionInput r;
        EddyMagnetKindAt(p, r.Kind, r.FieldSign);
        r.Width = width;
        r.Rigidity = brhoT;
        r.RampsAligned = w.RampsAligned;
        int rs = 0;
        // After a failed error calculation the reduction is skipped and the set's strengths keep
        // their initial values.
        if (es == 0) ReduceEddyErrors(e, r, st.M, rs);
    }

    status = 1;
    EddyCurrentsOn(status);
    if (status == EddyUnitsNoRoom) {
        Screen->SetCursor(crDefault);
        ShowErrorCode("ABORTING", 619);
        // EddyOFF_Click returns at once while the flag is false, so it is raised just to let the
        // reset run and bring back the lattice and the user's kicks.
        EddyCurrentsActive = true;
        EddyOFF_Click(w);
        return;
    }
    RecalculateWithFlags(w);

    // The kicks and strengths reach the magnets and the inserted units by name.
    for (int j = 1; j <= n; ++j) {
        const TSetStrengths& st = strengths[j];
        const TEddySet& s = AuxEddySets[j];
        if (st.Bend && !w.RampsAligned) {
            // Horizontal bends use the odd member, vertical ones the even. For unit 5 the kick
            // goes to entries 9 and 11, or 10 and 12, at its entry and its exit. Because kicks are
            // added, two neighbouring units 5 and 6 of the same name give C0, 2 C0 and C0 at 9, 11
            // and 13.
            const int member = st.Vertical ? 0 : 1;  // KickMemory[2 i - member]
            for (int i = 1; i <= UnitCount; ++i) {
                if (!(UnitName[i] == s.Name)) continue;
                KickMemory[2 * i - member] += st.M.C0;
                KickMemory[2 * (i + 1) - member] += st.M.C0;
            }
        }
        const std::string de = InsertedUnitName(j, 4, '~', "ecDE"), sx = InsertedUnitName(j, 4, '~', "ecSX"),
                          oc = InsertedUnitName(j, 4, '~', "ecOC"), qu = InsertedUnitName(j, 4, '~', "ecQU");
        for (int i = 1; i <= UnitCount; ++i) {
            const std::string_view name = UnitName[i].view();
            if (name == de) MultipoleKnL[i] = st.M.C4;
            else if (name == sx) MultipoleKnL[i] = st.M.C2;
            else if (name == oc) MultipoleKnL[i] = st.M.C3;
            else if (name == qu) MultipoleKnL[i] = st.M.C1;
        }
    }
    // The second run brings the kicks and strengths into the optics; the lattice is stored and the
    // end phases are read only after it.
    RecalculateWithFlags(w);
    SaveTempTables(status, 200, EddyLatticeCopyFile, UnitCount);
    OffAxisOrbits[1].PhaseX = MuX[UnitCount + 1];
    OffAxisOrbits[1].PhaseZ = MuZ[UnitCount + 1];
    SaveReferenceTwissGraph(status);
    EddyCurrentsActive = true;
    w.UpdateRingMenus();
    TreatedAs = "circular machine";
    StampRun();
    w.ShowTwissTable();
    Screen->SetCursor(crDefault);
}

void EddyOFF_Click(TRing_Window& w) {
    if (!EddyCurrentsActive) return;
    EddyCurrentsActive = false;
    ClearKickMemory();
    Screen->SetCursor(crHourGlass);
    int status = 0, count = UnitCount;
    // The stored unit count is taken over only if the load succeeded; otherwise UnitCount stays as
    // it was.
    LoadTempTables(status, 190, 191, count, 1);
    if (status == 1) UnitCount = count;
    // The eddy-current kicks go, and with them their kind; the kicks held before come back.
    GiveKickMemoryTo(TKickKind::None);
    // Empty when no kicks were set aside. The reset after restoring keeps the same kicks from
    // being given back twice.
    if (UserKicks) {
        UserKicks->Restore();
        UserKicks.reset();
    }
    StatusFlags[LatticePresent] = true;
    // Eddy data, sigma, longitudinal Twiss and Teng-Edwards stay as they were.
    for (int k = 4; k <= 39; ++k)
        if ((k < 25 || k > 27) && k != 33) StatusFlags[k] = false;
    LatticeChecked = true;
    LatticeCompressed = false;
    OffAxisOrbitOn = IncoherentSpaceChargeOn = CoherentSpaceChargeOn = ScatterersOn = false;
    RecalculateWithFlags(w);
    // Without valid Twiss values the phases at the exit mean nothing, so the entry conditions, the
    // copy counts and the central orbit's phases are left alone.
    if (StatusFlags[TwissValid]) {
        SaveEntryConditions();
        LatticeCopyCount = OffAxisCount = OffAxisCurrent = 1;
        OffAxisOrbits[1].PhaseX = MuX[UnitCount + 1];
        OffAxisOrbits[1].PhaseZ = MuZ[UnitCount + 1];
    }
    TreatedAs = "circular machine";
    StampRun();
    SetDisplayCode("R");
    w.UpdateRingMenus();
    w.ShowTwissTable();
    Screen->SetCursor(crDefault);
}

}  // namespace latticor
