// Every kind of file the program writes, holding the extreme values the program itself can produce, reads back
// whole and equal: lattice files (with the orbit path of a rebuilt magnet), kick, momentum-kick and misalignment
// files, particle and map files, the temporary stores and stored graphs, MAD-X files and notebook files.
#include <bit>
#include <cfloat>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "beam/Kinematics.h"
#include "core/FileTestSupport.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/GraphStore.h"
#include "core/KickFiles.h"
#include "core/KickMemoryKind.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "core/OrbitAxis.h"
#include "core/ParticleFiles.h"
#include "core/Reset.h"
#include "core/ShellServices.h"
#include "core/TempStore.h"
#include "core/UnitRow.h"
#include "exchange/LoadMadX.h"
#include "exchange/WritMAD8.h"
#include "frame/Notebook.h"
#include "platform/Testing.h"
#include "tracking/MapTurn.h"
#include "tracking/ParticleFileWriter.h"

namespace latticor::testing {
namespace {

// Values of at most 15 significant digits, which the files' reals hold exactly, from the largest finite ones down
// to the smallest subnormal one.
const double Extremes[] = {1.5e300, -2.25e-300, 1.79769313486231e308, -1.79769313486231e308, 4.94065645841247e-324,
                           2.2250738585072e-308, -123456789012345.0, 0.1, -7.5e-12, 1.0 / 1024};
double Extreme(int k) { return Extremes[static_cast<std::size_t>(k) % std::size(Extremes)]; }

// The values of the tables of one role at rows first..last, both elements of a pair table.
std::vector<std::string> RowValues(RowRole role, int first, int last) {
    std::vector<std::string> v;
    ForEachRowTable([&](const auto& t, RowRole r) {
        if (r != role) return;
        using T = std::remove_cvref_t<decltype(t)>;
        // Each value exactly: a real by its bits.
        const auto add = [&v](const auto& x) {
            using X = std::remove_cvref_t<decltype(x)>;
            if constexpr (std::is_floating_point_v<X>) v.push_back(std::to_string(std::bit_cast<std::uint64_t>(x)));
            else if constexpr (std::is_arithmetic_v<X>) v.push_back(std::to_string(x));
            else v.emplace_back(x.view());
        };
        for (int i = first; i <= last; ++i) {
            if constexpr (IsPairTable<T>) {
                add(t[2 * i - 1]);
                add(t[2 * i]);
            } else {
                add(t[i]);
            }
        }
    });
    return v;
}

class RoundTripTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        ScreenColourBackground = 0x800000;
    }
};

