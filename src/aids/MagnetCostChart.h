// The magnet cost chart as data: price per kilogram of finished conventional magnets against the weight of the
// order, a band between sextupoles and simple dipoles, with its axes, legend and the alternative estimate, in
// pixels of the chart window for a given screen layout.
#pragma once

#include <array>
#include <string_view>
#include <vector>

namespace latticor {

// The layout units the chart is built from (pixels; n pixels of a 1024-pixel-wide screen).
struct TCostLayoutUnits {
    int U4 = 4, U10 = 10, U20 = 20, U25 = 25, U40 = 40, U50 = 50, U60 = 60, U100 = 100, U200 = 200, U250 = 250,
        U500 = 500, U800 = 800;
};
// The units of the current screen layout.
TCostLayoutUnits CurrentCostLayoutUnits();

struct TChartPoint {
    int X = 0, Y = 0;
    friend bool operator==(const TChartPoint&, const TChartPoint&) = default;
};
struct TChartLine {
    TChartPoint From, To;
};
// A text placed by its upper left corner.
struct TChartText {
    std::string_view Text;
    TChartPoint At;
};

// Vertex of the band: weight of the order [ton] and price [CHF/kg].
struct TMagnetCostVertex {
    double Weight, Price;
};
// The closed band: the upper limit (sextupoles) from light to heavy orders, the lower limit (simple dipoles)
// back, and the first vertex again.
extern const std::array<TMagnetCostVertex, 41> MagnetCostBand;

struct TMagnetCostChart {
    int X0 = 0;  // left end of the weight axis (1 ton)
    int Y0 = 0;  // zero of the price axis
    int D = 0;   // pixels per decade of weight
    int W = 0;   // 4 D: 1 to 10000 tons
    int L = 0;   // pixels per 5 CHF/kg
    int H = 0;   // 16 L: 0 to 80 CHF/kg
    std::array<TChartPoint, 41> Band;      // the band's polygon
    std::vector<TChartText> AxisTexts;     // weight axis title and decades, price labels and titles
    TChartPoint LegendCorner;              // upper left corner of the grey legend box
    int LegendWidth = 0, LegendHeight = 0;
    std::vector<TChartText> LegendTexts;
    std::array<TChartLine, 3> Pointers;    // from the legend into the band
    TChartLine Separator;
    std::vector<TChartText> AlternativeTexts;
};

// The chart for the layout units u: X0 = U250, Y0 = U500 - U60 - U4, D = round((U800 - U100 - U25)/4),
// L = round((2 U200 + U20)/16); a weight w [ton] and price P [CHF/kg] lie at
// x = X0 + round(ln w W/ln 10000), y = Y0 - round(H P/80). The grid spans (X0, Y0) to (X0 + W, Y0 - H) with
// four logarithmic decades across and sixteen divisions up.
TMagnetCostChart MagnetCostChart(const TCostLayoutUnits& u);
TChartPoint MagnetCostPoint(const TMagnetCostChart& chart, double weight, double price);

// The alternative estimate for orders above 500 tons [CHF, 1998 prices]: iron 5 CHF/kg, copper 60 CHF/kg for
// racetrack coils or 90 CHF/kg for bedstead coils.
double AlternativeMagnetCost(double ironKg, double copperKg, bool bedsteadCoils);

}  // namespace latticor
