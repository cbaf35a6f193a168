// The Poincare map window "TRANSVERSE  MAPS": particles tracked turn by turn on the reduced lattice and seen
// at the map unit in phase or real space, the separatrix search of third-integer slow extraction with its
// septum diagram, the particle and map files, the printed page and the EPS file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "graphs/Wnd_Grph.h"
#include "tracking/EllipseStats.h"
#include "tracking/MapTurn.h"
#include "trackingui/KeptOrbitTables.h"
#include "tracking/SeparatrixSearch.h"
#include "trackingui/Dlg_Beam.h"
#include "trackingui/DlgBmlet.h"
#include "trackingui/Dlg_Segm.h"
#include "trackingui/MapRebuild.h"

namespace latticor {

class TTranMapWnd : public TGraphWindow {
public:
    explicit TTranMapWnd(TComponent* owner);
    ~TTranMapWnd() override;

    // The turn state; the counters of the store and the run switches live there.
    TMapTurnState Turn;
    int& MapElement = Turn.MapElement;
    bool& HighPrecision = Turn.HighPrecision;
    int& StoredParticles = Turn.StoredParticles;
    int& LiveParticles = Turn.LiveParticles;
    int& TurnCount = Turn.TurnCount;
    double& MomentumRampPerTurn = Turn.MomentumRampPerTurn;
    double& FieldRampPerTurn = Turn.FieldRampPerTurn;
    bool& SeparatrixMode = Turn.SeparatrixMode;

    int SavedUnitCount = 0;
    TKeptOrbitTables KeptOrbits;
    // KinEnergy[1] and Momentum[1] at opening, restored by Reset and Back.
    TMapReference Reference;
    bool TraceOn = false, SeptumDiagramShown = false;
    int RealSpaceCentreX = 0;
    // Half-ranges x, x', z, z' of the normalised [m1/2] and unnormalised [m, rad] views.
    std::array<double, 4> NormalisedScales{}, UnnormalisedScales{};
    TBeamDefinition Beam;
    TCentre BeamletStart{}, BeamletEnd{};
    TSegmentCorners SegmentCorners{{{-0.005, 5e-5}, {-0.005, -5e-5}, {0.005, 5e-5}, {0.005, -5e-5}}};
    TEllipseOverlays Ellipses;
    // The separatrix search: its input, results and the septum kick of the separatrix beam.
    TSeparatrixSearch Search;
    bool SeparatricesFound = false;

    // The map unit's position in the lattice as it stands, the unit the reduced lattice's map row copies: a
    // high-precision rebuild that inserts orbit units before it moves it on from MapElement, its position in the
    // lattice the window opened on.
    int MapUnitPosition() const;

    void OnCreate_Map();
    void HandleTouch1U() override;
    void HandleTouch2U() override;
    void HandleTouch2L() override;
    void HandleTouch3L() override;
    void HandleTouch4U() override;
    void HandleTouch5U() override;
    void HandleTouch5L() override;
    void HandleTouch6U() override;
    void HandleTouch7U() override;
    void HandleTouch7L() override;
    void HandleTouch8U() override;
    void HandleTouch8L(bool internal) override;
    void HandleTouch9U() override;
    void HandleTouch10U() override;
    void HandleTouch10L() override;
    void HandleTouch11U() override;
    void HandleTouch11L() override;
    void HandleTouch12U() override;
    void HandleTouch12L() override;
    void HandleTouch13U() override;
    void HandleTouch14U() override;
    void HandleTouch14L() override;
    void HandleTouch16U() override;
    void PaintPlot() override;
    void PaintFooter() override;

    // One turn of every live particle with the window's display; false when the turn was abandoned.
    bool TrackOneTurn();
    // Reset: the lattice restored from store 191 and rebuilt reduced, the store, the map points and the ramps
    // cleared; a search result pending stays pending with keepSeparatrixMode.
    void Reset(bool keepSeparatrixMode = false);
    // The printed page; false when nothing was printed.
    bool PrintGraph();

private:
    bool closed_ = false;
    void SetTouch(int index, const std::string& caption);
    void SetCaptions();
    bool NoBeam();
    // The window's switches and the rebuild of its precision handed to the turn state.
    void PrepareTurns();
    void ClearStore();
    void RestoreLattice();
    // Back: the lattice restored, the saved strengths deleted, the window hidden.
    void CloseWindow();
    void RunTurns(int turns);
    void DrawPoint(double x, double xp, double z, double zp, std::uint32_t colour);
    // The view's scales from the beam of particles first.. of the store (the first beam of an empty store).
    void ScaleToBeam(int first);
    void DrawEllipses();
    void DrawSeparatrices();
    void UpdateReadouts();
    void ShowPanels();
    void FinishSearch(int code);
};

inline TTranMapWnd* TranMapWnd = nullptr;

// The ring window's "MAPS (transverse)...": the map dialog, the reduced lattice and the map window. Returns 1
// when the window was opened, 2 otherwise.
int OpenTransverseMaps(TComponent* owner);

}  // namespace latticor
