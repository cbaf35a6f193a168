// The MAD-X writer tests' fixture and lattices: units and beams put in the tables, the written file read back,
// a unit of every type, the round-trip ring and the coupled rings that MAD-X is given, and the example lattices.
#pragma once

#include <gtest/gtest-spi.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "beam/Kinematics.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "exchange/LoadMadX.h"
#include "exchange/MadxCavities.h"
#include "exchange/MadxStatements.h"
#include "exchange/WritMAD8.h"
#include "optics/SigmaMatrices.h"
#include "optics/Survey.h"
#include "optics/TengEdwards.h"

namespace latticor::testing {

inline int Unit(int i, const std::string& name, const std::string& type, double length) {
    CopyUnitRow(i, 0);
    UnitName[i] = name;
    UnitType[i] = type;
    UnitLength[i] = length;
    UnitCount = std::max(UnitCount, i);
    return i;
}

inline void ProtonBeam(double kinEnergy) {
    KinEnergy[1] = kinEnergy;
    ParticleKinematics(KinEnergy[1], Momentum[1], true);
}

inline std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// The lattice that build makes, written with the sign choice and read back into the reset table.
inline TMadxDecodeResult WriteAndReadBack(int (*build)(), bool strict) {
    ResetAllTables();
    build();
    TMadxFileResult w;
    MADFile(strict, "00:00:00", w);
    EXPECT_EQ(w.Status, 0);
    ResetAllTables();
    return DecodeText(Joined(w.FileLines), strict);
}

// A marker, the monitors and the correctors as units i + 1, i + 2, ...; returns the last unit.
inline int MarkerMonitorsCorrectors(int i) {
    Unit(++i, "M1", "MARK", 0);
    Unit(++i, "PH", "HPU", 0);
    Unit(++i, "PHV", "HVPU", 0.1);
    Unit(++i, "PV", "VPU", 0);
    Unit(++i, "CH", "HCORR", 0.2);
    Unit(++i, "CV", "VCORR", 0.2);
    Unit(++i, "CHV", "HVCOR", 0.3);
    return i;
}

// One unit of every type; the names include one to edit, one without a name and repeated ones.
inline void BuildEveryType() {
    int i = 0;
    Unit(++i, "D1", "DRIFT", 1.5);
    Unit(++i, "SC", "SCATR", 0.2);
    Unit(++i, "MX", "MATRX", 0.1);
    i = MarkerMonitorsCorrectors(i);
    QuadK[Unit(++i, "QF-1", "QUADR", 0.5)] = -1.2;
    QuadK[Unit(++i, "QS", "QUADR", 0.4)] = 0.8;
    SextK[i] = 2.5;
    SextK[Unit(++i, "SX", "SEXTU", 0.2)] = -3;
    RollAngle[i] = 0.1;
    SolenoidK[Unit(++i, "SO", "SOLEN", 2)] = 0.4;
    ThinQuadKL[Unit(++i, "TQ", "THINQ", 0)] = -0.05;
    MultipoleOrder[Unit(++i, "MP1", "MPOLE", 0)] = 1, MultipoleKnL[i] = 0.001;
    MultipoleOrder[Unit(++i, "MP3", "MPOLE", 0)] = 3, MultipoleKnL[i] = -0.4;
    MultipoleOrder[Unit(++i, "MPS", "MPOLE", 0)] = -2, MultipoleKnL[i] = 0.02;
    Unit(++i, "MP0", "MPOLE", 0);
    BendAngleX[Unit(++i, "B", "SBEND", 2)] = 0.1;
    EdgeAngle1[i] = 0.05, EdgeAngle2[i] = 0.04, QuadK[i] = -0.1, SextK[i] = 0.3, HalfGap[i] = 0.02, FringeInt[i] = 0.5;
    BendAngleX[Unit(++i, "BN", "SBEND", 1)] = -0.2;
    EdgeAngle1[i] = 0.03;
    SetFaceFringeInts(i, 0.25, 0.0);  // the first slice of a cut bend: no fringe field at its exit
    BendAngleX[Unit(++i, "RB", "RBEND", 1.25)] = 0.15;
    EdgeAngle1[i] = EdgeAngle2[i] = 0.075;
    BendAngleZ[Unit(++i, "BV", "SBEND", 1)] = 0.05;
    EdgeAngle1[i] = 0.02;
    RFVoltage[Unit(++i, "RF", "RFCAV", 0.5)] = 200, SyncPhase[i] = Pi / 2, RFFrequency[i] = 4;
    SkewQuadK[Unit(++i, "SQ", "SKEWQ", 0.3)] = 0.05;
    RollAngle[Unit(++i, "RP", "ROTPL", 0)] = 0.1;
    Unit(++i, "", "DRIFT", 0.7);
    Unit(++i, "D1", "DRIFT", 1.5);
    QuadK[Unit(++i, "qf-1", "QUADR", 0.5)] = -1.2;
    Unit(++i, "line", "DRIFT", 0.1);
    SolenoidEnd1[Unit(++i, "SOL2", "SOLEN", 1)] = 1;
    Unit(++i, "EQ", "EQUAD", 0.2);
    Unit(++i, "RQ", "RFQC3", 0.1);
    Unit(++i, "X!", "MARK", 0);
    LatticeName = "test ring";
    TreatedAs = "circular machine";
    ProtonBeam(0.6);
    Momentum[1] = 1.5;
}

class WritMAD8Test : public LatticorTest {};

// A ring of sector, rectangular and negative bends with edges, quadrupoles, sextupoles, thin lenses, a solenoid
// and a cavity.
inline int BuildRoundTripRing() {
    const double theta = 0.5, theta2 = 0.4, thetaN = theta + theta2 - 2 * Pi / 8;
    int i = 0;
    for (int c = 1; c <= 8; ++c) {
        QuadK[Unit(++i, "QF", "QUADR", 0.4)] = -0.9;
        Unit(++i, "D1", "DRIFT", 0.5);
        BendAngleX[Unit(++i, "B", "SBEND", 2)] = theta;
        EdgeAngle1[i] = 0.03, EdgeAngle2[i] = 0.02, HalfGap[i] = 0.03, FringeInt[i] = 0.4;
        Unit(++i, "D1", "DRIFT", 0.5);
        SextK[Unit(++i, "SX", "SEXTU", 0.2)] = 1.5;
        QuadK[Unit(++i, "QD", "QUADR", 0.4)] = 0.9;
        Unit(++i, "D1", "DRIFT", 0.5);
        BendAngleX[Unit(++i, "RB", "RBEND", 1.5)] = theta2;
        EdgeAngle1[i] = EdgeAngle2[i] = theta2 / 2;
        Unit(++i, "D2", "DRIFT", 0.3);
        BendAngleX[Unit(++i, "BN", "SBEND", 0.5)] = -thetaN;
        EdgeAngle1[i] = 0.02, EdgeAngle2[i] = -0.01;
        ThinQuadKL[Unit(++i, "TQ", "THINQ", 0)] = -0.02;
        Unit(++i, "D1", "DRIFT", 0.5);
        if (c == 1) {
            SolenoidK[Unit(++i, "SO", "SOLEN", 0.5)] = 0.2;
            RFVoltage[Unit(++i, "RF", "RFCAV", 0.3)] = 100, RFFrequency[i] = 10;
        }
    }
    LatticeName = "round";
    TreatedAs = "circular machine";
    ProtonBeam(2.0);
    return i;
}

inline std::string LowerCase(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

inline bool IsNumber(const std::string& s) {
    if (s.empty()) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return *end == '\0';
}

// The example lattices of examples/.
inline const char* const Examples[] = {"fodo-ring.lat", "bend-line.lat", "rf-ring.lat"};

inline bool ReadExample(const std::string& file) {
    int status = -1;
    ReadLatticeFile(std::string(LATTICOR_TEST_DATA) + "/../../examples/" + file, status, false);
    return status == 0 && ComputeMatrices();
}

// A ring with a unit of every type the writer defines: the round-trip ring, a rolled quadrupole, a quadrupole
// with a sextupole component, a vertical bend with its way back, monitors, correctors, markers and multipoles of
// every order (the skew quadrupole couples, so the ring's tunes are mode tunes).
inline int BuildEveryKindRing() {
    int i = BuildRoundTripRing();
    // Stronger QF keep the coupled ring away from its half-integer stop band.
    for (int j = 1; j <= i; ++j)
        if (UnitName[j] == "QF") QuadK[j] = -1.0;
    i = MarkerMonitorsCorrectors(i);
    QuadK[Unit(++i, "QR", "QUADR", 0.3)] = 0.2, RollAngle[i] = 0.15;
    QuadK[Unit(++i, "QS", "QUADR", 0.3)] = -0.1, SextK[i] = 2;
    SextK[Unit(++i, "SR", "SEXTU", 0.2)] = -1, RollAngle[i] = 0.2;
    BendAngleZ[Unit(++i, "BV", "SBEND", 0.2)] = 0.02, EdgeAngle1[i] = 0.01;
    Unit(++i, "D3", "DRIFT", 0.1);
    BendAngleZ[Unit(++i, "BVN", "SBEND", 0.2)] = -0.02, EdgeAngle2[i] = -0.01;
    for (int order : {1, -1, 2, -2, 3, -3, 4, -4, 5, -5}) {
        MultipoleOrder[Unit(++i, "MP" + std::string(order < 0 ? "S" : "N") + std::to_string(std::abs(order)), "MPOLE", 0)] = order;
        MultipoleKnL[i] = 0.01 / std::abs(order);
        Unit(++i, "D4", "DRIFT", 0.05);
    }
    return i;
}

// A coupled ring of eight FODO cells, 1 GeV protons: a skew quadrupole in the first cell, a rolled one in the
// fifth, and in the third a QF turned between two plane rotations.
inline int BuildSkewRing() {
    int i = 0;
    auto drifts = [&i](bool skew, const char* name, double k, double roll) {
        if (!skew) {
            Unit(++i, "D1", "DRIFT", 0.6);
            return;
        }
        Unit(++i, "D2", "DRIFT", 0.15);
        SkewQuadK[Unit(++i, name, "SKEWQ", 0.3)] = k, RollAngle[i] = roll;
        Unit(++i, "D2", "DRIFT", 0.15);
    };
    for (int c = 1; c <= 8; ++c) {
        if (c == 3) RollAngle[Unit(++i, "RP", "ROTPL", 0)] = 0.08;
        QuadK[Unit(++i, "QF", "QUADR", 0.4)] = -0.8;
        if (c == 3) RollAngle[Unit(++i, "RM", "ROTPL", 0)] = -0.08;
        drifts(c == 1, "SQ", 0.12, 0);
        BendAngleX[Unit(++i, "B", "SBEND", 2)] = 2 * Pi / 16;
        Unit(++i, "D1", "DRIFT", 0.6);
        QuadK[Unit(++i, "QD", "QUADR", 0.4)] = 0.7;
        drifts(c == 5, "ST", -0.1, 0.2);
        BendAngleX[Unit(++i, "B", "SBEND", 2)] = 2 * Pi / 16;
        Unit(++i, "D1", "DRIFT", 0.6);
    }
    LatticeName = "skewring";
    TreatedAs = "circular machine";
    ProtonBeam(1.0);
    return i;
}

// The coupled ring with a marker of 0.6 m in place of the first drift of the seventh cell, which the program's
// optics take as the drift.
inline int BuildMarkerRing() {
    const int n = BuildSkewRing();
    Unit(56, "MK", "MARK", 0.6);
    LatticeName = "markerring";
    return n;
}

// The coupled ring with a user's matrix, rolled by 0.1, in place of the first drift of the seventh cell: a drift
// of 0.6 m around a thin lens with normal and skew gradients and a kick per momentum deviation.
inline int BuildMatrixRing() {
    const int n = BuildSkewRing();
    const int i = 56;
    Unit(i, "MX", "MATRX", 0.6);
    RollAngle[i] = 0.1;
    AuxMatrixSets[1].Name = "MX";
    AuxMatrixSets[1].ShiftS = 0.6;  // laid out straight along its length
    const double a = 0.05, b = 0.03, d = 0.002, h = 0.3;  // lens [1/m], kick [rad], half length [m]
    // D(h) K D(h): x' -= a x + b z - d dp/p, z' -= b x - a z, with the path length -d x that keeps K symplectic;
    // l gains the drift's L / gamma^2 per dp/p.
    const double K[6][6] = {{1, 0, 0, 0, 0, 0}, {-a, 1, -b, 0, 0, d}, {0, 0, 1, 0, 0, 0},
                            {-b, 0, a, 1, 0, 0}, {-d, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}};
    const double gamma = 1 + KinEnergy[1] / RestMass;
    double D[6][6] = {{1, h, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, h, 0, 0},
                      {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, h / (gamma * gamma)}, {0, 0, 0, 0, 0, 1}};
    double T[6][6] = {}, M[6][6] = {};
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            for (int k = 0; k < 6; ++k) T[r][c] += K[r][k] * D[k][c];
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            for (int k = 0; k < 6; ++k) M[r][c] += D[r][k] * T[k][c];
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) AuxMatrixSets[1].Matrix[6 * r + c + 1] = M[r][c];
    LatticeName = "matrixring";
    return n;
}

// The same ring, its matrix's R56 lengthened by 0.05 m beyond the drift's L / gamma^2 (the path 0.05 m per dp/p
// shorter).
inline int BuildMatrixRingWithPathTerm() {
    const int n = BuildMatrixRing();
    AuxMatrixSets[1].Matrix[6 * 4 + 5 + 1] += 0.05;
    LatticeName = "matrixpath";
    return n;
}

// The coupled ring with members of one series that differ in what each unit holds of its own: QF rolled by 0.06
// in the second and fourth cells and by -0.04 in the seventh, the bends' faces with a fringe field but the second
// bend of the sixth cell without one at its exit, correctors CH with kicks of their own and cavities RF (no
// voltage) at phases of their own in place of drifts of the first and fifth cells. MAD-X's TWISS takes the kicks
// into its closed orbit, which moves its tunes (by 6e-8 for kicks of 1e-7 rad, 6e-13 for 1e-12): these kicks
// leave them to 1e-14.
inline int BuildSeriesVariantRing() {
    const int n = BuildSkewRing();
    int qf = 0, bends = 0, drifts = 0;
    for (int i = 1; i <= n; ++i) {
        if (UnitName[i] == "QF" && (++qf == 2 || qf == 4)) RollAngle[i] = 0.06;
        if (UnitName[i] == "QF" && qf == 7) RollAngle[i] = -0.04;
        if (UnitName[i] == "B") {
            HalfGap[i] = 0.03;
            SetFaceFringeInts(i, 0.5, ++bends == 12 ? 0.0 : 0.5);
        }
        if (UnitName[i] == "D1" && (++drifts == 2 || drifts == 3 || drifts == 18 || drifts == 19)) {
            const bool corrector = drifts == 2 || drifts == 18;
            Unit(i, corrector ? "CH" : "RF", corrector ? "HCORR" : "RFCAV", 0.6);
            if (corrector) KickMemory[2 * i - 1] = drifts == 2 ? 1e-14 : -2e-14;
            else RFFrequency[i] = 8, SyncPhase[i] = drifts == 3 ? 0.3 : -0.2;
        }
    }
    HoldKicksAs(TKickKind::Dipole);
    LatticeName = "seriesring";
    return n;
}

}  // namespace latticor::testing
