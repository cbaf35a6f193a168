// The global tables of the lattice model: lattice rows, per-position results, beam state, switches, dataset
// flags, the settings record and the auxiliary data sets. They live for the whole run and belong to no window;
// every subsystem reads and writes them directly. All per-position tables are 1-based with MaxSlots slots.
#pragma once

#include <cstdint>
#include <string>

#include "core/PhysicalConstants.h"
#include "core/Tables.h"

namespace latticor {

constexpr int MaxUnits = 5001;      // units in a lattice at most
constexpr int MaxPositions = 5003;  // positions of a lattice: N units, exit N+1, N+2 and N+3 for summaries
// Slots per position table: the positions of the largest lattice and, behind them from N+4 on, the reduced
// lattice of the Poincare maps with one row per unit at most, its exit row and its decoupled product.
constexpr int MaxSlots = 2 * MaxUnits + 5;
constexpr int MaxParticles = 10000;
constexpr int MaxMapPoints = 2200;
constexpr int AuxSetCount = 25;
constexpr int MaxMatchVars = 24;
constexpr int MatchMarkPositions = 1000;
constexpr int StatusFlagCount = 40;
constexpr int ColumnCount = 44;

using PosTable = Table<double, 1, MaxSlots>;
using PosIntTable = Table<int, 1, MaxSlots>;
using PosPairTable = PairTable<MaxSlots>;

using TUnitName = ShortString<12>;
using TUnitAlias = ShortString<30>;
using TTypeKey = ShortString<5>;
using TIonName = ShortString<14>;

// ---- Lattice table: one row per position, as parallel tables ----------------------------------------------
inline Table<TUnitName, 1, MaxSlots> UnitName;
inline Table<TUnitAlias, 1, MaxSlots> UnitAlias;
inline Table<TTypeKey, 1, MaxSlots> UnitType;
inline PosTable UnitLength;       // m; slot N+1 holds the total length
inline PosTable BendAngleX;       // rad (normalised) or T (field)
inline PosTable BendAngleZ;
inline PosTable EdgeAngle1;       // rad
inline PosTable EdgeAngle2;       // rad
inline PosTable QuadK;            // m-2 or T/m; focusing quadrupoles negative
inline PosTable SextK;            // m-3 or T/m2
inline PosTable SkewQuadK;        // m-2 or T/m
inline PosTable ThinQuadKL;       // m-1 or T
inline PosTable MultipoleKnL;
inline PosIntTable MultipoleOrder;  // -5..5, negative = skew
inline PosTable SolenoidK;        // m-1 or T
inline PosIntTable SolenoidEnd1;  // 0 round hole, 1 horizontal slot, -1 vertical slot, -999 central region
inline PosIntTable SolenoidEnd2;
inline PosTable EBendAngleX;      // rad or kV/m
inline PosTable EBendAngleZ;
inline PosTable EQuadK;           // m-2 or kV
inline PosTable EMultipoleKnL;
inline PosTable RFVoltage;        // kV
inline PosTable RFFrequency;      // harmonic number or MHz
inline PosTable SyncPhase;        // rad
inline PosTable CavityMode;       // pi
inline PosIntTable UnitGroupCode; // bit 0 = RF ramp switch
inline PosTable VaneModulation;   // 1..2
inline PosTable HalfGap;          // m; 0 = ignored
inline PosTable FringeInt;        // 0..1
inline PosTable RollAngle;        // rad
inline Table<char, 1, MaxSlots> ChamberShape1;  // 'R', 'E', 'S', 'D'
inline Table<char, 1, MaxSlots> ChamberShape2;
inline Table<char, 1, MaxSlots> ChamberShape3;
inline Table<char, 1, MaxSlots> ChamberShape4;
inline PosPairTable WallsX;       // [2i-1] left, [2i] right wall [m]
inline PosPairTable WallsZ;       // [2i-1] lower, [2i] upper wall [m]
inline Table<bool, 1, MaxSlots> NormalisedDef;  // true: strengths normalised, false: field values

inline int UnitCount = 0;
inline TUnitName BlankName;  // 12 blanks, built at start-up
inline TTypeKey BlankType;   // 5 blanks, built at start-up

// ---- Per-position results ----------------------------------------------------------------------------------
// Transfer matrices, coordinates x, x', z, z', l, dp/p, row-major; slot N+1 the whole-lattice product, N+2 the
// product without transverse cross-plane blocks, N+3 the longitudinal one-turn block.
inline PosTable R11, R12, R13, R14, R15, R16;
inline PosTable R21, R22, R23, R24, R25, R26;
inline PosTable R31, R32, R33, R34, R35, R36;
inline PosTable R41, R42, R43, R44, R45, R46;
inline PosTable R51, R52, R53, R54, R55, R56;
inline PosTable R61, R62, R63, R64, R65, R66;
// The matrix table of row r, column c (1..6 each).
PosTable& RTable(int r, int c);

inline PosTable BetaX, AlphaX, BetaZ, AlphaZ;
inline PosTable DispX, DispPrimeX, DispZ, DispPrimeZ;
inline PosTable MuX, MuZ;  // rad
inline PosTable BetaLong, AlphaLong, MuLong;
inline PosTable EmittanceX, EmittanceZ, EmittanceLong;  // pi mm mrad, one sigma; slot N+2 the last value
// 4x4 beam sigma matrix of x, x', z, z' [mm2, mm mrad, mrad2], row-major.
inline PosTable Sigma11, Sigma12, Sigma13, Sigma14;
inline PosTable Sigma21, Sigma22, Sigma23, Sigma24;
inline PosTable Sigma31, Sigma32, Sigma33, Sigma34;
inline PosTable Sigma41, Sigma42, Sigma43, Sigma44;
// The sigma table of row r, column c (1..4 each).
PosTable& SigmaTable(int r, int c);

inline PosTable KinEnergy;   // GeV per nucleon
inline PosTable Momentum;    // GeV/c per nucleon
inline PosTable Transmission, MomentumOffset, EnvelopeMomentumOffset, MomentumSpread;

inline PosPairTable OrbitX, OrbitZ;   // (position, slope); 999.0 lost, -999.0 unstable; pair 1 the start
inline PosPairTable OrbitLong;        // (lead/lag [m], dp/p)
inline PosPairTable SurveyX;          // (X, horizontal angle)
inline PosPairTable SurveyY;          // (Y, roll angle)
inline PosPairTable SurveyZ;          // (Z, elevation angle)
inline PosPairTable ResultPairsX, ResultPairsZ, ResultPairsLong;
inline PosTable EnvelopeCentreX, EnvelopeCentreZ, EnvelopeCentreLong;

inline PosPairTable KickMemory;  // (horizontal, vertical) kick of the kind being edited
inline PosTable MomentumKickMemory;
inline PosTable MisalignX, MisalignZ, MisalignXAngle, MisalignZAngle, MisalignTilt;

// ---- Particle and map stores -------------------------------------------------------------------------------
struct TParticleInfo {
    double MomentumDeviation = 0;
    int Colour = 0;  // a particle whose colour is the graph background is lost
};
struct TMapPoint {
    double X = 0, XP = 0, Z = 0, ZP = 0;
    int Colour = 0;
};
inline PairTable<MaxParticles> ParticleX, ParticleZ;
inline Table<TParticleInfo, 1, MaxParticles> ParticleInfo;
inline Table<TMapPoint, 1, MaxMapPoints> MapPoints;
inline Table<double, 1, MaxParticles> SpChKickX, SpChKickZ;

// ---- Matching-variable marks of the data sheet ---------------------------------------------------------------
inline Table<Table<ShortString<8>, 1, 9>, 1, MatchMarkPositions> MatchCellText;
inline Table<Table<int, 1, 9>, 1, MatchMarkPositions> MatchCellVar;  // matching-variable number, 0 = none
inline int MatchVarCount = 0;

// ---- Numerical matching: variables, links, limits, conditions and steps ----------------------------------------
// A matching variable: a lattice position and the kind of its parameter (1 length, 2 horizontal bend,
// 3 vertical bend, 4 and 5 edge angles, 6 gradient, 7 skew gradient, 8 solenoid field, 9 move in lattice).
struct TMatchVar {
    int Position = 0;  // 0 = none
    int Kind = 0;
};
inline Table<TMatchVar, 1, MaxMatchVars> MatchVars;
inline Table<TMatchVar, 1, MaxMatchVars> MatchLinks;   // link partner of each variable; position 0 = no link
inline Table<double, 1, MaxMatchVars> MatchLinkRatio;  // linked value = ratio x variable value
inline PairTable<MaxMatchVars> MatchVarLimits;         // [2i-1] lower, [2i] upper limit of variable i
// Limits of the variables at each position: [2c-1] lower, [2c] upper limit of class c (1 length, 2 bend angles,
// 3 edge angles, 4 gradient, 5 skew gradient, 6 solenoid).
inline Table<PairTable<6>, 1, MatchMarkPositions> MatchLimitsAt;
// Matching conditions by quantity (beta-x, alpha-x, beta-z, alpha-z, Dx, dDx/ds, Dz, dDz/ds and two chosen by the
// window): values 1..4 of the lattice at entry, mid-point 1, mid-point 2 and exit, 5..8 wanted, 9..12 weights.
inline Table<Table<double, 1, 12>, 1, 10> MatchConditions;
inline int MidPoint1 = 1, MidPoint2 = 1;               // positions of the intermediate matching points
inline bool MidPoint1On = false, MidPoint2On = false;
inline bool MatchPhases = false, MatchCoupled = false, ScatUseEmittances = false, ScatUseBeamSizes = false;
inline bool EqualBetasAtExit = false, EqualAlphasAtExit = false, OppositeAlphasAtExit = false;
inline bool MidBetasAsLimits = false, MatchSpare1 = false, MatchSpare2 = false;
// Weights of the matching conditions, Weight<Point><Quantity>.
inline double WeightExitBetaX = 0, WeightExitAlphaX = 0, WeightExitBetaZ = 0, WeightExitAlphaZ = 0,
              WeightExitDispX = 0, WeightExitDDispX = 0, WeightExitDispZ = 0, WeightExitDDispZ = 0,
              WeightExitMuX = 0, WeightExitMuZ = 0, WeightExitEmitX = 0, WeightExitEmitZ = 0,
              WeightExitWidthX = 0, WeightExitWidthZ = 0;
inline double WeightMid1BetaX = 0, WeightMid1AlphaX = 0, WeightMid1BetaZ = 0, WeightMid1AlphaZ = 0,
              WeightMid1DispX = 0, WeightMid1DDispX = 0, WeightMid1DispZ = 0, WeightMid1DDispZ = 0,
              WeightMid1MuX = 0, WeightMid1MuZ = 0, WeightMid1EmitX = 0, WeightMid1EmitZ = 0,
              WeightMid1WidthX = 0, WeightMid1WidthZ = 0;
inline double WeightMid2BetaX = 0, WeightMid2AlphaX = 0, WeightMid2BetaZ = 0, WeightMid2AlphaZ = 0,
              WeightMid2DispX = 0, WeightMid2DDispX = 0, WeightMid2DispZ = 0, WeightMid2DDispZ = 0,
              WeightMid2MuX = 0, WeightMid2MuZ = 0, WeightMid2EmitX = 0, WeightMid2EmitZ = 0,
              WeightMid2WidthX = 0, WeightMid2WidthZ = 0;
// Steps of the minimisers: length [m], angle [rad], gradient, scatterer, solenoid.
inline double StepLength = 0.1, StepAngle = 0.01, StepGradient = 0.01, StepScatterer = 0.001, StepSolenoid = 0.1;

// ---- Equilibrium orbits: the stored off-axis orbits and the orbit in use ------------------------------------------
struct TOrbitRecord {
    int Position = 1;                             // lattice position at whose entrance the data hold
    double DpP = 0;                               // momentum deviation
    double StartX = 0, StartXP = 0, StartZ = 0, StartZP = 0;  // m, rad at the start
    double ErrorX = 0, ErrorXP = 0, ErrorZ = 0, ErrorZP = 0;  // closing errors (exit minus start)
    double GlobalX = 0, GlobalY = 0, GlobalZ = 0;             // survey-frame start point [m]
    double GlobalAngleH = 0, GlobalAngleV = 0;                // direction there [rad]
    double PhaseX = 0, PhaseZ = 0;                            // total phase advances [rad]
};
constexpr int MaxOffAxisOrbits = 9;
inline Table<TOrbitRecord, 1, MaxOffAxisOrbits> OffAxisOrbits;  // record 1 the central orbit
inline TOrbitRecord CurrentOrbit;
inline int OffAxisCount = 0;    // 0..9
inline int OffAxisCurrent = 0;  // 1..OffAxisCount

// ---- Temporary-store counters ------------------------------------------------------------------------------------
inline int LatticeCopyCount = 0;    // whole-lattice copies, files 191 .. 190 + count
inline int TrackGraphCount = 0;     // 201 and up
inline int OrbitGraphCount = 0;     // 251 and up
inline int TwissGraphCount = 0;     // 401 and up
inline int WVectorGraphCount = 0;   // 476 and up
inline int EnvelopeGraphCount = 0;  // 501 and up
inline int GeometryGraphCount = 0;  // 601 and up

// ---- Beam state and summary scalars ------------------------------------------------------------------------------
inline TIonName IonName;
inline int ParticleIndex = 0;
inline int ChargeState = 0;
inline int ChargeSign = 1;
inline int MassNumber = 0;
inline int NeutronCount = 0;
inline double RestMass = 0;     // GeV
inline double BeamCurrent = 0;  // A
inline double SpChFormFactor = 0;
inline double RelBeta = 0, RelGamma = 0;
inline double MagRigidity = 0;   // T m, unsigned
inline double ElecRigidity = 0;  // kV, unsigned
inline double RevolutionTime = 0;
inline bool BunchedBeam = false;
// User ions 1 and 2 (species codes 9 and 10).
inline TIonName UserIonName1 = "User 1", UserIonName2 = "User 2";
inline double UserIonMass1 = ProtonMass, UserIonMass2 = ProtonMass;  // GeV
inline int UserIonCharge1 = 1, UserIonCharge2 = 1;
inline int UserIonNeutrons1 = 0, UserIonNeutrons2 = 0;
inline int UserIonA1 = 1, UserIonA2 = 1;

inline double TuneX = 0, TuneZ = 0, TuneY = 0;
inline double ChromX = 0, ChromZ = 0;
inline double GammaTransition = 0;  // > 0 a value, 0 infinite, -1 imaginary
// Set when the last coupled ring analysis found no periodic dispersion (a tune on an integer): DispX,
// DispPrimeX, DispZ, DispPrimeZ, GammaTransition and what is built on them then hold no result of this ring.
inline bool CoupledDispersionFailed = false;
// Set when the coupled ring road could not compute the modes' chromaticities (a tune on an integer): ChromX,
// ChromZ then hold no result.
inline bool ModeChromaticityFailed = false;
inline double TuneMode1 = 0, TuneMode2 = 0;  // Teng-Edwards mode tunes (phase advances of a line)
// Resonance harmonics chosen in the coupling and driving-term dialogs.
inline int DiffResonanceP = 0;  // p of Qx - Qz = p; nz of a driving term
inline int SumResonanceP = 0;   // p of Qx + Qz = p; nx of a driving term
inline int DrivingTermP = 0;    // p of nx Qx + nz Qz = p
inline bool DrivingTermSummed = false;
inline double CommonRFFrequency = 0;  // MHz
inline double SigmasX = 2.236, SigmasZ = 2.236, SigmasLong = 2.236;
inline double ClosingErrorX = 0, ClosingErrorY = 0, ClosingErrorZ = 0;
inline double ClosingErrorAngleH = 0, ClosingErrorAngleV = 0;

// ---- Input records of the bump and steering dialogs, kept between uses; plane 'H' horizontal, else vertical --
struct TBump3Input {
    int Kick1 = 1, Kick2 = 2, Kick3 = 3;
    int Reference = 2;
    double Amplitude = 0.01;  // m at the reference
    char Plane = 'H';
};
struct TBump4Input {
    int Kick1 = 1, Kick2 = 2, Kick3 = 4, Kick4 = 5;
    int Reference = 3;
    double Amplitude = 0.01;  // m
    double Slope = 0;         // rad
    char Plane = 'H';
};
struct TBump5Input {
    int Kick1 = 1, Kick2 = 2, Kick3 = 4, Kick4 = 6, Kick5 = 7;
    int Reference1 = 3, Reference2 = 5;
    double Amplitude1 = 0.01;  // m at the first reference
    double Amplitude2 = 0.01;  // m at the second reference
    double Slope1 = 0;         // rad at the first reference
    char Plane = 'H';
};
struct TSteerInput {
    int Kick1 = 1, Kick2 = 2;
    int Reference = 3;
    double Amplitude = 0;  // m wanted at the reference
    double Slope = 0.01;   // rad wanted at the reference
    char Plane = 'H';
};
inline TBump3Input Bump3Input;
inline TBump4Input Bump4Input;
inline TBump5Input Bump5Input;
inline TSteerInput SteerInput;

// Suggested maximum slice lengths [m] of the subdivision offer, kept for the whole run.
inline double SliceLengthAll = 0.1, SliceLengthCage = 0.15, SliceLengthSkewSol = 0.05, SliceLengthDipole = 0.1;
inline double CageClearance = 0.02;  // m, beam-to-RF-cage gap of the space-charge images

// ---- Header strings ---------------------------------------------------------------------------------------------
inline ShortString<18> LatticeName;
inline ShortString<18> TreatedAs;
inline ShortString<12> RunDate;
inline ShortString<12> RunTime;
inline ShortString<69> UserTitle;
inline double FileFormat = 0;
inline double SaveFormat = 0;

// ---- Switches ---------------------------------------------------------------------------------------------------
inline bool LatticeChecked = false;
inline bool LatticeCompressed = false;
inline bool ClosedRing = false;
inline bool PeriodicSolution = false;
inline bool LongPeriodicSolution = false;
inline bool CoupledAnalysis = false;
inline bool DirectEditing = false;
inline bool MultiTurn = false;
inline bool OffAxisOrbitOn = false;
inline bool DistortedOrbitOn = false;
// Set by a direct edit of a lattice cell in the ring or line window, for the window's edit follow-up.
inline bool DirectEditMarker = false;
inline bool ExactLongTracking = false;
inline bool LinearTrajectory = false;
inline bool EnvelopeOnTrack = false;
inline bool BeamIonConfirmed = false;
inline bool EddyCurrentsActive = false;
inline bool RFPresent = false, RFOn = false;
inline bool RotationPlanesPresent = false, RotationPlanesOn = false;
inline bool CouplingElementsPresent = false, CouplingElementsOn = false;
inline bool ScatterersPresent = false, ScatterersOn = false;
inline bool ElectricElementsPresent = false;
inline bool CoupledMatrixPresent = false;
inline bool SynchrotronRadiationOn = false;
inline bool QuadFringeCorrection = false;
inline bool IncoherentSpaceChargeOn = false;
inline bool CoherentSpaceChargeOn = false;
inline bool TrackingSpaceChargeOn = false;
inline bool SpaceChargeImages = false;
inline bool SpaceChargeRFCage = false;
inline bool RFCageScaled = false;
inline int ChromaticityFormula = 2;  // 1 or 2
inline double RepeatsForRing = 0;    // a whole number: repeats of the lattice that close a ring
inline int StatPosition = 0;         // position of the random-machine statistics, 0 = global
inline double SpChKx = 0, SpChKz = 0;  // space-charge strengths of the element matrices
inline double TrackingAperture = 0.5001;  // m: a tracked particle beyond it at an element exit is lost
// Image-force coefficients of two-dimensional space charge, filled at start-up: 1..8 incoherent coefficients at
// the aspect ratios 9..16, 17..24 coherent coefficients at the aspect ratios 25..32.
inline Table<double, 1, 32> ImageCoefTable;
// Multi-turn single-particle tracking: the first stored turn, the number stored and the number that fits.
inline int FirstStoredTurn = 1, StoredTurns = 1, MaxStoredTurns = 1;

// ---- Separatrix beam of the map window, read by the distribution generator ---------------------------------------
struct TSeparatrixBeam {
    int OnResSeptumTriple = 0, OffResSeptumTriple = 0, OnResArm = 0, OffResArm = 0, MapElement = 0,
        ElementAfterSeptum = 0;
    double ResonanceDpP = 0, ExtractDpP = 0;
    double SeptumKick = 0.0025;
};
inline TSeparatrixBeam SeparatrixBeam;
inline bool SeparatrixBeamValid = false;

// ---- Linear coupling results ------------------------------------------------------------------------------------
struct TCouplingData {
    int CoupPosition = 1;
    double InitialReC = 0, InitialImC = 0, InitialReK = 0, InitialImK = 0;
    double FinalReC = 0, FinalImC = 0, FinalReK = 0, FinalImK = 0;
    Table<double, 1, 6> FitStrength;
    Table<Table<double, 1, 6>, 1, 6> FitResponse;      // [component][family]
    Table<Table<double, 1, 6>, 1, 6> FitContribution;  // [family][component]
    Table<int, 1, 6> FitUnits;
    bool ShowTags = false;
};
inline TCouplingData CouplingData;
inline bool SumResSummed = false, DiffResSummed = false, CoupFitDiff = false, CoupFitSum = false;
inline bool CoupFitTunes = false;  // the coupling fit controlled the uncoupled tunes too
// Random machines of a statistics run: asked for before it, records stored after it (at most 1000).
inline int StatSetCount = 0;

// ---- Projection histograms of the distribution plots ---------------------------------------------------------
constexpr int HistogramBins = 50;
inline Table<int, 1, HistogramBins> HistX, HistXp, HistZ, HistZp;

// ---- Dataset flags ----------------------------------------------------------------------------------------------
// Flag k says that the data of data-sheet table k+1 are valid (flag 25: eddy-current data exist). Slots 5, 8
// and 20 are no flags: which kind of kicks (dipole, quadrupole, skew quadrupole; tables 6, 9, 21) the shared
// kick memory holds is kept with the memory (core/KickMemoryKind.h), changed only together with its values.
inline Table<bool, 0, StatusFlagCount - 1> StatusFlags;
enum StatusFlag : int {
    LatticePresent = 0,
    MatricesValid = 1,
    TwissValid = 2,
    GeometryValid = 3,
    TrajectoryValid = 4,
    ClosedOrbitValid = 6,
    BetaModulationValid = 7,
    EnvelopesValid = 9,
    CondensedMatricesValid = 10,
    CondensedTwissValid = 11,
    OffAxisOrbitValid = 12,
    MatchParamsSet = 13,
    BoundaryCondsSet = 14,
    MisalignmentsSet = 15,
    ParticleLossesValid = 16,
    ChromaticVarsValid = 17,
    CouplingValid = 18,
    SeparatricesValid = 19,
    DistortedOrbitValid = 21,
    MagnetEstimatesValid = 22,
    CouplingModesValid = 23,
    DrivingTermsValid = 24,
    EddyDataPresent = 25,
    SigmaValid = 26,
    LongTwissValid = 27,
    BunchedTwissValid = 28,
    MomentumKicksSet = 30,
    MonitorOrbitValid = 32,
    TengEdwardsValid = 33,
};

// ---- Working-window and data-sheet state ---------------------------------------------------------------------
inline ShortString<5> WorkingWindow;
inline ShortString<5> PrevWorkingWindow;
inline ShortString<2> DisplayCode;
inline ShortString<2> PrevDisplayCode;
inline int TableId = 0;  // 1..34 a table, 0 none, negative a special screen, -2 the welcome screen
inline bool StartingUp = true;
inline int TopRow = 1, FirstDataColumn = 1;
inline Table<int, 1, ColumnCount> ColumnOrder;
inline int VisibleRows = 0, TableRows = 0, RowOffset = 0;
inline int CursorRow = 1, CursorColumn = 2;
inline int SelRowFirst = 0, SelRowLast = 0, SelColFirst = 0, SelColLast = 0, SelAnchorColumn = 0;
inline int ExtraRowsFirst = 0, ExtraRowsLast = 0, ExtraRowsCount = 0;
inline int StartPosition = 1, EndPosition = 2;
inline bool ShowAlias = false, ShowNormalised = true, TransverseLayout = true, GridLines = false;
inline bool SummaryBoxSelected = false;
inline std::string CellTextBuffer = std::string(17, ' ');  // text of the data-sheet cell being formatted or edited

// ---- Drawing state held in core (Qt-free): line widths, screen pens, lattice bar, half-widths, print types ------
// Screen background colour (0x00BBGGRR); a particle drawn in it is lost.
inline std::uint32_t ScreenColourBackground = 0;
// Line widths in pixels.
inline int GraphLineWidth = 1, AxisLineWidth = 2, GridLineWidth = 1, WallLineWidth = 2, PointSize = 2;
// A pen as the drawing code creates it: colour 0x00BBGGRR, width in pixels, style 0 solid, 1 dash, 2 dot.
struct TPenSpec {
    std::uint32_t Color = 0;
    int Width = 1;
    int Style = 0;
};
constexpr int PenSolid = 0, PenDash = 1, PenDot = 2;
inline TPenSpec ScreenPenLine1, ScreenPenLine2, ScreenPenLine3, ScreenPenLine4, ScreenPenLine5, ScreenPenLine6,
    ScreenPenLine7, ScreenPenLine8;
inline TPenSpec ScreenPenAxis, ScreenPenGrid, ScreenPenWall;
// Lattice-bar switches: which element kinds the bar under a plot shows.
inline bool ShowSextupoles = true, ShowMultipoles = true, ShowSolenoids = true, ShowSkewQuads = true;
inline bool ShowHMonitors = false, ShowVMonitors = false, ShowHCorrectors = false, ShowVCorrectors = false;
// Drawn half-widths of the element symbols [m].
inline double ElemHalfWidthDipole = 0.5, ElemHalfWidthQuad = 0.4, ElemHalfWidthSext = 0.3,
              ElemHalfWidthThinLens = 0.2, ElemHalfWidthRF = 0.6, ElemHalfWidthSolenoid = 0.75,
              ElemHalfWidthMonitor = 0.1, ElemHalfWidthEBend = 0.3, ElemHalfWidthEQuad = 0.2;
// Type switches of printed tables; PrintAllTypes overrides them all.
inline bool PrintAllTypes = true;
inline bool PrintDipoles = false, PrintQuads = false, PrintSextupoles = false, PrintSkewQuads = false,
            PrintMultipoles = false, PrintSolenoids = false, PrintRFCavities = false, PrintRFQs = false,
            PrintWigglers = false, PrintDrifts = false, PrintHMonitors = false, PrintVMonitors = false,
            PrintHCorrectors = false, PrintVCorrectors = false;

// ---- Settings ------------------------------------------------------------------------------------------------------
// Error-amplitude groups of the random-error dialogs; the dialogs own the meaning of each amplitude.
struct TDipoleErrorMemory {
    double Cut = 2.236;
    Table<double, 1, 6> Amplitudes;
    Table<TUnitName, 1, 3> Names;
    Table<double, 1, 6> Kicks;  // horizontal and vertical kick per name
    Table<double, 1, 6> StatAmplitudes;
    Table<TUnitName, 1, 3> StatNames;
    Table<double, 1, 6> StatKicks;
};
struct TQuadErrorMemory {
    double Cut = 2.236;
    Table<double, 1, 2> Amplitudes1;
    Table<TUnitName, 1, 3> Names1;
    Table<double, 1, 5> Amplitudes2;
    Table<TUnitName, 1, 3> Names2;
    Table<double, 1, 3> Amplitudes3;
};
struct TSkewErrorMemory {
    double Cut = 2.236;
    Table<double, 1, 3> Amplitudes1;
    Table<TUnitName, 1, 3> Names1;
    Table<double, 1, 6> Amplitudes2;
    Table<TUnitName, 1, 3> Names2;
    Table<double, 1, 3> Amplitudes3;
};
struct TMisalignErrorMemory {
    double Cut = 2.236;
    TUnitName Name1;
    Table<double, 1, 5> Amplitudes1;
    TUnitName Name2;
    Table<double, 1, 5> Amplitudes2;
};

// Error sets of the error dialogs, kept for the run only (no file stores them). In a systematic set each number
// is the error itself; in a random set it is the rms of a Gaussian truncated at Cut standard deviations, or, for
// Cut 0, the half-width of a uniform band. Excitation errors are fractions of the excitation. A series name
// selects the units of that exact name; an empty or all-blank name selects none.
constexpr const char* BlankSeriesName = "            ";  // 12 blanks
struct TSystemDipoleErrors {
    double AxialShift = 0;                  // m
    double DipoleTilt = 0;                  // rad
    double QuadShiftX = 0, QuadShiftZ = 0;  // m
    double ExcitationX = 0, ExcitationZ = 0;
    TUnitName SeriesName1 = BlankSeriesName, SeriesName2 = BlankSeriesName, SeriesName3 = BlankSeriesName;
    double SeriesKickX1 = 0, SeriesKickZ1 = 0, SeriesKickX2 = 0, SeriesKickZ2 = 0, SeriesKickX3 = 0,
           SeriesKickZ3 = 0;  // rad
};
struct TRandomDipoleErrors : TSystemDipoleErrors {
    double Cut = 2.236;
};
struct TSystemQuadErrors {
    double SextShiftX = 0;  // m
    double Excitation = 0;
    TUnitName SeriesName1 = BlankSeriesName, SeriesName2 = BlankSeriesName, SeriesName3 = BlankSeriesName;
    double SeriesKick1 = 0, SeriesKick2 = 0, SeriesKick3 = 0;  // m-1
};
struct TRandomQuadErrors : TSystemQuadErrors {
    double Cut = 2.236;
};
struct TSystemSkewErrors {
    double SextShiftZ = 0;  // m
    double QuadTilt = 0;    // rad
    double SkewExcitation = 0;
    TUnitName SeriesName1 = BlankSeriesName, SeriesName2 = BlankSeriesName, SeriesName3 = BlankSeriesName;
    double SeriesKick1 = 0, SeriesKick2 = 0, SeriesKick3 = 0;  // m-1
};
struct TRandomSkewErrors : TSystemSkewErrors {
    double Cut = 2.236;
};
struct TSystemMisalignErrors {
    TUnitName SeriesName = BlankSeriesName;
    double ShiftX = 0, ShiftZ = 0;  // m
    double AngleX = 0, AngleZ = 0;  // rad
    double Tilt = 0;                // rad
};
struct TRandomMisalignErrors : TSystemMisalignErrors {
    double Cut = 2.236;
};

struct TSettings {
    std::string CurrentDir;
    std::string LatticePath, KickPath, MomKickPath, ExportPath, EpsPath, ParticlePath, MapPath, SedPath, MadxPath,
        Trace3DPath, OrbitPath, BitmapPath, MetafilePath, TextPath, MisalignPath;
    std::string TempFileStem;
    double EntryBetaX = 20, EntryAlphaX = 0, EntryDispX = 0, EntryDispPrimeX = 0;
    double EntryBetaZ = 20, EntryAlphaZ = 0, EntryDispZ = 0, EntryDispPrimeZ = 0;
    double EntryBetaLong = 20, EntryAlphaLong = 0;
    double SurveyStartX = 0, SurveyStartAngleH = 0, SurveyStartY = 0, SurveyStartRoll = 0, SurveyStartZ = 0,
           SurveyStartElevation = 0;
    double TrackStartX = 0.01, TrackStartXP = 0, TrackStartZ = 0, TrackStartZP = 0;
    double EntryEmittanceX = 1, EntrySigmasX = 2.236, EntryEmittanceZ = 1, EntrySigmasZ = 2.236,
           EntryEmittanceLong = 100, EntrySigmasLong = 2.236;
    double TrackStartLag = 0, TrackStartDpP = 0, EntryMomentumOffset = 0, EntryMomentumSpread = 0;
    Table<bool, 1, 5> TrackOptions = MakeTrackOptions();
    double NewWallXLeft = -0.1, NewWallXRight = 0.1, NewWallZLower = -0.1, NewWallZUpper = 0.1;
    double NewHalfGap = 0.1;
    char NewChamberShape = 'R';
    bool DefQuadFringe = false;
    int NewSolenoidEnd1 = 0, NewSolenoidEnd2 = 0;
    double DefHalfWidthDipole = 0.5, DefHalfWidthQuad = 0.4, DefHalfWidthSext = 0.3, DefHalfWidthRF = 0.6,
           DefHalfWidthSolenoid = 0.75, DefHalfWidthThinLens = 0.2, DefHalfWidthMonitor = 0.1,
           DefHalfWidthEBend = 0.3, DefHalfWidthEQuad = 0.2;
    TIonName DefIonName = "proton";
    int DefParticleIndex = 1, DefChargeState = 1, DefNeutronCount = 0, DefMassNumber = 1;
    double DefRestMass = ProtonMass, DefBeamCurrent = 1.0, DefFormFactor = 1.0, DefKinEnergy = 1.0;
    double DefStepLength = 0.1, DefStepAngle = 0.01, DefStepGradient = 0.01, DefStepScatterer = 0.001,
           DefStepSolenoid = 0.1;
    TDipoleErrorMemory DipoleErrorMemory;
    TQuadErrorMemory QuadErrorMemory;
    TSkewErrorMemory SkewErrorMemory;
    TMisalignErrorMemory MisalignErrorMemory;
    TRandomDipoleErrors RandomDipoleErrors;
    TSystemDipoleErrors SystemDipoleErrors;
    TRandomQuadErrors RandomQuadErrors;
    TSystemQuadErrors SystemQuadErrors;
    TRandomSkewErrors RandomSkewErrors;
    TSystemSkewErrors SystemSkewErrors;
    TRandomMisalignErrors RandomMisalignErrors;
    TSystemMisalignErrors SystemMisalignErrors;
    Table<double, 1, 12> DefaultCavityHarmonics = MakeCavityHarmonics();

