// The passage of a particle through an electrostatic unit: linearised on the axis it is the element matrix at the
// particle's own momentum (a helical quadrupole's slice by slice, and its chromatic derivative that of the electric
// rigidity), it is symplectic, and it is the Lorentz force integrated in time in the laboratory's Cartesian
// coordinates through the same potential (a helical quadrupole's from the modified Bessel function).
#include <cmath>
#include <complex>
#include <string>

#include "OpticsTestSupport.h"
#include "core/AuxSets.h"
#include "core/Globals.h"
#include "optics/ElectricMatrices.h"
#include "optics/ElectricPassage.h"
#include "optics/HelicalMatrices.h"
#include "optics/MagneticMatrices.h"

namespace latticor::testing {
namespace {

using ElectricPassageTest = LatticorTest;

// A proton of 10 MeV: beta^2 = 0.021, so that the electric rigidity's factor 2 - beta^2 is far from a magnet's 1.
constexpr double KinEnergy10MeV = 0.01;

// The Jacobian of the passage by (u, pu, v, pv) at y0 (rows and columns 1..4) and by delta (column 6), by central
// differences of 1e-6.
TMatrix6 Jacobian(const TElectricPass& e, const TMagnetState& y0, double delta) {
    TMatrix6 M = TMatrix6::Identity();
    const double d = 1e-6;
    for (int k = 0; k <= 4; ++k) {
        TMagnetState a = y0, b = y0;
        double da = delta, db = delta;
        if (k < 4) {
            a[static_cast<std::size_t>(k)] += d, b[static_cast<std::size_t>(k)] -= d;
        } else {
            da += d, db -= d;
        }
        e.Move(a, da);
        e.Move(b, db);
        for (int r = 0; r < 4; ++r)
            M(r + 1, k < 4 ? k + 1 : 6) = (a[static_cast<std::size_t>(r)] - b[static_cast<std::size_t>(r)]) / (2 * d);
    }
    return M;
}

// Steps of 2 mm: the Runge-Kutta error stays far below the tolerances.
TElectricPass Fine(TElectricPass e) {
    e.StepLength = 2e-3;
    return e;
}

TEST_F(ElectricPassageTest, OnTheAxisABendsPassageIsItsElementMatrix) {
    struct TCase {
        const char* name;
        double angle, L, c;
    };
    // Cylindrical, spherical and toroidal electrodes, and one whose transverse curvature defocuses the other plane.
    const TCase cases[] = {{"cylindrical", 0.4, 1.2, 0.0},
                           {"spherical", 0.5, 1.0, 0.5},
                           {"toroidal", 0.3, 1.5, 0.08},
                           {"saddle", 0.6, 0.9, -0.2}};
    SetProtonBeam(KinEnergy10MeV);
    const double gamma = BeamGamma();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        AddUnit(1, "EBEND", "E", c.L);
        EBendAngleX[1] = c.angle;
        AuxEBendSets[1].Name = "E";
        AuxEBendSets[1].TransverseCurvature = c.c;
        EBendMatrix(1, MassNumber / RestMass);
        const TMatrix6 R = MatrixAt(1);
        TElectricPass e;
        e.H = c.angle / c.L, e.C = c.c, e.L = c.L, e.Gamma = gamma;
        const TMatrix6 J = Jacobian(Fine(e), {0, 0, 0, 0}, 0);
        // Differences of 1e-6 and the steps leave 3e-11; a factor 1 in place of 2 - beta^2 leaves out half of R16.
        for (int r = 1; r <= 4; ++r) {
            for (int k = 1; k <= 4; ++k)
                ExpectClose(J(r, k), R(r, k), 0, 1e-9, "R" + std::to_string(r) + std::to_string(k));
            ExpectClose(J(r, 6), R(r, 6), 0, 1e-9, "R" + std::to_string(r) + "6");
        }
        TMagnetState y{0, 0, 0, 0};
        e.Move(y, 0);
        for (double m : y) EXPECT_LT(std::fabs(m), 1e-15) << "the reference stays on the axis";
    }
}

// An electrostatic quadrupole off momentum: the first-order map about the axis is the quadrupole's at the
// particle's own electric rigidity p v, which the test forms from the momentum alone.
TEST_F(ElectricPassageTest, OffMomentumAQuadrupolesPassageIsItsMatrixAtTheParticlesRigidity) {
    SetProtonBeam(KinEnergy10MeV);
    const double gamma0 = BeamGamma();
    const double bg0 = std::sqrt(gamma0 * gamma0 - 1);
    for (const double delta : {-0.04, 0.0, 0.025}) {
        for (const double k : {-3.5, 1.8}) {
            SCOPED_TRACE("k " + std::to_string(k) + " delta " + std::to_string(delta));
            const double bg = bg0 * (1 + delta), gamma = std::sqrt(1 + bg * bg);
            // p v in units of the reference's: (beta gamma)^2 / gamma.
            const double rigidity = (bg * bg / gamma) / (bg0 * bg0 / gamma0);
            AddUnit(1, "EQUAD", "Q", 0.4);
            EQuadK[1] = k / rigidity;
            QuadMatrix(1, MassNumber / RestMass);
            const TMatrix6 R = MatrixAt(1);
            TElectricPass e;
            e.K = k, e.L = 0.4, e.Gamma = gamma0;
            const TMatrix6 J = Jacobian(Fine(e), {0, 0, 0, 0}, delta);
            // 8e-12 is left; the first-order rescaling 1 / (1 + (2 - beta^2) delta) would leave 1e-3 here.
            for (int r = 1; r <= 4; ++r)
                for (int c = 1; c <= 4; ++c)
                    ExpectClose(J(r, c), R(r, c), 0, 1e-9, "R" + std::to_string(r) + std::to_string(c));
        }
    }
}

// An electrostatic helical quadrupole as HelicalQuadMatrix takes it: slices of length L at positions 1 to slices,
// of strength k, the period and sense of its set, its first slice rolled.
struct THelixCase {
    const char* name;
    double k, L, period;
    int slices, sense;
    double roll;
};
const THelixCase Helices[] = {
    {"focusing, turning forwards", -3.0, 0.2, 0.9, 3, 1, 0.2},
    {"defocusing, turning backwards", 2.5, 0.25, 1.2, 2, -1, -0.3},
    {"1 - k lambda^2 / pi^2 below 0", 8.0, 0.15, 1.2, 4, 1, 0},
    {"1 + k lambda^2 / pi^2 below 0", -8.0, 0.15, 1.2, 2, -1, 0.1},
};

// The element matrices of c's slices for the strength k.
void BuildHelix(const THelixCase& c, double k) {
    for (int j = 1; j <= c.slices; ++j) {
        AddUnit(j, "EHELQ", "HQ", c.L);
        EQuadK[j] = k;
    }
    RollAngle[1] = c.roll;
    AuxHelQuadSets[1].Name = "HQ";
    AuxHelQuadSets[1].Value = c.period;
    AuxHelQuadSets[1].Slices = c.slices;
    AuxHelQuadSets[1].Sense = c.sense;
    for (int j = 1; j <= c.slices; ++j) HelicalQuadMatrix(j, MassNumber / RestMass);
}

// The passage of c's slice j (from 1), its axes turned on by the helix over the slices before it.
TElectricPass HelixSlice(const THelixCase& c, int j, double gamma) {
    const double ls = c.period * c.sense;
    TElectricPass e;
    e.K = c.k, e.L = c.L, e.Gamma = gamma;
    e.Helical = true;
    e.Omega = Pi / ls;
    e.Psi0 = c.roll + (j - 1) * Pi * c.L / ls;
    return e;
}

// On the axis and the reference momentum each slice's passage is its element matrix, both turns of the axes, both
// branches of the matrix's phases, the slices after the first turned on by the helix.
TEST_F(ElectricPassageTest, OnTheAxisAHelicalQuadrupolesPassageIsItsElementMatrixSliceBySlice) {
    SetProtonBeam(KinEnergy10MeV);
    const double gamma = BeamGamma();
    for (const THelixCase& c : Helices) {
        SCOPED_TRACE(c.name);
        BuildHelix(c, c.k);
        for (int j = 1; j <= c.slices; ++j) {
            SCOPED_TRACE("slice " + std::to_string(j));
            const TMatrix6 R = MatrixAt(j);
            const TMatrix6 J = Jacobian(Fine(HelixSlice(c, j, gamma)), {0, 0, 0, 0}, 0);
            // Seen: 1.8e-11, the steps and the differences; the matrix of the slice before, whose axes are not yet
            // turned on, is up to 0.9 off.
            for (int r = 1; r <= 4; ++r) {
                for (int k = 1; k <= 4; ++k)
                    ExpectClose(J(r, k), R(r, k), 1e-9, 1e-11, "R" + std::to_string(r) + std::to_string(k));
                EXPECT_NEAR(J(r, 6), 0, 1e-11) << "a straight unit has no dispersion, R" << r << "6";
            }
        }
    }
}

// Off the reference momentum the passage's first-order map changes as the matrix's does for k scaled by the
// electric rigidity, 1 / (1 + (2 - beta^2) delta): the derivatives by delta, by central differences of 1e-4, of
// the Jacobians on the axis. The factor follows from the energy relation, not from a scaling of the potential.
TEST_F(ElectricPassageTest, AHelicalQuadrupolesChromaticDerivativeIsTheMatrixsAtTheElectricRigidity) {
    SetProtonBeam(KinEnergy10MeV);
    const double gamma = BeamGamma(), beta2 = 1 - 1 / (gamma * gamma);
    const double h = 1e-4;
    for (const THelixCase& c : Helices) {
        SCOPED_TRACE(c.name);
        TMatrix6 R[2], J[2];
        for (int m = 0; m < 2; ++m) {
            const double delta = m == 0 ? h : -h;
            BuildHelix(c, c.k / (1 + (2 - beta2) * delta));
            R[m] = MatrixAt(c.slices);
            J[m] = Jacobian(Fine(HelixSlice(c, c.slices, gamma)), {0, 0, 0, 0}, delta);
        }
        double largest = 0;
        for (int r = 1; r <= 4; ++r)
            for (int k = 1; k <= 4; ++k) largest = std::max(largest, std::fabs(R[0](r, k) - R[1](r, k)) / (2 * h));
        ASSERT_GT(largest, 1e-2) << "the map changes with the momentum";
        for (int r = 1; r <= 4; ++r)
            for (int k = 1; k <= 4; ++k) {
                const double dR = (R[0](r, k) - R[1](r, k)) / (2 * h), dJ = (J[0](r, k) - J[1](r, k)) / (2 * h);
                // Seen: 2e-8 of the largest derivative, the differences' rounding and their third order; the
                // magnet's factor 1 / (1 + delta) would halve the derivative here (2 - beta^2 = 1.98).
                ExpectClose(dJ, dR, 0, 2e-7 * largest, "dR" + std::to_string(r) + std::to_string(k) + "/ddelta");
            }
    }
}

// The passage's map, 2 cm off the axis and off the momentum, is symplectic: its Jacobian by central differences
// of 1e-6, in steps of 2 mm.
TEST_F(ElectricPassageTest, AHelicalQuadrupolesPassageIsSymplecticOffTheAxisAndTheMomentum) {
    SetProtonBeam(KinEnergy10MeV);
    for (const THelixCase& c : Helices) {
        SCOPED_TRACE(c.name);
        for (const double delta : {0.0, -0.03, 0.02}) {
            const TMatrix6 J = Jacobian(Fine(HelixSlice(c, 2, BeamGamma())), {2e-2, -1.5e-2, -1e-2, 2e-2}, delta);
            // Seen: 2.3e-11; a field that is not the potential's gradient (the profile's radial term left out)
            // leaves 1.8e-4 and more.
            EXPECT_LT(SymplecticError(J, 4), 1e-10) << "delta " << delta;
        }
    }
}

// The cases of the symplecticity and Lorentz-force tests: every kind of field; a helical quadrupole's axes turn at
// Omega from Psi0 at its entrance. The passage's steps are at most Step long: 1 cm, 2 mm in a helical quadrupole,
// whose field turns at twice Omega.
struct TFieldCase {
    const char* name;
    double H, C, L, K;
    int order;
    bool skew;
    double Kn;
    double Omega = 0, Psi0 = 0;
    double Step = 1e-2;
};
const TFieldCase Fields[] = {
    {"cylindrical bend", 0.5, 0, 1.0, 0, 0, false, 0},
    {"spherical bend", 0.4, 0.4, 1.5, 0, 0, false, 0},
    {"toroidal bend", 0.6, 0.25, 0.8, 0, 0, false, 0},
    {"quadrupole", 0, 0, 0.5, -4.0, 0, false, 0},
    {"quadrupole with an octupole component", 0, 0, 0.5, 2.5, 4, false, 300},
    {"sextupole", 0, 0, 0.3, 0, 3, false, 40},
    {"skew sextupole", 0, 0, 0.3, 0, 3, true, -35},
    {"skew octupole", 0, 0, 0.3, 0, 4, true, 500},
    {"decapole", 0, 0, 0.25, 0, 5, false, 2e4},
    {"helical quadrupole", 0, 0, 0.5, -4.0, 0, false, 0, 8.0, 0.3, 2e-3},
    {"helical quadrupole turning backwards", 0, 0, 0.4, 6.0, 0, false, 0, -5.0, -0.2, 2e-3},
};

TElectricPass PassOf(const TFieldCase& c, double gamma) {
    TElectricPass e;
    e.H = c.H, e.C = c.C, e.L = c.L, e.K = c.K, e.Order = c.order, e.Skew = c.skew, e.Kn = c.Kn, e.Gamma = gamma;
    e.Helical = c.Omega != 0, e.Omega = c.Omega, e.Psi0 = c.Psi0;
    return e;
}

// A helical quadrupole's potential (without gamma0 beta0^2) at (X, Y) and s = Z from its entrance, and its gradient:
// -K Re(w^2 e^(-2 i a)) / 2 g, w = X + i Y, a = Psi0 + Omega Z, g(x) = 8 I2(x) / x^2 of x = 2 Omega |w|, whose
// derivative is 8 I3(x) / x^2.
double HelicalPotential(const TFieldCase& c, const double r[3], double g[3]) {
    const std::complex<double> w(r[0], r[1]), turn = std::polar(1.0, -2 * (c.Psi0 + c.Omega * r[2]));
    const double rho = std::abs(w), x = 2 * std::fabs(c.Omega) * rho;
    const double profile = x == 0 ? 1.0 : 8 * std::cyl_bessel_i(2.0, x) / (x * x);
    const double slope = x == 0 ? 0.0 : 8 * std::cyl_bessel_i(3.0, x) / (x * x) * 2 * std::fabs(c.Omega);  // by rho
    const double q = -0.5 * c.K * (w * w * turn).real();
    // d/dX Re(w^2 t) = Re(2 w t), d/dY = -Im(2 w t), d/dZ = Re(w^2 (-2 i Omega) t) = 2 Omega Im(w^2 t).
    const double dq[3] = {-0.5 * c.K * (2.0 * w * turn).real(), 0.5 * c.K * (2.0 * w * turn).imag(),
                          -c.K * c.Omega * (w * w * turn).imag()};
    for (int m = 0; m < 3; ++m) g[m] = dq[m] * profile;
    if (rho > 0) g[0] += q * slope * r[0] / rho, g[1] += q * slope * r[1] / rho;
    return q * profile;
}

TEST_F(ElectricPassageTest, ThePassageIsSymplecticOffTheAxisAndTheMomentum) {
    SetProtonBeam(KinEnergy10MeV);
    for (const TFieldCase& c : Fields) {
        SCOPED_TRACE(c.name);
        const TElectricPass e = PassOf(c, BeamGamma());
        for (const double delta : {0.0, -0.03, 0.02}) {
            // At 2 cm and 20 mrad, with steps of 1 cm: 7e-11 is left, a wrong derivative of the potential's
            // energy is of the order of its focusing.
            TElectricPass t = e;
            t.StepLength = c.Step;
            const TMatrix6 J = Jacobian(t, {2e-2, -1.5e-2, -1e-2, 2e-2}, delta);
            EXPECT_LT(SymplecticError(J, 4), 1e-8) << "delta " << delta;
        }
    }
}

// The Lorentz force integrated in time in Cartesian coordinates (X, Y, Z), the momentum p in units of m c and
// the time in units of 1/c: dr/dt = p / sqrt(1 + p^2), dp/dt = -grad U, U = gamma0 beta0^2 psi the potential
// energy in units of the rest energy. A bend's centre is the origin, its radial entrance plane the X axis and its
// reference the circle of radius 1 / H in the X-Z plane; a straight unit's axis is Z. The potentials are written
// here in these coordinates, on their own.
struct TLab {
    const TFieldCase& c;
    double scale;  // gamma0 beta0^2

