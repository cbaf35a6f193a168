// The counts of the kicks and misalignments in memory, and the question before they are deleted.
#include "core/HeldErrors.h"

#include "core/Globals.h"
#include "platform/MessageBox.h"

namespace latticor {

int HeldKicks() {
    int n = 0;
    for (int i = 1; i <= UnitCount + 1; ++i) n += KickMemory[2 * i - 1] != 0 || KickMemory[2 * i] != 0;
    return n;
}

int HeldMomentumKicks() {
    int n = 0;
    for (int i = 1; i <= UnitCount + 1; ++i) n += MomentumKickMemory[i] != 0;
    return n;
}

int HeldMisalignments() {
    int n = 0;
    for (int i = 1; i <= UnitCount; ++i)
        n += MisalignX[i] != 0 || MisalignXAngle[i] != 0 || MisalignZ[i] != 0 || MisalignZAngle[i] != 0 ||
             MisalignTilt[i] != 0;
    return n;
}

std::string KickKindName(TKickKind kind) {
    switch (kind) {
        case TKickKind::Dipole: return "dipole";
        case TKickKind::Quad: return "quadrupole";
        case TKickKind::Skew: return "skew quadrupole";
        case TKickKind::None: break;
    }
    return {};
}

std::string HeldCountText(int count, std::string_view noun) {
    return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

std::string HeldKicksText() {
    const int n = HeldKicks();
    if (n == 0) return {};
    const std::string kind = KickKindName(KickMemoryKind());
    return HeldCountText(n, kind.empty() ? "kick" : kind + " kick");
}

bool MayDelete(std::string_view lead, const std::vector<std::string>& parts) {
    std::vector<std::string> held;
    for (const std::string& p : parts)
        if (!p.empty()) held.push_back(p);
    if (held.empty()) return true;
    std::string list;
    for (std::size_t k = 0; k < held.size(); ++k)
        list += (k == 0 ? "" : k + 1 == held.size() ? " and " : ", ") + held[k];
    const std::string text = std::string(lead) + " deletes what memory holds: " + list +
                             ".\r\nDelete them? No keeps them.";
    return MessageBox(text, "DELETE?", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

bool MayGiveKickMemoryTo(TKickKind kind, std::string_view lead) {
    if (!KickMemoryHeldByOther(kind)) return true;
    if (!MayDelete(std::string(lead) + ", which takes " + KickKindName(kind) + " kicks only,", {HeldKicksText()}))
        return false;
    GiveKickMemoryTo(kind);
    return true;
}

}  // namespace latticor
