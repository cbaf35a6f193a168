// The passage of a straight quadrupole (see TMagnetPass) for particles of one momentum, its arithmetic written
// once for a lane type T: one particle (double) or the vector lanes of the column steps, which then move each
// particle as it moves alone. The operations O supply Sp (a constant in every lane), Sqrt, Below (the lanes of a
// value below a bound), All and Select.
#pragma once

namespace latticor {

// The paraxial map [C S; G C] of a plane over one share of a step.
struct TLensMap {
    double C = 1, S = 0, G = 0;
};

// The body of a straight quadrupole for particles whose gradient is k [1/m^2] (k u on pu, -k v on pv, momenta in
// units of the particle's own): its Hamiltonian split into the paraxial lens, whose flow is its matrix, and the
// rest of the kinematic square root, -sqrt(1 - p^2) - p^2 / 2, which depends on the momenta alone and moves the
// offsets by t p (1 / sqrt(1 - p^2) - 1); the two composed in Steps symmetric steps of Yoshida's fourth order,
// each the lens over W1 h / 2 (U1, V1), the rest over W1 h, the lens over (W0 + W1) h / 2 (U2, V2), the rest over
// W0 h, and back in reverse.
struct TLensSteps {
    int Steps = 1;
    TLensMap U1, U2, V1, V2;
    double Rest1 = 0, Rest0 = 0;
};

// The steps of a quadrupole of gradient k and length L.
TLensSteps LensSteps(double k, double L);

// Below this x (slopes of 0.1) (1 -+ x)^(-1/2) - 1 is its series to x^8, which leaves 2e-19 of 1.
constexpr double LensSeriesBound = 0.01;

// (1 - sign x)^(-1/2) - 1 for x >= 0, sign +-1: the series below LensSeriesBound, else sign x / (r (1 + r)) with
// r = sqrt(1 - sign x).
template <class T, class O>
T RootMinusOne(const T& x, double sign, const O& o) {
    constexpr double c[8] = {0.5,          0.375,         0.3125,        0.2734375,
                             0.24609375,   0.2255859375,  0.20947265625, 0.196380615234375};
    // The coefficient of x^(i+1) is c[i] sign^(i+1).
    T s = o.Sp(c[7]);
    for (int i = 6; i >= 0; --i) s = o.Sp(i % 2 == 0 ? sign * c[i] : c[i]) + x * s;
    s = x * s;
    const auto small = o.Below(x, LensSeriesBound);
    if (o.All(small)) return s;
    const T r = o.Sqrt(o.Sp(1.0) - o.Sp(sign) * x);
    return o.Select(small, s, o.Sp(sign) * x / (r * (o.Sp(1.0) + r)));
}

// One share of the lens in each plane.
template <class T, class O>
void LensShare(const TLensMap& mu, const TLensMap& mv, T (&y)[4], const O& o) {
    const T u = o.Sp(mu.C) * y[0] + o.Sp(mu.S) * y[1];
    y[1] = o.Sp(mu.G) * y[0] + o.Sp(mu.C) * y[1];
    y[0] = u;
    const T v = o.Sp(mv.C) * y[2] + o.Sp(mv.S) * y[3];
    y[3] = o.Sp(mv.G) * y[2] + o.Sp(mv.C) * y[3];
    y[2] = v;
}

// The kinematic rest over t.
template <class T, class O>
void LensRest(double t, T (&y)[4], const O& o) {
    const T d = o.Sp(t) * RootMinusOne(y[1] * y[1] + y[3] * y[3], 1.0, o);
    y[0] = y[0] + d * y[1];
    y[2] = y[2] + d * y[3];
}

// (u, pu, v, pv) through the body.
template <class T, class O>
void LensBody(const TLensSteps& q, T (&y)[4], const O& o) {
    for (int j = 0; j < q.Steps; ++j) {
        LensShare(q.U1, q.V1, y, o);
        LensRest(q.Rest1, y, o);
        LensShare(q.U2, q.V2, y, o);
        LensRest(q.Rest0, y, o);
        LensShare(q.U2, q.V2, y, o);
        LensRest(q.Rest1, y, o);
        LensShare(q.U1, q.V1, y, o);
    }
}

}  // namespace latticor
