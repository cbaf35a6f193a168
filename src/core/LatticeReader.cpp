// The lattice-file reader: every format from 2.0 to 4.x, rolled back as a whole when a read fails.
#include "core/LatticeFile.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>
#include <utility>

#include "core/Accessors.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/LatticeBlocks.h"
#include "core/LatticeHelpers.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/ParticleCatalogue.h"
#include "core/TextFileIO.h"
#include "core/LatticeRecords.h"
#include "core/MagnetSlices.h"
#include "core/UnitRow.h"

namespace latticor {

namespace {

// Where the file being read gives its entry values (TEntryValue), for an accept that refuses one.
struct TEntryPlaces {
    const LineReader* Reader = nullptr;  // set while the accept runs
    std::array<std::size_t, 4> At{};
    std::array<bool, 4> Given{};
    void Note(TEntryValue v, const LineReader& r) {
        At[static_cast<std::size_t>(v)] = r.Place();
        Given[static_cast<std::size_t>(v)] = true;
    }
};
TEntryPlaces EntryPlaces;

void ReadEddySet(LineReader& r, TEddySet& e, bool format40) {
    e.UnitIndex = r.Int();
    e.Name = r.Text(12);
    e.TypeKey = r.Text(5);
    e.WallThickness = r.Real();
    e.WallResistivity = r.Real();
    e.LaminationThickness = r.Real();
    e.EndPlateThickness = r.Real();
    e.LaminationResistivity = r.Real();
    if (format40) e.EndPlateResistivity = r.Real();
    e.IronPathLength = r.Real();
    if (format40) e.Reserved = r.Real();
    e.RampStartField = r.Real();
    e.RampEndField = r.Real();
    e.RampDuration = r.Real();
    for (int k = 1; k <= 9; ++k) e.ChamberTau[k] = r.Real();
    e.PoleWidth = r.Real();
    e.LaminationTau = r.Real();
    e.EndPlateTau = r.Real();
    for (int k = 1; k <= 9; ++k) e.YokeTau[k] = r.Real();
    e.ChamberIncluded = r.Flag();
    e.YokeIncluded = r.Flag();
    e.SolidYoke = r.Flag();
}

void ReadHelixSet(LineReader& r, THelixSet& h) {
    h.Name = r.Text(12);
    h.TypeKey = r.Text(5);
    h.Slices = r.Int();
    h.TotalLength = r.Real();
    h.Value = r.Real();
    h.Sense = r.Int();
}

// Whether integration steps and viewing slices read from a file lie in the ranges the dialogs allow.
bool StepsAndSlicesFit(int steps, int slices) {
    return steps >= 1 && steps <= MaxIntegrationSteps && slices >= 1 && slices <= steps;
}
bool SlicesFit(int slices) { return slices >= 1 && slices <= MaxUnits; }

// Reads an auxiliary-table count; false when it lies outside the table.
bool ReadAuxCount(LineReader& r, int& n) {
    n = r.Int();
    return n >= 0 && n <= AuxSetCount;
}

// The beam particle and its current; a named particle takes the catalogue's mass, the kinetic energy stays. The
// sign of the charge is that of its charge state (a positron is the electron of charge state 1).
void ReadBeamParticle(LineReader& r) {
    IonName = r.Text(14);
    ParticleIndex = r.Int();
    RestMass = SpeciesRestMass(ParticleIndex, r.Real());

    ChargeState = r.Int();
    ChargeSign = ChargeState < 0 ? -1 : 1;
    NeutronCount = r.Int();
    BeamCurrent = r.Real();
}

// The beam block of a format 4.x file and what follows it; false when a table count, or a step or slice count,
// is out of range. notebookTooLarge: the notebook holds more than the notebook takes (nothing is then kept).
bool ReadBlock40(LineReader& r, bool& notebookTooLarge) {
    for (PosTable* t : {&BetaX, &AlphaX, &DispX, &DispPrimeX, &BetaZ, &AlphaZ, &DispZ, &DispPrimeZ, &BetaLong,
                        &AlphaLong})
        (*t)[1] = r.Real();
    for (PosPairTable* t : {&SurveyX, &SurveyY, &SurveyZ}) {
        (*t)[1] = r.Real();
        (*t)[2] = r.Real();
    }
    for (double* hw : {&ElemHalfWidthDipole, &ElemHalfWidthRF, &ElemHalfWidthQuad, &ElemHalfWidthSolenoid,
                       &ElemHalfWidthSext, &ElemHalfWidthThinLens, &ElemHalfWidthMonitor, &ElemHalfWidthEBend,
                       &ElemHalfWidthEQuad})
        *hw = r.Real();
    EntryPlaces.Note(TEntryValue::EmittanceX, r);
    EmittanceX[1] = r.Real();
    SigmasX = r.Real();
    EntryPlaces.Note(TEntryValue::EmittanceZ, r);
    EmittanceZ[1] = r.Real();
    SigmasZ = r.Real();
    EntryPlaces.Note(TEntryValue::EmittanceLong, r);
    EmittanceLong[1] = r.Real();
    SigmasLong = r.Real();
    MomentumOffset[1] = r.Real();
    EnvelopeMomentumOffset[1] = MomentumOffset[1];
    MomentumSpread[1] = r.Real();
    BunchedBeam = r.Flag();
    ReadBeamParticle(r);
    SpChFormFactor = r.Real();
    EntryPlaces.Note(TEntryValue::KinEnergy, r);
    KinEnergy[1] = r.Real();
    UserIonName1 = r.Text(14);
    UserIonMass1 = r.Real();
    UserIonCharge1 = r.Int();
    UserIonNeutrons1 = r.Int();
    UserIonA1 = r.Int();
    UserIonName2 = r.Text(14);
    UserIonMass2 = r.Real();
    UserIonCharge2 = r.Int();
    UserIonNeutrons2 = r.Int();
    UserIonA2 = r.Int();
    BeamIonConfirmed = r.Flag();

    int n = 0;
    if (!ReadAuxCount(r, n)) return false;
    for (int k = 1; k <= n; ++k) ReadEddySet(r, AuxEddySets[k], true);

    if (!ReadAuxCount(r, n)) return false;
    for (int k = 1; k <= n; ++k) {
        TScatterSet& s = AuxScatterSets[k];
        s.Name = r.Text(12);
        s.Steps = r.Int();
        s.Slices = r.Int();
        s.TotalLength = r.Real();
        s.Material = r.Text(14);
        s.AtomicNumber = r.Int();
        s.AtomicMass = r.Real();
        s.NuclearSlope = r.Real();
        s.Density = r.Real();
        s.RadiationLength = r.Real();
        s.NuclearCollisionLength = r.Real();
        s.NuclearInelasticLength = r.Real();
        for (int q = 1; q <= 3; ++q) s.Reserved[q] = r.Real();
        s.Shape = r.Text(12);
        if (!StepsAndSlicesFit(s.Steps, s.Slices)) return false;
    }

    if (!ReadAuxCount(r, n)) return false;
    for (int k = 1; k <= n; ++k) {
        TMatrixSet& m = AuxMatrixSets[k];
        m.Name = r.Text(12);
        for (double* v : {&m.ShiftX, &m.ShiftS, &m.ShiftZ, &m.ShiftAngleX, &m.ShiftRoll, &m.ShiftElevation,
                          &m.MomentumGain})
            *v = r.Real();
        for (int e = 1; e <= 36; ++e) m.Matrix[e] = r.Real();
    }

    if (!ReadAuxCount(r, n)) return false;
    for (int k = 1; k <= n; ++k) {
        TCavitySet& c = AuxCavitySets[k];
        c.Name = r.Text(12);
        c.Steps = r.Int();
        c.Slices = r.Int();
        for (int h = 1; h <= 12; ++h) c.Harmonics[h] = r.Real();
        for (int h = 1; h <= 12; ++h) c.NormHarmonics[h] = r.Real();
        c.TotalLength = r.Real();
        if (!StepsAndSlicesFit(c.Steps, c.Slices)) return false;
    }

    AuxRFQData.Steps = r.Int();
    AuxRFQData.Slices = r.Int();
    if (!StepsAndSlicesFit(AuxRFQData.Steps, AuxRFQData.Slices)) return false;

    if (!ReadAuxCount(r, n)) return false;
    for (int k = 1; k <= n; ++k) {
        ReadHelixSet(r, AuxHelDipoleSets[k]);
        if (!SlicesFit(AuxHelDipoleSets[k].Slices)) return false;
    }

    if (!ReadAuxCount(r, n)) return false;
    for (int k = 1; k <= n; ++k) {
        AuxEBendSets[k].Name = r.Text(12);
        AuxEBendSets[k].TransverseCurvature = r.Real();
    }

    if (!ReadAuxCount(r, n)) return false;
    for (int k = 1; k <= n; ++k) {
        ReadHelixSet(r, AuxHelQuadSets[k]);
        if (!SlicesFit(AuxHelQuadSets[k].Slices)) return false;
    }

    if (!ReadAuxCount(r, n)) return false;
    for (int k = 1; k <= n; ++k) {
        TWigglerSet& g = AuxWigglerSets[k];
        g.Name = r.Text(12);
        g.TypeKey = r.Text(5);
        g.Slices = r.Int();
        g.TotalLength = r.Real();
        for (int h = 1; h <= 6; ++h) g.Harmonics[h] = r.Real();
        g.PoleRatio = r.Real();
        g.EntryBendSign = r.Int();
        g.MaxField = r.Real();
        if (!SlicesFit(g.Slices)) return false;
    }

    // The notebook is replaced only by lines that were all there, each whole: one larger than the notebook takes
    // is not read on once it passes the limit, and the file is refused.
    const int lines = r.Int();
    if (r.Status() == 0 && lines < 0) return false;
    std::vector<std::string> notebook;
    std::size_t bytes = 0;
    for (int k = 1; k <= lines && r.Status() == 0; ++k) {
        if (!AddNotebookLine(notebook, r.Text(MaxNotebookFileLine), bytes)) {
            notebookTooLarge = true;
            return true;
        }
    }
    if (r.Status() == 0) NotebookLines = std::move(notebook);
    return true;
}

// The beam block of formats 3.0 to 3.5 and what follows it; false when a table count, or a step or slice count,
// is out of range.
bool ReadOldBlock(LineReader& r, int layout) {
    for (PosTable* t : {&BetaX, &AlphaX, &DispX, &DispPrimeX, &BetaZ, &AlphaZ, &DispZ, &DispPrimeZ})
        (*t)[1] = r.Real();
    if (layout == 30) return true;
    for (PosPairTable* t : {&SurveyX, &SurveyY, &SurveyZ}) {
        (*t)[1] = r.Real();
        (*t)[2] = r.Real();
    }
    EntryPlaces.Note(TEntryValue::EmittanceX, r);
    EmittanceX[1] = r.Real();
    EntryPlaces.Note(TEntryValue::EmittanceZ, r);
    EmittanceZ[1] = r.Real();
    SigmasX = r.Real();
    SigmasZ = r.Real();
    if (layout >= 34) {
        EnvelopeMomentumOffset[1] = r.Real();
        MomentumSpread[1] = r.Real();
    } else {
        Settings.EntryMomentumOffset = r.Real();
        Settings.EntryMomentumSpread = r.Real();
    }
    ReadBeamParticle(r);
    if (layout < 33) return true;
    SpChFormFactor = r.Real();
    EntryPlaces.Note(TEntryValue::KinEnergy, r);
    KinEnergy[1] = r.Real();
    if (layout < 34) return true;
    int n = 0;
    if (!ReadAuxCount(r, n)) return false;
    for (int k = 1; k <= n; ++k) ReadEddySet(r, AuxEddySets[k], false);
    return true;
}

}  // namespace

void KeepLatticeState(TStateBackup& b, int rows) {
    b.KeepRowTables(rows);
    b.Keep(RunDate);
    b.Keep(LatticeName);
    b.Keep(TreatedAs);
    b.Keep(UserTitle);
    b.Keep(UnitCount);
    b.Keep(FileFormat);
    b.Keep(StatusFlags);
    // After the rows: the kick memory's values and their kind go back together.
    b.KeepHeld<TKickMemoryHold>();
    b.Keep(LatticeChecked);
    b.Keep(LatticeCompressed);
    for (double* v : {&SigmasX, &SigmasZ, &SigmasLong, &ElemHalfWidthDipole, &ElemHalfWidthQuad, &ElemHalfWidthSext,
                      &ElemHalfWidthThinLens, &ElemHalfWidthRF, &ElemHalfWidthSolenoid, &ElemHalfWidthMonitor,
                      &ElemHalfWidthEBend, &ElemHalfWidthEQuad, &RestMass, &BeamCurrent, &SpChFormFactor,
                      &UserIonMass1, &UserIonMass2, &Settings.EntryMomentumOffset, &Settings.EntryMomentumSpread})
        b.Keep(*v);
    for (bool* v : {&TransverseLayout, &QuadFringeCorrection, &BunchedBeam, &BeamIonConfirmed})
        b.Keep(*v);
    for (int* v : {&ChromaticityFormula, &ParticleIndex, &ChargeState, &ChargeSign, &NeutronCount, &MassNumber,
                   &UserIonCharge1, &UserIonCharge2, &UserIonNeutrons1, &UserIonNeutrons2, &UserIonA1, &UserIonA2})
        b.Keep(*v);
    b.Keep(IonName);
    b.Keep(UserIonName1);
    b.Keep(UserIonName2);
    b.Keep(AuxEddySets);
    b.Keep(AuxScatterSets);
    b.Keep(AuxMatrixSets);
    b.Keep(AuxCavitySets);
    b.Keep(AuxHelDipoleSets);
    b.Keep(AuxHelQuadSets);
    b.Keep(AuxEBendSets);
    b.Keep(AuxWigglerSets);
    b.Keep(AuxRFQData);
    b.Keep(NotebookLines);
}

namespace {

// Reads the file after its header into the tables; a non-zero result leaves the post-processing undone.
// blockNames: the text after the version code on its line, codeLine a reader at the start of that line.
int ReadLatticeBody(LineReader& r, int code, int n, int layout, bool acceptNewer, std::string_view blockNames,
                    const LineReader& codeLine) {
    FileFormat = FormatOfVersionCode(code);
    const int digit = code % 10;
    if (layout == 40 && code >= FirstNewerVersionCode && !acceptNewer) return StatusNewerFormat;

    // The first error decides the outcome: the records after it are not read (a short file may announce
    // thousands of units).
    if (const int s = ReadUnitRecords(r, n, layout, [&r, layout](int i) { ReadUnitRecord(r, i, layout); }); s != 0)
        return s;
    if (layout == 20) UnitName[n + 1] = "Exit   ";
    bool countsFit = true, notebookTooLarge = false;
    if (layout == 40) {
        TransverseLayout = r.Flag();
        QuadFringeCorrection = r.Flag();
        ChromaticityFormula = r.Int();
        if (ContentHasBeamBlock(digit)) countsFit = ReadBlock40(r, notebookTooLarge);
    } else if (layout >= 30 && ContentHasBeamBlock(digit)) {
        countsFit = ReadOldBlock(r, layout);
    }
    if (notebookTooLarge) return StatusNotebookTooLarge;
    if (r.Status() != 0) return r.Status();
    if (!countsFit) return StatusOutOfRange;
    // The orbit paths of rebuilt magnets and the exit faces of their own follow the notebook of a format 4.x
    // file; a file of any other layout has neither, and its units one fringe integral for both faces.
    for (int i = 1; i <= n; ++i) {
        SetFaceFringeInts(i, FringeInt[i], FringeInt[i]);
        ClearAxisPath(i);
    }
    // A unit that follows one of its name and type is a slice of its magnet unless the file names it as a magnet
    // of its own, as files written before that was named have it.
    MarkSlicesByNames(1, n);
    if (layout == 40 && ContentHasBeamBlock(digit))
        if (const int s = ReadTrailingBlocks(r, n, code, blockNames, codeLine); s != 0) return s;

    bool eddy = false;
    for (int k = 1; k <= AuxSetCount; ++k) eddy = eddy || AuxEddySets[k].ChamberIncluded || AuxEddySets[k].YokeIncluded;
    StatusFlags[EddyDataPresent] = eddy;

    StatusFlags[LatticePresent] = true;
    switch (digit) {
        case 0: LatticeChecked = false; break;
        case 1:
        case ContentCheckedWithBeam: LatticeChecked = true; LatticeCompressed = false; break;
        case 2:
        case ContentCompressedWithBeam: LatticeCompressed = true; LatticeChecked = false; break;
        case ContentUncheckedWithBeam: LatticeChecked = LatticeCompressed = false; break;
        default: break;
    }
    for (int i = 1; i <= n; ++i) ConvertUnit(i, layout);
    for (int i = 1; i <= n; ++i) {
        if (UnitLengthTooShort(UnitLength[i])) return StatusShortLength;
        if (UnitLengthTooLong(UnitLength[i])) return StatusLongLength;
    }
    // A sliced element's sets hold its length as its units do; where the two differ (a unit's length edited where
    // its sets were left), the units' length is the element's.
    SetsFollowUnitLengths();
    if (layout < 31) {
        IonName = Settings.DefIonName;
        ParticleIndex = Settings.DefParticleIndex;
        NeutronCount = Settings.DefNeutronCount;
        ChargeState = Settings.DefChargeState;
        ChargeSign = ChargeState < 0 ? -1 : 1;
        MassNumber = Settings.DefMassNumber;
        RestMass = Settings.DefRestMass;
        KinEnergy[1] = Settings.DefKinEnergy;
    }
    ElemHalfWidthDipole = Settings.DefHalfWidthDipole;
    ElemHalfWidthQuad = Settings.DefHalfWidthQuad;
    ElemHalfWidthSext = Settings.DefHalfWidthSext;
    ElemHalfWidthThinLens = Settings.DefHalfWidthThinLens;
    ElemHalfWidthRF = Settings.DefHalfWidthRF;
    ElemHalfWidthSolenoid = Settings.DefHalfWidthSolenoid;
    ElemHalfWidthMonitor = Settings.DefHalfWidthMonitor;
    ElemHalfWidthEBend = Settings.DefHalfWidthEBend;
    ElemHalfWidthEQuad = Settings.DefHalfWidthEQuad;
    TransverseLayout = true;
    return 0;
}

}  // namespace

bool NotebookLineFits(std::string_view line, std::size_t& bytes) {
    bytes += NotebookCharCost * line.size() + NotebookLineCost;
    return line.size() <= MaxNotebookLineLength && bytes <= MaxNotebookBytes;
}

bool AddNotebookLine(std::vector<std::string>& lines, std::string_view line, std::size_t& bytes) {
    const std::size_t before = lines.size(), counted = bytes;
    do {
        // A piece ends after the last blank within the bound, so that words stay whole, unless that would leave it
        // less than half the bound (a text of few blanks is cut at the bound).
        std::size_t size = line.size();
        if (size > MaxNotebookLineLength) {
            const std::size_t blank = line.substr(0, MaxNotebookLineLength).find_last_of(' ');
            size = blank != std::string_view::npos && blank >= MaxNotebookLineLength / 2 ? blank + 1
                                                                                         : MaxNotebookLineLength;
        }
        const std::string_view piece = line.substr(0, size);
        line.remove_prefix(size);
        if (!NotebookLineFits(piece, bytes)) {
            lines.resize(before);
            bytes = counted;
            return false;
        }
        lines.emplace_back(piece);
    } while (!line.empty());
    return true;
}

bool NotebookFits(const std::vector<std::string>& lines) {
    std::size_t bytes = 0;
    for (const std::string& line : lines)
        if (!NotebookLineFits(line, bytes)) return false;
    return true;
}

bool NotebookFitsEarlierReaders(const std::vector<std::string>& lines) {
    constexpr std::size_t EarlierBytes = std::size_t(128) << 20, EarlierLineLength = std::size_t(1) << 16;
    std::size_t bytes = 0;
    for (const std::string& line : lines) {
        bytes += line.size() + NotebookLineCost;
        if (line.size() > EarlierLineLength || bytes > EarlierBytes) return false;
    }
    return true;
}

void ReadLatticeFile(const std::string& fileName, int& status, bool acceptNewer) {
    int stopLine = 0;
    ReadLatticeFile(fileName, status, acceptNewer, stopLine);
}

void ReadLatticeFile(const std::string& fileName, int& status, bool acceptNewer, int& stopLine,
                     const std::function<int()>& accept) {
    stopLine = 0;
    EntryPlaces = TEntryPlaces{};
    std::shared_ptr<const FileBytes> bytes;
    status = MapFileBytes(fileName, bytes);
    if (status != 0) return;
    LineReader r(std::move(bytes));

    std::string date = r.Text(12), name = r.Text(18), treated = r.Text(18), title = r.Text(69);
    const LineReader codeLine = r;
    std::string blockNames;
    const int code = r.IntWithRest(blockNames, MaxBlockNamesLength);
    const int n = r.Int();
    if (r.Status() != 0) {
        status = r.Status();
        stopLine = r.StatusLine();
        return;
    }
    const int layout = LayoutOf(code);
    if (n < 0 || n > MaxUnits) {
        status = StatusOutOfRange;
        return;
    }
    if (layout == 0) {
        status = IoInvalidNumber;
        return;
    }
    // A read that fails in any way leaves every table and variable as it was before the call. The read writes
    // rows 1..n + 1 only.
    TStateBackup backup;
    KeepLatticeState(backup, n + 1);
    RunDate = date;
    LatticeName = name;
    TreatedAs = treated;
    UserTitle = title;
    UnitCount = n;
    status = ReadLatticeBody(r, code, n, layout, acceptNewer, blockNames, codeLine);
    if (status == 0) status = r.FileChanged();
    if (status == r.Status()) stopLine = r.StatusLine();
    if (status == 0 && accept) {
        // The reader is named to the accept while it runs, and forgotten however it ends.
        struct TReaderNamed {
            explicit TReaderNamed(const LineReader& r) { EntryPlaces.Reader = &r; }
            ~TReaderNamed() { EntryPlaces.Reader = nullptr; }
            TReaderNamed(const TReaderNamed&) = delete;
            TReaderNamed& operator=(const TReaderNamed&) = delete;
        } named(r);
        status = accept();
    }
    if (status != 0) backup.Restore();
}

int EntryValueLine(TEntryValue value) {
    const auto k = static_cast<std::size_t>(value);
    return EntryPlaces.Reader && EntryPlaces.Given[k] ? EntryPlaces.Reader->LineOfItemAt(EntryPlaces.At[k]) : 0;
}

}  // namespace latticor
