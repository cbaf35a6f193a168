// Writers of the settings file for the Customize, Pre-set and Reset menus.
#include "core/SettingsFile.h"

#include <cstdint>

#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/Startup.h"

namespace latticor {

const char* const ScreenColourKeys[17] = {
    "Screen background", "1st graph line", "2nd graph line", "3rd graph line", "4th graph line",
    "5th graph line",    "6th graph line", "7th graph line", "8th graph line", "General graph line",
    "Graph grid",        "Graph axis",     "Vacuum pipe",    "Lattice bar 1",  "Lattice bar 2",
    "Titles&labels",     "Other text"};

namespace {

TIniFile& Ini() {
    if (!SettingsIni) throw std::runtime_error("The settings file is not open.");
    return *SettingsIni;
}

void WriteReals(std::string_view section, std::initializer_list<std::pair<const char*, double>> values) {
    for (const auto& [key, value] : values) Ini().WriteFloat(section, key, value);
}

void WriteColour(std::string_view section, const char* key, std::uint32_t colour) {
    Ini().WriteInteger(section, key, int(colour & 0xFFFFFF));
}

}  // namespace

void WriteBeamDefaults() {
    TIniFile& ini = Ini();
    ini.Update([&] {
        ini.WriteString(SectionBeam, "Ion", IonName.view());
        ini.WriteInteger(SectionBeam, "Ion index no.", ParticleIndex);
        ini.WriteInteger(SectionBeam, "Charge no.", ChargeState);
        ini.WriteInteger(SectionBeam, "Neutron no.", NeutronCount);
        ini.WriteInteger(SectionBeam, "Mass no.", MassNumber);
        WriteReals(SectionBeam, {{"Rest mass [GeV]", RestMass},
                                 {"Beam current [A]", BeamCurrent},
                                 {"K.E.[GeV/u]", KinEnergy[1]},
                                 {"Distribution factor", SpChFormFactor}});
    });
}

void WriteTwissDefaults() {
    Ini().Update([&] {
        WriteReals(SectionTwiss, {{"Beta-x [m]", BetaX[1]},
                                  {"Alpha-x", AlphaX[1]},
                                  {"Beta-z [m]", BetaZ[1]},
                                  {"Alpha-z", AlphaZ[1]},
                                  {"Beta-y [m]", BetaLong[1]},
                                  {"Alpha-y", AlphaLong[1]},
                                  {"Dx [m]", DispX[1]},
                                  {"d(Dx)/dx", DispPrimeX[1]},
                                  {"Dz [m]", DispZ[1]},
                                  {"d(Dz)/dz", DispPrimeZ[1]},
                                  {"Emitt-x [pi mm mrad]", EmittanceX[1]},
                                  {"Emitt-z [pi mm mrad]", EmittanceZ[1]},
                                  {"Emitt-y [pi mm mrad]", EmittanceLong[1]},
                                  {"N sigma-x", SigmasX},
                                  {"N sigma-z", SigmasZ},
                                  {"N sigma-y", SigmasLong}});
    });
}

void WriteTrackingDefaults() {
    Ini().Update([&] {
        WriteReals(SectionTracking, {{"Horizontal position [m]", OrbitX[1]},
                                     {"Horizontal angle [rad]", OrbitX[2]},
                                     {"Vertical position [m]", OrbitZ[1]},
                                     {"Vertical angle [rad]", OrbitZ[2]},
                                     {"Lead/lag [m]", OrbitLong[1]},
                                     {"Average mom. deviation", OrbitLong[2]},
                                     {"Full momentum width", MomentumSpread[1]}});
    });
}

void WriteHalfWidthDefaults() {
    Ini().Update([&] {
        WriteReals(SectionHalfWidths, {{"Mag. dips/wigglers/helical dips [m]", ElemHalfWidthDipole},
                                       {"Mag. quads/helical quads/scatterers [m]", ElemHalfWidthQuad},
                                       {"Mag. sexts/skew quads [m]", ElemHalfWidthSext},
                                       {"All multipoles/correctors [m]", ElemHalfWidthThinLens},
                                       {"RF equipment [m]", ElemHalfWidthRF},
                                       {"Solenoid [m]", ElemHalfWidthSolenoid},
                                       {"Monitors [m]", ElemHalfWidthMonitor},
                                       {"Electric bends/deflectors [m]", ElemHalfWidthEBend},
                                       {"Electric quads/helical quads. [m]", ElemHalfWidthEQuad}});
    });
}

void WriteLineWidthDefaults() {
    TIniFile& ini = Ini();
    ini.Update([&] {
        ini.WriteInteger(SectionLines, "Graph lines [pixels]", GraphLineWidth);
        ini.WriteInteger(SectionLines, "Graph axes [pixels]", AxisLineWidth);
        ini.WriteInteger(SectionLines, "Grid lines [pixel]", GridLineWidth);
        ini.WriteInteger(SectionLines, "Chamber wall [pixel]", WallLineWidth);
        ini.WriteInteger(SectionLines, "Graph points [pixels]", PointSize);
    });
}

void WriteScreenColourDefaults() {
    Ini().Update([&] {
        for (int k = 0; k < ScreenColourItems; ++k)
            WriteColour(SectionScreenColours, ScreenColourKeys[k], *CurrentScreenColours()[k]);
    });
}

void WritePrintColourDefaults() {
    Ini().Update([&] {
        for (int k = 0; k < PrinterColourItems; ++k)
            WriteColour(SectionPrintColours, ScreenColourKeys[k + 1], *CurrentPrinterColours()[k]);
    });
}

void WriteScreenColourPreset(TColourPreset preset) {
    static constexpr std::uint32_t schemes[4][17] = {
        {0x000000, 0x00FFFF, 0xFFFF00, 0xFF00FF, 0xFFFFFF, 0x00FF00, 0x0000FF, 0x808000, 0x0080FF, 0xC0C0C0,
         0xC0C0C0, 0xFFFFFF, 0xFFFF00, 0xFFFFFF, 0x808080, 0xC0C0C0, 0xFFFFFF},
        {0x800000, 0x00FFFF, 0xFFFF00, 0xFF00FF, 0xFFFFFF, 0x00FF00, 0x0000FF, 0x808000, 0x0080FF, 0xC0C0C0,
         0xC0C0C0, 0xFFFFFF, 0xFFFF00, 0xFFFFFF, 0x808080, 0xC0C0C0, 0xFFFFFF},
        {0x004800, 0x00FFFF, 0xFFFF00, 0xFF00FF, 0xFFFFFF, 0x00FF00, 0x0000FF, 0xFF0000, 0x0080FF, 0xC0C0C0,
         0xC0C0C0, 0xFFFFFF, 0xFFFF00, 0xFFFFFF, 0x808080, 0x00FFFF, 0xFFFFFF},
        {0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x008000, 0x000080, 0x008080, 0x800080, 0x000000, 0x0080FF,
         0x000000, 0x000000, 0x808000, 0x000000, 0x808080, 0x000000, 0x000000}};
    const auto& scheme = schemes[int(preset)];
    Ini().Update([&] {
        for (int k = 0; k < 17; ++k) WriteColour(SectionScreenColours, ScreenColourKeys[k], scheme[k]);
    });
}

void EraseDefaultSections() {
    TIniFile& ini = Ini();
    ini.Update([&] {
        for (std::string_view s : {SectionBeam, SectionTwiss, SectionTracking, SectionHalfWidths, SectionScreenColours,
                                   SectionPrintColours})
            ini.EraseSection(s);
    });
}

}  // namespace latticor
