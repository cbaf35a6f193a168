// The nuclide table of the beam ion choice: its layout, the published values it carries and the element-ion
// rest mass built from it.
#include <string>

#include "beam/NuclideMasses.h"
#include "support/TestSupport.h"

namespace latticor {
namespace {

using testing::LatticorTest;

class NuclideMassTest : public LatticorTest {};

TEST_F(NuclideMassTest, IndexRunsThroughEveryRangeInElementOrder) {
    EXPECT_EQ(NuclideIndex(11, 0), 1);  // H-1
    EXPECT_EQ(NuclideIndex(11, 2), 3);
    EXPECT_EQ(NuclideIndex(12, 1), 4);  // He-3 follows the three hydrogen isotopes
    EXPECT_EQ(NuclideIndex(102, 148), NuclideCount);
    int expected = 1;
    for (int code = 11; code <= 102; ++code) {
        const TNeutronRange& r = ElementNeutronRange(code);
        ASSERT_LE(r.Lowest, r.Default);
        ASSERT_LE(r.Default, r.Highest);
        for (int n = r.Lowest; n <= r.Highest; ++n) ASSERT_EQ(NuclideIndex(code, n), expected++);
    }
    EXPECT_EQ(expected, NuclideCount + 1);
    EXPECT_THROW(NuclideIndex(16, 11), std::exception);  // C-17 lies outside carbon's range
    EXPECT_THROW(ElementNeutronRange(103), std::exception);
}

TEST_F(NuclideMassTest, ValuesAreThoseOfTheMassEvaluation) {
    struct Case {
        int Code, Neutrons;
        double Excess;  // MeV
        double Tolerance;
    };
    // The first four agree with the examples to their last digit; the O-16 and U-235 examples come from an
    // older table and differ from the evaluation by up to 16 keV (the evaluation: -4.7370 and 40.9141 MeV).
    const Case cases[] = {
        {11, 0, 7.289, 0.0005}, {11, 1, 13.136, 0.0005}, {12, 2, 2.4248, 0.0002}, {16, 6, 0.0, 0.0},
        {18, 8, -4.7466, 0.012}, {102, 143, 40.93, 0.017},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.Code) + " N " + std::to_string(c.Neutrons));
        EXPECT_NEAR(NuclideMassExcess(NuclideIndex(c.Code, c.Neutrons)), c.Excess, c.Tolerance);
    }
}

TEST_F(NuclideMassTest, OnlyTheListedNuclidesHaveNoValue) {
    struct Nuclide {
        int Code, MassNumber;
    };
    const Nuclide none[] = {{14, 8},  {15, 9},  {28, 34}, {32, 42}, {40, 60},  {48, 95},  {51, 92},  {77, 155}, {77, 156},
                            {77, 157}, {95, 213}, {96, 213}, {96, 214}, {97, 214}, {97, 215}, {97, 216}, {97, 217}};
    int marked = 0;
    for (int k = 1; k <= NuclideCount; ++k) marked += NuclideMassExcess(k) == NoMassExcess;
    EXPECT_EQ(marked, 17);
    for (const Nuclide& n : none) {
        const int Z = n.Code - 10;
        EXPECT_EQ(NuclideMassExcess(NuclideIndex(n.Code, n.MassNumber - Z)), NoMassExcess)
            << "code " << n.Code << " A " << n.MassNumber;
    }
}

TEST_F(NuclideMassTest, IonMassFromTheExcessOrEstimated) {
    bool estimated = true;
    // CODATA 2018 [GeV]: the atomic mass unit, the electron, the proton.
    const double u = 0.93149410242, me = 0.00051099895, mp = 0.93827208816;
    // Carbon-12 fully stripped: 12 u less six electrons.
    EXPECT_NEAR(ElementIonMass(16, 6, 6, estimated), 12 * u - 6 * me, 1e-12);
    EXPECT_FALSE(estimated);
    // Hydrogen-1 without its electron is a proton: the excess is rounded to 0.1 keV, the binding (13.6 eV) neglected.
    EXPECT_NEAR(ElementIonMass(11, 0, 1, estimated), mp, 2e-8);
    // Be-8 has no value: 4 neutrons and 4 hydrogen atoms, less the removed electrons.
    EXPECT_NEAR(ElementIonMass(14, 4, 2, estimated), 4 * 0.933549 + 4 * (mp + me) - 2 * me, 1e-12);
    EXPECT_TRUE(estimated);
    // A negative ion carries an extra electron.
    EXPECT_NEAR(ElementIonMass(16, 6, -1, estimated), 12 * u + me, 1e-12);
}

}  // namespace
}  // namespace latticor
