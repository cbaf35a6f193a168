// The downhill simplex (reflection -1, expansion 2, contraction 0.5, shrinking towards the best vertex).
#include <cmath>

#include "matching/SearchRuns.h"

namespace latticor {

namespace {

class TSimplex {
public:
    TSimplex(TMatchObjective& objective) : obj_(objective), n_(objective.VariableCount()) {}

    // All vertices at the current point (factor f); vertex v = 2..n+1 displaced in variable v - 1 by +h, -h or
    // +0.01 h, whichever its limits allow. False, with badVariable, when none does.
    bool Build(double f, double scale, int& badVariable) {
        const TMatchPoint x = GetMatchPoint(obj_);
        for (int v = 1; v <= n_ + 1; ++v) vertex_[v] = x;
        factor_[1] = f;
        for (int v = 2; v <= n_ + 1; ++v) {
            const int g = v - 1;
            double h = obj_.BaseStep(g) * scale;
            if (!Displace(v, g, h) && !Displace(v, g, -h) && !Displace(v, g, 0.01 * h)) {
                badVariable = g;
                return false;
            }
        }
        return true;
    }

    void Sums() {
        for (int j = 1; j <= n_; ++j) {
            sum_[j] = 0;
            for (int v = 1; v <= n_ + 1; ++v) sum_[j] += vertex_[v][j];
        }
    }

    // hi: the first vertex of the largest factor; nhi: the largest among the others; lo: the last of the smallest.
    void Rank(int& hi, int& nhi, int& lo) const {
        hi = 1;
        for (int v = 2; v <= n_ + 1; ++v)
            if (factor_[v] > factor_[hi]) hi = v;
        nhi = hi == 1 ? 2 : 1;
        for (int v = 1; v <= n_ + 1; ++v)
            if (v != hi && factor_[v] > factor_[nhi]) nhi = v;
        lo = 1;
        for (int v = 1; v <= n_ + 1; ++v)
            if (factor_[v] <= factor_[lo]) lo = v;
    }

    // The point hi + the move through the centroid of the others by coefficient c; hi takes it when lower.
    double Try(int hi, double c) {
        const double a = (1 - c) / n_, b = a - c;
        TMatchPoint t{};
        for (int j = 1; j <= n_; ++j) t[j] = sum_[j] * a - vertex_[hi][j] * b;
        bool any = false;
        for (int j = 1; j <= n_; ++j) any = obj_.Set(j, t[j]) || any;
        if (!any) return factor_[hi];
        obj_.Recalculate();
        const double ft = obj_.Factor();
        // The vertex is the point evaluated: a value the limits refused is the one the variable kept.
        t = GetMatchPoint(obj_);
        if (ft < factor_[hi]) {
            factor_[hi] = ft;
            for (int j = 1; j <= n_; ++j) sum_[j] += t[j] - vertex_[hi][j];
            vertex_[hi] = t;
        }
        return ft;
    }

    // Every vertex but lo halfway towards lo, each evaluated at the point the lattice takes.
    void Shrink(int lo) {
        for (int v = 1; v <= n_ + 1; ++v) {
            if (v == lo) continue;
            for (int j = 1; j <= n_; ++j) vertex_[v][j] = 0.5 * (vertex_[v][j] + vertex_[lo][j]);
            SetMatchPoint(obj_, vertex_[v]);
            obj_.Recalculate();
            factor_[v] = obj_.Factor();
            vertex_[v] = GetMatchPoint(obj_);
        }
    }

    TMatchPoint Spread() const {
        TMatchPoint s{};
        for (int j = 1; j <= n_; ++j) {
            double lo = vertex_[1][j], hi = lo;
            for (int v = 2; v <= n_ + 1; ++v) lo = std::fmin(lo, vertex_[v][j]), hi = std::fmax(hi, vertex_[v][j]);
            s[j] = hi - lo;
        }
        return s;
    }

    double Factor(int v) const { return factor_[v]; }
    const TMatchPoint& Vertex(int v) const { return vertex_[v]; }

private:
    bool Displace(int v, int g, double h) {
        if (!obj_.Step(g, h)) return false;
        obj_.Recalculate();
        factor_[v] = obj_.Factor();
        vertex_[v][g] += h;
        obj_.Step(g, -h);
        return true;
    }

    TMatchObjective& obj_;
    int n_;
    std::array<TMatchPoint, 26> vertex_{};
    std::array<double, 26> factor_{};
    TMatchPoint sum_{};
};

}  // namespace

TSearchEnd RunSimplexCycle(TMatchObjective& objective, TSearchTrace& trace, int& badVariable) {
    const double f = objective.Factor();
    if (f < MatchedFactor) return TSearchEnd::AlreadyMatched;
    const double root = std::sqrt(f);
    TSimplex s(objective);
    if (!s.Build(f, root >= 1 ? 1.0 : root, badVariable)) {
        // Every displacement was taken back; the tables are brought back to the starting point.
        objective.Recalculate();
        return TSearchEnd::LimitsTooTight;
    }
    TSearchEnd end = TSearchEnd::Stopped;
    int hi = 1, nhi = 2, lo = 1;
    while (true) {
        s.Sums();
        s.Rank(hi, nhi, lo);
        trace.ShowFactor(s.Factor(lo));
        if (!trace.Proceed()) {
            end = TSearchEnd::Stopped;
            break;
        }
        if (s.Factor(lo) < MatchedFactor) {
            end = TSearchEnd::Matched;
            break;
        }
        if (std::fabs(s.Factor(hi) - s.Factor(lo)) < MatchedFactor) {
            end = TSearchEnd::LocalMinimum;
            break;
        }
        trace.SimplexSpread(s.Spread(), objective.VariableCount(), s.Factor(lo));
        const double fr = s.Try(hi, -1.0);
        if (fr <= s.Factor(lo)) {
            s.Try(hi, 2.0);
        } else if (fr >= s.Factor(nhi)) {
            const double saved = s.Factor(hi);
            if (s.Try(hi, 0.5) >= saved) s.Shrink(lo);
        }
    }
    // The best vertex, recalculated, so that the next opening starts from its own factor.
    SetMatchPoint(objective, s.Vertex(lo));
    objective.Recalculate();
    return end;
}

}  // namespace latticor
