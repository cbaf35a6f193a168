// Which optics routines of the kernel this build holds beyond the uncoupled road (periodic solution, Twiss,
// chromaticity, survey): the sigma matrices, the longitudinal functions, the Teng-Edwards modes and the
// space-charge matrices come with their own kernel files.
#pragma once

#if __has_include("optics/SigmaMatrices.h")
#define LATTICOR_HAVE_SIGMA 1
#include "optics/SigmaMatrices.h"
#else
#define LATTICOR_HAVE_SIGMA 0
#endif

#if __has_include("optics/LongitudinalTwiss.h")
#define LATTICOR_HAVE_LONG 1
#include "optics/LongitudinalTwiss.h"
#else
#define LATTICOR_HAVE_LONG 0
#endif

#if __has_include("optics/TengEdwards.h")
#define LATTICOR_HAVE_TENG 1
#include "optics/TengEdwards.h"
#else
#define LATTICOR_HAVE_TENG 0
#endif

#if __has_include("optics/SpaceChargeMatrices.h")
#define LATTICOR_HAVE_SPACECHARGE 1
#include "optics/SpaceChargeMatrices.h"
#else
#define LATTICOR_HAVE_SPACECHARGE 0
#endif
