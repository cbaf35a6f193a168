// Bodies of the geometry view: a straight box, the square prism, the pole-face and fan refusals, end-on face
// factors, the rolled placement that follows the survey, and the depth order.
#include <cmath>
#include <numbers>

#include "OpticsTestSupport.h"
#include "core/Accessors.h"
#include "core/Globals.h"
#include "optics/GeometryOutlines.h"

namespace latticor::testing {
namespace {

using GeometryOutlinesTest = LatticorTest;

TEST_F(GeometryOutlinesTest, StraightBoxAndSquarePrism) {
    SetProtonBeam(1.0);
    AddUnit(1, "QUADR", "Q", 0.0);
    TOutline box, prism;
    UnitBoxOutline(box, 1, false, 0.2, 0.0, 0, 0);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(box[k].x, box[k + 4].x);
        EXPECT_EQ(box[k].y, box[k + 4].y);
        EXPECT_EQ(box[k].z, box[k + 4].z);
    }
    // Seen from above (a = e = 0) the local frame is the global one at the origin: y to the left, z up.
    EXPECT_EQ(box[1].y, 0.2);
    EXPECT_EQ(box[1].z, 0.2);
    UnitBoxOutline(box, 1, false, 0.2, 1.5, 0.3, 0.4);
    PolygonSectionOutline(prism, 1, 1, 0.2, 1.5, 0.3, 0.4);
    for (int k = 1; k <= 8; ++k) {
        ExpectClose(prism[k].x, box[k].x, 1e-14, 1e-15, "square prism = box");  // rounding
        ExpectClose(prism[k].y, box[k].y, 1e-14, 1e-15, "square prism = box");
        ExpectClose(prism[k].z, box[k].z, 1e-14, 1e-15, "square prism = box");
    }
}

TEST_F(GeometryOutlinesTest, RefusedBodies) {
    SetProtonBeam(1.0);
    AddUnit(1, "SBEND", "B", 0.1);
    BendAngleX[1] = 0.1;
    EdgeAngle1[1] = -0.6;  // pole faces that cross inside the short chord
    EdgeAngle2[1] = -0.6;
    TOutline o;
    int status = OutlineDrawn;
    BendBoxOutline(o, status, 1, 0.3, 0.1, 0, 0);
    EXPECT_EQ(status, OutlineTooSmall);
    BendAngleX[1] = 0;
    BendFanOutline(o, status, 1, 0.1, 0, 0);
    EXPECT_EQ(status, OutlineNothing);
}

// An electrostatic dipole (EPOLE of order 1 or -1) is drawn as the electrostatic bend of its frame: its box and its
// fan are those of the EBEND of angle -knL horizontally or knL vertically. (It had been a straight box on the chord,
// without a fan.)
TEST_F(GeometryOutlinesTest, AnElectrostaticDipoleIsDrawnAsTheBendOfItsFrame) {
    SetProtonBeam(1.0);
    for (int order : {1, -1}) {
        SCOPED_TRACE("order " + std::to_string(order));
        AddUnit(1, "EPOLE", "P", 0.8);
        MultipoleOrder[1] = order, EMultipoleKnL[1] = 0.2;
        AddUnit(2, "EBEND", "E", 0.8);
        (order == 1 ? EBendAngleX : EBendAngleZ)[2] = order == 1 ? -0.2 : 0.2;
        TOutline dipole, bend, dipoleFan, bendFan;
        int s1 = OutlineDrawn, s2 = OutlineDrawn, s3 = OutlineDrawn, s4 = OutlineDrawn;
        BendBoxOutline(dipole, s1, 1, 0.1, ChordLength(1), 0.3, 0.2);
        BendBoxOutline(bend, s2, 2, 0.1, ChordLength(2), 0.3, 0.2);
        BendFanOutline(dipoleFan, s3, 1, ChordLength(1), 0.3, 0.2);
        BendFanOutline(bendFan, s4, 2, ChordLength(2), 0.3, 0.2);
        EXPECT_EQ(s1, s2);
        EXPECT_EQ(s3, s4);
        EXPECT_EQ(s3, OutlineDrawn);
        for (int k = 1; k <= 8; ++k) {
            EXPECT_EQ(dipole[k].x, bend[k].x) << k;
            EXPECT_EQ(dipole[k].y, bend[k].y) << k;
            EXPECT_EQ(dipole[k].z, bend[k].z) << k;
            EXPECT_EQ(dipoleFan[k].x, bendFan[k].x) << k;
            EXPECT_EQ(dipoleFan[k].y, bendFan[k].y) << k;
            EXPECT_EQ(dipoleFan[k].z, bendFan[k].z) << k;
        }
    }
}

TEST_F(GeometryOutlinesTest, EndOnFaceFactorsAndTheirSign) {
    SetProtonBeam(1.0);
    AddUnit(1, "QUADR", "Q", 1.0);
    TOutline o;
    TFaceFactors f;
    // Looking along the beam (a = e = pi/2): the sides vanish, the ends show their whole area.
    UnitBoxOutline(o, 1, false, 0.2, 1.0, Pi / 2, Pi / 2);
    BoxFaceFactors(f, o, 0.2, 1.0);
    for (int k = 1; k <= 4; ++k) ExpectClose(f[k], 0, 0, 1e-14, "side face end-on");  // rounding
    ExpectClose(std::fabs(f[5]), 1, 1e-14, 0, "entrance face");                         // rounding
    ExpectClose(f[6], -f[5], 1e-14, 0, "exit face the other way");                      // rounding
    const double entrance = f[5];
    UnitBoxOutline(o, 1, false, 0.2, 1.0, -Pi / 2, Pi / 2);
    BoxFaceFactors(f, o, 0.2, 1.0);
    ExpectClose(f[5], -entrance, 1e-14, 0, "seen from the other side");  // rounding
}

TEST_F(GeometryOutlinesTest, RolledPlacementFollowsTheSurveyFrame) {
    SetProtonBeam(1.0);
    AddUnit(1, "QUADR", "Q", 1.0);
    // A frame rolled by +pi/2: its right-hand axis points up, so the local left (+y) points down.
    SurveyY[2] = Pi / 2;
    TOutline o;
    UnitBoxOutline(o, 1, true, 0.2, 1.0, 0, 0);  // diamond: point 1 at (y, z) = (h, 0)
    ExpectClose(o[1].z, -0.2, 1e-14, 0, "local left lies below");  // rounding
    ExpectClose(o[1].y, 0, 0, 1e-15, "not to the side");
}

TEST_F(GeometryOutlinesTest, DepthOrderByUnitMiddles) {
    TDepthValues v;
    TDepthOrder order;
    const double depth[6] = {5, 1, 1, 4, 0, 0};  // sums 6, 2, 5, 4, 0
    for (int k = 1; k <= 6; ++k) v[k] = depth[k - 1];
    SortIndexByValue(order, v, 1, 6);
    const int expected[5] = {5, 2, 4, 3, 1};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(order[k], expected[k - 1]);
    EXPECT_EQ(order[6], 1);
}

}  // namespace
}  // namespace latticor::testing
