// Conjugate gradients and vector directions: minimisers that search along whole directions with the line search.
#include <cmath>

#include "matching/SearchRuns.h"

namespace latticor {

namespace {
constexpr double ConjGradTolerance = 1e-11;
constexpr double VectorDirTolerance = 1e-10;
constexpr int ScanHalfWidth = 40;

// The end of a call: the objective at x, recalculated, so that the tables and the next opening describe x.
void Settle(TMatchObjective& objective, const TMatchPoint& x) {
    SetMatchPoint(objective, x);
    objective.Recalculate();
}
}  // namespace

void MismatchGradient(TMatchObjective& objective, double f0, double scale, TMatchPoint& P, TMatchPoint& grad) {
    const int n = objective.VariableCount();
    for (int i = 1; i <= n; ++i) {
        P[i] = objective.Get(i);
        const double h = objective.GradientStep(i) * scale;
        grad[i] = 0;
        if (h == 0) continue;
        // The same move and undo as the minimisers make, so that limits, links and series take part.
        for (const double s : {h, -h}) {
            if (!objective.Step(i, s)) continue;
            objective.Recalculate();
            const double f1 = objective.Factor();
            objective.Step(i, -s);
            grad[i] = (f1 - f0) / s;
            break;
        }
    }
}

TSearchEnd RunConjGradCycle(TMatchObjective& objective, TSearchTrace& trace) {
    double f = objective.Factor();
    if (f < MatchedFactor) return TSearchEnd::AlreadyMatched;
    const int n = objective.VariableCount();
    bool polakRibiere = false;
    TMatchPoint P{}, xi{}, g{}, h{};
    while (true) {
        polakRibiere = !polakRibiere;
        const double root = std::sqrt(f);
        const double scale = root >= 1 ? 0.1 : 0.1 * root;
        MismatchGradient(objective, f, scale, P, xi);
        for (int i = 1; i <= n; ++i) xi[i] = -xi[i], g[i] = xi[i], h[i] = xi[i];
        double fNew = f;
        for (int it = 1; it <= 2 * n; ++it) {
            double xmin = 0, fmin = -1;
            LineMinimise(objective, P, xi, f, ConjGradTolerance, xmin, fmin);
            for (int i = 1; i <= n; ++i) xi[i] *= xmin, P[i] += xi[i];
            SetMatchPoint(objective, P);
            objective.Recalculate();
            fNew = objective.Factor();
            trace.ShowFactor(fNew);
            if (!trace.Proceed()) {
                Settle(objective, P);
                return TSearchEnd::Stopped;
            }
            if (fNew < MatchedFactor) {
                Settle(objective, P);
                return TSearchEnd::Matched;
            }
            MismatchGradient(objective, fNew, scale, P, xi);
            double gg = 0, dgg = 0;
            for (int i = 1; i <= n; ++i) {
                gg += g[i] * g[i];
                dgg += polakRibiere ? (xi[i] + g[i]) * xi[i] : xi[i] * xi[i];
            }
            if (gg == 0) {
                Settle(objective, P);
                return TSearchEnd::GradientVanished;
            }
            const double gamma = dgg / gg;
            for (int i = 1; i <= n; ++i) {
                g[i] = -xi[i];
                h[i] = g[i] + gamma * h[i];
                xi[i] = h[i];
            }
            f = fNew;
        }
        // The tables describe the gradient's last trial point; the display wants the working point.
        Settle(objective, P);
        trace.CycleDone(xi, n, fNew);
    }
}

TSearchEnd RunVectorDirCycle(TMatchObjective& objective, TSearchTrace& trace) {
    double F = objective.Factor();
    if (F < MatchedFactor) return TSearchEnd::AlreadyMatched;
    const int n = objective.VariableCount();
    TMatchPoint p{}, xit{};
    while (true) {
        const TMatchPoint p0 = GetMatchPoint(objective);
        p = p0;
        for (int it = 1; it <= 2 * n; ++it) {
            const double fp = F;
            if (!trace.Proceed()) {
                Settle(objective, p);
                return TSearchEnd::Stopped;
            }
            if (F <= MatchedFactor) {
                Settle(objective, p);
                return TSearchEnd::Matched;
            }
            // Direction i moves variable i alone, by a multiple of its value at the start of the cycle.
            for (int i = 1; i <= n; ++i) {
                xit = {};
                xit[i] = p0[i];
                double xmin = 0, fmin = -1;
                LineMinimise(objective, p, xit, F, VectorDirTolerance, xmin, fmin);
                p[i] += xmin * xit[i];
                if (fmin != -1) F = fmin;
            }
            const TMatchPoint pt = p;
            double sq = 0;
            for (int i = 1; i <= n; ++i) xit[i] = p0[i] - p[i], sq += xit[i] * xit[i];
            double t0 = 0;
            const double fptt = FactorAlongLine(objective, t0, pt, xit);
            if (fptt != -1 && fptt < fp) {
                if (sq < fptt)
                    for (int i = 1; i <= n; ++i) xit[i] *= 10;
                const TMatchPoint q = GetMatchPoint(objective);
                // The scan along the displacement; index 0 is the working point itself.
                int best = 0;
                double fBest = F;
                for (int k = -ScanHalfWidth; k <= ScanHalfWidth; ++k) {
                    double t = 0.1 * k;
                    const double fk = FactorAlongLine(objective, t, q, xit);
                    if (fk == -1) continue;
                    if (fk < fBest) best = k, fBest = fk;
                }
                double t = 0.1 * best;
                const double fb = FactorAlongLine(objective, t, q, xit);
                if (fb != -1) {
                    F = fb;
                    for (int i = 1; i <= n; ++i) p[i] = q[i] + t * xit[i];
                }
            }
            trace.ShowFactor(F);
        }
        Settle(objective, p);
        trace.CycleDone(xit, n, F);
    }
}

}  // namespace latticor
