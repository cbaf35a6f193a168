// Writers of the settings file "Latticor.ini": the current values of one group as the defaults of the next
// start (the Customize menu of the main form), the pre-set screen-colour schemes, and the erasure that brings
// back the built-in defaults. Each writer saves the file once, and writes only what the start reads back.
#pragma once

#include <string>
#include <string_view>

namespace latticor {

// Section names and their line counts.
inline constexpr std::string_view SectionBeam = "Default beam", SectionTwiss = "Twiss,Disp.Emm.",
                                  SectionTracking = "Tracking data", SectionHalfWidths = "Half widths",
                                  SectionLines = "Line thicknesses", SectionScreenColours = "Screen colours",
                                  SectionPrintColours = "Print colours";

// Each of these five writes its section only when the start-up reader takes every value of it back
// (core/SettingRanges.h), and then returns empty; otherwise it writes nothing and returns the values it would
// refuse, one line each: "Beta-x [m] = 2300000: must be above 0 and at most 1000000.".
std::string WriteBeamDefaults();
std::string WriteTwissDefaults();
std::string WriteTrackingDefaults();
std::string WriteHalfWidthDefaults();
std::string WriteLineWidthDefaults();
void WriteScreenColourDefaults();
void WritePrintColourDefaults();

enum class TColourPreset { Black, Navy, DarkGreen, White };
// Writes the 17 colours of a pre-set scheme to "Screen colours"; the running program's colours stay.
void WriteScreenColourPreset(TColourPreset preset);
// Erases every section but "Line thicknesses" and "Recently-used files".
void EraseDefaultSections();

// The keys of "Screen colours" in their order; "Print colours" uses keys 2..17.
extern const char* const ScreenColourKeys[17];

}  // namespace latticor