    static Table<bool, 1, 5> MakeTrackOptions() {
        Table<bool, 1, 5> t;
        t[5] = true;
        return t;
    }
    static Table<double, 1, 12> MakeCavityHarmonics() {
        Table<double, 1, 12> t;
        t[1] = 1.8;
        t[2] = 0.97;
        t[3] = 0.23;
        return t;
    }
};
inline TSettings Settings;

// ---- Auxiliary data sets: name-keyed data that a lattice row cannot hold; a blank Name marks a free set ----------
struct TEddySet {
    int UnitIndex = 0;
    TUnitName Name;
    TTypeKey TypeKey;
    double WallThickness = 0, WallResistivity = 0, IronPathLength = 0, LaminationThickness = 0,
           LaminationResistivity = 0, EndPlateThickness = 0, EndPlateResistivity = 0, Reserved = 0,
           RampStartField = 0, RampEndField = 0, RampDuration = 0;
    Table<double, 1, 9> ChamberTau;  // T(1,1), T(1,3), T(1,5), T(3,1) .. T(5,5)
    double PoleWidth = 0, LaminationTau = 0, EndPlateTau = 0;
    Table<double, 1, 9> YokeTau;
    bool ChamberIncluded = false, YokeIncluded = false, SolidYoke = false;
};
struct TScatterSet {
    TUnitName Name;
    int Steps = 20;
    int Slices = 1;
    double TotalLength = 0;
    ShortString<14> Material = "Vacuum";
    int AtomicNumber = 0;
    double AtomicMass = 0, NuclearSlope = 0;
    double Density = 0, RadiationLength = 0, NuclearCollisionLength = 0, NuclearInelasticLength = 0;
    Table<double, 1, 3> Reserved;
    TUnitName Shape = "F";
};
struct TMatrixSet {
    TUnitName Name;
    double ShiftX = 0, ShiftS = 0, ShiftZ = 0, ShiftAngleX = 0, ShiftRoll = 0, ShiftElevation = 0;
    double MomentumGain = 0;
    Table<double, 1, 36> Matrix = UnitMatrix();  // R11..R66 row by row
    static Table<double, 1, 36> UnitMatrix() {
        Table<double, 1, 36> m;
        for (int k = 0; k < 6; ++k) m[1 + 7 * k] = 1.0;
        return m;
    }
};
struct TCavitySet {
    TUnitName Name;
    int Steps = 12;
    int Slices = 1;
    Table<double, 1, 12> NormHarmonics;  // scaled so that the profile integrates to unity
    Table<double, 1, 12> Harmonics;      // odd Fourier harmonics A1, A3, .., A23 as entered
    double TotalLength = 0;
};
struct TRFQData {
    int Steps = 12;
    int Slices = 1;
};
struct THelixSet {
    TUnitName Name;
    TTypeKey TypeKey;
    int Slices = 1;
    double TotalLength = 0;
    double Value = 0;  // field on axis [T] of a helical dipole, period [m] of a helical quadrupole
    int Sense = 1;
};
struct TEBendSet {
    TUnitName Name;
    double TransverseCurvature = 0;  // 1/m
};
struct TWigglerSet {
    TUnitName Name;
    TTypeKey TypeKey;
    int Slices = 1;
    double TotalLength = 0;
    Table<double, 1, 6> Harmonics = FirstHarmonic();  // B1, B3, .., B11
    double PoleRatio = 0.25;
    int EntryBendSign = 1;
    double MaxField = 1.0;
    static Table<double, 1, 6> FirstHarmonic() {
        Table<double, 1, 6> h;
        h[1] = 1.0;
        return h;
    }
};

inline Table<TEddySet, 1, AuxSetCount> AuxEddySets;
inline Table<TScatterSet, 1, AuxSetCount> AuxScatterSets;
inline Table<TMatrixSet, 1, AuxSetCount> AuxMatrixSets;
inline Table<TCavitySet, 1, AuxSetCount> AuxCavitySets;
inline Table<THelixSet, 1, AuxSetCount> AuxHelDipoleSets;
inline Table<TEBendSet, 1, AuxSetCount> AuxEBendSets;
inline Table<THelixSet, 1, AuxSetCount> AuxHelQuadSets;
inline Table<TWigglerSet, 1, AuxSetCount> AuxWigglerSets;
inline TRFQData AuxRFQData;

// ---- Routines on whole rows and lattice scans ----------------------------------------------------------------------
struct TTwissPoint {
    double BetaX = 0, AlphaX = 0, BetaZ = 0, AlphaZ = 0, BetaLong = 0, AlphaLong = 0;
    double DispX = 0, DispPrimeX = 0, DispZ = 0, DispPrimeZ = 0;
    int Index = 0;
};

// The largest position in 1..5002 whose type is not BlankType (0 when none); changes nothing.
int LastUnitRow();
// LastUnitRow, and clears every per-position table from the position after it upward.
int CountUnits();
// src > 0 copies every lattice-row field of row src into row dst; src = 0 clears row dst to a new unit.
void CopyUnitRow(int dst, int src);
// 1 when the name of row i holds a character other than a blank, else 0.
int UnitNamed(int i);
// Fills p from the optics tables at position p.Index (the longitudinal values only for a bunched beam).
void GetTwissAt(TTwissPoint& p);
void SaveEntryConditions();
void RestoreEntryConditions();
// Recomputes the switches that say which kinds of element the lattice holds, and their On partners.
void ScanLatticeContents();

}  // namespace latticor
