// Geometry, band and texts of the magnet cost chart.
#include "aids/MagnetCostChart.h"

#include <cmath>

#include "core/Layout.h"
#include "core/NumberText.h"

namespace latticor {

// Turns a fixed cost band and a set of layout units into pixel positions for a whole chart,
// without drawing anything. CurrentCostLayoutUnits takes the units from the screen globals, and
// MagnetCostChart derives origin and scale from them, maps the band through MagnetCostPoint and
// places every text and line relative to that origin. The alternative estimate is separate
// arithmetic that uses none of the geometry.
const std::array<TMagnetCostVertex, 41> MagnetCostBand = {{
    {1, 80},      {2, 64.2},    {3, 55.8},    {4, 50.8},    {6, 44.2},    {8, 40.8},    {10, 38},
    {20, 30.7},   {30, 27.6},   {40, 25.5},   {60, 23},     {80, 21.4},   {100, 20.1},  {200, 17.3},
    {300, 16.1},  {600, 14.5},  {1000, 13.3}, {2000, 12.75}, {6000, 12.5}, {10000, 12.5},
    {10000, 10},  {6000, 10},   {2000, 10},   {1000, 10.5}, {600, 11.3},  {300, 13},    {200, 14},
    {100, 16.3},  {80, 17.4},   {60, 18.7},   {40, 21},     {30, 22.5},   {20, 25},     {10, 30},
    {8, 31.5},    {6, 33.7},    {4, 36.9},    {3, 39.2},    {2, 42.8},    {1, 50},      {1, 80},
}};

TCostLayoutUnits CurrentCostLayoutUnits() {
    return TCostLayoutUnits{ScreenUnit4,   ScreenUnit10,  ScreenUnit20,  ScreenUnit25,  ScreenUnit40,
                            ScreenUnit50,  ScreenUnit60,  ScreenUnit100, ScreenUnit200, ScreenUnit250,
                            ScreenUnit500, ScreenUnit800};
}

// The logarithm needs a positive weight. A weight of 100 lands at X0 + W/2, half of the four
// decades, and a price of 40 gives 40 * 0.0125 = 0.5, so H/2 above Y0; screen y grows downwards,
// hence the subtraction.
TChartPoint MagnetCostPoint(const TMagnetCostChart& c, double weight, double price) {
    return TChartPoint{c.X0 + static_cast<int>(Round(std::log(weight) * c.W / std::log(10000.0))),
                       c.Y0 - static_cast<int>(Round(c.H * price * 0.0125))};
}

TMagnetCostChart MagnetCostChart(const TCostLayoutUnits& u) {
    TMagnetCostChart c;
    c.X0 = u.U250;
    c.Y0 = u.U500 - u.U60 - u.U4;
    // D and L are rounded first and W and H are multiples of them, so grid lines fall on whole
    // pixels. The default units give D = round(168.75) = 169 and W = 676, L = round(26.25) = 26
    // and H = 416.
    c.D = static_cast<int>(Round((u.U800 - u.U100 - u.U25) * 0.25));
    c.W = 4 * c.D;
    c.L = static_cast<int>(Round((2 * u.U200 + u.U20) * 0.0625));
    c.H = 16 * c.L;
    // MagnetCostPoint reads X0, Y0, W and H from c, so these must be set before this loop.
    for (std::size_t k = 0; k < MagnetCostBand.size(); ++k)
        c.Band[k] = MagnetCostPoint(c, MagnetCostBand[k].Weight, MagnetCostBand[k].Price);

    const int X0 = c.X0, Y0 = c.Y0, D = c.D, L = c.L;
    c.AxisTexts = {
        {"Total weight of order [ton]", {X0 + 2 * D, Y0 + u.U20}},
        {"1", {X0, Y0}},
        {"10", {X0 + D - u.U4, Y0}},
        {"100", {X0 + 2 * D - 2 * u.U4, Y0}},
        {"1000", {X0 + 3 * D - 3 * u.U4, Y0}},
        {"10000", {X0 + 4 * D - 5 * u.U4, Y0}},
    };
    static const char* const prices[] = {"0", "10", "20", "30", "40", "50", "60", "70", "80"};
    // One label per 10 CHF/kg, which is 2 L; the last, k = 8, sits 16 L = H up, level with the top
    // of the axis. The text views point to string literals and so stay valid after the return.
    for (int k = 0; k <= 8; ++k) c.AxisTexts.push_back({prices[k], {X0 - u.U40, Y0 - u.U10 - 2 * k * L}});
    const int xt = X0 - u.U200;
    c.AxisTexts.push_back({"Price [CHF/kg]", {xt, Y0 - 14 * L - u.U25}});
    c.AxisTexts.push_back({"(1989 prices)", {xt, Y0 - 14 * L}});
    c.AxisTexts.push_back({"[Magnet index in CHF", {xt, Y0 - 10 * L - u.U25}});
    c.AxisTexts.push_back({"quasi-zero in 1990s]", {xt, Y0 - 10 * L}});

    c.LegendCorner = {X0 + D - u.U10, Y0 - 14 * L - u.U10};
    c.LegendWidth = 2 * D;
    c.LegendHeight = 5 * L;
    c.LegendTexts = {
        {"Upper limit: Sextupoles", {X0 + D, Y0 - 14 * L}},
        {"Mid-range: Complicated dipoles (bedstead coils)", {X0 + D, Y0 - 13 * L}},
        {"and Quadrupoles", {X0 + D + 2 * u.U40, Y0 - 12 * L}},
        {"Lower limit: Simple dipoles (racetrack coils)", {X0 + D, Y0 - 11 * L}},
    };
    const int xp = X0 + D - u.U4, dy = u.U10 + u.U4;
    // The tips lie at 65, 55 and 45 CHF/kg (5 per L) and, with the default units, just under 2
    // tons, where the band runs from about 64 down to 43.
    c.Pointers = {{
        {{xp, Y0 - 13 * L - dy}, {X0 + u.U50, Y0 - 13 * L}},
        {{xp, Y0 - 12 * L - dy}, {X0 + u.U40 + u.U4, Y0 - 11 * L}},
        {{xp, Y0 - 10 * L - dy}, {X0 + u.U40, Y0 - 9 * L}},
    }};
    c.Separator = {{X0 - u.U200, Y0 + u.U60}, {X0 + c.W + u.U20, Y0 + u.U60}};
    const int ya = Y0 + 4 * L, xa = X0 + u.U200;
    c.AlternativeTexts = {
        {"ALTERNATIVE FORMULA:", {xt, ya - u.U25}},
        {"For orders >500 ton.    1998 prices.", {xt, ya}},
        {"Iron:   5 CHF/kg.", {xa, ya}},
        {"Copper:   60 CHF/kg  for racetrack coils.", {xa, ya + u.U20}},
        {"Copper:   90 CHF/kg  for bedstead coils.", {xa, ya + u.U40}},
    };
    return c;
}

// Takes kilograms, unlike the chart's tons, and leaves the 500-ton condition to the caller. 1000
// kg of iron with 100 kg of copper costs 5000 + 6000 = 11000, or 14000 with bedstead coils.
double AlternativeMagnetCost(double ironKg, double copperKg, bool bedsteadCoils) {
    return 5.0 * ironKg + (bedsteadCoils ? 90.0 : 60.0) * copperKg;
}

}  // namespace latticor
