// Insertion of the thin units of an off-axis or distorted orbit.
#include "beam/OrbitUnits.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "beam/UnitInsertion.h"
#include "core/Globals.h"

namespace latticor {

namespace {

std::string OrbitName(int number, std::string_view tag) { return InsertedUnitName(number, 5, '%', tag); }

// Pass 1: an HK and a VK unit before every unit with a dipole kick, and after the last unit for the kick of the
// lattice exit N + 1 (the exit half of the last unit's error).
bool InsertKickUnits(int& status) {
    for (int i = 1; i <= UnitCount + 1; ++i) {
        if (KickMemory[2 * i - 1] == 0 && KickMemory[2 * i] == 0) continue;
        if (UnitCount >= 5000) {
            status = OrbitUnitsNoRoom;
            return false;
        }
        MoveUnitRowsUp(i, 2, true);
        const int kicked = i + 2;
        MakeThinMultipole(i, 1, OrbitName(kicked, "HK"), KickMemory[2 * kicked - 1], true);
        MakeThinMultipole(i + 1, -1, OrbitName(kicked, "VK"), KickMemory[2 * kicked], true);
        i = kicked;  // the loop steps on to the unit after the kicked one
    }
    return true;
}

// Pass 2: the feed-down units after thin quadrupoles and thin multipoles.
bool InsertFeedDownUnits(int& status) {
    static constexpr std::string_view tags[] = {"VB", "HB", "QU", "SX", "OC"};
    static constexpr int orders[] = {-1, 1, 2, 3, 4};
    for (int i = 1; i <= UnitCount; ++i) {
        int n = 0;
        // A skew quadrupole of a length is rebuilt as a bend that follows the orbit, as the other magnets are.
        if (UnitType[i] == "THINQ" || (UnitType[i] == "SKEWQ" && UnitLength[i] == 0)) {
            if (UnitCount >= 5000) {
                status = OrbitUnitsNoRoom;
                return false;
            }
            n = 2;
        } else if (UnitType[i] == "MPOLE") {
            if (UnitCount >= 4998) {
                status = OrbitUnitsNoRoomMultipole;
                return false;
            }
            // Skew multipoles as normal ones: on an orbit off the axis each has the lower orders of both kinds.
            const int order = std::abs(MultipoleOrder[i]);
            if (order < 2 || order > 5) continue;
            if (order == 5 && UnitCount == 4997) {
                status = OrbitUnitsNoRoomMultipole;
                return false;
            }
            n = order;
        } else {
            continue;
        }
        MoveUnitRowsUp(i + 1, n, true);
        for (int k = 0; k < n; ++k) MakeThinMultipole(i + 1 + k, orders[k], OrbitName(i, tags[k]), 0, true);
        i += n;
    }
    return true;
}

bool GradientMagnet(int j) {
    return QuadK[j] != 0 && (UnitType[j] == "QUADR" || UnitType[j] == "SBEND" || UnitType[j] == "RBEND");
}

// Pass 3: the fringe units before the first and after the last unit of every gradient magnet.
bool InsertFringeUnits(int& status) {
    const bool ring = WorkingWindow == "ring";
    for (int j = 1; j <= UnitCount; ++j) {
        if (!GradientMagnet(j)) continue;
        if (UnitCount >= 5000) {
            status = OrbitUnitsNoRoom;
            return false;
        }
        const std::string previous = j > 1 ? UnitType[j - 1].str() : (ring ? UnitType[UnitCount].str() : "DRIFT");
        if (UnitType[j].str() != previous) {
            MoveUnitRowsUp(j, 1, true);
            MakeThinMultipole(j, 2, OrbitName(j + 1, "EN"), 0, true);
            ++j;
        }
        const std::string next = j < UnitCount ? UnitType[j + 1].str() : (ring ? UnitType[1].str() : "DRIFT");
        if (UnitType[j].str() != next) {
            MoveUnitRowsUp(j + 1, 1, true);
            MakeThinMultipole(j + 1, 2, OrbitName(j, "EX"), 0, true);
            ++j;
        }
    }
    return true;
}

}  // namespace

void InsertOrbitUnits(int& status, bool withKicks) {
    status = OrbitUnitsInserted;
    if (withKicks && !InsertKickUnits(status)) return;
    if (!InsertFeedDownUnits(status)) return;
    if (QuadFringeCorrection) InsertFringeUnits(status);
}

}  // namespace latticor
