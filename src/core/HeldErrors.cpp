// The counts of the kicks and misalignments in memory, and the question before they are deleted.
#include "core/HeldErrors.h"

#include "core/Globals.h"
#include "platform/MessageBox.h"

namespace latticor {

// Counts positions, not components: one with both elements of its pair set adds 1. The range
// includes the lattice exit, UnitCount + 1.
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

// A unit with several of its five values set counts once. Unlike the kicks, misalignments have no
// entry for the lattice exit.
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
    // An empty name stands for no particular kind; HeldKicksText then says plain "kick".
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

// Empty parts mean nothing held and are dropped, so callers can pass a text for every memory. If
// none remains, the answer is yes without a question.
bool MayDelete(std::string_view lead, const std::vector<std::string>& parts, std::string_view note) {
    std::vector<std::string> held;
    for (const std::string& p : parts)
        if (!p.empty()) held.push_back(p);
    if (held.empty()) return true;
    std::string list;
    // Three parts join as "a, b and c", two as "a and b".
    for (std::size_t k = 0; k < held.size(); ++k)
        list += (k == 0 ? "" : k + 1 == held.size() ? " and " : ", ") + held[k];
    const std::string text = std::string(lead) + " deletes what memory holds: " + list + ".\r\n" +
                             (note.empty() ? std::string() : std::string(note) + "\r\n") + "Delete them? No keeps them.";
    // No is the default button, and any answer other than Yes keeps the memory.
    return MessageBox(text, "DELETE?", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// The memory changes hands only after consent; on a refusal it stays with its present kind and the
// caller must not store its kicks.
bool MayGiveKickMemoryTo(TKickKind kind, std::string_view lead) {
    if (!KickMemoryHeldByOther(kind)) return true;
    if (!MayDelete(std::string(lead) + ", which takes " + KickKindName(kind) + " kicks only,", {HeldKicksText()}))
        return false;
    GiveKickMemoryTo(kind);
    return true;
}

namespace {

// A memory as its file holds it: the unit count, the kind of the kicks and the values in the file's order.
struct TFiledMemory {
    bool Known = false;
    int Units = 0;
    TKickKind Kind = TKickKind::None;
    std::vector<double> Values;
};

// Indexed by the value of TErrorMemory, so the array must grow with that enumeration.
TFiledMemory FiledMemories[3];

TFiledMemory& FiledRecord(TErrorMemory memory) { return FiledMemories[static_cast<int>(memory)]; }

// The values of memory in a fixed order; filed: only what its file holds (a momentum-kick file has no place for
// the lattice exit N + 1, which counts as 0 there).
std::vector<double> MemoryValues(TErrorMemory memory, bool filed) {
    const int n = UnitCount;
    std::vector<double> v;
    switch (memory) {
        case TErrorMemory::Kicks:
            for (int k = 1; k <= 2 * (n + 1); ++k) v.push_back(KickMemory[k]);
            break;
        case TErrorMemory::MomentumKicks:
            for (int i = 1; i <= n; ++i) v.push_back(MomentumKickMemory[i]);
            // The two forms differ in this last value alone. If the exit holds a kick of 0.5, the
            // filed form has 0 and the present one 0.5, so the comparison in ErrorMemoryUnfiled
            // reports the memory as unfiled.
            v.push_back(filed ? 0.0 : MomentumKickMemory[n + 1]);
            break;
        case TErrorMemory::Misalignments:
            for (int i = 1; i <= n; ++i)
                for (const PosTable* t : {&MisalignX, &MisalignZ, &MisalignXAngle, &MisalignZAngle, &MisalignTilt})
                    v.push_back((*t)[i]);
            break;
    }
    return v;
}

int HeldIn(TErrorMemory memory) {
    switch (memory) {
        case TErrorMemory::Kicks: return HeldKicks();
        case TErrorMemory::MomentumKicks: return HeldMomentumKicks();
        case TErrorMemory::Misalignments: return HeldMisalignments();
    }
    return 0;
}

std::string HeldText(TErrorMemory memory) {
    switch (memory) {
        case TErrorMemory::Kicks: return HeldKicksText();
        case TErrorMemory::MomentumKicks: return HeldCountText(HeldMomentumKicks(), "momentum kick");
        case TErrorMemory::Misalignments: return HeldCountText(HeldMisalignments(), "misalignment");
    }
    return {};
}

}  // namespace

// Takes a copy of the present values, so it must be called while memory and file agree, right
// after a save or a load and before any edit.
void NoteErrorMemoryFiled(TErrorMemory memory) {
    TFiledMemory& r = FiledRecord(memory);
    r.Known = true;
    r.Units = UnitCount;
    r.Kind = memory == TErrorMemory::Kicks ? KickMemoryKind() : TKickKind::None;
    r.Values = MemoryValues(memory, true);
}

void ForgetErrorMemoriesFiled() {
    for (TFiledMemory& r : FiledMemories) r = TFiledMemory{};
}

// Compares values instead of tracking edits: a change that is undone exactly counts as filed
// again. An empty memory has nothing to lose and needs no record, while a changed unit count or
// kick kind makes the record stale.
bool ErrorMemoryUnfiled(TErrorMemory memory) {
    if (HeldIn(memory) == 0) return false;
    const TFiledMemory& r = FiledRecord(memory);
    const TKickKind kind = memory == TErrorMemory::Kicks ? KickMemoryKind() : TKickKind::None;
    return !(r.Known && r.Units == UnitCount && r.Kind == kind && r.Values == MemoryValues(memory, false));
}

// Returns one entry per memory, empty where it is skipped, filed or holds nothing. With no skip
// given, m != skip is true for each memory, so all three are examined.
std::vector<std::string> UnfiledErrorTexts(std::optional<TErrorMemory> skip) {
    std::vector<std::string> texts;
    for (const TErrorMemory m : {TErrorMemory::Kicks, TErrorMemory::MomentumKicks, TErrorMemory::Misalignments})
        texts.push_back(m != skip && ErrorMemoryUnfiled(m) ? HeldText(m) : std::string());
    return texts;
}

bool MayDeleteUnfiledErrors(std::string_view lead, std::optional<TErrorMemory> skip) {
    return MayDelete(lead, UnfiledErrorTexts(skip),
                     "No file holds them: the kick and misalignment windows save them to files of their own.");
}

}  // namespace latticor
