// The element step of distribution tracking: every live particle of the particle store moved through the one
// element at the current position, with the ramps, the ramped dipole kicks, direct space charge, the wall or
// amplitude loss test and the loss tallies. The run state lives in TDistributionTracker, which the tracking
// window owns; drawing and read-outs are left to an observer.
#pragma once

#include <array>
#include <cstdint>

#include "beam/UnitSteps.h"
#include "tracking/NominalStrengths.h"

namespace latticor {

// A dipole kick whose strength changes linearly from Start to End [rad] over Turns turns at unit Unit (0 none)
// in plane Plane (1 horizontal, 2 vertical).
struct TRampedKick {
    int Unit = 0;
    double Start = 0, End = 0;
    int Turns = 0;
    int Plane = 1;
};

// What the window does while a step runs (all optional).
class TStepObserver {
public:
    virtual ~TStepObserver() = default;
    // Particle i drawn at the coordinates of pair p of the orbit tables, in the background colour when erase.
    virtual void ParticlePoint(int, int, bool) {}
    // A separatrix or the extracted segment hit the chamber wall.
    virtual void SeparatrixOnWall() {}
    // The ramped kicks changed (turn t >= 1).
    virtual void KicksRamped() {}
};

// Status of a step.
enum : int {
    StepDone = 0,
    StepRescaleFailed = 101,  // "Disk write error." under "UNEXPECTED FATAL ERROR RESETTING"
};

class TDistributionTracker {
public:
    int StoredParticles = 0, LiveParticles = 0;
    int ElementsTracked = 0, RampStartElement = 1;
    int CurrentElement = 1;
    double StepDpP = 0, MatrixDpP = 0;
    double MacroParticleCurrent = 0;  // A
    double MomentumRampPerTurn = 0, FieldRampPerTurn = 0;
    std::array<TRampedKick, 4> RampedKicks{};
    bool ShowWall = true;
    bool SimulationShown = true;
    bool SeparatrixBeamLoaded = false;
    bool Busy = false;
    // The kick, misalignment and scattering switches of the tracker.
    bool WithDipoleKicks = false, WithMomentumKicks = false, WithMisalignments = false;
    bool AverageScatterPosition = true, AverageEnergyLoss = true;
    TNominalStrengths Nominal;

    // Takes the nominal strengths of the lattice as it stands (in memory; the caller saves the files).
    void CaptureNominal() { Nominal.Capture(); }
    // One element step. Returns StepDone or StepRescaleFailed (the caller resets).
    int StepElement(TStepObserver* observer = nullptr);
    // Turn number of the ramped kicks after the element counter (ring only).
    int RampTurn() const;
    // Marks particle i lost.
    void MarkLost(int i);
    bool IsLive(int i) const;
    // Empties the store: every slot 0 with the given colour; counters 0.
    void ClearStore(std::uint32_t colour);

private:
    // Element e rescaled for particles of momentum deviation dp and its step loaded for them: its magnet is
    // integrated for it. With deferMatrix a magnet's passage is loaded without building the element
    // matrix, which its step with rows 4 does not read (the unit's MatrixPending then says it is still to be
    // built). Kept out of the element step's loops, which it seldom enters.
    [[gnu::noinline]] void RescaleFor(int e, double dp, TUnitStep& unit, const TTrackSwitches& switches,
                                      bool deferMatrix);
    // The step of element e over the particles as columns, by the unit's step loaded with these switches (the
    // dipole kicks x', z' and the momentum kick added at the entrance, the exit kicks x', z' after the step).
    void StepColumns(int e, TUnitStep& unit, const TTrackSwitches& switches, const std::array<double, 3>& kicks,
                     const std::array<double, 2>& exitKicks, TStepObserver* observer);
    // The element counter past the step and the end of the run.
    int FinishStep();
    // Whether the step's unit holds the passage that RescaleFor loaded from the strengths in the tables now.
    bool passageHeld_ = false;
    // The lens steps of the quadrupoles for the beamlets' momenta, over the steps of the run.
    TLensStepsCache lenses_;
};

// True when tracking goes round a closed ring (the ring window on a closed ring): past its last unit the beam
// starts the next turn. A closed lattice analysed in the line window is tracked as a line and stops at its exit.
bool RingTracking();

// Writes the value of ramped kick k at turn t into KickMemory (start + (end - start) t / turns, the end value
// after the last ramp turn).
void ApplyRampedKick(const TRampedKick& kick, int t);

}  // namespace latticor
