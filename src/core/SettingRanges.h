// The values that the settings file keeps as defaults, one range per quantity: the dialogs where a value is typed
// refuse what lies outside it, the settings writers write a section only when each of its values reads back
// inside it, and the start-up reader takes nothing else. So the file the program writes is the file it reads.
#pragma once

#include <string>
#include <string_view>

#include "core/ShellServices.h"

namespace latticor {

// An interval, closed or open at either end; for whole numbers whether 0 is left out.
struct TSettingRange {
    double Low, High;
    bool LowOpen = false, HighOpen = false, NonZero = false;
    const char* What = "";  // the quantity as a message names it

    bool InInterval(double x) const {
        return (LowOpen ? x > Low : x >= Low) && (HighOpen ? x < High : x <= High) && !(NonZero && x == 0);
    }
    // Inside the interval and not a number below the normal doubles, which has lost its digits and whose
    // reciprocal overflows; NaN never.
    bool Holds(double x) const;
    // Holds, and so does the value that the settings file's text of x (15 significant digits) reads back as: a
    // value the settings file keeps. The dialogs take no other.
    bool Keeps(double x) const;
    // The interval as a user reads it: "above 0 and at most 1000000".
    std::string Text() const;
    // "The beta function [m] must be above 0 and at most 1000000."
    std::string Refusal() const;
};

// Why a value's text was not taken.
enum class TValueFault { None, Unreadable, OutOfRange, TooSmall };

// The text of a real or whole number read as the settings reader reads it (blanks around it allowed) and
// checked against the range; the value in value when taken.
TValueFault RealFault(std::string_view text, const TSettingRange& range, double& value);
TValueFault IntegerFault(std::string_view text, const TSettingRange& range, int& value);

// Beam ("Default beam").
inline constexpr TSettingRange ParticleIndexRange{1, 102, false, false, false, "particle index"};
inline constexpr TSettingRange ChargeStateRange{-200, 200, false, false, true, "charge state"};
inline constexpr TSettingRange NeutronCountRange{0, 300, false, false, false, "neutron number"};
inline constexpr TSettingRange MassNumberRange{1, 500, false, false, false, "mass number"};
inline constexpr TSettingRange RestMassRange{0, 1000, true, false, false, "rest mass [GeV]"};
inline constexpr TSettingRange BeamCurrentRange{0, 1e6, false, false, false, "beam current [A]"};
// The kinetic energy from 1 eV per nucleon: far less gives the heaviest particle (1000 GeV) no momentum at all, its
// gamma rounding to 1.
inline constexpr TSettingRange KinEnergyRange{1e-9, 1e6, false, false, false, "kinetic energy [GeV/u]"};
inline constexpr TSettingRange FormFactorRange{1, 2, false, false, false, "distribution factor"};

// Entry conditions ("Twiss,Disp.Emm."): beta functions positive, so that the beam sizes and the sigma matrices
// are defined; the longitudinal ones as the transverse.
inline constexpr TSettingRange BetaRange{0, 1e6, true, false, false, "beta function [m]"};
inline constexpr TSettingRange AlphaRange{-1e6, 1e6, false, false, false, "alpha function"};
inline constexpr TSettingRange DispersionRange{-1e3, 1e3, false, false, false, "dispersion [m]"};
inline constexpr TSettingRange DispersionSlopeRange{-1e3, 1e3, false, false, false, "dispersion slope"};
inline constexpr TSettingRange EmittanceRange{0, MaxEmittance, true, false, false, "emittance [pi mm mrad]"};
inline constexpr TSettingRange LongEmittanceRange{0, MaxEmittance, false, false, false,
                                                  "longitudinal emittance [pi mm mrad]"};
inline constexpr TSettingRange SigmaCountRange{0, 100, true, false, false, "number of sigma"};

// Starting conditions of tracking ("Tracking data"): a momentum deviation above -1 keeps the momentum positive.
inline constexpr TSettingRange TrackOffsetRange{-1, 1, false, false, false, "starting position [m]"};
inline constexpr TSettingRange TrackAngleRange{-1, 1, false, false, false, "starting angle [rad]"};
inline constexpr TSettingRange TrackLagRange{-1e3, 1e3, false, false, false, "lead or lag [m]"};
inline constexpr TSettingRange MomentumDeviationRange{-1, 1, true, true, false, "momentum deviation dp/p"};
inline constexpr TSettingRange MomentumWidthRange{0, 1, false, true, false, "full momentum width dp/p"};

// Drawing ("Half widths", "Line thicknesses"): what the half-width and scale dialogs take.
inline constexpr TSettingRange HalfWidthRange{0, 10, false, false, false, "element half-width [m]"};
inline constexpr TSettingRange LineWidthRange{1, 10, false, false, false, "line width [pixels]"};
inline constexpr TSettingRange GridWidthRange{1, 5, false, false, false, "grid line width [pixels]"};

}  // namespace latticor
