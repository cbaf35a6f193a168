// The rings of tests/data/madx/offaxis_skew_quads.madx, of rectangular gradient bends with thick skew quadrupoles
// and other magnets directly beside the bends' faces, with PTC's off-axis orbits on each.
#pragma once

#include <ostream>
#include <vector>

#include "OffAxisFixture.h"

namespace latticor::testing {

// One of the rings of tests/data/madx/offaxis_skew_quads.madx, flattened by MAD-X SAVE, with PTC's closed orbit at
// the ring's start and its eigentunes at dp/p -1e-2, -3e-3, 3e-3 and 1e-2 on the saved file, as that job prints
// them. Without a fringe integral the eigentunes are compared with PTC's too.
struct TFaceRing {
    const char* file;
    bool fringeIntegral;
    std::vector<TPtcCoupledOrbit> ptc;
};

inline void PrintTo(const TFaceRing& r, std::ostream* os) { *os << r.file; }

inline const TFaceRing FaceRings[] = {
    {"skew_quads_fint.seq",
     true,
     {{-1e-2, 0.8235258565, 0.4655603499, -1.7089327355e-02, 5.2630904810e-05},
      {-3e-3, 0.8259292624, 0.4614434930, -5.1148347330e-03, 1.6100533038e-05},
      {3e-3, 0.8281681754, 0.4581443313, 5.1045027027e-03, -1.6349542603e-05},
      {1e-2, 0.8309762671, 0.4545502770, 1.6974555988e-02, -5.5399008192e-05}}},
    {"skew_quads_nofint.seq",
     false,
     {{-1e-2, 0.8235328745, 0.4815089406, -1.7088643858e-02, 4.8640738187e-05},
      {-3e-3, 0.8259360640, 0.4774342229, -5.1146263535e-03, 1.4884362552e-05},
      {3e-3, 0.8281747840, 0.4741690890, 5.1042914335e-03, -1.5117983719e-05},
      {1e-2, 0.8309826441, 0.4706123633, 1.6973840353e-02, -5.1237917925e-05}}},
    {"skew_quads_rolled.seq",
     false,
     {{-1e-2, 0.8257109533, 0.4754363238, -1.6832565866e-02, 3.7490055154e-05},
      {-3e-3, 0.8280581574, 0.4713464395, -5.0370870248e-03, 1.1498857704e-05},
      {3e-3, 0.8302491793, 0.4680727307, 5.0260373583e-03, -1.1701115645e-05},
      {1e-2, 0.8330017602, 0.4645093971, 1.6709813840e-02, -3.9738615346e-05}}},
    {"skew_quads_solenoid.seq",
     false,
     {{-1e-2, 0.8250147406, 0.4924275583, -1.6820335483e-02, 3.5236401885e-04},
      {-3e-3, 0.8272866194, 0.4882200928, -5.0356054205e-03, 1.0682224867e-04},
      {3e-3, 0.8294165545, 0.4848492538, 5.0263732956e-03, -1.0769580496e-04},
      {1e-2, 0.8321016851, 0.4811774748, 1.6717807949e-02, -3.6207786227e-04}}},
    {"faces_quads.seq",
     false,
     {{-1e-2, 0.8247846737, 0.4770372591, -1.6789578165e-02, 0.0000000000e+00},
      {-3e-3, 0.8271662925, 0.4729588656, -5.0240149638e-03, 0.0000000000e+00},
      {3e-3, 0.8293861651, 0.4696950981, 5.0128041350e-03, 0.0000000000e+00},
      {1e-2, 0.8321716771, 0.4661431038, 1.6665032657e-02, 0.0000000000e+00}}},
    {"faces_bends.seq",
     false,
     {{-1e-2, 0.5125117727, 0.0928849658, -1.8770531716e-02, 0.0000000000e+00},
      {-3e-3, 0.5105411882, 0.0946480342, -5.6234548064e-03, 0.0000000000e+00},
      {3e-3, 0.5092450391, 0.0963723396, 5.6165407906e-03, 0.0000000000e+00},
      {1e-2, 0.5081703789, 0.0986160096, 1.8693762801e-02, 0.0000000000e+00}}},
};

}  // namespace latticor::testing
