// The RF aids' data file text.
#include "aids/RFDataFile.h"

#include "core/NumberText.h"

namespace latticor {

// Builds the whole data file in memory as one string, a title row and then one row for each of the
// n + 1 curve points. The titles and the values are matched by position alone, so a new column
// must go into both lists at the same place.
std::string RFDataFileText(const TRFCurves& c, bool cavityAid) {
    static const char* const titles[] = {"Step",  "Dist [m]",  "ps [MeV/c]", "Ts [MeV]",    "Thi [rad]", "Beta",
                                         "Gamma", "BetaGamma", "Es [MV/m]",  "kx,kz [m-1]", "kps [m-1]"};
    const int columns = cavityAid ? 11 : 9;
    std::string text;
    for (int k = 0; k < columns; ++k) {
        if (k > 0) text += ',';
        text += '"';
        text += titles[k];
        text += '"';
    }
    text += "\r\n";
    for (int k = 1; k <= c.Steps + 1; ++k) {
        text += std::to_string(k);
        const double values[] = {c.DistCurve[k], c.MomentumCurve[k],  c.EnergyCurve[k],    c.PhaseCurve[k],
                                 c.BetaCurve[k], c.GammaCurve[k],     c.BetaGammaCurve[k], c.FieldCurve[k],
                                 c.KxzCurve[k],  c.KpsCurve[k]};
        // The point number already fills the first column, so the RFQ file writes 8 values and
        // drops the last two, kx and kps.
        for (int v = 0; v < columns - 1; ++v) {
            text += ',';
            text += Real23(values[v]);
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace latticor
