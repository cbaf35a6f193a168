// The foreign writers and the magnets of a lattice rebuilt about an off-axis orbit: neither a MAD-X nor a
// TRACE-3D file holds the orbit's path through a magnet, so each writer names every such unit in its problems, a
// solenoid as one that keeps its kind.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "beam/Kinematics.h"
#include "core/Globals.h"
#include "core/OrbitAxis.h"
#include "exchange/ExchangeFiles.h"
#include "exchange/WritMAD8.h"
#include "exchange/WritTr3D.h"

namespace latticor::testing {
namespace {

using RebuiltMagnetWritersTest = LatticorTest;

// Drifts and bends of 1 GeV protons; the bends at 2 and 6 crossed off their axes by the orbit they were rebuilt
// about, the one at 4 on its own axis; the drift at 1 keeps a path that no matrix is made from, and loses nothing;
// the solenoid at 8 crossed off its axis in both planes.
void BuildRebuiltLine(bool withPaths) {
    for (int i = 1; i <= 7; ++i) {
        const std::string name = "U" + std::to_string(i);
        PutUnit(i, name.c_str(), i % 2 == 0 ? "SBEND" : "DRIFT", 1.0);
    }
    for (int i : {2, 4, 6}) BendAngleX[i] = 0.05;
    PutUnit(8, "U8", "SOLEN", 1.0);
    SolenoidK[8] = 0.8;
    UnitCount = 8;
    LatticeName = "rebuilt";
    KinEnergy[1] = 1.0;
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
    if (!withPaths) return;
    AxisOffset[1] = 1e-3;
    for (int i : {2, 6}) {
        AxisOffset[2 * i - 1] = 1e-3, AxisOffset[2 * i] = -1e-3;
        AxisMagnet[2 * i - 1] = 0.05, AxisMagnet[2 * i] = 1.0;
        AxisMomentum[i] = 0.997;
        TieAxisPathToRow(i);
    }
    AxisOffset[15] = 2e-3, AxisSlope[15] = -2e-4, AxisCross[15] = 1e-3, AxisCrossSlope[16] = 1e-4;
    AxisMagnet[16] = 1.0;
    AxisMomentum[8] = 0.997;
    TieAxisPathToRow(8);
}

TEST_F(RebuiltMagnetWritersTest, EachWriterNamesTheMagnetsWhosePathItDrops) {
    struct Case {
        const char* writer;
        std::function<std::vector<std::string>()> messages;
        std::string at2, at6, at8;  // the problems of units 2, 6 and 8, as the writer numbers its lines
    };
    const std::string text(AxisPathDroppedText), solenoid(AxisPathDroppedSolenoidText);
    const Case cases[] = {
        {"MAD-X",
         [] {
             TMadxFileResult r;
             MADFile(false, "12:00:00", r);
             EXPECT_EQ(r.Status, 0);
             return r.Messages;
         },
         "  2.  " + text, "  6.  " + text, "  8.  " + solenoid},
        {"TRACE-3D",
         [] {
             TTrace3DFileResult r;
             Trace3DFile("12:00:00", r);
             EXPECT_EQ(r.Status, 0);
             return r.Messages;
         },
         "   2. " + text, "   6. " + text, "   8. " + solenoid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        for (bool withPaths : {true, false}) {
            ResetAllTables();
            BuildRebuiltLine(withPaths);
            const std::vector<std::string> m = c.messages();
            const auto named = std::count_if(m.begin(), m.end(),
                                             [&](const std::string& s) { return s.find(text) != std::string::npos; });
            EXPECT_EQ(named, withPaths ? 2 : 0);
            EXPECT_EQ(std::count_if(m.begin(), m.end(),
                                    [&](const std::string& s) { return s.find(solenoid) != std::string::npos; }),
                      withPaths ? 1 : 0);
            if (!withPaths) continue;
            EXPECT_NE(std::find(m.begin(), m.end(), c.at2), m.end());
            EXPECT_NE(std::find(m.begin(), m.end(), c.at6), m.end());
            EXPECT_NE(std::find(m.begin(), m.end(), c.at8), m.end());
        }
    }
}

}  // namespace
}  // namespace latticor::testing
