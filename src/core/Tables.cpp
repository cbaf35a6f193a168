// Range errors of the checked tables.
#include "core/Tables.h"

namespace latticor {

void ThrowRangeError(long index, long low, long high) {
    throw RangeError("Range check error: index " + std::to_string(index) + " outside " + std::to_string(low) +
                     ".." + std::to_string(high));
}

}  // namespace latticor
