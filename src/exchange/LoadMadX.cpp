// The MAD-X decoding road: statements, title, variables, beam, element definitions (held apart from the lattice
// table), lines and sequences written from the lattice's first free row, the reading again without the highest
// multipole components of a lattice that does not fit otherwise, and the refusal that leaves every table as it
// was when the lattice does not fit or the file has been cut short.
#include "exchange/LoadMadX.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/BeamState.h"
#include "core/FileNames.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/LatticeFile.h"
#include "core/LatticeHelpers.h"
#include "core/NumberText.h"
#include "core/SeriesPropagation.h"
#include "core/TextFileIO.h"
#include "core/UnitRow.h"
#include "exchange/MadxCavities.h"
#include "exchange/MadxCorrectors.h"
#include "exchange/MadxDecoder.h"

namespace latticor {

namespace {

// The beam and title state that decoding may change, to put back when nothing is loaded.
struct TBeamSnapshot {
    TBeamState Beam = TBeamState::Keep();
    ShortString<69> Title = UserTitle;

    void Restore() const {
        Beam.Restore();
        UserTitle = Title;
    }
};

// The file's last statement has no ";".
struct TFileEndsEarly {};

// The corrector kicks that units first..last were read with stay in the kick memory, which then holds dipole
// kicks.
void KeepCorrectorKicks(int first, int last) {
    bool kicked = false;
    for (int r = first; r <= last && !kicked; ++r) kicked = KickMemory[2 * r - 1] != 0 || KickMemory[2 * r] != 0;
    if (!kicked || KickMemoryHolds(TKickKind::Dipole)) return;
    std::vector<double> kicks;
    for (int k = 2 * first - 1; k <= 2 * last; ++k) kicks.push_back(KickMemory[k]);
    GiveKickMemoryTo(TKickKind::Dipole);
    for (int k = 2 * first - 1; k <= 2 * last; ++k) KickMemory[k] = kicks[static_cast<std::size_t>(k - 2 * first + 1)];
}

// One decoding of fileText with MULTIPOLE components up to KNL[cap] and KSL[cap]; exceeded tells whether the
// lattice would need more units than the table holds, highest the highest component that became a unit.
void DecodeWithComponentCap(std::string_view fileText, bool strictSigns, int cap, TMadxDecodeResult& result,
                            bool& exceeded, int& highest) {
    result = TMadxDecodeResult{};
    exceeded = false;
    fileText = WithoutByteOrderMark(fileText);
    const int base = UnitCount;
    const TBeamSnapshot before;
    const auto matrixSets = AuxMatrixSets;  // the reader's MATRIX elements add user matrices
    const auto cavitySets = AuxCavitySets;  // and its cavities the field of their cells
    TMadxContext c;
    std::vector<std::string> renames;  // the units the series rule names apart
    c.StrictSigns = strictSigns;
    c.HighestRow = base;
    c.ComponentCap = cap;
    try {
        ClassifyMadxStatements(fileText, c);
        // Every statement ends with ";": a file whose last one does not has lost its end.
        if (c.EndsOpen) throw TFileEndsEarly{};
        MadxReadTitle(c);
        MadxReadVariables(c);
        MadxReadBeam(c);
        MadxReadElements(c);
        if (c.Definitions.empty()) {
            // No element: the table holds one blank unit.
            c.ClaimRow(base + 1);
            ClearUnitAndInput(base + 1);
            UnitCount = base + 1;
            result.ResultCode = MadxNoElements;
        } else {
            // The definitions take no rows: the members of the lines and the sequences fill the lattice from its
            // first free row.
            MadxReadLines(c);
            MadxReadSequence(c);
            if (UnitCount == base) {
                // No beam line: the units of the definitions, in their order, for the user to inspect.
                for (const TMadxDefinition& d : c.Definitions)
                    for (const TSavedRow& unit : d.Units) {
                        c.ClaimRow(UnitCount + 1);
                        unit.Put(++UnitCount);
                    }
                result.ResultCode = MadxNoBeamLine;
            } else {
                result.ResultCode = MadxDecoded;
            }
            if (UnitCount > MaxUnits) throw TMadxCapacityExceeded{};
            ReadMadxCavities(c, base + 1);
            TurnMadxCorrectorKicks(c, base + 1);
            ReadMadxCorrectors(c, base + 1);
            // A unit too short or too long to compute with is refused as the lattice file refuses it.
            for (int r = base + 1; r <= UnitCount && !result.Refused; ++r) {
                const double L = UnitLength[r];
                if (UnitLengthTooShort(L) || UnitLengthTooLong(L)) {
                    c.Messages.push_back(std::string(UnitLengthTooShort(L) ? ShortUnitLengthText : LongUnitLengthText) +
                                         " " + Trim(UnitName[r].view()) + ": L=" + FloatToStr(L) +
                                         " m. Nothing has been loaded.");
                    result.Refused = true;
                }
            }
            if (!result.Refused) {
                renames = SeriesRenameLines(SeparateUnequalSeries(base + 1, UnitCount, UnitCount, true));
                KeepCorrectorKicks(base + 1, UnitCount);
            }
        }
        for (int r = UnitCount + 1; r <= c.HighestRow; ++r) ClearUnitAndInput(r);
        // The variables that nothing defines, which change every value that holds them, come first.
        const std::vector<std::string> undefined = c.UndefinedLines();
        c.Messages.insert(c.Messages.begin(), undefined.begin(), undefined.end());
        // The notes, which neither change the optics nor leave anything out, follow every other message.
        c.Messages.insert(c.Messages.end(), c.Notes.begin(), c.Notes.end());
        // Then the units given names of their own, which those notes may explain.
        c.Messages.insert(c.Messages.end(), renames.begin(), renames.end());
        if (c.RepeatsPassedOver > 0)
            c.Messages.push_back(std::to_string(c.RepeatsPassedOver) +
                                 (c.RepeatsPassedOver == 1 ? " definition states" : " definitions state") +
                                 " an element again with the same class and values: passed over.");
        result.BeamItems = c.BeamItems;
    } catch (const TFileEndsEarly&) {
        result.Refused = true;
        result.Status = StatusFileEndsEarly;
        std::string_view line;
        for (std::size_t at = 0; NextTextLine(fileText, at, line);) ++result.StopLine;
        result.StopLine = std::max(result.StopLine, 1);
    } catch (const TMadxCapacityExceeded&) {
        c.Messages.push_back(std::string(MadxCapacityMessage));
        result.Refused = true;
        exceeded = true;
    } catch (const std::exception& e) {
        // A fault inside the decoder must not leave a half-filled table behind.
        c.Messages.push_back(std::string(e.what()) + " Nothing has been loaded.");
        result.Refused = true;
    }
    if (result.Refused) {
        for (int r = base + 1; r <= c.HighestRow && r <= MaxPositions; ++r) ClearUnitAndInput(r);
        UnitCount = base;
        before.Restore();
        AuxMatrixSets = matrixSets;
        AuxCavitySets = cavitySets;
        result.ResultCode = MadxNoElements;
        result.BeamItems = 0;
    }
    result.Messages = std::move(c.Messages);
    highest = c.HighestComponent;
}

}  // namespace

void DecodeMadxFile(std::string_view fileText, bool strictSigns, TMadxDecodeResult& result) {
    // A lattice whose MULTIPOLE components, each a unit, would pass the table is read again without the highest
    // of them, down to the linear optics (dipoles and quadrupoles) at least; the list names what is left out.
    int cap = 4;
    for (;;) {
        bool exceeded = false;
        int highest = -1;
        DecodeWithComponentCap(fileText, strictSigns, cap, result, exceeded, highest);
        if (!exceeded || highest <= 1) return;
        cap = highest - 1;
    }
}

std::string MadxLatticeNameOf(const std::string& path) {
    return FileNameWithout(path, {".madx", ".mad", ".seq", ".txt"});
}

int LoadMadxFile(const std::string& path, bool strictSigns, TMadxDecodeResult& result) {
    std::shared_ptr<const FileBytes> content;
    if (const int e = MapFileBytes(path, content, MaxMadxFileBytes); e != 0) return e;
    // The pages of a mapped file are read during the decoding: when the file changes meanwhile, every table is
    // put back as it was.
    TStateBackup backup;
    if (content->Mapped()) KeepLatticeState(backup);
    const TBeamSnapshot beam;
    const ShortString<18> previousName = LatticeName;
    LatticeName = MadxLatticeNameOf(path);
    DecodeMadxFile(content->View(), strictSigns, result);
    if (const int e = content->Changed(); e != 0) {
        backup.Restore();
        beam.Restore();
        LatticeName = previousName;
        result = TMadxDecodeResult{};
        return e;
    }
    if (result.Refused) LatticeName = previousName;
    return result.Status;
}

std::vector<std::string> MadxResultLines(const TMadxDecodeResult& result, bool strictSigns) {
    std::vector<std::string> lines = result.Messages;
    lines.emplace_back();
    switch (result.ResultCode) {
        case MadxDecoded:
            lines.emplace_back(" The elements, LINE(S) and/or SEQUENCE(S) have been decoded.");
            lines.emplace_back(" If there are several LINES or SEQUENCES, the user is required to ");
            lines.emplace_back(" construct the final lattice himself in the Edit Window.");
            break;
        case MadxNoBeamLine:
            lines.emplace_back(" Elements have been decoded, but the LINE or SEQUENCE was not found.");
            lines.emplace_back(" If the lattice is in another file, form a single file and restart.");
            break;
        case MadxNoElements: lines.emplace_back(" No elements could be decoded."); break;
        default: lines.emplace_back("  Unknown error."); break;
    }
    lines.emplace_back();
    lines.emplace_back(" Click \"OK\" to return to the Main Window to inspect any decoded data.");
    lines.emplace_back(strictSigns ? " Before any data can be used it must be checked in the Edit Window."
                                   : " Before use lattice must be checked/edited in the Edit Window.");
    return lines;
}

}  // namespace latticor
