// Element integrals of beta, sqrt(beta), D, beta D, gamma D and alpha D' over the body of one unit.
#include "optics/ElementIntegrals.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "core/Accessors.h"
#include "core/Globals.h"
#include "core/LatticeHelpers.h"
#include "core/MathHelpers.h"
#include "optics/ElectricMatrices.h"
#include "optics/MagneticMatrices.h"
#include "optics/MatrixStore.h"

namespace latticor {

namespace {

enum class Kind { Beta, SqrtBeta, Disp, BetaDisp, GammaDisp, AlphaDispPrime };

// The values of one plane at the entrance (0) and exit (1) of a unit of length L.
struct Ends {
    double L = 0;
    double b0 = 0, a0 = 0, g0 = 0, d0 = 0, dp0 = 0;
    double b1 = 0, a1 = 0, g1 = 0, d1 = 0, dp1 = 0;
};

bool IsBendType(std::string_view t) { return t == "SBEND" || t == "RBEND" || t == "EBEND" || t == "EDEFL"; }

// A bend with a roll: its body and pole faces act in its own frame x_u = c x + s z, z_u = -s x + c z.
bool RolledBend(int i) { return RollAngle[i] != 0 && (IsBendType(UnitType[i].view()) || IsElectricDipole(i)); }

Ends StoredEnds(int i, bool x) {
    Ends e;
    e.L = UnitLength[i];
    const PosTable& beta = x ? BetaX : BetaZ;
    const PosTable& alpha = x ? AlphaX : AlphaZ;
    const PosTable& disp = x ? DispX : DispZ;
    const PosTable& dispPrime = x ? DispPrimeX : DispPrimeZ;
    e.b0 = beta[i];
    e.a0 = alpha[i];
    e.d0 = disp[i];
    e.dp0 = dispPrime[i];
    e.b1 = beta[i + 1];
    e.a1 = alpha[i + 1];
    e.d1 = disp[i + 1];
    e.dp1 = dispPrime[i + 1];
    e.g0 = (1 + e.a0 * e.a0) / e.b0;
    e.g1 = (1 + e.a1 * e.a1) / e.b1;
    if (RolledBend(i)) {
        // The dispersion the bend acts on is that of its own frame.
        const double c = std::cos(RollAngle[i]), s = std::sin(RollAngle[i]);
        auto own = [&](const PosTable& dx, const PosTable& dz, int k) {
            return x ? c * dx[k] + s * dz[k] : -s * dx[k] + c * dz[k];
        };
        e.d0 = own(DispX, DispZ, i);
        e.dp0 = own(DispPrimeX, DispPrimeZ, i);
        e.d1 = own(DispX, DispZ, i + 1);
        e.dp1 = own(DispPrimeX, DispPrimeZ, i + 1);
    }
    return e;
}

}  // namespace

// The bend plane gets x' += |h| tan(e) x, the other plane z' += -|h| tan(e - psi) z, psi the face's fringe-field
// correction as the bend matrix has it.
bool PoleFaceLenses(int i, TBendFace face, double h, double e, double tanE, double& qBend, double& qOther) {
    const double ep = e - BendFringeCorrection(i, face, std::fabs(h), e);
    if (ep == 0) return false;
    qBend = std::fabs(h) * tanE;
    qOther = -std::fabs(h) * TanSafe(ep);
    return true;
}

bool PoleFaceLenses(int i, TBendFace face, double h, double e, double& qBend, double& qOther) {
    return PoleFaceLenses(i, face, h, e, TanSafe(e), qBend, qOther);
}

namespace {

// While an integral cache lives: the curvatures and face lenses of the last unit asked, which every integral
// and edge correction of that unit needs again.
int CacheDepth = 0;
struct UnitScratch {
    int i = 0;  // 0: nothing kept
    double hx = 0, hz = 0;
    struct Face {
        bool valid = false, lens = false;
        TBendFace face = TBendFace::Entry;
        double h = 0, e = 0, qBend = 0, qOther = 0;
    } faces[4];
};
UnitScratch Scratch;

void Curvatures(int i, double& hx, double& hz) {
    if (CacheDepth == 0) {
        hx = CurvatureX(i);
        hz = CurvatureZ(i);
        return;
    }
    if (Scratch.i != i) {
        UnitScratch fresh;
        fresh.hx = CurvatureX(i);
        fresh.hz = CurvatureZ(i);
        fresh.i = i;
        Scratch = fresh;
    }
    hx = Scratch.hx;
    hz = Scratch.hz;
}

bool FaceLenses(int i, TBendFace face, double h, double e, double& qBend, double& qOther) {
    if (CacheDepth == 0 || Scratch.i != i) return PoleFaceLenses(i, face, h, e, qBend, qOther);
    for (UnitScratch::Face& f : Scratch.faces) {
        if (f.valid && f.face == face && f.h == h && f.e == e) {
            qBend = f.qBend;
            qOther = f.qOther;
            return f.lens;
        }
        if (!f.valid) {
            f.valid = true;
            f.face = face;
            f.h = h;
            f.e = e;
            f.lens = PoleFaceLenses(i, face, h, e, f.qBend, f.qOther);
            qBend = f.qBend;
            qOther = f.qOther;
            return f.lens;
        }
    }
    return PoleFaceLenses(i, face, h, e, qBend, qOther);
}

// The lens of one plane of a pole face as PoleFaceLenses gives it: of the bend plane where inBend, else of the other;
// false where the face has no lens. Without a cache only that plane's tangent is taken.
bool FaceLens(int i, TBendFace face, double h, double e, bool inBend, double& q) {
    if (CacheDepth == 0 || Scratch.i != i) {
        const double ep = e - BendFringeCorrection(i, face, std::fabs(h), e);
        if (ep == 0) return false;
        q = inBend ? std::fabs(h) * TanSafe(e) : -std::fabs(h) * TanSafe(ep);
        return true;
    }
    double qBend = 0, qOther = 0;
    const bool lens = FaceLenses(i, face, h, e, qBend, qOther);
    q = inBend ? qBend : qOther;
    return lens;
}

void KickEntrance(double q, double beta, double disp, double& dispPrime, double& alpha, double& gamma) {
    dispPrime += q * disp;
    alpha -= q * beta;
    gamma = (1 + alpha * alpha) / beta;
}
void KickExit(double q, double beta, double disp, double& dispPrime, double& alpha, double& gamma) {
    dispPrime -= q * disp;
    alpha += q * beta;
    gamma = (1 + alpha * alpha) / beta;
}

// Edge lenses of the bend at i on one plane's copies (xPlane: the horizontal plane), with beta and D at its ends.
void EdgeCorrect(int i, bool xPlane, double b0, double d0, double b1, double d1, double& dp0, double& a0,
                 double& g0, double& dp1, double& a1, double& g1) {
    double hx, hz;
    Curvatures(i, hx, hz);
    for (int bendPlane = 0; bendPlane < 2; ++bendPlane) {
        const double h = bendPlane == 0 ? hx : hz;
        if (h == 0) continue;
        // The plane in question is the bend plane of this curvature when both are x or both are z.
        const bool inBendPlane = (bendPlane == 0) == xPlane;
        double q = 0;
        if (FaceLens(i, TBendFace::Entry, h, EdgeAngle1[i], inBendPlane, q)) KickEntrance(q, b0, d0, dp0, a0, g0);
        if (FaceLens(i, TBendFace::Exit, h, EdgeAngle2[i], inBendPlane, q)) KickExit(q, b1, d1, dp1, a1, g1);
    }
}

// Closed forms without focusing, from the entrance values, with the source term hp of D'' = hp (0 in a drift):
// beta = b0 - 2 a0 s + g0 s^2, D = d0 + dp0 s + hp s^2 / 2.
double DriftIntegral(Kind kind, const Ends& e, double hp) {
    const double L = e.L, L2 = L * L, L3 = L2 * L, L4 = L3 * L, L5 = L4 * L;
    switch (kind) {
        case Kind::Beta: return e.b0 * L - e.a0 * L2 + e.g0 * L3 / 3;
        case Kind::Disp: return e.d0 * L + e.dp0 * L2 / 2 + hp * L3 / 6;
        case Kind::BetaDisp:
            return e.b0 * e.d0 * L + (e.b0 * e.dp0 - 2 * e.a0 * e.d0) * L2 / 2 +
                   (e.g0 * e.d0 - 2 * e.a0 * e.dp0) * L3 / 3 + e.g0 * e.dp0 * L4 / 4 +
                   hp / 2 * (e.b0 * L3 / 3 - e.a0 * L4 / 2 + e.g0 * L5 / 5);
        case Kind::GammaDisp: return e.g0 * (e.d0 * L + e.dp0 * L2 / 2 + hp * L3 / 6);
        case Kind::AlphaDispPrime:
            return e.dp0 * (e.a0 * L - e.g0 * L2 / 2) + hp * (e.a0 * L2 / 2 - e.g0 * L3 / 3);
        case Kind::SqrtBeta: break;
    }
    return NoAnalyticIntegral;
}

// Closed forms inside a body of focusing K (either sign) and source hp (D'' + K D = hp), with the principal
// solutions C, S at the exit: beta(s) = b0 C^2 - 2 a0 C S + g0 S^2, D(s) = Dt C + dp0 S + hp / K,
// Dt = d0 - hp / K; the integrals of C^3, C^2 S, C S^2 and S^3 follow from C' = -K S, S' = C, C^2 + K S^2 = 1.
struct BodyTerms {
    double dt, S3, C3, intC3, intC2S, intCS2, intS3, intBeta;
};

BodyTerms BodySetup(const Ends& e, double K, double C, double S, double hp) {
    BodyTerms t;
    const double L = e.L;
    t.dt = e.d0 - hp / K;
    t.S3 = S * S * S;
    t.C3 = C * C * C;
    t.intC3 = S - K * t.S3 / 3;                  // integral of C^3
    t.intC2S = (1 - t.C3) / (3 * K);             // integral of C^2 S
    t.intCS2 = t.S3 / 3;                         // integral of C S^2
    t.intS3 = (t.C3 - 3 * C + 2) / (3 * K * K);  // integral of S^3
    t.intBeta = 0.5 * L * (e.b0 + e.g0 / K) + 0.5 * S * C * (e.b0 - e.g0 / K) - e.a0 * (1 - C * C) / K;
    return t;
}

double BodyIntegral(Kind kind, const Ends& e, double K, double C, double S, double hp, const BodyTerms& t) {
    const double L = e.L, dt = t.dt, S3 = t.S3, C3 = t.C3;
    switch (kind) {
        case Kind::Beta: return t.intBeta;
        case Kind::Disp: return e.d0 * S + e.dp0 * (1 - C) / K + hp * (L - S) / K;
        case Kind::BetaDisp:
            return e.b0 * dt * t.intC3 + (e.b0 * e.dp0 - 2 * e.a0 * dt) * t.intC2S +
                   (e.g0 * dt - 2 * e.a0 * e.dp0) * t.intCS2 + e.g0 * e.dp0 * t.intS3 + (hp / K) * t.intBeta;
        case Kind::GammaDisp: {
            // gamma(s) = K^2 b0 S^2 + 2 K a0 C S + g0 C^2.
            const double intGamma = 0.5 * K * e.b0 * (L - S * C) + e.a0 * (1 - C * C) + 0.5 * e.g0 * (L + S * C);
            return e.g0 * dt * t.intC3 + (e.g0 * e.dp0 / K + 2 * e.a0 * dt) * (1 - C3) / 3 +
                   (K * e.b0 * dt + 2 * e.a0 * e.dp0) * K * S3 / 3 + e.b0 * e.dp0 * (C3 - 3 * C + 2) / 3 +
                   (hp / K) * intGamma;
        }
        case Kind::AlphaDispPrime:
            // alpha(s) = K b0 S C + a0 (C^2 - K S^2) - g0 S C, D'(s) = -K S Dt + C dp0.
            return e.a0 * e.dp0 * (S - 2 * K * S3 / 3) + e.a0 * dt * (C3 - 3 * C + 2) / 3 +
                   (e.b0 * e.dp0 - e.a0 * dt - e.g0 * e.dp0 / K) * (1 - C3) / 3 + (e.g0 - K * e.b0) * dt * K * S3 / 3;
        case Kind::SqrtBeta: break;
    }
    return NoAnalyticIntegral;
}

// Principal solutions over L for the focusing K != 0.
void PrincipalSolutions(double K, double L, double& C, double& S) {
    const double w = std::sqrt(std::fabs(K));
    if (K > 0) {
        C = std::cos(w * L);
        S = std::sin(w * L) / w;
    } else {
        C = CoshX(w * L);
        S = SinhX(w * L) / w;
    }
}

double NumericalIntegral(Kind kind, const Ends& e) {
    const double L = e.L;
    switch (kind) {
        case Kind::Beta: return IntegrateEnds(e.b0, -2 * e.a0, e.b1, -2 * e.a1, L);
        case Kind::SqrtBeta: {
            const double r0 = std::sqrt(e.b0), r1 = std::sqrt(e.b1);
            return IntegrateEnds(r0, -e.a0 / r0, r1, -e.a1 / r1, L);
        }
        case Kind::Disp: return IntegrateEnds(e.d0, e.dp0, e.d1, e.dp1, L);
        case Kind::BetaDisp:
            return IntegrateProductEnds(e.b0, e.d0, -2 * e.a0, e.dp0, e.b1, e.d1, -2 * e.a1, e.dp1, L);
        case Kind::GammaDisp: return L / 2 * (e.g0 * e.d0 + e.g1 * e.d1);
        case Kind::AlphaDispPrime: return L / 2 * (e.a0 * e.dp0 + e.a1 * e.dp1);
    }
    return 0;
}

bool IsDriftFormType(std::string_view t) {
    static constexpr std::string_view keys[] = {"DRIFT", "SKEWQ", "SOLEN", "SEXTU", "MHELB", "MHELQ", "EHELQ",
                                                "EPOLE", "SCATR", "MATRX", "DWIGG", "RFCAV", "HPU",   "VPU",
                                                "HVPU",  "HCORR", "VCORR", "HVCOR"};
    for (std::string_view k : keys)
        if (t == k) return true;
    return IsRfqCellKey(t);
}

// The set-up of the closed forms of one unit and plane: the ends (edge-corrected in a magnetic bend) and the
// form of the body.
struct Prepared {
    enum class Form { Zero, None, Drift, Body } form = Form::None;
    Ends e;
    double K = 0, C = 0, S = 0, hp = 0;
    bool edgeCorrected = false;  // e holds the values inside the pole faces of a magnetic bend
};

// A quadrupole body of plane x (stored strength storedK, normalised k) in p, whose ends are set.
void PrepareQuad(Prepared& p, int i, bool x, double storedK, double k) {
    if (storedK == 0) {
        p.form = Prepared::Form::Drift;
        return;
    }
    p.form = Prepared::Form::Body;
    p.K = x ? -k : k;
    p.C = x ? R11[i] : R33[i];
    p.S = x ? R12[i] : R34[i];
}

// An electrostatic bend (EBEND, EPOLE of order 1 or -1) of plane x in p, whose ends are set: the focusing of its
// matrix, K = h^2 (2 - beta^2) - c h in the bend plane and c h in the other, and in the bend plane the source of
// D'' + K D = (2 - beta^2) h (-(2 - beta^2) h vertically); without a bend a drift, as its matrix is.
void PrepareElectricBend(Prepared& p, int i, bool x) {
    const TEBendOptics o = EBendOptics(i, MassNumber / RestMass);
    if (o.Angle == 0) {
        p.form = Prepared::Form::Drift;
        return;
    }
    const double source = o.F * o.Angle / UnitLength[i];
    if (x != o.Vertical) p.hp = x ? source : -source;
    const double K = x ? o.Kx : o.Kz;
    if (K == 0) {
        p.form = Prepared::Form::Drift;
        return;
    }
    p.form = Prepared::Form::Body;
    p.K = K;
    PrincipalSolutions(K, p.e.L, p.C, p.S);
}

// p := the set-up of unit i and plane x.
void PrepareAnalytic(int i, bool x, Prepared& p) {
    p.form = Prepared::Form::None;
    p.K = p.C = p.S = p.hp = 0;
    p.edgeCorrected = false;
    if (UnitLength[i] == 0) {
        p.form = Prepared::Form::Zero;
        p.e = Ends{};
        return;
    }
    p.e = StoredEnds(i, x);
    const std::string_view type = UnitType[i].view();
    const bool magneticBend = type == "SBEND" || type == "RBEND";
    // The drift-form keys and these are distinct, so the most frequent are tested first.
    if (type == "QUADR") return PrepareQuad(p, i, x, QuadK[i], QuadK[i] == 0 ? 0 : QuadKOf(i));
    const bool electricDipole = type == "EPOLE" && IsElectricDipole(i);
    if (electricDipole || type == "EBEND") return PrepareElectricBend(p, i, x);
    // An electrostatic quadrupole field of a length, as its matrix: the quadrupole of k = knL / L.
    if (type == "EPOLE" && MultipoleOrder[i] == 2)
        return PrepareQuad(p, i, x, EMultipoleKnL[i], EMultipoleKnL[i] == 0 ? 0 : EMultipoleKnLOf(i) / UnitLength[i]);
    if (!magneticBend && IsDriftFormType(type)) {
        p.form = Prepared::Form::Drift;
        return;
    }
    if (type == "EQUAD") return PrepareQuad(p, i, x, EQuadK[i], EQuadK[i] == 0 ? 0 : EQuadKOf(i));
    if (type == "EDEFL") {
        // A drift, as its matrix, with its deflection's dispersion, D' = (2 - beta^2) th at its exit.
        p.form = Prepared::Form::Drift;
        const double th = EBendAngleX[i] != 0 ? EBendAngleXOf(i) : EBendAngleZ[i] != 0 ? -EBendAngleZOf(i) : 0.0;
        if (x == (EBendAngleX[i] != 0) && th != 0) {
            const double gamma = UnitGamma(i, MassNumber / RestMass);
            p.hp = (2.0 - (1.0 - 1.0 / (gamma * gamma))) * th / UnitLength[i];
        }
        return;
    }
    if (magneticBend) {
        double hx, hz;
        Curvatures(i, hx, hz);
        if (hx == 0 && hz == 0) return PrepareQuad(p, i, x, QuadK[i], QuadK[i] == 0 ? 0 : QuadKOf(i));
        Ends& e = p.e;
        EdgeCorrect(i, x, e.b0, e.d0, e.b1, e.d1, e.dp0, e.a0, e.g0, e.dp1, e.a1, e.g1);
        p.edgeCorrected = true;
        const double k = QuadKOf(i);
        const double K = x ? hx * hx - k : hz * hz + k;
        p.hp = x ? hx : -hz;
        // Without net focusing the body is a drift with the source term hp.
        if (K == 0) {
            p.form = Prepared::Form::Drift;
            return;
        }
        p.form = Prepared::Form::Body;
        p.K = K;
        PrincipalSolutions(K, e.L, p.C, p.S);
    }
}

// The set-ups kept while an integral cache lives: one per plane, for the last position asked.
struct CacheSlot {
    bool valid = false;
    int i = 0;
    Prepared p;
};
CacheSlot CacheX, CacheZ;

// The set-up of unit i and plane x: the cache's while one lives, else formed in local.
const Prepared& AnalyticSetup(int i, bool x, std::optional<Prepared>& local) {
    if (CacheDepth == 0) {
        PrepareAnalytic(i, x, local.emplace());
        return *local;
    }
    CacheSlot& slot = x ? CacheX : CacheZ;
    if (!slot.valid || slot.i != i) {
        PrepareAnalytic(i, x, slot.p);
        slot.i = i;
        slot.valid = true;
    }
    return slot.p;
}

double AnalyticIntegral(Kind kind, bool x, int i) {
    std::optional<Prepared> local;
    const Prepared& p = AnalyticSetup(i, x, local);
    switch (p.form) {
        case Prepared::Form::Zero: return 0;
        case Prepared::Form::None: return NoAnalyticIntegral;
        default: break;
    }
    if (kind == Kind::SqrtBeta) return NoAnalyticIntegral;
    if (p.form == Prepared::Form::Drift) return DriftIntegral(kind, p.e, p.hp);
    return BodyIntegral(kind, p.e, p.K, p.C, p.S, p.hp, BodySetup(p.e, p.K, p.C, p.S, p.hp));
}

// The entrance face of the magnetic bend at i on plane x (true) or z of its own frame: the kicks of both
// curvatures added, as EdgeCorrect gives them.
double EntranceLens(int i, bool xPlane) {
    double hx, hz;
    Curvatures(i, hx, hz);
    double q = 0;
    for (int bendPlane = 0; bendPlane < 2; ++bendPlane) {
        const double h = bendPlane == 0 ? hx : hz;
        double lens = 0;
        if (h != 0 && FaceLens(i, TBendFace::Entry, h, EdgeAngle1[i], (bendPlane == 0) == xPlane, lens)) q += lens;
    }
    return q;
}

// The integral of beta of the lab plane x (true) or z through the rolled bend at i, for that plane's motion at
// the entrance: its point enters the frame's x_u with c and z_u with -s (z: s and c), each plane of the frame
// carries it through its face lens and body, and the lab plane takes c^2 of the one and s^2 of the other (z: s^2
// and c^2). Gauss-Legendre in four panels of eight nodes on the closed-form solutions. NoAnalyticIntegral when
// the frame's planes have no closed form.
double RolledBendBetaIntegral(int i, bool x) {
    const double c = std::cos(RollAngle[i]), s = std::sin(RollAngle[i]);
    const double weight[2] = {x ? c * c : s * s, x ? s * s : c * c};
    const bool magnetic = UnitType[i] == "SBEND" || UnitType[i] == "RBEND";
    double K[2], q[2];
    for (int a = 0; a < 2; ++a) {
        std::optional<Prepared> local;
        const Prepared& p = AnalyticSetup(i, a == 0, local);
        if (p.form == Prepared::Form::Zero) return 0;
        if (p.form == Prepared::Form::None) return NoAnalyticIntegral;
        K[a] = p.form == Prepared::Form::Drift ? 0.0 : p.K;
        q[a] = magnetic ? EntranceLens(i, a == 0) : 0.0;
    }
    const Ends e = StoredEnds(i, x);
    const int panels = 4;
    const double step = e.L / panels;
    double sum = 0;
    for (int panel = 0; panel < panels; ++panel)
        for (std::size_t n = 0; n < GaussNodes.size(); ++n) {
            const double at = step * (panel + 0.5 * (1 + GaussNodes[n]));
            double v0 = 0, v1 = 0;  // the lab plane's cosine- and sine-like solutions at `at`
            for (int a = 0; a < 2; ++a) {
                double C = 1, S = at;
                if (K[a] != 0) PrincipalSolutions(K[a], at, C, S);
                v0 += weight[a] * (C + q[a] * S);
                v1 += weight[a] * S;
            }
            sum += 0.5 * step * GaussWeights[n] * (e.b0 * v0 * v0 - 2 * e.a0 * v0 * v1 + e.g0 * v1 * v1);
        }
    return sum;
}

double FrameIntegral(Kind kind, bool x, int i, bool analytic) {
    if (!analytic) {
        if (UnitLength[i] == 0) return 0;
        Ends e = StoredEnds(i, x);
        const std::string_view type = UnitType[i].view();
        if (type == "SBEND" || type == "RBEND")
            EdgeCorrect(i, x, e.b0, e.d0, e.b1, e.d1, e.dp0, e.a0, e.g0, e.dp1, e.a1, e.g1);
        return NumericalIntegral(kind, e);
    }
    return AnalyticIntegral(kind, x, i);
}

double Integral(Kind kind, bool x, int i, bool analytic) {
    // The dispersion inside a rolled bend is that of its own frame turned back into the plane asked.
    if (kind == Kind::Disp && RolledBend(i)) {
        const double c = std::cos(RollAngle[i]), s = std::sin(RollAngle[i]);
        const double ix = FrameIntegral(kind, true, i, analytic), iz = FrameIntegral(kind, false, i, analytic);
        if (ix == NoAnalyticIntegral || iz == NoAnalyticIntegral) return NoAnalyticIntegral;
        return x ? c * ix - s * iz : s * ix + c * iz;
    }
    if (kind == Kind::Beta && analytic && RolledBend(i)) return RolledBendBetaIntegral(i, x);
    return FrameIntegral(kind, x, i, analytic);
}

}  // namespace

// Forgetting the kept unit is enough: a scratch for another unit starts afresh.
TIntegralCache::TIntegralCache() {
    if (CacheDepth++ == 0) {
        CacheX.valid = CacheZ.valid = false;
        Scratch.i = 0;
    }
}
TIntegralCache::~TIntegralCache() {
    if (--CacheDepth == 0) {
        CacheX.valid = CacheZ.valid = false;
        Scratch.i = 0;
    }
}

double IntBetaX(int i, bool analytic) { return Integral(Kind::Beta, true, i, analytic); }
double IntBetaZ(int i, bool analytic) { return Integral(Kind::Beta, false, i, analytic); }
double IntSqrtBetaX(int i, bool analytic) { return Integral(Kind::SqrtBeta, true, i, analytic); }
double IntSqrtBetaZ(int i, bool analytic) { return Integral(Kind::SqrtBeta, false, i, analytic); }
double IntDispX(int i, bool analytic) { return Integral(Kind::Disp, true, i, analytic); }
double IntDispZ(int i, bool analytic) { return Integral(Kind::Disp, false, i, analytic); }
double IntBetaDispX(int i, bool analytic) { return Integral(Kind::BetaDisp, true, i, analytic); }
double IntBetaDispZ(int i, bool analytic) { return Integral(Kind::BetaDisp, false, i, analytic); }
double IntGammaDispX(int i, bool analytic) { return Integral(Kind::GammaDisp, true, i, analytic); }
double IntGammaDispZ(int i, bool analytic) { return Integral(Kind::GammaDisp, false, i, analytic); }
double IntAlphaDispPrimeX(int i, bool analytic) { return Integral(Kind::AlphaDispPrime, true, i, analytic); }
double IntAlphaDispPrimeZ(int i, bool analytic) { return Integral(Kind::AlphaDispPrime, false, i, analytic); }

double UnitFrameIntDisp(int i, bool x) { return AnalyticIntegral(Kind::Disp, x, i); }

void AnalyticPlaneIntegrals(int i, bool x, bool withDisp, TPlaneIntegrals& out) {
    out = TPlaneIntegrals{};
    std::optional<Prepared> local;
    const Prepared& p = AnalyticSetup(i, x, local);
    if (p.form == Prepared::Form::Zero) return;
    if (p.form == Prepared::Form::None) {
        out.Beta = NoAnalyticIntegral;
        if (withDisp) out.BetaDisp = out.GammaDisp = out.AlphaDispPrime = NoAnalyticIntegral;
        return;
    }
    if (p.edgeCorrected) {
        out.EdgeCorrected = true;
        out.DispPrime0 = p.e.dp0, out.Alpha0 = p.e.a0, out.Gamma0 = p.e.g0;
        out.DispPrime1 = p.e.dp1, out.Alpha1 = p.e.a1, out.Gamma1 = p.e.g1;
    }
    static constexpr Kind dispKinds[3] = {Kind::BetaDisp, Kind::GammaDisp, Kind::AlphaDispPrime};
    double* dispOut[3] = {&out.BetaDisp, &out.GammaDisp, &out.AlphaDispPrime};
    if (p.form == Prepared::Form::Drift) {
        out.Beta = DriftIntegral(Kind::Beta, p.e, p.hp);
        if (withDisp)
            for (int k = 0; k < 3; ++k) *dispOut[k] = DriftIntegral(dispKinds[k], p.e, p.hp);
        return;
    }
    const BodyTerms t = BodySetup(p.e, p.K, p.C, p.S, p.hp);
    out.Beta = t.intBeta;
    if (withDisp)
        for (int k = 0; k < 3; ++k) *dispOut[k] = BodyIntegral(dispKinds[k], p.e, p.K, p.C, p.S, p.hp, t);
}

void EdgeCorrectedTwissX(int i, double& dispPrime0, double& alpha0, double& gamma0, double& dispPrime1,
                         double& alpha1, double& gamma1) {
    EdgeCorrect(i, true, BetaX[i], DispX[i], BetaX[i + 1], DispX[i + 1], dispPrime0, alpha0, gamma0, dispPrime1,
                alpha1, gamma1);
}

void EdgeCorrectedTwissZ(int i, double& dispPrime0, double& alpha0, double& gamma0, double& dispPrime1,
                         double& alpha1, double& gamma1) {
    EdgeCorrect(i, false, BetaZ[i], DispZ[i], BetaZ[i + 1], DispZ[i + 1], dispPrime0, alpha0, gamma0, dispPrime1,
                alpha1, gamma1);
}

}  // namespace latticor
