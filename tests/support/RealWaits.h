// The test programs skip the program's pauses (core/WaitPauses.h); a test of a pause itself waits it out while a
// ScopedRealWaits lives.
#pragma once

#include "core/WaitPauses.h"

namespace latticor::testing {

class ScopedRealWaits {
public:
    ScopedRealWaits() : before_(WaitPausesSkipped()) { SkipWaitPauses(false); }
    ~ScopedRealWaits() { SkipWaitPauses(before_); }
    ScopedRealWaits(const ScopedRealWaits&) = delete;
    ScopedRealWaits& operator=(const ScopedRealWaits&) = delete;

private:
    bool before_;
};

}  // namespace latticor::testing
