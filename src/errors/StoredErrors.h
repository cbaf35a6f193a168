// The stored random and systematic error sets of Settings as the questions before they are cleared name them:
// whether a set holds a number, and the text that names the numbers of a kind's two sets.
#pragma once

#include <string>
#include <vector>

#include "core/Globals.h"

namespace latticor {

// Whether an error set holds a number other than 0, its Cut and series names aside (a random set holds the
// numbers of the systematic one of its kind, and its Cut).
bool NumbersIn(const TSystemDipoleErrors& e);
bool NumbersIn(const TSystemQuadErrors& e);
bool NumbersIn(const TSystemSkewErrors& e);
bool NumbersIn(const TSystemMisalignErrors& e);

// "the numbers of the random and systematic dipole errors" and the like for the sets of one kind that hold
// numbers, "" when neither does; errors names the kind ("dipole errors", "misalignments").
template <class Random, class System>
std::string StoredNumbersText(const Random& random, const System& system, const std::string& errors) {
    const bool r = NumbersIn(random), s = NumbersIn(system);
    if (!r && !s) return {};
    return std::string("the numbers of the ") + (r && s ? "random and systematic " : r ? "random " : "systematic ") +
           errors;
}

// The texts of the six kick error sets, one per kind in the order dipole, quadrupole, skew quadrupole ("" for a
// kind whose sets hold no number): what ResetKickErrorSets clears.
std::vector<std::string> StoredKickNumbersTexts();
// The text of the two misalignment sets: what PurgeMisalignmentMemory clears besides the tables.
std::string StoredMisalignNumbersText();

}  // namespace latticor
