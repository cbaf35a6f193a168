// Development watches: values any routine may set and the debug-watch dialog shows.
#pragma once

#include <string>

namespace latticor {

inline double DebugFloat1 = 99.9, DebugFloat2 = 99.9;
inline int DebugInteger1 = 999, DebugInteger2 = 999;
inline std::string DebugString1 = "*****";
inline std::string DebugString2 = "*****";  // the evaluator puts here the tokens of its last expression, joined
inline bool DebugFlag1 = false, DebugFlag2 = false;

}  // namespace latticor
