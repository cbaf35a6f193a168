// The shared input check lives in the shell library, so that the dialogs of every library above it use it.
#pragma once

#include "shell/InputCheck.h"
