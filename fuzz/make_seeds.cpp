// Writes the seeds of the harnesses' corpora that no example or fixture provides, with the program's own
// writers where there is one: kick, momentum-kick and misalignment files of the example ring, particle and
// map files (free-form and with the count line the program writes), expressions, notebook blocks and files, settings files and typed numbers. Run by hand when a
// format changes:
//   build-fuzz/fuzz/make_seeds fuzz/corpus
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/Globals.h"
#include "core/KickFiles.h"
#include "core/KickMemoryKind.h"
#include "core/ParticleFiles.h"
#include "core/SettingsFile.h"
#include "core/Startup.h"

using namespace latticor;

namespace {

std::string root;

void Put(const std::string& harness, const std::string& name, const std::string& text) {
    std::ofstream(root + "/" + harness + "/" + name, std::ios::binary) << text;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A kick-type file written by the program, with the selector byte of the kick harnesses in front.
template <class Write>
void PutWritten(const std::string& harness, const std::string& name, char selector, Write write) {
    const std::string tmp = root + "/.seed";
    int status = 0;
    write(tmp, status);
    if (status != 0) std::fprintf(stderr, "%s: status %d\n", name.c_str(), status);
    Put(harness, name, std::string(1, selector) + Slurp(tmp));
    std::remove(tmp.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <corpus directory>\n");
        return 2;
    }
    root = argv[1];
    fuzz::StartUp();
    fuzz::LoadBaseLattice(fuzz::ExamplesDir() + "/fodo-ring.lat");
    for (int i = 1; i <= UnitCount; ++i) {
        KickMemory[2 * i - 1] = 1e-4 * (i % 7);
        KickMemory[2 * i] = -2e-4 * (i % 5);
        MomentumKickMemory[i] = 1e-3 * (i % 3);
        MisalignX[i] = 1e-3 * (i % 4);
        MisalignZ[i] = -1e-3 * (i % 6);
        MisalignXAngle[i] = 2e-4;
        MisalignZAngle[i] = -3e-4;
        MisalignTilt[i] = 1e-2 * (i % 2);
    }
    const char* kinds[] = {"dipole", "quad", "skew"};
    const TKickKind kickKinds[] = {TKickKind::Dipole, TKickKind::Quad, TKickKind::Skew};
    for (int k = 0; k < 3; ++k) {
        const PosPairTable held = KickMemory;
        GiveKickMemoryTo(kickKinds[k]);
        KickMemory = held;
        PutWritten("kick", std::string(kinds[k]) + ".kck", char(k), WriteKickFile);
    }
    PutWritten("momentum_kick", "ring.dpk", 0, WriteMomentumKickFile);
    PutWritten("misalign", "ring.mis", 0, WriteMisalignFile);

    // The selector byte: 0 an empty store, 1 a store with three places left.
    Put("particle", "three.pnt", std::string(1, 0) + "1e-3 0 -2e-3 1e-4 0 255\n0 0 0 0 1e-3 65280\n"
                                                    "-1.5E-3 2.5e-4 0 0 -2e-3 $800000\n");
    Put("particle", "full.pnt", std::string(1, 1) + "1 2 3 4 5 6\n1 2 3 4 5 6\n1 2 3 4 5 6\n1 2 3 4 5 6\n");
    Put("map", "points.map", std::string(1, 0) + "1e-3 0 2e-3 0 0 0 0 0 0 0\n-1e-3 1e-4 0 -2e-4 1 2 3 4 5 6\n");
    // As the program writes them: the count first.
    Put("particle", "counted.pnt",
        std::string(1, 0) + ParticleFileHeadLine(2) + "\r\n 1.00000000000000E-0003, 0.00000000000000E+0000,"
                            "-2.00000000000000E-0003, 1.00000000000000E-0004, 5.00000000000000E-0002,65535,\r\n"
                            " 0.00000000000000E+0000, 0.00000000000000E+0000, 0.00000000000000E+0000,"
                            " 0.00000000000000E+0000,-2.50000000000000E+0000,8388608,\r\n");
    Put("map", "counted.map",
        std::string(1, 0) + MapFileHeadLine(1) + "\r\n 1.00000000000000E-0003, 0.00000000000000E+0000,"
                            " 2.00000000000000E-0003, 0.00000000000000E+0000, 1.00000000000000E-0003,"
                            " 0.00000000000000E+0000, 2.00000000000000E-0003, 0.00000000000000E+0000,"
                            " 1.00000000000000E-0006, 4.00000000000000E-0006,\r\n");

    const std::vector<std::string> numeric = {"1+2*3", "=(1.5e-3+PI)/2", "SQRT(2)^3", "BX(12)*L(3)", "-SIN(0.5)",
                                              "EXP(LN(4))", "1/0", "((2)", "ARCTAN(1)*4", "BZ(1)+DX(2)-AX(3)"};
    for (std::size_t k = 0; k < numeric.size(); ++k) Put("expression", "e" + std::to_string(k), numeric[k]);
    const std::vector<std::string> madx = {"1+2*3", "KQF*L.QD", "2^-3", "sqrt(abs(-4))/twopi", "1.5e-3*raddeg",
                                           "log10(100)+exp(1)", "asin(2)", "(1+(2*(3-BAD)))", "BIG*BIG",
                                           "sinh(1)-cosh(1)+tanh(1)", "-(-(-KQF))"};
    for (std::size_t k = 0; k < madx.size(); ++k) Put("madx_expression", "m" + std::to_string(k), madx[k]);
    // The count byte, the stamp line, the title line, then the notebook.
    Put("notebook", "block",
        std::string(1, 3) + "12:34:56\nQUADRUPOLE\nnotes\n12:34:56\nSEXTUPOLE\nL = 1\n12:34:56\nQUADRUPOLE\n"
                            "L = 0.5\nK = -1.2\nname\n");
    Put("notebook", "short", std::string(1, 5) + " 01:02:03 \ntitle\n01:02:03\ntitle\nA = 1\n");
    Put("notebook", "bad", std::string(1, 1) + "1:2\nx\n1:2\nx\n");

    // The settings file as the program writes it, and one with a bad value in each kind of section.
    const std::string ini = root + "/settings/Latticor.ini";
    std::remove(ini.c_str());
    SettingsIni = std::make_unique<TIniFile>(ini);
    // The defaults at start-up are within the reader's ranges, so every section is written.
    for (std::string (*write)() : {WriteBeamDefaults, WriteTwissDefaults, WriteTrackingDefaults,
                                   WriteHalfWidthDefaults, WriteLineWidthDefaults})
        if (!write().empty()) return 1;
    WriteScreenColourDefaults();
    WritePrintColourDefaults();
    SettingsIni.reset();
    Put("settings", "bad-values.ini", "[Default beam]\r\nIon=x\r\nIon index no.=1e3\r\nCharge no.=\r\n"
                                      "Neutron no.=0\r\nMass no.=1\r\nRest mass [GeV]=nan\r\n"
                                      "Beam current [A]=-inf\r\nK.E.[GeV/u]=1e999\r\nDistribution factor= 1 \r\n"
                                      "[Line thicknesses]\r\nGraph lines [pixels]=99999999999\r\na=1\r\nb=2\r\n"
                                      "c=3\r\nd\r\n[Recently-used files]\r\nFile0=/tmp/a.lat\r\n");
    const std::vector<std::string> typed = {"1.5", " -2.5e-3 ", "+7", "1e400", "nan", "-Infinity", "0x10",
                                            "1,5", "12", "  ", "4.9e-324"};
    for (std::size_t k = 0; k < typed.size(); ++k) Put("typed_number", "t" + std::to_string(k), typed[k]);
    Put("notebook_file", "crlf.txt", "Notes\r\nline 2\r\n\r\nlast");
    Put("notebook_file", "mixed.txt", "a\rb\nc\r\n\n");
    return 0;
}