    void Gradient(const double r[3], double g[3]) const {
        g[0] = g[1] = g[2] = 0;
        if (c.Omega != 0) {
            HelicalPotential(c, r, g);
        } else if (c.H != 0) {
            const double rho = 1 / c.H, w = c.C / c.H;
            const double rc2 = r[0] * r[0] + r[2] * r[2];  // distance from the axis of the cylinder, squared
            const double R2 = rc2 + r[1] * r[1], R3 = R2 * std::sqrt(R2);
            // (1 - w) ln(rc / rho) + w (1 - rho / R)
            g[0] = (1 - w) * r[0] / rc2 + w * rho * r[0] / R3;
            g[2] = (1 - w) * r[2] / rc2 + w * rho * r[2] / R3;
            g[1] = w * rho * r[1] / R3;
        } else {
            const std::complex<double> z(r[0], r[1]);
            // -K (X^2 - Y^2) / 2 - Kn f(z^n) / n!, d/dX f = n f(z^(n-1)), d/dY of Re is -n Im, of Im n Re.
            g[0] = -c.K * r[0];
            g[1] = c.K * r[1];
            if (c.order >= 3) {
                const std::complex<double> p = std::pow(z, c.order - 1);
                double fact = 1;
                for (int j = 2; j < c.order; ++j) fact *= j;
                const double a = c.Kn / fact;
                if (c.skew) g[0] -= a * p.imag(), g[1] -= a * p.real();
                else g[0] -= a * p.real(), g[1] += a * p.imag();
            }
        }
        for (int m = 0; m < 3; ++m) g[m] *= scale;
    }
    // How far the point is past the exit plane [m].
    double Past(const double r[3]) const {
        if (c.H == 0) return r[2] - c.L;
        const double th = c.H * c.L;
        return r[2] * std::cos(th) - r[0] * std::sin(th);
    }
    void Step(double (&y)[6], double dt) const {
        auto f = [&](const double (&a)[6], double (&d)[6]) {
            const double g = std::sqrt(1 + a[3] * a[3] + a[4] * a[4] + a[5] * a[5]);
            double grad[3];
            Gradient(a, grad);
            for (int m = 0; m < 3; ++m) d[m] = a[m + 3] / g, d[m + 3] = -grad[m];
        };
        double k1[6], k2[6], k3[6], k4[6], t[6];
        f(y, k1);
        for (int m = 0; m < 6; ++m) t[m] = y[m] + dt / 2 * k1[m];
        f(t, k2);
        for (int m = 0; m < 6; ++m) t[m] = y[m] + dt / 2 * k2[m];
        f(t, k3);
        for (int m = 0; m < 6; ++m) t[m] = y[m] + dt * k3[m];
        f(t, k4);
        for (int m = 0; m < 6; ++m) y[m] += dt / 6 * (k1[m] + 2 * k2[m] + 2 * k3[m] + k4[m]);
    }
};

// The passage of the start (u, pu, v, pv) of a particle of momentum 1 + delta by the Lorentz force: inside the
// entrance plane its kinetic energy is its energy outside less U, the momentum normal to the plane taking the
// change; the last step ends on the exit plane.
TMagnetState LorentzPassage(const TFieldCase& c, double gamma0, double delta, const TMagnetState& y0) {
    const double bg0sq = gamma0 * gamma0 - 1;
    const TLab lab{c, bg0sq / gamma0};
    const double P1 = std::sqrt(bg0sq) * (1 + delta), E = std::sqrt(1 + P1 * P1);
    const double rho = c.H != 0 ? 1 / c.H : 0;
    double y[6] = {rho + y0[0], y0[2], 0, P1 * y0[1], P1 * y0[3], 0};
    // U at the start, from the potential's own form in the unit's coordinates.
    double U = 0;
    if (c.Omega != 0) {
        const double at[3] = {y0[0], y0[2], 0};
        double g[3];
        U = HelicalPotential(c, at, g);
    } else if (c.H != 0) {
        const double w = c.C / c.H, f = 1 + c.H * y0[0], R = std::hypot(f, c.H * y0[2]);
        U = (1 - w) * std::log(f) + w * (1 - 1 / R);
    } else {
        const std::complex<double> zn = std::pow(std::complex<double>(y0[0], y0[2]), std::max(c.order, 1));
        double fact = 1;
        for (int j = 2; j <= c.order; ++j) fact *= j;
        U = -c.K * (y0[0] * y0[0] - y0[2] * y0[2]) / 2;
        if (c.order >= 3) U -= c.Kn * (c.skew ? zn.imag() : zn.real()) / fact;
    }
    U *= lab.scale;
    const double P2 = (E - U) * (E - U) - 1;
    y[5] = std::sqrt(P2 - y[3] * y[3] - y[4] * y[4]);
    // Steps of 0.5 mm of path.
    const double dt = 5e-4 * E / P1;
    for (int n = 0; n < 1000000 && lab.Past(y) < -1e-3; ++n) lab.Step(y, dt);
    // The last steps to the plane by Newton's iteration on the step's length.
    for (int n = 0; n < 6; ++n) {
        const double g = std::sqrt(1 + y[3] * y[3] + y[4] * y[4] + y[5] * y[5]);
        double speed;  // towards the plane
        if (c.H == 0) {
            speed = y[5] / g;
        } else {
            const double th = c.H * c.L;
            speed = (y[5] * std::cos(th) - y[3] * std::sin(th)) / g;
        }
        lab.Step(y, -lab.Past(y) / speed);
    }
    if (c.H == 0) return {y[0], y[3] / P1, y[1], y[4] / P1};
    const double th = c.H * c.L, cs = std::cos(th), sn = std::sin(th);
    // The offset from the reference circle and the radial momentum.
    return {std::hypot(y[0], y[2]) - rho, (y[3] * cs + y[5] * sn) / P1, y[1], y[4] / P1};
}

TEST_F(ElectricPassageTest, ThePassageIsTheLorentzForceIntegratedInTime) {
    SetProtonBeam(KinEnergy10MeV);
    const double gamma0 = BeamGamma();
    const TMagnetState starts[] = {{0, 0, 0, 0}, {3e-3, 1e-3, -2e-3, 5e-4}, {1.5e-2, -2e-2, -1e-2, 1.5e-2}};
    for (const TFieldCase& c : Fields) {
        const TElectricPass e = PassOf(c, gamma0);
        for (const double delta : {0.0, -0.03, 0.04}) {
            for (const TMagnetState& start : starts) {
                SCOPED_TRACE(std::string(c.name) + ", delta " + std::to_string(delta) + ", from " +
                             std::to_string(start[0]) + " " + std::to_string(start[1]));
                TMagnetState y = start;
                TElectricPass t = e;
                t.StepLength = c.Step;
                t.Move(y, delta);
                const TMagnetState r = LorentzPassage(c, gamma0, delta, start);
                // Steps of 1 cm here and 0.5 mm of path there leave 3e-11; a kinetic energy taken without the
                // potential's, or the first order of the square root, is 1e-6 and more off at these amplitudes, a
                // helical quadrupole's potential without its profile g 5.6e-5, its field here without the
                // longitudinal component 1.4e-5; the helical quadrupoles leave 4e-12.
                for (std::size_t m = 0; m < 4; ++m)
                    ExpectClose(y[m], r[m], 0, 1e-9, "coordinate " + std::to_string(m + 1));
            }
        }
    }
}

}  // namespace
}  // namespace latticor::testing
