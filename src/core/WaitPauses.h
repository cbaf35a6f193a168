// The pauses of WaitMilliseconds (core/ShellServices.h) can be switched off for the test programs.
#pragma once

namespace latticor {

// Makes every later WaitMilliseconds process the pending messages once and return without its pause (the test
// programs, where nobody reads what a pause leaves on the screen); false gives the pauses back.
void SkipWaitPauses(bool skip);
bool WaitPausesSkipped();

}  // namespace latticor
