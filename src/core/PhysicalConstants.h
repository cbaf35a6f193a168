// The physical constants of the whole program, each held once: CODATA 2018 (E. Tiesinga et al., Rev. Mod. Phys.
// 93 (2021) 025010; the exact SI values of c and e), the values MAD-X uses too.
#pragma once

#include <numbers>

namespace latticor {

constexpr long double SpeedOfLight = 299792458.0L;             // c [m/s], exact
constexpr double LightSpeed = static_cast<double>(SpeedOfLight);
constexpr double InverseSpeedOfLight = 3.3356409519815204e-9;  // 1/c [s/m]
constexpr double ElementaryCharge = 1.602176634e-19;           // e [C], exact
constexpr double VacuumPermeability = 1.25663706212e-6;        // mu0 [N/A^2]
constexpr double HbarC = 197.3269804e-18;                       // hbar c [GeV m]

// Rest energies [GeV].
constexpr double ElectronMass = 0.51099895000e-3;
constexpr double ProtonMass = 0.93827208816;
constexpr double MuonMass = 0.1056583755;
constexpr double DeuteronMass = 1.87561294257;
constexpr double TritonMass = 2.80892113298;
constexpr double AtomicMassUnit = 0.93149410242;

constexpr double ClassicalElectronRadius = 2.8179403262e-15;  // r_e [m]

// K = 4 pi N_A r_e^2 m_e c^2 of the Bethe formula [MeV cm^2/mol] (PDG, "Passage of particles through matter").
constexpr double BetheConstant = 0.307075;

// Energy radiated by a charge Z e of Lorentz factor gamma over a path with the integral I2 = int 1/rho^2 ds [1/m]:
// U = RadiationLossConstant Z^2 gamma^4 I2 [GeV], the constant e^2/(6 pi eps0) = 2/3 r_e m_e c^2 [GeV m].
constexpr double RadiationLossConstant = 2.0 / 3.0 * ClassicalElectronRadius * ElectronMass;

// The quantum excitation constant C_q = 55 hbar c / (32 sqrt 3 M c^2) of a particle of rest mass M [GeV], in
// m x 1e6 (the emittance unit mm mrad per metre of the radiation integrals).
constexpr double QuantumExcitationConstant(double M) { return 1e6 * 55 * HbarC / (32 * std::numbers::sqrt3 * M); }

}  // namespace latticor
