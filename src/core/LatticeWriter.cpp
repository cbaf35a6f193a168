// The lattice-file writer: formats 4.1, 4.0 and 3.5, and the version code of the header.
#include "core/LatticeFile.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "core/LatticeBlocks.h"
#include "core/LatticeHelpers.h"
#include "core/MagnetSlices.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/TextFileIO.h"
#include "core/LatticeRecords.h"

namespace latticor {

namespace {

using ValueOf = double (*)(int);

// Keys that format 3.5 does not know and writes as drifts.
bool IsUnknownTo35(std::string_view t) {
    // RF cavities and RFQ cells are missing from this list because IsRFKey recognises them at the
    // end. A type key added here also changes SaveOmissions, which counts the units this function
    // picks out, and WriteBody35, which writes them as DRIFT.
    static constexpr std::string_view keys[] = {"ROTPL", "SCATR", "MATRX", "DWIGG", "MHELB", "MHELQ", "EBEND",
                                                "EDEFL", "EQUAD", "EPOLE", "EHELB", "EHELQ"};
    for (auto k : keys)
        if (t == k) return true;
    return IsRFKey(t);
}

// The unit name written while an off-axis or distorted orbit is active: at most 7 characters of the name, the
// position right-aligned in 5, blanks replaced by underscores.
std::string UniqueFileName(int i) {
    // Seven characters and five for the position fill the 12 that ReadUnitRecord takes for a name.
    // A unit "QUADRUPOLE" at position 12 gives "QUADRUP" and "   12", written as "QUADRUP___12".
    std::string n = UnitName[i].str().substr(0, 7) + StrInt(i, 5);
    if (n.size() > 12) n.resize(12);
    for (char& c : n)
        if (c == ' ') c = '_';
    return n;
}

std::string WrittenName(int i) {
    return (OffAxisOrbitOn || DistortedOrbitOn) ? UniqueFileName(i) : UnitName[i].str();
}

// Turns the index of the first free set into the number of sets to write. The sets in use must
// stand at the front of the table without gaps: firstFree 4 means sets 1 to 3 are written, 1 means
// none, and -1 means the table is full. With omit the count is 0, which the reader takes as a
// table without entries.
int AuxCount(int firstFree, bool omit) {
    if (omit) return 0;
    return firstFree == -1 ? AuxSetCount : firstFree - 1;
}

// Writes the lines in the order ReadLatticeFile takes them: date, name, treatment, title, version
// code, unit count. The format passed in must be the one the body is written in, since the reader
// chooses the layout of the records from the code alone.
void WriteHeader(LineWriter& w, double format) {
    w.Text(RunDate.view());
    w.Text(LatticeName.view());
    w.Text(TreatedAs.view());
    w.Text(UserTitle.view());
    // Format 4.x names after the code the blocks it holds behind the notebook.
    const std::string blocks = format >= 4.0 ? TrailingBlockNames(UnitCount) : std::string();
    // The block names share the line of the code: the reader takes the integer with IntWithRest
    // and hands the rest of the line to ReadTrailingBlocks.
    w.Text(std::to_string(VersionCodeOf(format)) + blocks);
    w.Int(UnitCount);
}

// Mirrors ReadEddySet field by field. The file carries no field labels, so the order and the
// format40 choice must agree with the reader; with format40 false the set is two reals shorter,
// and a mismatch would shift what is read after it.
void WriteEddySet(LineWriter& w, const TEddySet& e, bool format40) {
    w.Int(e.UnitIndex);
    w.Text(e.Name.view());
    w.Text(e.TypeKey.view());
    w.Real(e.WallThickness);
    w.Real(e.WallResistivity);
    w.Real(e.LaminationThickness);
    w.Real(e.EndPlateThickness);
    w.Real(e.LaminationResistivity);
    if (format40) w.Real(e.EndPlateResistivity);
    w.Real(e.IronPathLength);
    if (format40) w.Real(e.Reserved);
    w.Real(e.RampStartField);
    w.Real(e.RampEndField);
    w.Real(e.RampDuration);
    for (int k = 1; k <= 9; ++k) w.Real(e.ChamberTau[k]);
    w.Real(e.PoleWidth);
    w.Real(e.LaminationTau);
    w.Real(e.EndPlateTau);
    for (int k = 1; k <= 9; ++k) w.Real(e.YokeTau[k]);
    w.Flag(e.ChamberIncluded);
    w.Flag(e.YokeIncluded);
    w.Flag(e.SolidYoke);
}

// The chamber walls of unit i (x low, x high, z low, z high) and the survey start (coordinate and angle
// pairs), written alike by both layouts.
void WriteWalls(LineWriter& w, int i) {
    // The wall tables hold two entries for a unit, so unit 3 has its low and high walls at 5 and
    // 6.
    for (double v : {WallsX[2 * i - 1], WallsX[2 * i], WallsZ[2 * i - 1], WallsZ[2 * i]}) w.Real(v);
}
void WriteSurveyStart(LineWriter& w) {
    for (const PosPairTable* t : {&SurveyX, &SurveyY, &SurveyZ}) {
        w.Real((*t)[1]);
        w.Real((*t)[2]);
    }
}

// The material fields of a scatterer set, written alike by both layouts.
void WriteScatterMaterial(LineWriter& w, const TScatterSet& s) {
    w.Text(s.Material.view());
    w.Int(s.AtomicNumber);
    w.Real(s.AtomicMass);
    w.Real(s.NuclearSlope);
    w.Real(s.Density);
    w.Real(s.RadiationLength);
    w.Real(s.NuclearCollisionLength);
    w.Real(s.NuclearInelasticLength);
    for (int r = 1; r <= 3; ++r) w.Real(s.Reserved[r]);
}

// Serves helical dipoles and helical quadrupoles alike, in the order of ReadHelixSet. The reader
// refuses the file when Slices lies outside 1 to MaxUnits.
void WriteHelixSet(LineWriter& w, const THelixSet& h) {
    w.Text(h.Name.view());
    w.Text(h.TypeKey.view());
    w.Int(h.Slices);
    w.Real(h.TotalLength);
    w.Real(h.Value);
    w.Int(h.Sense);
}

// The beam particle, its current and its kinetic energy at the entrance.
void WriteBeamParticle(LineWriter& w) {
    // ChargeSign is not written, as ReadBeamParticle derives it from ChargeState: -1 for a
    // negative state, otherwise 1. The mass is written, but on reading it passes through
    // SpeciesRestMass together with ParticleIndex, so a named particle gets the catalogue's mass
    // again.
    w.Text(IonName.view());
    w.Int(ParticleIndex);
    w.Real(RestMass);
    w.Int(ChargeState);
    w.Int(NeutronCount);
    w.Real(BeamCurrent);
    w.Real(SpChFormFactor);
    w.Real(KinEnergy[1]);
}

// Writes what ReadLatticeBody reads for layout 40: unit records, three option lines, beam block,
// auxiliary sets, notebook, trailing blocks. A field added, dropped or moved here needs the same
// change in ReadUnitRecord or ReadBlock40. Mode 1 writes normalised values, mode 2 field values,
// and another mode the stored values as they are.
void WriteBody40(LineWriter& w, bool omitAux, int mode) {
    // Picks the value to write for one quantity. The choice has to match the definition flag
    // written at the end of the record: in mode 2 a quadrupole's gradient goes out with the flag
    // false, so the reader stores it as a field value.
    auto conv = [mode](int i, double stored, ValueOf norm, ValueOf field) {
        if (mode == 1) return norm(i);
        if (mode == 2) return field(i);
        return stored;
    };
    for (int i = 1; i <= UnitCount; ++i) {
        const std::string_view t = UnitType[i].view();
        // These four values fill the columns that ReadUnitRecord puts into BendAngleX, BendAngleZ,
        // EdgeAngle1 and EdgeAngle2. ConvertUnit then moves them to the tables of the type, so the
        // branches below must be its exact reverse. For a SOLEN, g[0] returns to SolenoidK, g[2]
        // and g[3] to the two end values, and the unused g[1] stays 0.
        double g[4] = {0, 0, 0, 0};
        if (t == "THINQ") {
            g[0] = conv(i, ThinQuadKL[i], ThinQuadKLOf, ThinQuadFieldOf);
        } else if (t == "MPOLE") {
            g[0] = conv(i, MultipoleKnL[i], MultipoleKnLOf, MultipoleFieldOf);
            // The order travels as a real and comes back through RoundToInt. ConvertUnit raises
            // orders only for layouts below 33, so an order of 3 written here is read as 3.
            g[1] = MultipoleOrder[i];
        } else if (t == "SKEWQ") {
            g[0] = conv(i, SkewQuadK[i], SkewQuadKOf, SkewQuadGradientOf);
        } else if (t == "SOLEN") {
            g[0] = conv(i, SolenoidK[i], SolenoidKOf, SolenoidFieldOf);
            g[2] = SolenoidEnd1[i];
            g[3] = SolenoidEnd2[i];
        } else if (t == "EBEND" || t == "EDEFL") {
            g[0] = conv(i, EBendAngleX[i], EBendAngleXOf, EBendFieldXOf);
            g[1] = conv(i, EBendAngleZ[i], EBendAngleZOf, EBendFieldZOf);
        } else if (t == "EQUAD" || t == "EHELQ") {
            g[0] = conv(i, EQuadK[i], EQuadKOf, EQuadVoltageOf);
        } else if (IsRFKey(t)) {
            // Voltage, phase and mode are written as stored in each mode. The last column alone
            // depends on the kind of definition: the harmonic number when normalised, the
            // frequency when given by field values.
            g[0] = RFVoltage[i];
            g[1] = SyncPhase[i];
            g[2] = CavityMode[i];
            g[3] = conv(i, RFFrequency[i], HarmonicNumberOf, RFFrequencyOf);
        } else if (t == "EPOLE") {
            g[0] = conv(i, EMultipoleKnL[i], EMultipoleKnLOf, EMultipoleFieldOf);
            g[1] = MultipoleOrder[i];
        } else {
            // Types without a table of their own keep their values in the bend and edge columns,
            // which ConvertUnit leaves alone for them.
            g[0] = conv(i, BendAngleX[i], BendAngleXOf, BendFieldXOf);
            g[1] = conv(i, BendAngleZ[i], BendAngleZOf, BendFieldZOf);
            g[2] = EdgeAngle1[i];
            g[3] = EdgeAngle2[i];
        }
        w.Text(WrittenName(i));
        w.Text(UnitAlias[i].view());
        w.Text(t);
        w.Real(UnitLength[i]);
        for (double v : g) w.Real(v);
        w.Real(conv(i, QuadK[i], QuadKOf, QuadGradientOf));
        w.Real(conv(i, SextK[i], SextKOf, SextGradientOf));
        WriteWalls(w, i);
        const char shapes[4] = {ChamberShape1[i], ChamberShape2[i], ChamberShape3[i], ChamberShape4[i]};
        // The four shapes form one item of four characters, which the reader takes with a single
        // Chars call; four separate items would not match it.
        w.Text(std::string_view(shapes, 4));
        w.Real(HalfGap[i]);
        w.Real(FringeInt[i]);
        w.Real(VaneModulation[i]);
        w.Real(RollAngle[i]);
        w.Int(UnitGroupCode[i]);
        // Modes 1 and 2 force the flag because conv has brought the values of the record to one
        // kind. Otherwise the unit's own flag goes with its stored values.
        w.Flag(mode == 1 ? true : mode == 2 ? false : NormalisedDef[i]);
    }
    // These three integer lines must directly follow the units. UnitsEndAt recognises the end of
    // the records by them, since a unit record starts with a name and a type key that is never a
    // number; this is how a unit count that is too high gets reported as StatusFewerUnits.
    w.Flag(TransverseLayout);
    w.Flag(QuadFringeCorrection);
    w.Int(ChromaticityFormula);

    // Row 1 of the position tables is the entrance, and the rows behind it are not saved.
    for (const PosTable* t : {&BetaX, &AlphaX, &DispX, &DispPrimeX, &BetaZ, &AlphaZ, &DispZ, &DispPrimeZ, &BetaLong,
                              &AlphaLong})
        w.Real((*t)[1]);
    WriteSurveyStart(w);
    for (double hw : {ElemHalfWidthDipole, ElemHalfWidthRF, ElemHalfWidthQuad, ElemHalfWidthSolenoid,
                      ElemHalfWidthSext, ElemHalfWidthThinLens, ElemHalfWidthMonitor, ElemHalfWidthEBend,
                      ElemHalfWidthEQuad})
        w.Real(hw);
    // Here each emittance is followed by its cut. Format 3.5 writes both emittances first and then
    // both cuts, so the two sequences cannot be shared.
    w.Real(EmittanceX[1]);
    w.Real(SigmasX);
    w.Real(EmittanceZ[1]);
    w.Real(SigmasZ);
    w.Real(EmittanceLong[1]);
    w.Real(SigmasLong);
    // The reader copies this value into EnvelopeMomentumOffset[1] as well, so that one needs no
    // line of its own.
    w.Real(MomentumOffset[1]);
    w.Real(MomentumSpread[1]);
    w.Flag(BunchedBeam);
    WriteBeamParticle(w);
    w.Text(UserIonName1.view());
    w.Real(UserIonMass1);
    w.Int(UserIonCharge1);
    w.Int(UserIonNeutrons1);
    w.Int(UserIonA1);
    w.Text(UserIonName2.view());
    w.Real(UserIonMass2);
    w.Int(UserIonCharge2);
    w.Int(UserIonNeutrons2);
    w.Int(UserIonA2);
    w.Flag(BeamIonConfirmed);

    // The count is written even when the sets are omitted, because ReadBlock40 expects one at the
    // head of each table and refuses a count outside 0 to AuxSetCount.
    int n = AuxCount(FreeEddySet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) WriteEddySet(w, AuxEddySets[k], true);

    n = AuxCount(FreeScatterSet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) {
        const TScatterSet& s = AuxScatterSets[k];
        w.Text(s.Name.view());
        // On reading, the whole file is refused unless Slices is at least 1 and at most Steps, and
        // Steps at most MaxIntegrationSteps. The same holds for the cavity sets and the RFQ data
        // below.
        w.Int(s.Steps);
        w.Int(s.Slices);
        w.Real(s.TotalLength);
        WriteScatterMaterial(w, s);
        w.Text(s.Shape.view());
    }

    n = AuxCount(FreeMatrixSet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) {
        const TMatrixSet& m = AuxMatrixSets[k];
        w.Text(m.Name.view());
        for (double v : {m.ShiftX, m.ShiftS, m.ShiftZ, m.ShiftAngleX, m.ShiftRoll, m.ShiftElevation, m.MomentumGain})
            w.Real(v);
        for (int e = 1; e <= 36; ++e) w.Real(m.Matrix[e]);
    }

    n = AuxCount(FreeCavitySet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) {
        const TCavitySet& c = AuxCavitySets[k];
        w.Text(c.Name.view());
        w.Int(c.Steps);
        w.Int(c.Slices);
        for (int h = 1; h <= 12; ++h) w.Real(c.Harmonics[h]);
        for (int h = 1; h <= 12; ++h) w.Real(c.NormHarmonics[h]);
        w.Real(c.TotalLength);
    }

    // There is one RFQ entry and hence no count. It is written whatever omitAux says, since the
    // reader takes and checks both numbers unconditionally.
    w.Int(AuxRFQData.Steps);
    w.Int(AuxRFQData.Slices);

    n = AuxCount(FreeHelDipoleSet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) WriteHelixSet(w, AuxHelDipoleSets[k]);

    n = AuxCount(FreeEBendSet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) {
        w.Text(AuxEBendSets[k].Name.view());
        w.Real(AuxEBendSets[k].TransverseCurvature);
    }

    n = AuxCount(FreeHelQuadSet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) WriteHelixSet(w, AuxHelQuadSets[k]);

    n = AuxCount(FreeWigglerSet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) {
        const TWigglerSet& g = AuxWigglerSets[k];
        w.Text(g.Name.view());
        w.Text(g.TypeKey.view());
        w.Int(g.Slices);
        w.Real(g.TotalLength);
        for (int h = 1; h <= 6; ++h) w.Real(g.Harmonics[h]);
        w.Real(g.PoleRatio);
        w.Int(g.EntryBendSign);
        w.Real(g.MaxField);
    }

    // The reader relies on this count to find the end of the notebook, so empty lines are written
    // too. The trailing blocks start right after the last line and must be those named in the
    // header.
    w.Int(static_cast<long long>(NotebookLines.size()));
    for (const std::string& line : NotebookLines) w.Text(line);
    WriteTrailingBlocks(w, UnitCount);
}

// Values go out normalised through the functions ending in Of, because this layout has no
// definition flag and ConvertUnit sets NormalisedDef to true for files below format 4.0.
// ReadUnitRecord and ReadOldBlock fix the order for layout 35.
void WriteBody35(LineWriter& w, bool omitAux) {
    for (int i = 1; i <= UnitCount; ++i) {
        const std::string_view t = UnitType[i].view();
        double g[4] = {0, 0, 0, 0};
        if (t == "SKEWQ") {
            g[0] = SkewQuadKOf(i);
        } else if (t == "THINQ") {
            g[0] = ThinQuadKLOf(i);
        } else if (t == "MPOLE") {
            g[0] = MultipoleKnLOf(i);
            g[1] = MultipoleOrder[i];
        } else if (t == "SOLEN") {
            g[0] = SolenoidKOf(i);
            g[2] = SolenoidEnd1[i];
            g[3] = SolenoidEnd2[i];
        } else {
            g[0] = BendAngleXOf(i);
            g[1] = BendAngleZOf(i);
            g[2] = EdgeAngle1[i];
            g[3] = EdgeAngle2[i];
        }
        w.Text(WrittenName(i));
        // A type unknown to format 3.5 has passed through the last branch above, so what its own
        // tables hold is not written. An EQUAD becomes a DRIFT of the same length and its EQuadK
        // stays behind.
        w.Text(IsUnknownTo35(t) ? std::string_view("DRIFT") : t);
        w.Real(UnitLength[i]);
        for (double v : g) w.Real(v);
        w.Real(QuadKOf(i));
        w.Real(SextKOf(i));
        WriteWalls(w, i);
        // Only the first of the four shapes has a place here; on reading ConvertUnit copies it to
        // the other three.
        w.Text(std::string_view(&ChamberShape1[i], 1));
        w.Real(HalfGap[i]);
    }

    // The first two reals, BetaX and AlphaX, mark the end of the units for UnitsEndAt, as the
    // option lines do in format 4.x. The longitudinal functions have no place in this layout.
    for (const PosTable* t : {&BetaX, &AlphaX, &DispX, &DispPrimeX, &BetaZ, &AlphaZ, &DispZ, &DispPrimeZ})
        w.Real((*t)[1]);
    WriteSurveyStart(w);
    w.Real(EmittanceX[1]);
    w.Real(EmittanceZ[1]);
    w.Real(SigmasX);
    w.Real(SigmasZ);
    // ReadOldBlock stores this number in EnvelopeMomentumOffset[1] and not in MomentumOffset[1],
    // which is why AddFormat35UnitOmissions names a non-zero offset as left out.
    w.Real(MomentumOffset[1]);
    w.Real(MomentumSpread[1]);
    WriteBeamParticle(w);

    int n = AuxCount(FreeEddySet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) WriteEddySet(w, AuxEddySets[k], false);

    // ReadOldBlock ends after the eddy-current sets, so these lines are not taken back, and
    // SaveOmissions lists the scatterer sets among the losses.
    n = AuxCount(FreeScatterSet(), omitAux);
    w.Int(n);
    for (int k = 1; k <= n; ++k) {
        const TScatterSet& s = AuxScatterSets[k];
        w.Int(1);
        w.Text(s.Name.view());
        w.Text("DRIFT");
        WriteScatterMaterial(w, s);
        w.Real(0.002);
        w.Text(s.Shape.view());
    }
}

}  // namespace

namespace {

// "1 unit", "3 units".
std::string Counted(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The number of positions 1..N for which holds is true.
template <class Test>
int UnitsWhere(Test holds) {
    int n = 0;
    for (int i = 1; i <= UnitCount; ++i) n += holds(i) ? 1 : 0;
    return n;
}

// An empty text counts as blank too, as find_first_not_of returns npos for it as well.
bool BlankText(std::string_view t) { return t.find_first_not_of(' ') == std::string_view::npos; }

// The definitions of the units that a file defining every unit by its normalised values (or by its field values)
// leaves out, passed to add(count, phrase).
template <class Add>
void AddDefinitionOmissions(const Add& add, bool normalised) {
    const int other = UnitsWhere([normalised](int i) { return NormalisedDef[i] != normalised; });
    add(other, std::string(normalised ? "the field definitions of " : "the normalised definitions of ") +
                   Counted(other, "unit", "units") + ", which come back defined by their " +
                   (normalised ? "normalised" : "field") + " values for this beam");
}

// What a format 3.5 file has no place for among the units, the options and the beam block, passed to add(count,
// phrase).
template <class Add>
void AddFormat35UnitOmissions(const Add& add) {
    // The units: their kinds, aliases, pole faces, rolls, group marks, definitions and chambers.
    std::set<std::string> kinds;
    // The test also collects the type keys while it counts, which works because UnitsWhere calls
    // it for each position. The set sorts them and drops repeats: two EQUAD and one DWIGG give a
    // count of 3 and the list "DWIGG, EQUAD".
    const int unknown = UnitsWhere([&kinds](int i) {
        if (!IsUnknownTo35(UnitType[i].view())) return false;
        kinds.insert(UnitType[i].str());
        return true;
    });
    std::string kindList;
    for (const std::string& k : kinds) kindList += (kindList.empty() ? "" : ", ") + k;
    add(unknown, Counted(unknown, "unit", "units") + " of kinds that version 3.5 does not know (" + kindList +
                     "), written as drifts without their data");
    // Vane modulations and group marks are counted for known kinds only, because the first phrase
    // already reports the other units as written without their data.
    const auto known = [](int i) { return !IsUnknownTo35(UnitType[i].view()); };
    const int aliases = UnitsWhere([](int i) { return !BlankText(UnitAlias[i].view()); });
    add(aliases, "the aliases of " + Counted(aliases, "unit", "units"));
    // Entrance and exit are counted separately, so a unit with a fringe integral at both ends adds
    // 2.
    const int faces = UnitsWhere([](int i) { return FringeInt[i] != 0; }) +
                      UnitsWhere([](int i) { return ExitFringeInt(i) != 0; });
    const int ownExits = ExitFringeCount(UnitCount);
    add(faces, "the fringe integrals of " + Counted(faces, "pole face", "pole faces") +
                              (ownExits > 0 ? ", " + Counted(ownExits, "exit face", "exit faces") +
                                                  " among them with a value of its own"
                                            : std::string()));
    const int rolls = UnitsWhere([](int i) { return RollAngle[i] != 0; });
    add(rolls, "the roll angles of " + Counted(rolls, "unit", "units"));
    const int vanes = UnitsWhere([&known](int i) { return known(i) && VaneModulation[i] != 0; });
    add(vanes, "the vane modulations of " + Counted(vanes, "unit", "units"));
    const int groups = UnitsWhere([&known](int i) { return known(i) && UnitGroupCode[i] != 0; });
    add(groups, "the group marks of " + Counted(groups, "unit", "units") +
                    " (the slices of one element, the stretches between rotation planes)");
    const int separate = UnitsWhere(BeginsOwnMagnet);
    add(separate, "the separation of " + Counted(separate, "magnet", "magnets") +
                      " from the unit of their name and type before them, of which they would be read as slices");
    AddDefinitionOmissions(add, true);
    const int chambers = UnitsWhere([](int i) {
        return ChamberShape2[i] != ChamberShape1[i] || ChamberShape3[i] != ChamberShape1[i] ||
               ChamberShape4[i] != ChamberShape1[i];
    });
    add(chambers, "the chamber shapes of " + Counted(chambers, "unit", "units") + " whose chamber changes along it");
    // The options, what the beam block holds beyond format 3.5's, and the user ions. An open of a version 3.5
    // file gives the options their defaults, and the longitudinal beta, emittance and cut the entry conditions
    // of the settings (the slope and the momentum offset 0); a periodic lattice makes its entry values again.
    add(QuadFringeCorrection != Settings.DefQuadFringe, "the quadrupole fringe-field correction");
    add(ChromaticityFormula != 2, "the choice of chromaticity formula");
    const bool periodic = TreatedAs.view() == "circular machine" || TreatedAs.view() == "matched section";
    add(!periodic && (BetaLong[1] != Settings.EntryBetaLong || AlphaLong[1] != 0),
        "the longitudinal Twiss functions at the entrance");
    add(EmittanceLong[1] != Settings.EntryEmittanceLong || SigmasLong != Settings.EntrySigmasLong,
        "the longitudinal emittance and its cut");
    add(MomentumOffset[1] != 0, "the momentum offset at the entrance");
    add(!(UserIonName1 == "User 1" && UserIonMass1 == ProtonMass && UserIonCharge1 == 1 && UserIonNeutrons1 == 0 &&
          UserIonA1 == 1 && UserIonName2 == "User 2" && UserIonMass2 == ProtonMass && UserIonCharge2 == 1 &&
          UserIonNeutrons2 == 0 && UserIonA2 == 1),
        "the definitions of the user ions");
}

}  // namespace

// Lists in words what a file saved with these choices would not give back, without changing the
// lattice. It has to follow the two body writers and the reader: a field that starts or stops
// being saved needs its phrase here. An empty result means that none of the checks found a loss.
std::vector<std::string> SaveOmissions(double format, bool omitAuxSets, int valueMode) {
    std::vector<std::string> left;
    // Callers may build a phrase for nothing, as a count of 0 drops it. Conditions are passed in
    // the same way, with true arriving as 1.
    const auto add = [&left](int n, const std::string& phrase) {
        if (n > 0) left.push_back(phrase);
    };
    const bool v35 = format == 3.5;
    if (v35) AddFormat35UnitOmissions(add);
    // A file of one kind of value defines every unit by that kind.
    if (!v35 && (valueMode == 1 || valueMode == 2)) AddDefinitionOmissions(add, valueMode == 1);
    // The auxiliary sets: none with omitAuxSets; version 3.5 keeps the eddy-current sets without two of their
    // values, and writes the scatterer sets where its reader does not take them.
    if (omitAuxSets || v35) {
        // The count is taken with omit false, because it is the sets the lattice holds that matter
        // here, not those the file will get.
        const int eddy = AuxCount(FreeEddySet(), false);
        int endPlates = 0;
        for (int k = 1; k <= eddy; ++k)
            endPlates += AuxEddySets[k].EndPlateResistivity != 0 || AuxEddySets[k].Reserved != 0 ? 1 : 0;
        // When the sets go as a whole, their end-plate values are not reported a second time.
        if (omitAuxSets)
            add(eddy, Counted(eddy, "eddy-current set", "eddy-current sets"));
        else
            add(endPlates, "the end-plate resistivities of " +
                               Counted(endPlates, "eddy-current set", "eddy-current sets"));
        const struct {
            int Count;
            const char *One, *Many;
        } sets[] = {
            {AuxCount(FreeScatterSet(), false), "scatterer set", "scatterer sets"},
            {AuxCount(FreeMatrixSet(), false), "user-matrix set", "user-matrix sets"},
            {AuxCount(FreeCavitySet(), false), "RF-cavity set", "RF-cavity sets"},
            {AuxCount(FreeHelDipoleSet(), false), "helical-dipole set", "helical-dipole sets"},
            {AuxCount(FreeEBendSet(), false), "electrostatic-bend set", "electrostatic-bend sets"},
            {AuxCount(FreeHelQuadSet(), false), "helical-quadrupole set", "helical-quadrupole sets"},
            {AuxCount(FreeWigglerSet(), false), "wiggler set", "wiggler sets"},
        };
        for (const auto& t : sets) add(t.Count, Counted(t.Count, t.One, t.Many));
    }
    // Format 4.x writes the RFQ data whatever the sets.
    if (v35)
        add(AuxRFQData.Steps != TRFQData{}.Steps || AuxRFQData.Slices != TRFQData{}.Slices,
            "the integration steps and slices of the RFQ cells");
    if (v35) {
        const int lines = static_cast<int>(NotebookLines.size());
        add(lines, "the notebook (" + Counted(lines, "line", "lines") + ")");
        const int paths = AxisPathCount(UnitCount);
        add(paths, "the orbit paths of " + Counted(paths, "magnet", "magnets") +
                       " rebuilt about an off-axis or distorted orbit (each reopens on its own axis, with other optics)");
    }
    return left;
}

int VersionCodeOf(double formatNumber) {
    if (formatNumber == 2.0) return LatticeChecked ? 1 : 0;
    // The small addition keeps Trunc from losing a unit to binary rounding: 4.1 * 100 comes out
    // just below 410 and would be cut to 409. The result ends in 0, which leaves the last digit
    // free for the content state.
    const int t = static_cast<int>(Trunc(formatNumber * 100.0 + 1e-6));
    // The beam block is written whatever the check state; the digit says in what state the lattice was saved.
    if (LatticeChecked) return t + ContentCheckedWithBeam;
    return t + (LatticeCompressed ? ContentCompressedWithBeam : ContentUncheckedWithBeam);
}

bool ContentHasBeamBlock(int digit) {
    return digit == ContentCheckedWithBeam || digit == ContentUncheckedWithBeam || digit == ContentCompressedWithBeam;
}

double FormatOfVersionCode(int code) {
    if (code < 300) return 2.0;
    // The integer division comes first and drops the content digit: code 412 becomes 41 and then
    // 4.1. The limit of 300 is the one LayoutOf uses.
    return static_cast<double>(code / 10) / 10.0;
}

// Saves in the format held in SaveFormat. The early return comes before WriteFileReplacing, so a
// notebook that is too large leaves an existing file as it was. Formats below 4.0 skip the check
// because they do not carry the notebook.
void WriteLatticeFile(const std::string& fileName, int& status, bool omitAuxSets, int valueMode) {
    // The reader takes no notebook above the limit: such a file is not written.
    if (SaveFormat >= 4.0 && !NotebookFits(NotebookLines)) {
        status = StatusNotebookTooLarge;
        return;
    }
    status = WriteFileReplacing(fileName, LatticeFileText(SaveFormat, omitAuxSets, valueMode));
}

double WrittenFormat(double format) {
    // Blocks that readers of format 4.0 of earlier builds do not read, or a notebook they refuse, make a file of
    // format 4.1, which they ask about; every other lattice is written in format 4.0 as before.
    if (format < 4.0) return format;
    // Both candidates are formats times ten, and the higher one wins: trailing blocks content with
    // 40 and a notebook line of 70000 characters, above the earlier bound of 65536, give 41 and so
    // 4.1. The outer max keeps a requested 4.1 from being lowered.
    const int digits = std::max(TrailingBlocksFormat(UnitCount), NotebookFitsEarlierReaders(NotebookLines) ? 40 : 41);
    return std::max(format, digits / 10.0);
}

std::string LatticeFileText(double format, bool omitAuxSets, int valueMode) {
    LineWriter w;
    // This must come before the header, so that the version code, the block names and the body
    // agree on the format.
    format = WrittenFormat(format);
    // The notebook's lines with their line ends, and room enough for the rest: a long notebook is written
    // without a second copy of it.
    std::size_t notebook = 0;
    for (const std::string& line : NotebookLines) notebook += line.size() + 2;
    // For 1000 units this reserves 5144576 bytes besides the notebook. A negative UnitCount is
    // raised to 0, since its conversion to size_t would give a huge number.
    w.Reserve(notebook + (std::size_t(1) << 20) + std::size_t(4096) * static_cast<std::size_t>(std::max(UnitCount, 0)));
    WriteHeader(w, format);
    if (format == 3.5)
        WriteBody35(w, omitAuxSets);
    else if (format >= 4.0)
        WriteBody40(w, omitAuxSets, valueMode);
    return w.TakeContent();
}

}  // namespace latticor
