// MAD-X's correctors of a length in the program's terms.
#include "exchange/MadxCorrectors.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "core/MagnetSlices.h"
#include "core/NumberText.h"
#include "exchange/MadxDecoder.h"

namespace latticor {

namespace {

bool IsCorrector(int i) { return UnitType[i] == "HCORR" || UnitType[i] == "VCORR" || UnitType[i] == "HVCOR"; }

// The memory holds two entries a unit, the x kick at 2i - 1 and the z kick at 2i: unit 3 has
// entries 5 and 6.
bool Kicked(int i) { return KickMemory[2 * i - 1] != 0 || KickMemory[2 * i] != 0; }

}  // namespace

void TurnMadxCorrectorKicks(TMadxContext& c, int first) {
    for (int i = first; i <= UnitCount; ++i) {
        // A corrector without a tilt or a kick is left out, as the turn would change nothing and
        // the note would name it for no reason.
        if (!IsCorrector(i) || MisalignTilt[i] == 0 || !Kicked(i)) continue;
        // In MAD-X's frame, which strict signs mirror in x.
        const double mirror = c.StrictSigns ? -1.0 : 1.0;
        const double d = MadxMisalignmentSign(c.StrictSigns, 4) * MisalignTilt[i];  // MAD-X's DPSI
        // Both components are read before either is written, as each new one needs both old ones.
        // A kick of (0.001, 0) turned by d = pi / 2 becomes (0, 0.001).
        const double px = mirror * KickMemory[2 * i - 1], py = KickMemory[2 * i];
        KickMemory[2 * i - 1] = mirror * (px * std::cos(d) - py * std::sin(d));
        KickMemory[2 * i] = px * std::sin(d) + py * std::cos(d);
        c.Tally(": correctors misaligned by DPSI, whose kicks are turned by it, as MAD-X turns them.",
                Trim(UnitName[i].view()), true,
                Trim(UnitName[i].view()) + " corrector misaligned by DPSI, whose kick is turned by it, as MAD-X "
                "turns it.");
    }
    c.FlushTallies();
}

void ReadMadxCorrectors(TMadxContext& c, int first) {
    // Indexed by unit position, so entry 0 stays unused; a 0 leaves the unit whole.
    std::vector<int> parts(static_cast<std::size_t>(UnitCount + 1), 0);
    int added = 0;
    for (int i = first; i <= UnitCount; ++i)
        if (IsCorrector(i) && UnitLength[i] > 0 && !UnitLengthTooShort(UnitLength[i] / 2) && Kicked(i)) {
            parts[static_cast<std::size_t>(i)] = 2;
            ++added;
        }
    if (added == 0) return;
    // Checked before any row moves, since ClaimRow would throw here and refuse the whole lattice,
    // while whole correctors only shift the orbit a little.
    if (UnitCount + added > MaxUnits) {
        // No room for the halves: each corrector keeps its kick at its entrance.
        for (int i = first; i <= UnitCount; ++i)
            if (parts[static_cast<std::size_t>(i)] > 0)
                c.Tally(": correctors of a length whose kick acts at their entrance (the lattice has no room for "
                        "their halves), where MAD-X gives it at their centre: the orbit behind each is offset by half "
                        "its length times its kick.",
                        Trim(UnitName[i].view()), false,
                        Trim(UnitName[i].view()) + " corrector of a length whose kick acts at its entrance (the "
                        "lattice has no room for its halves), where MAD-X gives it at its centre: the orbit behind "
                        "it is offset by half its length times its kick.");
        c.FlushTallies();
        return;
    }
    c.ClaimRow(UnitCount + added);
    for (const auto& [p, n] : SplitMadxUnits(first, parts)) {
        // The split gives both halves the corrector's kick, so the first half's is cleared, or the
        // beam would be kicked twice. A corrector of 0.4 m then kicks once, 0.2 m behind its
        // entrance.
        KickMemory[2 * p - 1] = KickMemory[2 * p] = 0;
        c.Tally(": correctors of a length with a kick, each read as its two halves with the kick between them, where "
                "MAD-X gives it, at the corrector's centre.",
                Trim(UnitName[p].view()), true,
                Trim(UnitName[p].view()) + " corrector of a length with a kick, read as its two halves with the kick "
                "between them, where MAD-X gives it, at its centre.");
    }
    c.FlushTallies();
}

int MadxCorrectorSlices(int i) {
    if (!IsCorrector(i) || (i > 1 && SlicesOfOneMagnet(i))) return 1;
    int n = 1;
    while (i + n <= UnitCount && SlicesOfOneMagnet(i + n)) ++n;
    return n;
}

TMadxCorrector MadxCorrectorOf(int i, int slices) {
    TMadxCorrector k;
    // The whole length is summed first, as the offsets below are measured from its half.
    for (int j = i; j < i + slices; ++j) k.Length += UnitLength[j];
    double s = 0;  // from the corrector's entrance to that of unit j
    for (int j = i; j < i + slices; ++j) {
        const double x = KickMemory[2 * j - 1], z = KickMemory[2 * j];
        k.KickX += x, k.KickZ += z;
        // Two halves of 0.2 m with the kick on the second give s - Length / 2 = 0.2 - 0.2 = 0. A
        // whole corrector of 0.4 m with a kick of 0.001 gives -0.2 x 0.001 = -0.0002 m.
        k.OffsetX += x * (s - k.Length / 2);
        k.OffsetZ += z * (s - k.Length / 2);
        // Advanced after use, because a unit's kick acts at its entrance and not behind it.
        s += UnitLength[j];
    }
    return k;
}

}  // namespace latticor
