// The test API's view of the forms on the screen, for tests that walk through windows they did not open.
#pragma once

#include <vector>

#include "platform/Forms.h"

namespace latticor::testing {

// The forms shown at present, top-level windows only.
std::vector<TForm*> VisibleForms();

}  // namespace latticor::testing
