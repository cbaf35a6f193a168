// The kicks and misalignments held in memory, counted, and the one question asked before a command deletes any
// of them: values the user typed or a file brought go only once the user has said so, never on Enter alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/KickMemoryKind.h"

namespace latticor {

// The positions 1..N + 1 at which KickMemory holds a kick (either member not 0).
int HeldKicks();
// The positions 1..N + 1 with a momentum kick.
int HeldMomentumKicks();
// The positions 1..N with a misalignment (any of the five displacements and rotations not 0).
int HeldMisalignments();
// "dipole", "quadrupole", "skew quadrupole"; "" for None.
std::string KickKindName(TKickKind kind);
// count and the noun, plural where count is not 1: "2 dipole kicks", "1 misalignment".
std::string HeldCountText(int count, std::string_view noun);
// The kicks the kick memory holds, named by the kind holding it ("2 quadrupole kicks"); "" when none.
std::string HeldKicksText();

// Asks whether what is listed may be deleted: lead says what would delete it, the list names each part (an empty
// text is no part), note (when given) is a line after the list. Yes deletes, No (the Enter default) keeps. True,
// without a question, when nothing is listed.
bool MayDelete(std::string_view lead, const std::vector<std::string>& held, std::string_view note = {});

// The three memories that have files of their own: the kick memory (.kck), the momentum kicks (.dpk) and the
// misalignments (.mis).
enum class TErrorMemory { Kicks, MomentumKicks, Misalignments };
// Records memory as the file just read or written holds it (a file of the program's own, or a lattice imported
// with it): until memory changes, nothing of it is lost when it goes.
void NoteErrorMemoryFiled(TErrorMemory memory);
// Forgets the records: the memories are those of a lattice that no file holds them for.
void ForgetErrorMemoriesFiled();
// Whether memory holds values that its record does not: values typed, drawn or computed since its file was read
// or written, or since it was emptied.
bool ErrorMemoryUnfiled(TErrorMemory memory);
// The texts of what the memories hold that no file holds ("2 dipole kicks", "1 momentum kick", "3 misalignments"),
// the memory skip left out; "" for a memory that holds nothing unfiled.
std::vector<std::string> UnfiledErrorTexts(std::optional<TErrorMemory> skip = std::nullopt);
// Asks before what UnfiledErrorTexts(skip) names goes with the lattice (MayDelete; lead names the command).
// True, without a question, when nothing unfiled is held.
bool MayDeleteUnfiledErrors(std::string_view lead, std::optional<TErrorMemory> skip = std::nullopt);

// Gives KickMemory to kind (GiveKickMemoryTo) when another kind holds it; the kicks of that kind are deleted with
// it only once the user agrees (MayDelete, lead naming the command). False, with nothing changed, when the user
// keeps them; a memory no kind or kind itself holds stays as it is.
bool MayGiveKickMemoryTo(TKickKind kind, std::string_view lead);

}  // namespace latticor
