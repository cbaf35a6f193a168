// Conjugate gradients and vector directions: minimisers that search along whole directions with the line search.
#include <cmath>

#include "matching/SearchRuns.h"

namespace latticor {

namespace {
constexpr double ConjGradTolerance = 1e-11;
constexpr double VectorDirTolerance = 1e-10;
constexpr int ScanHalfWidth = 40;
constexpr double MinGradientShrink = 1e-6;  // finer differences would drown in the rounding of the factor

// The end of a call: the objective at x, recalculated, so that the tables and the next opening describe x.
void Settle(TMatchObjective& objective, const TMatchPoint& x) {
    SetMatchPoint(objective, x);
    objective.Recalculate();
}

bool Vanishes(const TMatchPoint& gradient, int n) {
    for (int i = 1; i <= n; ++i)
        if (gradient[i] != 0) return false;
    return true;
}
}  // namespace

const char* SearchEndWord(TSearchEnd end) {
    switch (end) {
        case TSearchEnd::AlreadyMatched:
        case TSearchEnd::Matched: return "Matched";
        case TSearchEnd::LocalMinimum: return "Local minimum";
        case TSearchEnd::GradientVanished: return "Zero gradient";
        case TSearchEnd::LimitsTooTight:
        case TSearchEnd::Stopped: return "";
    }
    return "";
}


void MismatchGradient(TMatchObjective& objective, double f0, double scale, TMatchPoint& P, TMatchPoint& grad) {
    const int n = objective.VariableCount();
    for (int i = 1; i <= n; ++i) {
        P[i] = objective.Get(i);
        const double h = objective.GradientStep(i) * scale;
        grad[i] = 0;
        if (h == 0) continue;
        // The same move and undo as the minimisers make, so that limits, links and series take part.
        double f[2] = {0, 0};
        bool moved[2] = {false, false};
        for (int k = 0; k < 2; ++k) {
            const double s = k == 0 ? h : -h;
            if (!objective.Step(i, s)) continue;
            objective.Recalculate();
            f[k] = objective.Factor();
            objective.Step(i, -s);
            moved[k] = true;
        }
        // Central where both moves are allowed: its error h^2 f'''/6 stays below the gradient where the
        // one-sided error h f''/2 of a steeply curved factor can exceed it. At a limit one side remains.
        if (moved[0] && moved[1]) grad[i] = (f[0] - f[1]) / (2 * h);
        else if (moved[0]) grad[i] = (f[0] - f0) / h;
        else if (moved[1]) grad[i] = (f0 - f[1]) / h;
    }
}

TSearchEnd RunConjGradCycle(TMatchObjective& objective, TSearchTrace& trace) {
    double f = objective.Factor();
    if (f < MatchedFactor) return TSearchEnd::AlreadyMatched;
    const int n = objective.VariableCount();
    bool polakRibiere = false;
    TMatchPoint P{}, xi{}, g{}, h{};
    // The difference step follows sqrt(F) and is cut tenfold whenever a line search finds no descent: a
    // direction that does not lead downhill comes from a gradient estimate that the curvature has spoiled.
    double shrink = 1;
    // The steepest descent at P from a gradient of the given step scale; false when the gradient is 0.
    const auto steepest = [&](double scale) {
        MismatchGradient(objective, f, scale, P, xi);
        if (Vanishes(xi, n)) return false;
        for (int i = 1; i <= n; ++i) xi[i] = -xi[i], g[i] = xi[i], h[i] = xi[i];
        return true;
    };
    while (true) {
        polakRibiere = !polakRibiere;
        const double root = std::sqrt(f);
        double scale = (root >= 1 ? 0.1 : 0.1 * root) * shrink;
        if (!steepest(scale)) {
            Settle(objective, P);
            return TSearchEnd::GradientVanished;
        }
        double fNew = f;
        for (int it = 1; it <= 2 * n; ++it) {
            double xmin = 0, fmin = -1;
            LineMinimise(objective, P, xi, f, ConjGradTolerance, xmin, fmin);
            TMatchPoint trial = P;
            for (int i = 1; i <= n; ++i) trial[i] += xmin * xi[i];
            SetMatchPoint(objective, trial);
            objective.Recalculate();
            fNew = objective.Factor();
            // A line search that finds no descent leaves the working point where it was.
            const bool descent = fNew < f;
            if (descent) {
                for (int i = 1; i <= n; ++i) xi[i] *= xmin;
                P = trial;
            } else {
                Settle(objective, P);
                fNew = f;
            }
            trace.ShowFactor(fNew);
            if (!trace.Proceed()) {
                Settle(objective, P);
                return TSearchEnd::Stopped;
            }
            if (fNew < MatchedFactor) {
                Settle(objective, P);
                return TSearchEnd::Matched;
            }
            if (!descent && shrink > MinGradientShrink) {
                // Steepest descent again, from a finer gradient.
                shrink *= 0.1;
                scale *= 0.1;
                if (!steepest(scale)) {
                    Settle(objective, P);
                    return TSearchEnd::GradientVanished;
                }
                continue;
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
