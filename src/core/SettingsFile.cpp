// Writers of the settings file for the Customize, Pre-set and Reset menus.
#include "core/SettingsFile.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/SettingRanges.h"
#include "core/Startup.h"

namespace latticor {

// Stores the current beam, optics, tracking, drawing and colour values as defaults in sections of
// the settings file, and erases such sections again. Numeric groups become lines of key, text and
// range, which WriteSection checks together before it writes any of them; an empty return means
// the section was written, other text lists the refusals. Colours skip that check and go through
// WriteColour. The order of these keys matters, since the colour writers pair them by index with
// the current colours and the preset tables.
const char* const ScreenColourKeys[17] = {
    "Screen background", "1st graph line", "2nd graph line", "3rd graph line", "4th graph line",
    "5th graph line",    "6th graph line", "7th graph line", "8th graph line", "General graph line",
    "Graph grid",        "Graph axis",     "Vacuum pipe",    "Lattice bar 1",  "Lattice bar 2",
    "Titles&labels",     "Other text"};

namespace {

// Throws std::runtime_error when SettingsIni is null, so the writers need it set beforehand.
// WriteSection calls this only after its checks, so refused values are still reported when no file
// is open.
TIniFile& Ini() {
    if (!SettingsIni) throw std::runtime_error("The settings file is not open.");
    return *SettingsIni;
}

// One line of a section: its key, the text written and the range the reader takes it in (none for a text).
struct TSettingLine {
    const char* Key;
    std::string Text;
    // Null makes WriteSection skip the check. Otherwise this is a borrowed address, so the range
    // must outlive the line, as the namespace-scope constants do.
    const TSettingRange* Range;
    // Selects IntegerFault instead of RealFault; it has no effect when Range is null.
    bool Whole;  // a whole number
};

// The value is turned into text here, once, so the text that is checked is the same text that is
// written, rounding included.
TSettingLine RealLine(const char* key, double value, const TSettingRange& range) {
    return {key, TIniFile::FloatText(value), &range, false};
}
TSettingLine IntegerLine(const char* key, int value, const TSettingRange& range) {
    return {key, std::to_string(value), &range, true};
}

// Writes the lines of a section in their order when the reader takes every one of them back, and then returns
// empty; otherwise writes nothing and returns the lines it would refuse, each with its range.
std::string WriteSection(std::string_view section, const std::vector<TSettingLine>& lines) {
    // Refusals are gathered over the whole section instead of stopping at the first, so the user
    // can correct them together.
    std::string refused;
    for (const TSettingLine& l : lines) {
        if (!l.Range) continue;
        double real = 0;
        int whole = 0;
        // Only the fault matters here; the parsed numbers in real and whole are dropped.
        const TValueFault f = l.Whole ? IntegerFault(l.Text, *l.Range, whole) : RealFault(l.Text, *l.Range, real);
        if (f == TValueFault::None) continue;
        // A mass number of 0 gives "Mass no. = 0: must be from 1 to 500." Further refusals follow
        // on lines of their own, with no line break after the last.
        refused += (refused.empty() ? "" : "\r\n") + std::string(l.Key) + " = " + l.Text +
                   (f == TValueFault::TooSmall ? ": too close to 0 to compute with." : ": must be " + l.Range->Text() + ".");
    }
    // Leaving before the first write keeps the section's former values together; one bad line
    // holds back the good ones too.
    if (!refused.empty()) return refused;
    TIniFile& ini = Ini();
    ini.Update([&] {
        for (const TSettingLine& l : lines) ini.WriteString(section, l.Key, l.Text);
    });
    return {};
}

void WriteColour(std::string_view section, const char* key, std::uint32_t colour) {
    // The mask keeps the low 24 bits, so the conversion to int cannot turn negative: 0xFF00FFFF is
    // stored as 65535.
    Ini().WriteInteger(section, key, int(colour & 0xFFFFFF));
}

}  // namespace

// The ion name has no range and cannot be refused itself, but it is not written if a number fails.
// A charge state of 0 lies between -200 and 200 and still blocks the section, because that range
// leaves out 0.
std::string WriteBeamDefaults() {
    return WriteSection(SectionBeam, {{"Ion", IonName.str(), nullptr, false},
                                      IntegerLine("Ion index no.", ParticleIndex, ParticleIndexRange),
                                      IntegerLine("Charge no.", ChargeState, ChargeStateRange),
                                      IntegerLine("Neutron no.", NeutronCount, NeutronCountRange),
                                      IntegerLine("Mass no.", MassNumber, MassNumberRange),
                                      RealLine("Rest mass [GeV]", RestMass, RestMassRange),
                                      RealLine("Beam current [A]", BeamCurrent, BeamCurrentRange),
                                      RealLine("K.E.[GeV/u]", KinEnergy[1], KinEnergyRange),
                                      RealLine("Distribution factor", SpChFormFactor, FormFactorRange)});
}

// Takes element 1 of each optics table. The beta functions, the sigma counts and the x and z
// emittances must be above 0, while the y emittance may be exactly 0.
std::string WriteTwissDefaults() {
    return WriteSection(SectionTwiss, {RealLine("Beta-x [m]", BetaX[1], BetaRange),
                                       RealLine("Alpha-x", AlphaX[1], AlphaRange),
                                       RealLine("Beta-z [m]", BetaZ[1], BetaRange),
                                       RealLine("Alpha-z", AlphaZ[1], AlphaRange),
                                       RealLine("Beta-y [m]", BetaLong[1], BetaRange),
                                       RealLine("Alpha-y", AlphaLong[1], AlphaRange),
                                       RealLine("Dx [m]", DispX[1], DispersionRange),
                                       RealLine("d(Dx)/dx", DispPrimeX[1], DispersionSlopeRange),
                                       RealLine("Dz [m]", DispZ[1], DispersionRange),
                                       RealLine("d(Dz)/dz", DispPrimeZ[1], DispersionSlopeRange),
                                       RealLine("Emitt-x [pi mm mrad]", EmittanceX[1], EmittanceRange),
                                       RealLine("Emitt-z [pi mm mrad]", EmittanceZ[1], EmittanceRange),
                                       RealLine("Emitt-y [pi mm mrad]", EmittanceLong[1], LongEmittanceRange),
                                       RealLine("N sigma-x", SigmasX, SigmaCountRange),
                                       RealLine("N sigma-z", SigmasZ, SigmaCountRange),
                                       RealLine("N sigma-y", SigmasLong, SigmaCountRange)});
}

// Elements 1 and 2 of an orbit table are saved as position and angle, or for OrbitLong as lead/lag
// and momentum deviation. A deviation of exactly -1 or 1 is refused; a full width of 0 is accepted
// and one of 1 is not.
std::string WriteTrackingDefaults() {
    return WriteSection(SectionTracking, {RealLine("Horizontal position [m]", OrbitX[1], TrackOffsetRange),
                                          RealLine("Horizontal angle [rad]", OrbitX[2], TrackAngleRange),
                                          RealLine("Vertical position [m]", OrbitZ[1], TrackOffsetRange),
                                          RealLine("Vertical angle [rad]", OrbitZ[2], TrackAngleRange),
                                          RealLine("Lead/lag [m]", OrbitLong[1], TrackLagRange),
                                          RealLine("Average mom. deviation", OrbitLong[2], MomentumDeviationRange),
                                          RealLine("Full momentum width", MomentumSpread[1], MomentumWidthRange)});
}

// The nine widths share one closed range, so both 0 and 10 are accepted.
std::string WriteHalfWidthDefaults() {
    return WriteSection(SectionHalfWidths,
                        {RealLine("Mag. dips/wigglers/helical dips [m]", ElemHalfWidthDipole, HalfWidthRange),
                         RealLine("Mag. quads/helical quads/scatterers [m]", ElemHalfWidthQuad, HalfWidthRange),
                         RealLine("Mag. sexts/skew quads [m]", ElemHalfWidthSext, HalfWidthRange),
                         RealLine("All multipoles/correctors [m]", ElemHalfWidthThinLens, HalfWidthRange),
                         RealLine("RF equipment [m]", ElemHalfWidthRF, HalfWidthRange),
                         RealLine("Solenoid [m]", ElemHalfWidthSolenoid, HalfWidthRange),
                         RealLine("Monitors [m]", ElemHalfWidthMonitor, HalfWidthRange),
                         RealLine("Electric bends/deflectors [m]", ElemHalfWidthEBend, HalfWidthRange),
                         RealLine("Electric quads/helical quads. [m]", ElemHalfWidthEQuad, HalfWidthRange)});
}

// Grid lines have a tighter limit than the rest: a width of 6 passes for the axes but is refused
// for the grid, and then none of the five is written.
std::string WriteLineWidthDefaults() {
    return WriteSection(SectionLines, {IntegerLine("Graph lines [pixels]", GraphLineWidth, LineWidthRange),
                                       IntegerLine("Graph axes [pixels]", AxisLineWidth, LineWidthRange),
                                       IntegerLine("Grid lines [pixel]", GridLineWidth, GridWidthRange),
                                       IntegerLine("Chamber wall [pixel]", WallLineWidth, LineWidthRange),
                                       IntegerLine("Graph points [pixels]", PointSize, LineWidthRange)});
}

// Item k of CurrentScreenColours is stored under key k, so both must keep the same order, and
// ScreenColourItems must not exceed the 17 keys.
void WriteScreenColourDefaults() {
    Ini().Update([&] {
        for (int k = 0; k < ScreenColourItems; ++k)
            WriteColour(SectionScreenColours, ScreenColourKeys[k], *CurrentScreenColours()[k]);
    });
}

// The printer list has no background entry, hence the shift by one: item 0 goes under "1st graph
// line". PrinterColourItems can therefore be at most 16.
void WritePrintColourDefaults() {
    Ini().Update([&] {
        for (int k = 0; k < PrinterColourItems; ++k)
            WriteColour(SectionPrintColours, ScreenColourKeys[k + 1], *CurrentPrinterColours()[k]);
    });
}

// Changes only the settings file; the colours in use are not assigned here.
void WriteScreenColourPreset(TColourPreset preset) {
    // One row per preset, in the order of the enum's values, with column k belonging to
    // ScreenColourKeys[k]. The first two rows differ only in the background; the third also
    // changes the 7th graph line and the titles. A new key needs a new column in every row.
    static constexpr std::uint32_t schemes[4][17] = {
        {0x000000, 0x00FFFF, 0xFFFF00, 0xFF00FF, 0xFFFFFF, 0x00FF00, 0x0000FF, 0x808000, 0x0080FF, 0xC0C0C0,
         0xC0C0C0, 0xFFFFFF, 0xFFFF00, 0xFFFFFF, 0x808080, 0xC0C0C0, 0xFFFFFF},
        {0x800000, 0x00FFFF, 0xFFFF00, 0xFF00FF, 0xFFFFFF, 0x00FF00, 0x0000FF, 0x808000, 0x0080FF, 0xC0C0C0,
         0xC0C0C0, 0xFFFFFF, 0xFFFF00, 0xFFFFFF, 0x808080, 0xC0C0C0, 0xFFFFFF},
        {0x004800, 0x00FFFF, 0xFFFF00, 0xFF00FF, 0xFFFFFF, 0x00FF00, 0x0000FF, 0xFF0000, 0x0080FF, 0xC0C0C0,
         0xC0C0C0, 0xFFFFFF, 0xFFFF00, 0xFFFFFF, 0x808080, 0x00FFFF, 0xFFFFFF},
        {0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x008000, 0x000080, 0x008080, 0x800080, 0x000000, 0x0080FF,
         0x000000, 0x000000, 0x808000, 0x000000, 0x808080, 0x000000, 0x000000}};
    // The index is not checked, so the enum's values must stay within 0 to 3.
    const auto& scheme = schemes[int(preset)];
    Ini().Update([&] {
        for (int k = 0; k < 17; ++k) WriteColour(SectionScreenColours, ScreenColourKeys[k], scheme[k]);
    });
}

// Removes whole sections, not single keys, and leaves the values held in memory as they are.
void EraseDefaultSections() {
    TIniFile& ini = Ini();
    ini.Update([&] {
        for (std::string_view s : {SectionBeam, SectionTwiss, SectionTracking, SectionHalfWidths, SectionScreenColours,
                                   SectionPrintColours})
            ini.EraseSection(s);
    });
}

}  // namespace latticor