// A lattice of every kind of parameter record, each field that its type's record carries at an extreme value,
// names and aliases at their full length with 8-bit characters, the beam at the emittance limit and a notebook of
// 120,000 lines with one as long as the notebook takes.
void BuildExtremeLattice() {
    const char* types[] = {"QUADR", "SBEND", "RFCAV", "SOLEN", "MPOLE", "THINQ",
                           "SKEWQ", "EBEND", "EQUAD", "EPOLE", "DRIFT", "HVPU"};
    int k = 0;
    for (const char* type : types) {
        const int i = ++UnitCount;
        CopyUnitRow(i, 0);
        UnitType[i] = type;
        UnitName[i] = std::string(11, static_cast<char>('A' + i)) + "\xE9";
        UnitAlias[i] = std::string(29, 'a') + "\xFC";
        // The lengths the lattice check takes, from the shortest to the longest.
        UnitLength[i] = i == 1 ? 1e6 : i == 2 ? 1e-150 : i * 0.25;
        const std::string_view t = type;
        if (t == "THINQ") ThinQuadKL[i] = Extreme(k++);
        else if (t == "MPOLE") MultipoleKnL[i] = Extreme(k++), MultipoleOrder[i] = -5;
        else if (t == "EPOLE") EMultipoleKnL[i] = Extreme(k++), MultipoleOrder[i] = 5;
        else if (t == "SKEWQ") SkewQuadK[i] = Extreme(k++);
        else if (t == "SOLEN") SolenoidK[i] = Extreme(k++), SolenoidEnd1[i] = -999, SolenoidEnd2[i] = 2;
        else if (t == "EBEND") EBendAngleX[i] = Extreme(k++), EBendAngleZ[i] = Extreme(k++);
        else if (t == "EQUAD") EQuadK[i] = Extreme(k++);
        else if (t == "RFCAV")
            RFVoltage[i] = Extreme(k++), SyncPhase[i] = Extreme(k++), CavityMode[i] = 1, RFFrequency[i] = Extreme(k++);
        else
            for (PosTable* p : {&BendAngleX, &BendAngleZ, &EdgeAngle1, &EdgeAngle2}) (*p)[i] = Extreme(k++);
        QuadK[i] = Extreme(k++);
        SextK[i] = Extreme(k++);
        WallsX[2 * i - 1] = -Extreme(k++);
        WallsX[2 * i] = Extreme(k++);
        WallsZ[2 * i - 1] = -1e3;
        WallsZ[2 * i] = 1e3;
        ChamberShape1[i] = 'E', ChamberShape2[i] = 'D', ChamberShape3[i] = 'R', ChamberShape4[i] = 'E';
        HalfGap[i] = Extreme(k++);
        FringeInt[i] = Extreme(k++);
        VaneModulation[i] = Extreme(k++);
        RollAngle[i] = Extreme(k++);
        UnitGroupCode[i] = 2147483647;
        NormalisedDef[i] = i % 2 == 0;
        // The bend as a lattice rebuilt about an off-axis orbit leaves it, with the orbit's path through it, its
        // values at the ends of the ranges the program's orbits give (AxisPathValueOutOfRange).
        if (t == "SBEND") {
            // With an exit face of its own, which the file keeps behind the path.
            SetFaceFringeInts(i, FringeInt[i], Extreme(k++));
            const double path[9] = {MaxAxisOffset, -MaxAxisOffset, -MaxAxisSlope, MaxAxisSlope, -MinAxisAngle,
                                    LongestUnitLength, 1.5707963267, -1.5707963267, 1 / MaxAxisMomentumFactor};
            for (std::size_t v = 0; v < 9; ++v) *AxisPathSlots(i)[v] = path[v];
            // Across the bend plane too, as a path that leaves the magnet's mid-plane has it.
            const double across[5] = {-MaxAxisOffset, MaxAxisOffset, MaxAxisSlope, -MaxAxisSlope, -3.14159265};
            for (std::size_t v = 0; v < 5; ++v) *AxisAcrossSlots(i)[v] = across[v];
            TieAxisPathToRow(i);
        }
    }
    LatticeName = "extremes";
    UserTitle = std::string(68, 't') + "\xE4";
    LatticeChecked = true;
    EmittanceX[1] = EmittanceZ[1] = EmittanceLong[1] = MaxEmittance;
    MomentumOffset[1] = 12.5;
    KinEnergy[1] = 1.5e300;
    NotebookLines.assign(120000, "");
    for (std::size_t n = 0; n < NotebookLines.size(); n += 7) NotebookLines[n] = "12:00:00 Beta-x = " + FloatToStr(1e300);
    NotebookLines[3] = std::string(MaxNotebookLineLength, '\xE9');
    NotebookLines.back() = "last";
}

TEST_F(RoundTripTest, LatticeFilesReadBackWholeAndEqual) {
    BuildExtremeLattice();
    const int n = UnitCount;
    const std::vector<std::string> units = RowValues(RowRole::UnitData, 1, n);
    const std::vector<std::string> paths = RowValues(RowRole::UnitInput, 1, n);
    const std::vector<std::string> notebook = NotebookLines;
    SaveFormat = 4.0;
    int status = -1;
    WriteLatticeFile(Path("x.lat"), status, false, 0);
    ASSERT_EQ(status, 0);
    ResetLatticeData(0, false);
    NotebookLines.clear();
    ReadLatticeFile(Path("x.lat"), status, false);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(UnitCount, n);
    EXPECT_EQ(RowValues(RowRole::UnitData, 1, n), units);
    EXPECT_EQ(RowValues(RowRole::UnitInput, 1, n), paths) << "the orbit path of the rebuilt bend";
    EXPECT_EQ(UserTitle.str(), std::string(68, 't') + "\xE4");
    EXPECT_EQ(EmittanceX[1], MaxEmittance);
    EXPECT_EQ(EmittanceLong[1], MaxEmittance);
    EXPECT_EQ(MomentumOffset[1], 12.5);
    EXPECT_EQ(KinEnergy[1], 1.5e300);
    EXPECT_TRUE(NotebookLines == notebook) << "the notebook, every line whole";
}

