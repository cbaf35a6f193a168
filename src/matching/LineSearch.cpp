// The line search along a direction in the space of the matching variables.
#include "matching/LineSearch.h"

#include <cmath>
#include <utility>

namespace latticor {

namespace {
// Searches for the lowest factor along P + t D by first bracketing a minimum and then narrowing
// the bracket. Trial points go through FactorAlongLine, which moves the objective's variables and
// may shorten t in place, so the callers go on with the t that was really used. A factor of -1
// means no value and must be tested before any comparison, since it would look like the lowest.
// The variables are left at the last trial, which need not be xmin.
constexpr double Golden = 1.618;
constexpr double ExpansionLimit = 100;
constexpr double InsideMargin = 1e-10;
constexpr double GoldenLong = 0.618, GoldenShort = 0.382;
constexpr int MaxBracketSteps = 200;
}  // namespace

void SetMatchPoint(TMatchObjective& objective, const TMatchPoint& x) {
    const int n = objective.VariableCount();
    for (int i = 1; i <= n; ++i) objective.Set(i, x[i]);
}

TMatchPoint GetMatchPoint(const TMatchObjective& objective) {
    TMatchPoint x{};
    const int n = objective.VariableCount();
    for (int i = 1; i <= n; ++i) x[i] = objective.Get(i);
    return x;
}

double FactorAlongLine(TMatchObjective& objective, double& t, const TMatchPoint& P, const TMatchPoint& D) {
    const int n = objective.VariableCount();
    // Each pull-back lowers t; the bound only guards a variable that stays refused inside its own limits.
    for (int round = 0; round <= 2 * n + 2; ++round) {
        int refused = 0;
        double xb = 0;
        for (int i = 1; i <= n; ++i) {
            xb = P[i] + t * D[i];
            // Variables before the refused one have already moved; the next round sets them all
            // again from P with the smaller t.
            if (!objective.Set(i, xb)) {
                refused = i;
                break;
            }
        }
        if (refused == 0) {
            objective.Recalculate();
            return objective.Factor();
        }
        const int b = refused;
        // A value not below the lower limit is taken to have crossed the upper one. With P = 1, D
        // = 0.5, t = 4 and an upper limit of 2, xb = 3 is refused and t drops to about 2.
        xb = xb >= objective.LowerLimit(b) ? objective.UpperLimit(b) - InsideMargin : objective.LowerLimit(b) + InsideMargin;
        if (D[b] == 0) return -1;
        const double pulled = (xb - P[b]) / D[b];
        // Written as negations so that a NaN is rejected too. Requiring pulled < t makes t fall
        // with each round.
        if (!(pulled > InsideMargin) || !(pulled < t)) return -1;
        t = pulled;
    }
    return -1;
}

bool BracketMinimum(TMatchObjective& objective, double& ax, double& bx, double& cx, double& fa, double& fb, double& fc,
                    const TMatchPoint& P, const TMatchPoint& D) {
    const auto F = [&](double& t) { return FactorAlongLine(objective, t, P, D); };
    // The first step shrinks with the factor: fa = 0.2 gives 0.001001. The added 1e-6 keeps it
    // above zero when fa is 0.
    bx = fa >= 1 ? 0.005 : 0.005 * fa + 1e-6;
    fb = F(bx);
    if (fb == -1) {
        bx = -bx;
        fb = F(bx);
        if (fb == -1) return false;
    }
    // After the swap the factor does not rise from ax to bx, so cx is sought on the downhill side,
    // which may be negative t.
    if (fb > fa) {
        std::swap(ax, bx);
        std::swap(fa, fb);
    }
    cx = bx + Golden * (bx - ax);
    fc = F(cx);
    if (fc == -1) {
        // No point beyond bx has a factor, so bx itself closes the bracket and the loop below is
        // skipped.
        cx = bx;
        fc = fb;
    }
    for (int steps = 0; fb > fc && steps < MaxBracketSteps; ++steps) {
        const double r = (bx - ax) * (fb - fc);
        // With r, this gives the vertex of the parabola through the three points: t = 0, 1, 2 with
        // factors 9, 4, 1 give r = 3, q = 5 and u = 3.
        const double q = (bx - cx) * (fb - fa);
        // Three points on a straight line have no vertex: the golden extension stands in for it.
        double u = q != r ? bx - ((bx - cx) * q - (bx - ax) * r) / (2 * (q - r)) : cx + Golden * (cx - bx);
        const double ulim = bx + ExpansionLimit * (cx - bx);
        double fu = 0;
        if ((bx - u) * (u - cx) > 0) {
            fu = F(u);
            if (fu == -1) return false;
            // Lower than both neighbours, so bx, u, cx enclose the minimum.
            if (fu < fc) {
                ax = bx, fa = fb, bx = u, fb = fu;
                return true;
            }
            // The factor rises again by u, so ax, bx, u enclose the minimum.
            if (fu > fb) {
                cx = u, fc = fu;
                return true;
            }
            u = cx + Golden * (cx - bx);
            fu = F(u);
        } else if ((cx - u) * (u - ulim) > 0) {
            fu = F(u);
            if (fu == -1) return false;
            if (fu < fc) {
                // Still falling at u, so the points move on by one and a further golden step is
                // tried before the common shift below.
                bx = cx, cx = u, fb = fc, fc = fu;
                u = cx + Golden * (cx - bx);
                fu = F(u);
            }
        } else if ((u - ulim) * (ulim - cx) > 0) {
            u = ulim;
            fu = F(u);
        } else {
            // The vertex lies behind bx, against the descent, and is not used.
            u = cx + Golden * (cx - bx);
            fu = F(u);
        }
        if (fu == -1) return false;
        ax = bx, bx = cx, cx = u;
        fa = fb, fb = fc, fc = fu;
    }
    return true;
}

void GoldenSectionSearch(TMatchObjective& objective, double ax, double bx, double cx, double fb, double tolerance,
                         const TMatchPoint& P, const TMatchPoint& D, double& xmin, double& fmin) {
    const auto F = [&](double& t) { return FactorAlongLine(objective, t, P, D); };
    xmin = 0;
    fmin = -1;
    if (fb == -1) return;
    double x0 = ax, x3 = cx, x1, x2, f1, f2;
    // The new point goes into the longer part, so the known factor at bx is reused. For 0, 1,
    // 2.618 it lands at about 1.618.
    if (std::fabs(cx - bx) > std::fabs(bx - ax)) {
        x1 = bx, f1 = fb;
        x2 = bx + GoldenShort * (cx - bx);
        f2 = F(x2);
    } else {
        x2 = bx, f2 = fb;
        x1 = bx - GoldenShort * (bx - ax);
        f1 = F(x1);
    }
    if (f1 == -1 || f2 == -1) return;
    // The absolute floor ends the narrowing when x1 and x2 close in on t = 0, where the relative width cannot fall.
    while (std::fabs(x3 - x0) > tolerance * (std::fabs(x1) + std::fabs(x2)) + tolerance) {
        // The minimum lies beyond x1, so x0 is dropped and the old x2 serves as x1; only one new
        // factor is needed per round.
        if (f2 < f1) {
            x0 = x1, x1 = x2;
            x2 = GoldenLong * x1 + GoldenShort * x3;
            f1 = f2;
            f2 = F(x2);
            if (f2 == -1) return;
        } else {
            x3 = x2, x2 = x1;
            x1 = GoldenLong * x2 + GoldenShort * x0;
            f2 = f1;
            f1 = F(x1);
            if (f1 == -1) return;
        }
    }
    if (f1 < f2) xmin = x1, fmin = f1;
    else xmin = x2, fmin = f2;
}

void LineMinimise(TMatchObjective& objective, const TMatchPoint& P, const TMatchPoint& D, double fa, double tolerance,
                  double& xmin, double& fmin) {
    bool zero = true;
    for (int i = 1; i <= objective.VariableCount(); ++i) zero = zero && D[i] == 0;
    if (zero) {
        // Every trial point would be P itself.
        xmin = 0;
        fmin = fa;
        return;
    }
    double ax = 0, bx = 0, cx = 0, fb = 0, fc = 0;
    if (!BracketMinimum(objective, ax, bx, cx, fa, fb, fc, P, D)) {
        // The variables are not put back to P on this path.
        xmin = 0;
        fmin = -1;
        return;
    }
    SetMatchPoint(objective, P);
    objective.Recalculate();
    GoldenSectionSearch(objective, ax, bx, cx, fb, tolerance, P, D, xmin, fmin);
}

}  // namespace latticor
