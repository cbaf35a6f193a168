// The third-order separatrix search (see SeparatrixSearch.h).
#include "tracking/SeparatrixSearch.h"

#include <algorithm>
#include <cmath>

#include "core/Globals.h"
#include "core/SeparatrixHelpers.h"
#include "optics/PhaseEllipses.h"

namespace latticor {
namespace {

// Filler written by KeepFrom into every pair behind the points it keeps, so stale turns of the
// untrimmed run do not remain there.
constexpr double NoPoint = 9999.0;
// ResultPairsLong is shared: the off-resonance arm owns pairs 1 to 1000 and the waiting beam 1001
// to 2000. A change to one of these limits must keep the two ranges apart.
constexpr int StorePairs = 2000, OffStorePairs = 1000, WaitingFirst = 1001, ZPairs = 500;

// Pairs count from 1: pair k lies in elements 2k-1 and 2k, so pair 3 is elements 5 and 6.
void SetPair(PosPairTable& t, int k, double u, double v) {
    t[2 * k - 1] = u;
    t[2 * k] = v;
}

// One test particle as particle 1 of the store, tracked for up to `turns` turns; before each turn `record` gets
// the turn's number (1-based) and the coordinates. Returns false when a turn failed.
class TTestParticle {
public:
    TTestParticle(TMapTurnState& s, const TSeparatrixSearch& r, const TMapPointSink& sink)
        : s_(s), r_(r), sink_(sink) {}
    // Recording comes before the turn, so pair 1 is the start itself and a particle lost in turn t
    // leaves exactly t points. On a failed turn `lost` keeps its old value, so callers must test
    // the return value first.
    template <class F>
    bool Track(double x, double xp, double dpp, int colour, int turns, F&& record, bool& lost) {
        ParticleX[1] = x, ParticleX[2] = xp, ParticleZ[1] = r_.TestParticleZ, ParticleZ[2] = r_.TestParticleZP;
        ParticleInfo[1].MomentumDeviation = dpp;
        ParticleInfo[1].Colour = colour;
        // The counts are set again for each particle, because a lost predecessor leaves
        // LiveParticles at 0 and the loop would not run.
        s_.StoredParticles = s_.LiveParticles = 1;
        s_.Busy = true;
        for (int t = 1; t <= turns && s_.LiveParticles > 0; ++t) {
            record(t, ParticleX[1], ParticleX[2], ParticleZ[1], ParticleZ[2]);
            if (TrackMapTurn(s_, sink_) != MapTurnDone) return false;
        }
        lost = s_.LiveParticles < 1;
        return true;
    }
    bool Track(double x, double xp, double dpp, int colour, int turns, bool& lost) {
        return Track(x, xp, dpp, colour, turns, [](int, double, double, double, double) {}, lost);
    }

private:
    TMapTurnState& s_;
    const TSeparatrixSearch& r_;
    const TMapPointSink& sink_;
};

// Moves pairs first..count of t down to 1.. and returns the whole triples kept; fills the rest up to `last`.
int KeepFrom(PosPairTable& t, int first, int count, int last) {
    // Copying upwards in place is sound because the target k-first+1 never lies behind the source
    // k.
    for (int k = first; k <= count; ++k) SetPair(t, k - first + 1, t[2 * k - 1], t[2 * k]);
    // Only whole triples count: first 3 and count 100 leave 98 pairs, of which 96 are kept and the
    // last two are overwritten by the filler. A first beyond count gives 0.
    const int kept = std::max(0, (count - first + 1) / 3 * 3);
    for (int k = kept + 1; k <= last; ++k) SetPair(t, k, NoPoint, NoPoint);
    return kept;
}

}  // namespace

std::vector<TSearchMessage> SeparatrixSearchMessages(int code, const TSeparatrixSearch& r) {
    switch (code) {
        case SearchChromTooSmall:
            return {{"The chromaticity dQx/(dp/p) is too small to find resonance.", "NO ACTION"}};
        case SearchResonanceTooFar:
            return {{"The resonance is too far away (dp/p>0.007) from central orbit.\r\nMake a tune shift and restart.",
                     "ABORTING"}};
        case SearchCannotLocalise: return {{"Aborting. Cannot localise resonance", ""}};
        case SearchStableAtAperture:
            return {{"Beam is stable within search aperture of 4 cm(set by program).\r\nTry reducing dp/p to be "
                     "extracted.",
                     "STOPPING"}};
        case SearchOnNotReached: return {{"On-resonance particles have not reached septum.", "RELAX APERTURE"}};
        case SearchOffNotReached: return {{"Off-resonance particles have not reached septum.", "RELAX APERTURE"}};
        // Both steps can carry the sentinel at once, so this code may give two messages, on
        // resonance first.
        case SearchNoLaterStep: {
            std::vector<TSearchMessage> m;
            if (r.SpiralStepOn == -9999.0)
                m.push_back({"Problem with on-resonance particle. Two steps are needed after the septum for "
                             "interpolation.",
                             "TRY RELAXING APERTURE"});
            if (r.SpiralStepOff == -9999.0)
                m.push_back({"Problem with off-resonance particle. Two steps needed after septum for interpolation.",
                             "TRY RELAXING APERTURE"});
            return m;
        }
        case SearchShortOnSeparatrix:
            return {{"The on-resonance separatrix is too short: fewer than two triples of turns were kept.\r\nTry "
                     "relaxing aperture.",
                     "STOPPING"}};
        case SearchShortOffSeparatrix:
            return {{"The off-resonance separatrix is too short: fewer than two triples of turns were kept.\r\nTry "
                     "relaxing aperture.",
                     "STOPPING"}};
        default: return {};
    }
}

double ThirdOrderResonantTune(double q) {
    // For example 1.7 gives 1.6667 and 1.4 gives 1.3333; -0.2 truncates to n = 0 with f = -0.2 and
    // gives 0.6667.
    const double n = std::trunc(q), f = q - n;
    return (f < 0 || f > 0.5) ? n + 2.0 / 3.0 : n + 1.0 / 3.0;
}

int RunSeparatrixSearch(TMapTurnState& s, TSeparatrixSearch& r, const TSearchPoll& poll,
                        const TMapPointSink& sink) {
    // ChromX is the divisor of the resonance's dp/p below. This return bypasses finish because no
    // state has been changed yet.
    if (std::fabs(ChromX) < 0.01) return SearchChromTooSmall;
    // Kept for finish to put back: once the aperture is changed below, every return must go
    // through finish.
    const double aperture = TrackingAperture;
    const int e = s.MapElement;
    // The walls of the map unit as the search begins (a high-precision rebuild inserts units before it).
    const double left = WallsX[2 * e - 1], right = WallsX[2 * e];
    TrackingAperture = r.SearchHalfAperture;
    r.SeparatricesFound = false;
    s.MomentumRampPerTurn = s.FieldRampPerTurn = 0;
    s.SeparatrixMode = true;
    // Clearing all pairs makes those that a short-lived particle never reaches read as zero
    // instead of an earlier search's points.
    for (int k = 1; k <= StorePairs; ++k) {
        SetPair(ResultPairsX, k, 0, 0);
        SetPair(ResultPairsLong, k, 0, 0);
        SetPair(ResultPairsZ, k, 0, 0);
    }
    TTestParticle p(s, r, sink);
    const auto finish = [&](int code) {
        s.Busy = false;
        // the result is pending (shown by the caller) unless the search ended early
        s.SeparatrixMode = s.SeparatrixMode && (code == SearchDone || code == SearchOnNotReached ||
                                                code == SearchOffNotReached || code == SearchNoLaterStep);
        TrackingAperture = aperture;
        return code;
    };
    // Without a poll function the search simply runs on.
    const auto polled = [&] { return !poll || poll(); };
    bool lost = false;
    // In high precision the centre for dp/p is the off-momentum closed orbit that one turn's rebuild finds.
    const auto closedOrbitCentre = [&](double dpp, double& x, double& xp) {
        // In normal precision x and xp stay as the caller set them from the dispersion, so that
        // estimate must be assigned before the call.
        if (!s.HighPrecision) return true;
        if (!p.Track(0, 0, dpp, 0xFFFFFF, 1, lost)) return false;
        x = s.MapClosedOrbit[0], xp = s.MapClosedOrbit[1];
        return true;
    };

    // The resonance and its centre, the off-momentum orbit of the resonant particle.
    r.ResonanceDpP = (ThirdOrderResonantTune(TuneX) - TuneX) / ChromX;
    // The linear tune shift is solved for dp/p: a tune of 1.67 with ChromX = -4 gives (1.66667 -
    // 1.67) / -4, about 0.0008, which is within the limit.
    if (std::fabs(r.ResonanceDpP) > 0.007) return finish(SearchResonanceTooFar);
    // The first reduced row is the map unit, so this is its beta; dividing by it turns a step in
    // position into a step in angle.
    const double betaX = BetaX[ExtraRowsFirst];
    double x0 = r.ResonanceDpP * DispX[e], x0p = r.ResonanceDpP * DispPrimeX[e];
    s.TurnCount = 0;
    if (!closedOrbitCentre(r.ResonanceDpP, x0, x0p)) return finish(SearchTurnFailed);

    // Localising: a particle surviving 2000 turns moves the base point round the centre; a lost one shrinks the
    // step until it is below 1 mm.
    double step = 0.003;
    // Counts the stable trials since the last loss and so selects the next move of the base point.
    int phase = 1;
    for (;;) {
        if (!p.Track(x0 + step, x0p, r.ResonanceDpP, 0x00FF00, 2000, lost)) return finish(SearchTurnFailed);
        if (!polled()) return finish(SearchStopped);
        if (lost) {
            // If every trial is lost the steps are 3, 2.25, 1.69, 1.27 and 0.95 mm, and the fifth
            // ends the loop. Leaving before the step shrinks again keeps x0 + step at a start
            // known to be lost.
            if (step < 0.001) break;
            step *= 0.75;
            // The round of moves begins again with the smaller step, but from the present base
            // point, not from the original centre.
            phase = 1;
            continue;
        }
        // Measured in steps from where the round began, the trials use base points (0,0), (1,1),
        // (-1,1), (-1,-1) and (0,-1); a fifth stable one gives up.
        switch (phase++) {
            case 1: x0 += step, x0p += step / betaX; break;
            case 2: x0 -= 2 * step; break;
            case 3: x0p -= 2 * step / betaX; break;
            case 4: x0 += step; break;
            default: return finish(SearchCannotLocalise);
        }
    }

    // The on-resonance separatrix, trimmed to begin at its last near-degenerate triple; its fixed point in
    // pairs 1 to 3.
    r.OnResPoints = 0;
    // The start that ended the localising is tracked once more, now with its turns recorded.
    if (!p.Track(x0 + step, x0p, r.ResonanceDpP, 0xFFFFFF, StorePairs,
                 [&](int t, double x, double xp, double, double) {
                     SetPair(ResultPairsX, t, x, xp);
                     r.OnResPoints = t;
                 },
                 lost))
        return finish(SearchTurnFailed);
    if (!polled()) return finish(SearchStopped);
    // Stays 1 when no triple is small enough; the kept run then begins at pair 3.
    int hStar = 1;
    for (int h = 1; h <= r.OnResPoints / 3; ++h)
        if (TriangleArea1(3 * h) < 1e-7) hStar = h;
    r.OnResPoints = KeepFrom(ResultPairsX, 3 * hStar, r.OnResPoints, StorePairs);
    // The first triple is about to be replaced by the fixed point, so at least one more is needed
    // to form the arms.
    if (r.OnResPoints < 6) return finish(SearchShortOnSeparatrix);
    const double fx = 0.333333 * (ResultPairsX[1] + ResultPairsX[3] + ResultPairsX[5]);
    const double fxp = 0.333333 * (ResultPairsX[2] + ResultPairsX[4] + ResultPairsX[6]);
    // All three pairs get the mean, so each of the three arms starts from the same point.
    for (int k = 1; k <= 3; ++k) SetPair(ResultPairsX, k, fx, fxp);

    // Off resonance: coarse 1 mm and fine 0.1 mm scans for the first lost particle from the orbit outwards.
    const double dpOff = r.ResonanceDpP + r.ExtractDpP;
    x0 = dpOff * DispX[e], x0p = dpOff * DispPrimeX[e];
    if (!closedOrbitCentre(dpOff, x0, x0p)) return finish(SearchTurnFailed);
    int k = 1;
    for (; k <= 40; ++k) {
        if (!p.Track(x0 + 0.001 * k, x0p, dpOff, 0xFFFF00, 500, lost)) return finish(SearchTurnFailed);
        if (!polled()) return finish(SearchStopped);
        if (lost) break;
    }
    // `lost` still holds the outcome of the last coarse trial, so it is false only when all 40
    // survived.
    if (!lost) return finish(SearchStableAtAperture);
    int l = 1;
    // Refines the last coarse interval: a loss at k = 7 is searched from 6.1 to 7.0 mm.
    for (; l <= 10; ++l) {
        if (!p.Track(x0 + 0.001 * (k - 1) + 0.0001 * l, x0p, dpOff, 0xFF00FF, 500, lost))
            return finish(SearchTurnFailed);
        if (!polled()) return finish(SearchStopped);
        if (lost) break;
    }
    // Without a loss in the fine scan l ends at 11; 10 brings it back to the coarse start, which
    // was lost.
    l = std::min(l, 10);
    const double a = x0 + 0.001 * (k - 1) + 0.0001 * l;
    r.OffResPoints = 0;
    if (!p.Track(a, x0p, dpOff, 0xFFFFFF, 500,
                 [&](int t, double x, double xp, double z, double zp) {
                     SetPair(ResultPairsLong, t, x, xp);
                     if (t <= ZPairs) SetPair(ResultPairsZ, t, z, zp);
                     r.OffResPoints = t;
                 },
                 lost))
        return finish(SearchTurnFailed);
    // The waiting beam's edge: a stable particle just inside, for as long as it lives, from pair 1001.
    if (!p.Track(a - 0.0002, x0p, dpOff, 0x0000FF, StorePairs - WaitingFirst + 1,
                 [&](int t, double x, double xp, double, double) { SetPair(ResultPairsLong, WaitingFirst + t - 1, x, xp); },
                 lost))
        return finish(SearchTurnFailed);
    if (!polled()) return finish(SearchStopped);
    // Two triples are also what the trimming needs, since it steps back once before its first
    // test.
    if (r.OffResPoints < 6) return finish(SearchShortOffSeparatrix);

    // Trimming: walk back over the triples while their areas keep changing less and less.
    int h = r.OffResPoints / 3;
    // The large first d lets the walk pass its first comparison. Areas of 10, 6, 4, 3.5 and 2.5
    // from the end backwards change by 4, 2, 0.5 and 1, so it stops at the fifth, where the change
    // grows again.
    double A = TriangleArea2(3 * h), d = 1000.0, dPrev, APrev;
    do {
        dPrev = d, APrev = A;
        --h;
        A = TriangleArea2(3 * h);
        d = std::fabs(APrev - A);
    } while (!(dPrev < d || h == 1));
    // Filling ends at pair 1000, which leaves the waiting beam behind it untouched.
    r.OffResPoints = KeepFrom(ResultPairsLong, 3 * h, r.OffResPoints, OffStorePairs);
    if (r.OffResPoints < 6) return finish(SearchShortOffSeparatrix);
    // Set before the septum is examined, so it holds even when an arm turns out not to reach it.
    StatusFlags[SeparatricesValid] = true;

    // Results at the septum, the wall nearer to the axis.
    r.WaitingEmittance = 0;
    // These triples correspond to pair indices 1005 to 1998, within the waiting beam's range. The
    // largest area is divided by pi and scaled from m rad to mm mrad.
    for (int m = 335; m <= 666; ++m)
        r.WaitingEmittance = std::max(r.WaitingEmittance, TriangleArea2(3 * m) * 1e6 * 0.31830988618379067154);
    // Walls at -30 and +45 mm give -30 mm; at equal distance the right wall is taken.
    r.SeptumX = std::fabs(left) >= std::fabs(right) ? right : left;
    SeptumCrossing(r.SeptumAngleOn, r.SeptumAngleOff, r.SpiralStepOn, r.SpiralStepOff, r.SeptumX, r.OnResPoints,
                   r.OffResPoints);
    if (r.SpiralStepOn == -8888.0) return finish(SearchOnNotReached);
    if (r.SpiralStepOff == -8888.0) return finish(SearchOffNotReached);
    // The crossing is repeated one spiral step beyond the septum for the far angles. The step
    // differs between the arms, so each call serves one arm and the other's outputs are discarded.
    double unusedAngle = 0, unusedStep = 0;
    SeptumCrossing(r.SeptumAngleOnFar, unusedAngle, unusedStep, unusedStep, r.SeptumX + r.SpiralStepOn,
                   r.OnResPoints, r.OffResPoints);
    SeptumCrossing(unusedAngle, r.SeptumAngleOffFar, unusedStep, unusedStep, r.SeptumX + r.SpiralStepOff,
                   r.OnResPoints, r.OffResPoints);
    if (r.SpiralStepOn == -9999.0 || r.SpiralStepOff == -9999.0) return finish(SearchNoLaterStep);

    // The septum points of both arms, two turns of a particle started on each, and the segment corners.
    r.SeparatricesFound = true;
    const auto septumArm = [&](PosPairTable& t, int n, double dpp, double angle, int& arm, int& triple) {
        SeparatrixArm(t, n, r.SeptumX, arm, triple);
        // Pair q becomes the septum point and the two pairs after it the next two turns: triple 20
        // with arm 1 overwrites pairs 59, 60 and 61.
        const int q = 3 * triple - arm;
        SetPair(t, q, r.SeptumX, angle);
        // Unlike the test particles, this one starts with no vertical amplitude.
        ParticleX[1] = r.SeptumX, ParticleX[2] = angle, ParticleZ[1] = ParticleZ[2] = 0;
        ParticleInfo[1] = {dpp, 0xFFFFFF};
        s.StoredParticles = s.LiveParticles = 1;
        for (int turn = 1; turn <= 2; ++turn) {
            if (TrackMapTurn(s, sink) != MapTurnDone) return false;
            SetPair(t, q + turn, ParticleX[1], ParticleX[2]);
        }
        return true;
    };
    // The arms run one after the other because both use particle 1. The first call also sets
    // OnResSeptumTriple, which WriteSegmentCorners needs.
    if (!septumArm(ResultPairsX, r.OnResPoints, r.ResonanceDpP, r.SeptumAngleOn, r.OnResArm, r.OnResSeptumTriple) ||
        !septumArm(ResultPairsLong, r.OffResPoints, dpOff, r.SeptumAngleOff, r.OffResArm, r.OffResSeptumTriple))
        return finish(SearchTurnFailed);
    WriteSegmentCorners(r);
    return finish(SearchDone);
}

void WriteSegmentCorners(const TSeparatrixSearch& r) {
    // Septum triple 20 puts the corners in pairs 63 to 66, replacing the separatrix points stored
    // there.
    const int c = 3 * (r.OnResSeptumTriple + 1);
    SetPair(ResultPairsX, c, r.SeptumX + 0.001, r.SeptumAngleOn);
    SetPair(ResultPairsX, c + 1, r.SeptumX + r.SpiralStepOn, r.SeptumAngleOnFar);
    SetPair(ResultPairsX, c + 2, r.SeptumX + 0.001, r.SeptumAngleOff);
    SetPair(ResultPairsX, c + 3, r.SeptumX + r.SpiralStepOff, r.SeptumAngleOffFar);
}

}  // namespace latticor
