// The MAD-X decoding road: statements, title, variables, beam, element definitions, lines and sequences, the
// move of the expanded units to the front of the lattice table, and the refusal that leaves every table as it
// was when the lattice does not fit.
#include "exchange/LoadMadX.h"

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

// Moves the n rows behind row d to the rows behind base and clears every row they leave behind.
void MoveToFront(int base, int d, int n) {
    for (int k = 1; k <= n; ++k) {
        CopyUnitRow(base + k, d + k);
        CopyUnitRow(d + k, 0);
    }
    for (int r = base + n + 1; r <= d; ++r) CopyUnitRow(r, 0);
}

}  // namespace

void DecodeMadxFile(std::string_view fileText, bool strictSigns, TMadxDecodeResult& result) {
    result = TMadxDecodeResult{};
    const int base = UnitCount;
    const TBeamSnapshot before;
    TMadxContext c;
    c.StrictSigns = strictSigns;
    c.HighestRow = base;
    try {
        ClassifyMadxStatements(fileText, c);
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
            if (UnitCount == d + 1) UnitCount = d;
            MadxReadSequence(c);
            if (UnitCount == d + 1) {
                result.ResultCode = MadxNoBeamLine;
            } else {
                const int n = UnitCount - d;
                MoveToFront(base, d, n);
                UnitCount = base + n - 1;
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
    return 0;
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