// The kicks of every unit and of the lattice exit, the momentum kicks and the five misalignments.
TEST_F(RoundTripTest, KickMomentumKickAndMisalignmentFilesReadBackWholeAndEqual) {
    UnitCount = 40;
    GiveKickMemoryTo(TKickKind::Skew);
    for (int k = 1; k <= 2 * UnitCount + 2; ++k) KickMemory[k] = Extreme(k);
    for (int i = 1; i <= UnitCount; ++i) {
        MomentumKickMemory[i] = Extreme(i + 3);
        MisalignX[i] = Extreme(i), MisalignZ[i] = Extreme(i + 1), MisalignXAngle[i] = Extreme(i + 2);
        MisalignZAngle[i] = Extreme(i + 4), MisalignTilt[i] = Extreme(i + 5);
    }
    const std::vector<std::string> input = RowValues(RowRole::UnitInput, 1, UnitCount + 1);
    int status = -1, code = 0;
    WriteKickFile(Path("x.kck"), status);
    ASSERT_EQ(status, 0);
    WriteMomentumKickFile(Path("x.dpk"), status);
    ASSERT_EQ(status, 0);
    WriteMisalignFile(Path("x.mis"), status);
    ASSERT_EQ(status, 0);
    for (int k = 1; k <= 2 * UnitCount + 2; ++k) KickMemory[k] = 9.0;
    for (PosTable* t : {&MomentumKickMemory, &MisalignX, &MisalignZ, &MisalignXAngle, &MisalignZAngle, &MisalignTilt})
        for (int i = 1; i <= UnitCount; ++i) (*t)[i] = 9.0;
    ReadKickFile(Path("x.kck"), status, code);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(code, KickCodeSkew);
    ReadMomentumKickFile(Path("x.dpk"), status, code);
    EXPECT_EQ(status, 0);
    ReadMisalignFile(Path("x.mis"), status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(RowValues(RowRole::UnitInput, 1, UnitCount + 1), input);
}

// A full store of particles as tracking leaves them: beyond the 0.04 of the particle dialog, lost ones with any
// deviation, the largest coordinates; and the map file of 2200 turns.
TEST_F(RoundTripTest, ParticleAndMapFilesReadBackWholeAndEqual) {
    for (int i = 1; i <= MaxParticles; ++i) {
        ParticleX[2 * i - 1] = Extreme(i), ParticleX[2 * i] = Extreme(i + 1);
        ParticleZ[2 * i - 1] = Extreme(i + 2), ParticleZ[2 * i] = Extreme(i + 3);
        const bool lost = i % 5 == 0;
        ParticleInfo[i] = {lost ? -3.0 : i % 3 == 0 ? 12.5 : -0.999, lost ? int(0x800000) : 0x00FFFF + i};
    }
    const std::vector<double> x(ParticleX.begin(), ParticleX.end()), z(ParticleZ.begin(), ParticleZ.end());
    std::vector<TParticleInfo> info(ParticleInfo.begin(), ParticleInfo.end());
    ASSERT_EQ(WriteParticleFile(Path("x.pnt"), MaxParticles), 0);
    ParticleX.Fill(0);
    ParticleZ.Fill(0);
    int count = 0, live = 0, status = -1;
    ReadParticleFile(Path("x.pnt"), count, live, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(count, MaxParticles);
    EXPECT_EQ(live, MaxParticles - MaxParticles / 5);
    EXPECT_TRUE(std::vector<double>(ParticleX.begin(), ParticleX.end()) == x);
    EXPECT_TRUE(std::vector<double>(ParticleZ.begin(), ParticleZ.end()) == z);
    for (int i = 1; i <= MaxParticles; ++i) {
        ASSERT_EQ(ParticleInfo[i].MomentumDeviation, info[static_cast<std::size_t>(i - 1)].MomentumDeviation) << i;
        ASSERT_EQ(ParticleInfo[i].Colour, info[static_cast<std::size_t>(i - 1)].Colour) << i;
    }

    UnitCount = 3;
    ExtraRowsFirst = 5;
    BetaX[5] = BetaZ[5] = 2.5;
    for (int k = 1; k <= MaxMapPoints; ++k)
        MapPoints[k] = {Extreme(k), Extreme(k + 1), Extreme(k + 2), Extreme(k + 3), 0};
    ASSERT_EQ(WriteMapFile(Path("x.map"), MaxMapPoints), 0);
    count = live = 0;
    ReadMapFile(Path("x.map"), count, live, 0.0125, status);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(count, MaxMapPoints);
    for (int k = 1; k <= MaxMapPoints; ++k) {
        const TMapPoint& m = MapPoints[k];
        ASSERT_EQ(ParticleX[2 * k - 1], m.X) << k;
        ASSERT_EQ(ParticleX[2 * k], m.XP) << k;
        ASSERT_EQ(ParticleZ[2 * k - 1], m.Z) << k;
        ASSERT_EQ(ParticleZ[2 * k], m.ZP) << k;
        ASSERT_EQ(ParticleInfo[k].MomentumDeviation, 0.0125) << k;
    }
}

// A whole-row store of the extreme lattice, an orbit store, and a stored Twiss graph.
TEST_F(RoundTripTest, StoresAndStoredGraphsReadBackWholeAndEqual) {
    BuildExtremeLattice();
    const int n = UnitCount;
    for (int k = 1; k <= 2 * (n + 1); ++k) {
        OrbitX[k] = Extreme(k);
        OrbitZ[k] = Extreme(k + 5);
    }
    PosTable* const twiss[] = {&BetaX, &BetaZ, &AlphaX, &AlphaZ, &BetaLong, &AlphaLong, &DispX, &DispZ, &DispPrimeX,
                               &DispPrimeZ};
    for (int i = 1; i <= n + 1; ++i)
        for (int t = 0; t < 10; ++t) (*twiss[t])[i] = Extreme(i + t);
    const std::vector<std::string> units = RowValues(RowRole::UnitData, 1, n);
    const std::vector<std::string> paths = RowValues(RowRole::UnitInput, 1, n);
    int status = 0, count = 0;
    SaveTempTables(status, 100, 101, n);
    ASSERT_EQ(status, StatusStoreOk);
    SaveTempTables(status, 190, 191, n + 1);
    ASSERT_EQ(status, StatusStoreOk);
    SaveTempGraph(status, 400, 401, n + 1, 1, n + 1, Extreme(0), Extreme(1), Extreme(2), Extreme(3), Extreme(4),
                  Extreme(5), Extreme(6), Extreme(7), Extreme(8), true);
    ASSERT_EQ(status, StatusStoreOk);
    for (int i = 1; i <= MaxPositions; ++i) {
        CopyUnitRow(i, 0);
        ZeroRowPart(i, RowRole::Result);
    }
    LoadTempTables(status, 100, 101, count, 1);
    ASSERT_EQ(status, StatusStoreOk);
    EXPECT_EQ(count, n);
    EXPECT_EQ(RowValues(RowRole::UnitData, 1, n), units);
    EXPECT_EQ(RowValues(RowRole::UnitInput, 1, n), paths) << "the orbit path of the rebuilt bend";
    for (int i = 1; i <= n; ++i) ClearAxisPath(i);
    LoadTempTables(status, 190, 191, count, 1);
    ASSERT_EQ(status, StatusStoreOk);
    EXPECT_EQ(RowValues(RowRole::UnitInput, 1, n), paths) << "the orbit path of the rebuilt bend";
    int first = 0, last = 0;
    double hw[9] = {};
    bool flag = false;
    LoadTempGraph(status, 400, 401, 0, count, first, last, hw[0], hw[1], hw[2], hw[3], hw[4], hw[5], hw[6], hw[7],
                  hw[8], flag, 1);
    ASSERT_EQ(status, StatusStoreOk);
    EXPECT_EQ(count, n + 1);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(hw[k], Extreme(k)) << k;
    EXPECT_TRUE(flag);
    for (int k = 1; k <= 2 * (n + 1); ++k) {
        EXPECT_EQ(OrbitX[k], Extreme(k)) << k;
        EXPECT_EQ(OrbitZ[k], Extreme(k + 5)) << k;
    }
    for (int i = 1; i <= n + 1; ++i)
        for (int t = 0; t < 10; ++t) EXPECT_EQ((*twiss[t])[i], Extreme(i + t)) << i << " " << t;
}

// A MAD-X file of drifts and quadrupoles at the longest and shortest lengths and the strongest gradients the
// numbers hold gives the same units back.
TEST_F(RoundTripTest, MadxFilesReadBackWholeAndEqual) {
    const double lengths[] = {1e6, 1e-150, 0.5, 123456.789012345};
    const double gradients[] = {1.5e300, -2.25e-300, 0.125, -123456789012345.0};
    for (int k = 0; k < 4; ++k) {
        int i = ++UnitCount;
        CopyUnitRow(i, 0);
        UnitName[i] = "D" + std::to_string(k), UnitType[i] = "DRIFT", UnitLength[i] = lengths[k];
        i = ++UnitCount;
        CopyUnitRow(i, 0);
        UnitName[i] = "Q" + std::to_string(k), UnitType[i] = "QUADR", UnitLength[i] = lengths[3 - k];
        QuadK[i] = gradients[k];
    }
    LatticeName = "extremes";
    TMadxFileResult w;
    MADFile(false, "12:00:00", w);
    ASSERT_EQ(w.Status, 0);
    std::string text;
    for (const std::string& l : w.FileLines) text += l + "\r\n";
    WriteAll(Path("x.madx"), text);
    ResetAllTables();
    TMadxDecodeResult r;
    ASSERT_EQ(LoadMadxFile(Path("x.madx"), false, r), 0);
    ASSERT_FALSE(r.Refused);
    ASSERT_EQ(UnitCount, 8);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(UnitLength[2 * k + 1], lengths[k]) << k;
        EXPECT_EQ(UnitLength[2 * k + 2], lengths[3 - k]) << k;
        EXPECT_EQ(QuadK[2 * k + 2], gradients[k]) << k;
    }
}

// The beams that MAD-X files give (its positron and antiproton, ions by their mass and charge, the writer's name
// of an ion) read back whole through the lattice file and through the MAD-X file the program writes.
TEST_F(RoundTripTest, BeamsOfMadxFilesReadBackWholeThroughBothFiles) {
    struct TBeam {
        std::string Name;
        int Index = 0, Charge = 0, Sign = 0, Neutrons = 0, A = 0;
        double Mass = 0, Energy = 0;
    };
    const auto beamNow = [] {
        return TBeam{IonName.str(), ParticleIndex, ChargeState, ChargeSign, NeutronCount, MassNumber, RestMass,
                     KinEnergy[1]};
    };
    const auto expectSame = [](const TBeam& a, const TBeam& b, const std::string& what) {
        EXPECT_EQ(a.Name, b.Name) << what;
        EXPECT_EQ(a.Index, b.Index) << what;
        EXPECT_EQ(a.Charge, b.Charge) << what;
        EXPECT_EQ(a.Sign, b.Sign) << what;
        EXPECT_EQ(a.Neutrons, b.Neutrons) << what;
        EXPECT_EQ(a.A, b.A) << what;
        EXPECT_EQ(a.Mass, b.Mass) << what;
        // the MAD-X file carries PC to 15 digits
        ExpectClose(a.Energy, b.Energy, 1e-14, 0, what + ": kinetic energy per nucleon");
    };
    const char* statements[] = {"beam, particle=positron, energy=2.86;", "beam, particle=antiproton, pc=3;",
                                "beam, mass=11.177929, energy=16.337929, charge=6;",
                                "beam, particle=U14C_6_, mass=13.04, charge=6, pc=2;",
                                "beam, particle=ion, mass=193.6872729, charge=54, pc=1000;"};
    for (const char* statement : statements) {
        ResetAllTables();
        TMadxDecodeResult r;
        DecodeMadxFile(std::string(statement) + "\nd: drift, l=1;\nl: line=(d);\n", false, r);
        ASSERT_EQ(r.BeamItems, 2) << statement;
        const TBeam read = beamNow();

        LatticeChecked = true;  // the beam block goes with a checked lattice
        SaveFormat = 4.0;
        int status = -1;
        WriteLatticeFile(Path("beam.lat"), status, false, 0);
        ASSERT_EQ(status, 0);
        ResetAllTables();
        ReadLatticeFile(Path("beam.lat"), status, false);
        ASSERT_EQ(status, 0);
        ParticleKinematics(KinEnergy[1], Momentum[1], true);  // as the main window completes an opened lattice
        expectSame(beamNow(), read, std::string(statement) + " through the lattice file");

        LatticeName = "beam";
        TMadxFileResult w;
        MADFile(false, "12:00:00", w);
        ASSERT_EQ(w.Status, 0);
        std::string text;
        for (const std::string& l : w.FileLines) text += l + "\r\n";
        ResetAllTables();
        DecodeMadxFile(text, false, r);
        ASSERT_EQ(r.BeamItems, 2) << statement;
        expectSame(beamNow(), read, std::string(statement) + " through the MAD-X file");
    }
}

// The notebook's own file: what its Save writes, its Open takes whole.
TEST_F(RoundTripTest, NotebookFilesReadBackWholeAndEqual) {
    Session session;
    auto notebook = MakeForm<TNotebookWnd>(nullptr);
    NotebookLines.assign(120000, "");
    for (std::size_t n = 0; n < NotebookLines.size(); n += 3) NotebookLines[n] = "note " + std::to_string(n) + " \xE9";
    NotebookLines[5] = std::string(MaxNotebookLineLength, 'x');
    NotebookLines.back() = "last";
    const std::vector<std::string> lines = NotebookLines;
    notebook->SyncFromLines();
    session.AnswerFileDialog(Path("notes.txt"));
    ASSERT_TRUE(ClickMenu(*notebook->SaveAsFile));
    NotebookLines = {"other"};
    notebook->SyncFromLines();
    session.AnswerFileDialog(Path("notes.txt"));
    ASSERT_TRUE(ClickMenu(*notebook->OpenFile));
    EXPECT_TRUE(session.Messages().empty());
    EXPECT_TRUE(NotebookLines == lines);
}

}  // namespace
}  // namespace latticor::testing
