// The MAD-X decoding road: statements, title, variables, beam, element definitions, lines and sequences, the
// move of the expanded units to the front of the lattice table, and the refusal that leaves every table as it
// was when the lattice does not fit or the file has been cut short.
#include "exchange/LoadMadX.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/LatticeHelpers.h"
#include "core/NumberText.h"
#include "core/TextFileIO.h"
#include "exchange/MadxDecoder.h"

namespace latticor {

namespace {

// The beam and title state that decoding may change, to put back when nothing is loaded.
struct TBeamSnapshot {
    TIonName Ion = IonName;
    int Index = ParticleIndex, Charge = ChargeState, Sign = ChargeSign, A = MassNumber, Neutrons = NeutronCount;
    double Mass = RestMass, Energy = KinEnergy[1], P = Momentum[1];
    double Beta = RelBeta, Gamma = RelGamma, Brho = MagRigidity, Erho = ElecRigidity;
    ShortString<69> Title = UserTitle;

    void Restore() const {
        IonName = Ion;
        ParticleIndex = Index;
        ChargeState = Charge;
        ChargeSign = Sign;
        MassNumber = A;
        NeutronCount = Neutrons;
        RestMass = Mass;
        KinEnergy[1] = Energy;
        Momentum[1] = P;
        RelBeta = Beta;
        RelGamma = Gamma;
        MagRigidity = Brho;
        ElecRigidity = Erho;
        UserTitle = Title;
    }
};

// The file's last statement has no ";".
struct TFileEndsEarly {};

// Moves rows d + 1 .. last, except row skip, to the rows behind base and clears every row they leave behind;
// returns the number of rows moved.
int MoveToFront(int base, int d, int last, int skip) {
    int n = 0;
    for (int r = d + 1; r <= last; ++r) {
        if (r != skip) CopyUnitRow(base + ++n, r);
        CopyUnitRow(r, 0);
    }
    for (int r = base + n + 1; r <= d; ++r) CopyUnitRow(r, 0);
    return n;
}

}  // namespace

void DecodeMadxFile(std::string_view fileText, bool strictSigns, TMadxDecodeResult& result) {
    result = TMadxDecodeResult{};
    const int base = UnitCount;
    const TBeamSnapshot before;
    const auto matrixSets = AuxMatrixSets;  // the reader's MATRIX elements add user matrices
    TMadxContext c;
    c.StrictSigns = strictSigns;
    c.HighestRow = base;
    try {
        ClassifyMadxStatements(fileText, c);
        // Every statement ends with ";": a file whose last one does not has lost its end.
        if (c.EndsOpen) throw TFileEndsEarly{};
        MadxReadTitle(c);
        MadxReadVariables(c);
        MadxReadBeam(c);
        MadxReadElements(c);
        const int d = UnitCount;
        if (d == base + 1) {
            CopyUnitRow(d, 0);
            result.ResultCode = MadxNoElements;
        } else {
            MadxReadLines(c);
            // The free row behind the members of the lines separates them from the sequences; it is no unit.
            const int afterLines = UnitCount == d + 1 ? 0 : UnitCount;
            if (UnitCount == d + 1) UnitCount = d;
            MadxReadSequence(c);
            if (UnitCount == d + 1) {
                // The definitions alone, without the two free rows behind them.
                UnitCount = d - 1;
                result.ResultCode = MadxNoBeamLine;
            } else {
                UnitCount = base + MoveToFront(base, d, UnitCount - 1, afterLines);
                result.ResultCode = MadxDecoded;
            }
            if (UnitCount > MaxUnits) throw TMadxCapacityExceeded{};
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
        }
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
    } catch (const std::exception& e) {
        // A fault inside the decoder must not leave a half-filled table behind.
        c.Messages.push_back(std::string(e.what()) + " Nothing has been loaded.");
        result.Refused = true;
    }
    if (result.Refused) {
        for (int r = base + 1; r <= c.HighestRow && r <= MaxPositions; ++r) CopyUnitRow(r, 0);
        UnitCount = base;
        before.Restore();
        AuxMatrixSets = matrixSets;
        result.ResultCode = MadxNoElements;
        result.BeamItems = 0;
    }
    result.Messages = std::move(c.Messages);
}

std::string MadxLatticeNameOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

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
