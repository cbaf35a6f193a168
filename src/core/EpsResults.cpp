// What a plot window says about a result of the EPS writer.
#include "core/EpsResults.h"

#include "core/Globals.h"
#include "core/ShellServices.h"

namespace latticor {

// Turns an EPS writer result into the sentence shown to the user, with fixed texts for named codes
// and a file error text for negative ones.
std::string EpsResultText(int result) {
    switch (result) {
        case EpsGraphUnreadable: return "Error when reading temporary graph files";
        case EpsNoRoutine: return "Routine not found for this graph type.";
        case EpsZeroFullScale: return "A graph of this plot has a full scale of zero. Please rescale it first.";
        case EpsGraphsLeftOut:
            return "The stored geometries do not all fit the tables: the file holds only those that do.";
        default: break;
    }
    // Undoes the negation of EpsFileFailure: status 13 arrives as -13 and is looked up as 13.
    if (result < 0) return FileErrorText(-result, Settings.EpsPath);
    return "Reason not found.";
}

}  // namespace latticor
