// The MAD-X BEAM statement: the beam particle (MAD-X's own particles, the catalogue's particles as the writer
// names them, and any particle by its mass and charge, an ion as the element ion of its mass number) and the
// beam energy.
#include <cmath>
#include <iterator>
#include <string>

#include "beam/Kinematics.h"
#include "beam/NuclideMasses.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "exchange/MadxDecoder.h"

namespace latticor {

namespace {

// MAD-X's own particles: their species code in the catalogue and their charge state. The antiproton and the
// positron are the catalogue's proton and electron with the opposite charge.
struct TMadxParticle {
    std::string_view Key;
    int Code;
    int Charge;
};
constexpr TMadxParticle MadxParticles[] = {{"PROTON", 1, 1},  {"ANTIPROTON", 1, -1}, {"ELECTRON", 2, -1},
                                           {"POSITRON", 2, 1}, {"POSMUON", 7, 1},     {"NEGMUON", 8, -1}};

// The mass [GeV] MAD-X gives PARTICLE=ION without a MASS (its constant nmass) and a particle it does not know
// without one (its emass).
constexpr double MadxIonMass = 0.93956542052;
constexpr double MadxUnknownParticleMass = ElectronMass;

const TMadxParticle* MadxOwnParticle(std::string_view name) {
    const std::string upper = UpperCase(MadxUnquote(name));
    for (const TMadxParticle& b : MadxParticles)
        if (upper == b.Key) return &b;
    return nullptr;
}

// The species code of a name of the catalogue as the MAD-X writer writes it (blanks as "_", any letter case);
// 0 for another name.
int CatalogueParticleCode(std::string_view name) {
    const std::string upper = UpperCase(MadxUnquote(name));
    for (int code = 1; code <= FirstUserIonCode - 1; ++code) {
        std::string own = UpperCase(NamedSpecies(code).Name);
        for (char& ch : own)
            if (ch == ' ') ch = '_';
        if (upper == own) return code;
    }
    return 0;
}

// The beam particle a statement names.
struct TBeamParticle {
    int Code = 0;
    int Charge = 0;
    int Neutrons = 0;
    double Mass = 0;  // GeV, the whole particle
    std::string Name;
};

TBeamParticle CatalogueParticle(int code, int charge) {
    const TSpecies& s = NamedSpecies(code);
    return {code, charge, s.Neutrons, s.RestMass, std::string(NamedSpeciesName(code, charge))};
}

// The element an ion's name gives, as the writer writes the program's ion names ("U12C_6_") or as names such as
// "C12", "12C" and "Pb208" read: the symbol of the first letters, when the first digits give the mass number A.
int ElementOfName(std::string_view name, int A) {
    const auto IsLetter = [](char ch) { return ch >= 'A' && ch <= 'Z'; };
    std::string n = UpperCase(MadxUnquote(name));
    if (n.size() > 1 && n[0] == 'U' && n[1] >= '0' && n[1] <= '9') n.erase(0, 1);
    std::string letters, digits;
    for (std::size_t k = 0; k < n.size() && letters.empty(); ++k) {
        if (IsLetter(n[k]))
            while (k < n.size() && IsLetter(n[k])) letters += n[k++];
    }
    for (std::size_t k = 0; k < n.size() && digits.empty(); ++k) {
        if (n[k] >= '0' && n[k] <= '9')
            while (k < n.size() && n[k] >= '0' && n[k] <= '9') digits += n[k++];
    }
    if (digits.empty() || digits.size() > 3 || std::stoi(digits) != A) return 0;
    return ElementCodeOfSymbol(letters);
}

// The particle of mass M [GeV] and charge q [e] that a statement gives by MASS and CHARGE: a particle of the
// catalogue of that mass (within 1e-4, which parts the proton from H minus), with the catalogue's mass as every
// named particle has it; else the element ion of mass number M / u rounded and charge state q, its element
// named by the particle's name or else the most bound nuclide of that mass number, with the rest mass M. An
// empty Name, with the reason in refusal, where there is none.
TBeamParticle ParticleOfMassAndCharge(std::string_view name, double M, double q, std::string& refusal) {
    TBeamParticle b;
    if (!(q != 0 && std::fabs(q) <= 200 && q == std::trunc(q))) {
        refusal = " The charge is not a whole number of charges other than 0.";
        return b;
    }
    if (!(std::isfinite(M) && M > 0)) {
        refusal = " The mass is not positive.";
        return b;
    }
    const int charge = static_cast<int>(q);
    for (int code = 1; code < FirstUserIonCode; ++code) {
        const TSpecies& s = NamedSpecies(code);
        const bool chargeFits = charge == s.ChargeState || (NamedSpeciesHasAntiparticle(code) && charge == -s.ChargeState);
        if (chargeFits && std::fabs(M - s.RestMass) <= 1e-4 * s.RestMass) return CatalogueParticle(code, charge);
    }
    const double a = std::nearbyint(M / AtomicMassUnit);
    if (a < 1) {
        refusal = " A particle lighter than half an atomic mass unit is neither an ion nor a particle of the program.";
        return b;
    }
    const int A = a > 300 ? 300 : static_cast<int>(a);
    int code = ElementOfName(name, A);
    if (code != 0 && !ElementCarries(code, A, charge)) code = 0;
    if (code == 0) code = MostBoundIsobar(A, charge);
    if (code == 0) {
        refusal = " No nuclide of mass number " + std::to_string(A) + " has the charge state " + std::to_string(charge) +
                  ".";
        return b;
    }
    return {code, charge, A - (code - 10), M, ElementIonName(code, A, charge)};
}

// The ways BEAM gives the energy, in the order MAD-X takes them (the first one given counts): the value as a
// total energy [GeV] (fromEnergy) or a momentum [GeV/c] of the whole particle, and the reason a refused value
// gives when its kinematics are not refused.
struct TBeamEnergyKey {
    std::string_view Key;
    bool FromEnergy;
    double (*Whole)(double v);
    std::string_view NotUsable;
};
constexpr TBeamEnergyKey BeamEnergyKeys[] = {
    {"ENERGY", true, [](double v) { return v; }, " is not above the rest mass."},
    {"PC", false, [](double v) { return v; }, " is not positive."},
    {"GAMMA", true, [](double v) { return v * RestMass; }, " is not above 1."},
    {"BETA", true, [](double v) { return v > 0 ? RestMass / std::sqrt(1 - v * v) : std::nan(""); },
     " is not between 0 and 1."},
    // B rho = p / (q e): p [GeV/c] = B rho [T m] |q| c 1e-9.
    {"BRHO", false, [](double v) { return v * std::abs(ChargeState) * static_cast<double>(SpeedOfLight) * 1e-9; },
     " is not positive."},
};

// Sets the beam energy from a total energy [GeV] (fromEnergy) or a momentum [GeV/c] of the whole particle;
// false (beam unchanged) when the value does not define a moving particle, with the reason in refusal when its
// kinematics are refused.
bool SetBeamEnergy(double value, bool fromEnergy, std::string& refusal) {
    const double A = MassNumberOfSpecies(ParticleIndex);
    if (A <= 0) return false;
    if (fromEnergy ? !(value > RestMass) : !(value > 0)) return false;
    const double perNucleon = fromEnergy ? (value - RestMass) / A : value / A;
    refusal = KinematicsRefusal(perNucleon, fromEnergy);
    if (!refusal.empty()) return false;
    (fromEnergy ? KinEnergy[1] : Momentum[1]) = perNucleon;
    ParticleKinematics(KinEnergy[1], Momentum[1], fromEnergy);
    return true;
}

// A particle of the catalogue that MAD-X does not know has the mass [GeV] and charge of its BEAM statement: they
// replace those of the catalogue's particle of that name; one that is not given, or not usable, leaves the
// catalogue's, with a word.
void MadxParticleMassAndCharge(TMadxContext& c, const std::string& massText, const std::string& chargeText) {
    const std::string own = " The program's value of " + std::string(IonName.view()) + " is used.";
    bool ok = true;
    if (massText.empty()) {
        c.Messages.push_back("BEAM PARTICLE=" + MadxShortText(IonName.view()) + " has no MASS." + own);
    } else if (const double m = c.Value(massText, 0, ok); ok && std::isfinite(m) && m > 0) {
        RestMass = m;
    } else if (ok) {
        c.Messages.push_back("BEAM MASS=" + MadxShortText(massText) + " is not positive." + own);
    }
    if (chargeText.empty()) return;
    const double q = c.Value(chargeText, 0, ok);
    if (ok && q != 0 && std::fabs(q) <= 200 && q == std::trunc(q)) {
        ChargeState = static_cast<int>(q);
        ChargeSign = q < 0 ? -1 : 1;
    } else if (ok) {
        c.Messages.push_back("BEAM CHARGE=" + MadxShortText(chargeText) + " is not a whole number of charges other than 0." + own);
    }
}

void SetBeamParticle(const TBeamParticle& b) {
    IonName = b.Name;
    ParticleIndex = b.Code;
    RestMass = b.Mass;
    ChargeState = b.Charge;
    ChargeSign = b.Charge < 0 ? -1 : 1;
    NeutronCount = b.Neutrons;
    MassNumber = MassNumberOfSpecies(b.Code, b.Neutrons);
}

}  // namespace

void MadxReadBeam(TMadxContext& c) {
    c.BeamItems = 0;
    std::size_t k = 0;
    while (k < c.Parsed.size() && c.Parsed[k].Kind != TMadxKind::Beam) ++k;
    if (k == c.Parsed.size()) return;
    const std::vector<std::string_view> items = SplitMadxItems(c.Parsed[k].Text);
    std::string particle, given, massText, chargeText;
    bool hasParticle = false;
    std::string energy[std::size(BeamEnergyKeys)];
    bool hasEnergy[std::size(BeamEnergyKeys)] = {};
    for (std::size_t j = 1; j < items.size(); ++j) {
        const TMadxAttribute a = ParseMadxAttribute(items[j]);
        if (a.Key == "PARTICLE") particle = a.Value, hasParticle = true;
        if (a.Key == "MASS") massText = a.Value;
        if (a.Key == "CHARGE") chargeText = a.Value;
        for (std::size_t e = 0; e < std::size(BeamEnergyKeys); ++e)
            if (a.Key == BeamEnergyKeys[e].Key) energy[e] = a.Value, hasEnergy[e] = true;
    }
    if (hasParticle) given += ", PARTICLE=" + MadxShortText(particle);
    if (!massText.empty()) given += ", MASS=" + MadxShortText(massText);
    if (!chargeText.empty()) given += ", CHARGE=" + MadxShortText(chargeText);

    // The particle as MAD-X takes it: its own particles whatever MASS and CHARGE say; a particle it does not
    // know, or none with a MASS, by MASS (the electron's without one) and CHARGE (1 without one); without
    // PARTICLE and MASS its default particle, the positron.
    const TMadxParticle* own = hasParticle ? MadxOwnParticle(particle) : nullptr;
    const bool ion = hasParticle && UpperCase(MadxUnquote(particle)) == "ION";
    const int catalogue = hasParticle && !own && !ion ? CatalogueParticleCode(particle) : 0;
    if (own || catalogue != 0 || (!hasParticle && massText.empty())) {
        const TMadxParticle positron = MadxParticles[3];
        const TMadxParticle& p = own ? *own : positron;
        const int code = catalogue != 0 ? catalogue : p.Code;
        SetBeamParticle(CatalogueParticle(code, catalogue != 0 ? NamedSpecies(code).ChargeState : p.Charge));
        if (catalogue != 0) MadxParticleMassAndCharge(c, massText, chargeText);
    } else {
        bool ok = true;
        const double M = massText.empty() ? (ion ? MadxIonMass : MadxUnknownParticleMass) : c.Value(massText, 0, ok);
        const double q = chargeText.empty() ? 1.0 : c.Value(chargeText, 0, ok);
        if (!ok) return;
        std::string refusal;
        const TBeamParticle b = ParticleOfMassAndCharge(hasParticle ? particle : "", M, q, refusal);
        if (b.Name.empty()) {
            c.Messages.push_back("BEAM" + given.substr(1) + ":" + refusal + " The beam is unchanged.");
            return;
        }
        if (hasParticle && !ion && massText.empty())
            c.Messages.push_back("BEAM PARTICLE=" + MadxShortText(particle) +
                                 " has no MASS: it has the electron's mass, as MAD-X gives it.");
        SetBeamParticle(b);
    }
    ++c.BeamItems;
    for (std::size_t e = 0; e < std::size(BeamEnergyKeys); ++e) {
        if (!hasEnergy[e]) continue;
        const TBeamEnergyKey& key = BeamEnergyKeys[e];
        bool ok = true;
        std::string refusal;
        const double v = c.Value(energy[e], 0, ok);
        if (ok && SetBeamEnergy(key.Whole(v), key.FromEnergy, refusal)) {
            ++c.BeamItems;
            return;
        }
        if (ok)
            c.Messages.push_back("BEAM " + std::string(key.Key) + "=" + MadxShortText(energy[e]) +
                                 (refusal.empty() ? std::string(key.NotUsable) : ": " + refusal) +
                                 " The beam energy is unchanged.");
    }
}

}  // namespace latticor
