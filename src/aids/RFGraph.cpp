// Graph data of the RF aids.
#include "aids/RFGraph.h"

#include <algorithm>
#include <cmath>

#include "core/NumberText.h"
#include "core/ShellServices.h"
#include "optics/ArrayStatistics.h"

namespace latticor {

// Supplies what is needed to show one RF curve, with the graph kind as the key to its labels, its
// data and its note. RFGraphRange finds the vertical limits, and RFGraphPolyline then needs those
// limits and the AsLine flag to turn the curve into pixels. The curves are read from point 1 to
// point n + 1, so Steps must match what was filled in.
TRFGraphInfo RFGraphInfo(TRFGraphKind kind) {
    switch (kind) {
        case TRFGraphKind::Momentum: return {"Momentum per nucleon of synchronous ion", "[MeV/c/n]", true};
        case TRFGraphKind::Energy: return {"K.E. per nucleon of synchronous ion", "[MeV/n]", true};
        case TRFGraphKind::Phase: return {"Synchronous phase", "[rad]", true};
        case TRFGraphKind::Beta: return {"Relativistic beta (=v/c)", "", true};
        case TRFGraphKind::Gamma: return {"Relativistic gamma (=m/m0)", "", true};
        case TRFGraphKind::BetaGamma: return {"Relativistic beta*gamma", "", true};
        case TRFGraphKind::Field: return {"Axial electric field \"seen\" by ion", "[MV/m]", true};
        case TRFGraphKind::Kxz: return {"Integrated transverse focusing constant kx.L, kz.L", "[m-1]", false};
        case TRFGraphKind::Kx: return {"Integrated transverse focusing constant kx.L", "[m-1]", false};
        case TRFGraphKind::Kz: return {"Integrated transverse focusing constant kz.L", "[m-1]", false};
        case TRFGraphKind::Kps: return {"Integrated longitudinal focusing constant kps.L", "[m-1]", false};
    }
    return {"", "", true};
}

// Returns a reference into c, so the curves must outlive its use. A value outside the enumeration
// falls back to the energy curve.
const TRFCurve& RFGraphCurve(const TRFCurves& c, TRFGraphKind kind) {
    switch (kind) {
        case TRFGraphKind::Momentum: return c.MomentumCurve;
        case TRFGraphKind::Energy: return c.EnergyCurve;
        case TRFGraphKind::Phase: return c.PhaseCurve;
        case TRFGraphKind::Beta: return c.BetaCurve;
        case TRFGraphKind::Gamma: return c.GammaCurve;
        case TRFGraphKind::BetaGamma: return c.BetaGammaCurve;
        case TRFGraphKind::Field: return c.FieldCurve;
        case TRFGraphKind::Kxz: return c.KxzCurve;
        case TRFGraphKind::Kx: return c.KxCurve;
        case TRFGraphKind::Kz: return c.KzCurve;
        case TRFGraphKind::Kps: return c.KpsCurve;
    }
    return c.EnergyCurve;
}

// DecimalsToFit picks the number of decimals for this value first, so a large number gives up
// decimals before it would overrun the width.
std::string RFFitted(double x, int width, int maxDecimals) {
    return StrFixedFit(x, width, DecimalsToFit(width, maxDecimals, x));
}

std::string RFGraphNote(TRFGraphKind kind, const TRFCurves& c, double fieldIntegral, bool cavityAid) {
    const int n = c.Steps;
    const TRFCurve& curve = RFGraphCurve(c, kind);
    // Entry is point 1 and exit is point n + 1; the gains below are exit minus entry.
    const double e = curve[1], x = curve[n + 1];
    switch (kind) {
        case TRFGraphKind::Momentum:
            // The two aids' wordings differ only in the space after the second equals sign.
            return "Mom. at entry =" + RFFitted(e, 14, 8) + " [MeV/c/n]" +
                   (cavityAid ? ";   Mom. gain =" : ";   Mom. gain = ") + RFFitted(x - e, 14, 8) + " [MeV/c/n]";
        case TRFGraphKind::Energy:
            return "Entry K.E. =" + RFFitted(e, 14, 8) + " [MeV/n]" + ";   K.E. gain = " + RFFitted(x - e, 14, 8) +
                   " [MeV/n]";
        case TRFGraphKind::Phase: {
            // With an even n the centre is itself a point: n = 4 takes point 3. With an odd n it
            // lies in the middle of a step: n = 5 averages points 3 and 4.
            const double centre = n % 2 == 0 ? curve[n / 2 + 1] : 0.5 * (curve[(n - 1) / 2 + 1] + curve[(n - 1) / 2 + 2]);
            return "Syn.phase at entry =" + RFFitted(e, 12, 6) + " [rad]" + ";   Syn.phase at centre = " +
                   RFFitted(centre, 12, 6) + " [rad]";
        }
        case TRFGraphKind::Beta: return "Entry beta =" + RFFitted(e, 9, 6) + ";   Exit beta = " + RFFitted(x, 9, 6);
        case TRFGraphKind::Gamma: return "Entry gamma =" + RFFitted(e, 12, 6) + ";   Exit gamma = " + RFFitted(x, 12, 6);
        case TRFGraphKind::BetaGamma:
            return "Entry value =" + RFFitted(e, 12, 6) + ";   Exit value = " + RFFitted(x, 12, 6);
        case TRFGraphKind::Field:
            return "Integral \"seen\" by ion= " + RFFitted(fieldIntegral, 14, 8) + " [MeV] " +
                   "(Check of K.E. gain & step #. See Help.)";
        default: {
            double sum = 0;
            // Focusing values belong to steps, and step k - 1 is stored at point k, so the sum
            // starts at 2 and covers n values.
            for (int k = 2; k <= n + 1; ++k) sum += curve[k];
            return "Negative=focus, Positive=defocus, kL=" + RFFitted(sum, 14, 8) +
                   (sum < 0 ? " (Net focusing)" : " (Net defocusing)");
        }
    }
}

void RFGraphRange(const TRFCurve& curve, int n, double& max, double& min) {
    max = curve[1];
    min = curve[1];
    for (int k = 2; k <= n + 1; ++k) {
        max = std::max(max, curve[k]);
        min = std::min(min, curve[k]);
    }
    // A flat curve at 0.5 becomes -0.5 to 1.5 here, before the limits are rounded, so the scale
    // never starts from a zero span.
    if (max == min) {
        max += 1.0;
        min -= 1.0;
    }
    NiceAxisRange(max, min);
}

// Expects the max and min that were given to the axis, so that curve and grid agree. Values
// outside them are not clipped and would be drawn beyond the frame.
std::vector<TRFPlotPoint> RFGraphPolyline(const TRFCurves& c, const TRFCurve& curve, bool asLine, double max,
                                          double min, const TRFPlotFrame& f) {
    const int n = c.Steps;
    const double d1 = c.DistCurve[1], dn = c.DistCurve[n + 1];
    const double span = dn - d1, range = max - min;
    auto at = [&](int k) {
        // Distance is measured from the first point and stretched over twice the half width. In
        // the default frame, a curve from -0.1 to 0.1 m puts 0.05 m at 80 + 0.15 * 360 / 0.2 =
        // 350. A zero span puts every point at the left edge instead of dividing by zero.
        const int x = f.CentreX - f.HalfWidth +
                      int(Round(span != 0 ? (c.DistCurve[k] - d1) * 2.0 * f.HalfWidth / span : 0.0));
        const int y = f.BaseY - int(Round(range != 0 ? (curve[k] - min) * f.Height / range : 0.0));
        return TRFPlotPoint{x, y};
    };
    std::vector<TRFPlotPoint> line{at(1)};
    for (int k = 2; k <= n + 1; ++k) {
        if (asLine) {
            line.push_back(at(k));
        } else {
            // The corner takes the old x and the new height, so the value of point k is held
            // across the step that ends there. This gives 2 n + 1 vertices, against n + 1 for a
            // plain line.
            const TRFPlotPoint p = at(k), q = at(k - 1);
            line.push_back({q.X, p.Y});
            line.push_back(p);
        }
    }
    return line;
}

}  // namespace latticor
