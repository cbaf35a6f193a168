// The MAD-X BEAM statement: the beam particle (MAD-X's own particles, the catalogue's particles as the writer
// names them, and any particle by its mass and charge, an ion as the element ion of its mass number) and the
// beam energy.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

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
// total energy [GeV] (fromEnergy) or a momentum [GeV/c] of the whole particle of mass M [GeV] and charge q, and the
// reason a refused value gives when its kinematics are not refused.
struct TBeamEnergyKey {
    std::string_view Key;
    bool FromEnergy;
    double (*Whole)(double v, double M, int q);
    std::string_view NotUsable;
};
constexpr TBeamEnergyKey BeamEnergyKeys[] = {
    {"ENERGY", true, [](double v, double, int) { return v; }, " is not above the rest mass."},
    {"PC", false, [](double v, double, int) { return v; }, " is not positive."},
    {"GAMMA", true, [](double v, double M, int) { return v * M; }, " is not above 1."},
    {"BETA", true, [](double v, double M, int) { return v > 0 ? M / std::sqrt(1 - v * v) : std::nan(""); },
     " is not between 0 and 1."},
    // B rho = p / (q e): p [GeV/c] = B rho [T m] |q| c 1e-9.
    {"BRHO", false, [](double v, double, int q) { return v * std::abs(q) * static_cast<double>(SpeedOfLight) * 1e-9; },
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
void MadxParticleMassAndCharge(TMadxContext& c, const std::string& massText, const std::string& chargeText,
                               TBeamParticle& b) {
    const std::string own = " The program's value of " + b.Name + " is used.";
    bool ok = true;
    if (massText.empty()) {
        c.Messages.push_back("BEAM PARTICLE=" + MadxShortText(b.Name) + " has no MASS." + own);
    } else if (const double m = c.Value(massText, 0, ok, "BEAM MASS"); ok && std::isfinite(m) && m > 0) {
        b.Mass = m;
    } else if (ok) {
        c.Messages.push_back("BEAM MASS=" + MadxShortText(massText) + " is not positive." + own);
    }
    if (chargeText.empty()) return;
    const double q = c.Value(chargeText, 0, ok, "BEAM CHARGE");
    if (ok && q != 0 && std::fabs(q) <= 200 && q == std::trunc(q)) {
        b.Charge = static_cast<int>(q);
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

// One beam of MAD-X as its BEAM statements leave it: each statement replaces the attributes it gives and keeps
// the others. MAD-X keeps the beam's total energy when a later statement changes the particle without giving an
// energy.
struct TMadxBeam {
    bool HasParticle = false;
    std::string Particle, Mass, Charge;
    std::string Energy[std::size(BeamEnergyKeys)];  // the energy items of the last statement that gave one
    bool HasEnergy[std::size(BeamEnergyKeys)] = {};
    bool GivesEnergy = false;
    bool Kept = false;    // the energy is the total energy [GeV] kept through a change of particle
    double Total = 0;
    std::string Bv;
    std::vector<std::string_view> Statements;  // the statements that made it, in file order
    std::string Sequence;                      // as the first of them names it; empty for the default beam
};

// The particle of a beam as MAD-X takes it: its own particles whatever MASS and CHARGE say; a particle it does not
// know, or none with a MASS, by MASS (the electron's without one) and CHARGE (1 without one); without PARTICLE and
// MASS its default particle, the positron. quiet: no message, and false for a particle that needs one.
bool ParticleOfBeam(TMadxContext& c, const TMadxBeam& m, TBeamParticle& b, bool quiet) {
    const TMadxParticle* own = m.HasParticle ? MadxOwnParticle(m.Particle) : nullptr;
    const bool ion = m.HasParticle && UpperCase(MadxUnquote(m.Particle)) == "ION";
    const int catalogue = m.HasParticle && !own && !ion ? CatalogueParticleCode(m.Particle) : 0;
    if (own || catalogue != 0 || (!m.HasParticle && m.Mass.empty())) {
        const TMadxParticle positron = MadxParticles[3];
        const TMadxParticle& p = own ? *own : positron;
        const int code = catalogue != 0 ? catalogue : p.Code;
        b = CatalogueParticle(code, catalogue != 0 ? NamedSpecies(code).ChargeState : p.Charge);
        if (catalogue != 0 && !quiet) MadxParticleMassAndCharge(c, m.Mass, m.Charge, b);
        return true;
    }
    if (quiet) {
        // The mass alone, for the energy a change of particle keeps.
        double M = m.Mass.empty() ? (ion ? MadxIonMass : MadxUnknownParticleMass) : 0.0;
        int err = 0;
        if (!m.Mass.empty()) c.Symbols.EvaluateFinal(m.Mass, M, err);
        b = TBeamParticle{};
        b.Mass = M;
        return err == 0 && M > 0;
    }
    bool ok = true;
    const double M =
        m.Mass.empty() ? (ion ? MadxIonMass : MadxUnknownParticleMass) : c.Value(m.Mass, 0, ok, "BEAM MASS");
    const double q = m.Charge.empty() ? 1.0 : c.Value(m.Charge, 0, ok, "BEAM CHARGE");
    if (!ok) return false;
    std::string refusal, given;
    if (m.HasParticle) given += ", PARTICLE=" + MadxShortText(m.Particle);
    if (!m.Mass.empty()) given += ", MASS=" + MadxShortText(m.Mass);
    if (!m.Charge.empty()) given += ", CHARGE=" + MadxShortText(m.Charge);
    b = ParticleOfMassAndCharge(m.HasParticle ? m.Particle : "", M, q, refusal);
    if (b.Name.empty()) {
        c.Messages.push_back("BEAM" + given.substr(1) + ":" + refusal + " The beam is unchanged.");
        return false;
    }
    if (m.HasParticle && !ion && m.Mass.empty())
        c.Messages.push_back("BEAM PARTICLE=" + MadxShortText(m.Particle) +
                             " has no MASS: it has the electron's mass, as MAD-X gives it.");
    return true;
}

// The total energy [GeV] of a beam's own energy items for the particle b, the first usable one in MAD-X's order;
// NaN when none is.
double TotalEnergyOf(TMadxContext& c, const TMadxBeam& m, const TBeamParticle& b) {
    if (m.Kept) return m.Total;
    for (std::size_t e = 0; e < std::size(BeamEnergyKeys); ++e) {
        if (!m.HasEnergy[e]) continue;
        double v = 0;
        int err = 0;
        c.Symbols.EvaluateFinal(m.Energy[e], v, err);
        const double w = BeamEnergyKeys[e].Whole(v, b.Mass, b.Charge);
        if (err != 0 || !std::isfinite(w)) continue;
        const double total = BeamEnergyKeys[e].FromEnergy ? w : std::hypot(w, b.Mass);
        if ((BeamEnergyKeys[e].FromEnergy ? w > b.Mass : w > 0) && std::isfinite(total)) return total;
    }
    return std::nan("");
}

// Statement st updates beam m.
void UpdateBeam(TMadxContext& c, TMadxBeam& m, const std::vector<std::string_view>& items, std::string_view st) {
    bool particle = false, energy = false;
    for (std::size_t j = 1; j < items.size(); ++j) {
        const TMadxAttribute a = ParseMadxAttribute(items[j]);
        particle = particle || a.Key == "PARTICLE" || a.Key == "MASS" || a.Key == "CHARGE";
        for (const TBeamEnergyKey& k : BeamEnergyKeys) energy = energy || a.Key == k.Key;
    }
    if (particle && !energy && (m.GivesEnergy || m.Kept)) {
        // The total energy of the particle before the change stays.
        TBeamParticle before;
        if (ParticleOfBeam(c, m, before, true)) {
            const double total = TotalEnergyOf(c, m, before);
            if (std::isfinite(total)) m.Kept = true, m.Total = total;
        }
    }
    if (energy) {
        m.Kept = false;
        m.GivesEnergy = true;
        for (std::size_t e = 0; e < std::size(BeamEnergyKeys); ++e) m.HasEnergy[e] = false, m.Energy[e].clear();
    }
    for (std::size_t j = 1; j < items.size(); ++j) {
        const TMadxAttribute a = ParseMadxAttribute(items[j]);
        if (a.Key == "PARTICLE") m.Particle = a.Value, m.HasParticle = true;
        if (a.Key == "MASS") m.Mass = a.Value;
        if (a.Key == "CHARGE") m.Charge = a.Value;
        if (a.Key == "BV") m.Bv = a.Value;
        for (std::size_t e = 0; e < std::size(BeamEnergyKeys); ++e)
            if (a.Key == BeamEnergyKeys[e].Key) m.Energy[e] = a.Value, m.HasEnergy[e] = true;
    }
    m.Statements.push_back(st);
}

// The sequence (or line) whose beam counts: the one the file's last USE names, else the file's only sequence;
// empty when there is none.
std::string SequenceRead(const TMadxContext& c) {
    std::string used, only;
    int sequences = 0;
    for (const TMadxParsed& p : c.Parsed) {
        if (p.Kind == TMadxKind::SequenceHeader) only = UpperCase(p.Label), ++sequences;
        if (p.Kind != TMadxKind::Use) continue;
        const std::vector<std::string_view> items = SplitMadxItems(p.Text);
        for (std::size_t j = 1; j < items.size(); ++j) {
            const TMadxAttribute a = ParseMadxAttribute(items[j]);
            if (a.Key == "SEQUENCE" || a.Key == "PERIOD") used = UpperCase(MadxUnquote(a.Value));
        }
    }
    return !used.empty() ? used : sequences == 1 ? only : std::string();
}

std::string Quoted(std::string_view statement) { return MadxShortText(statement, 60); }

}  // namespace

void MadxReadBeam(TMadxContext& c) {
    c.BeamItems = 0;
    // The default beam and the beams of named sequences, each as its statements leave it.
    TMadxBeam defaultBeam;
    std::vector<std::pair<std::string, TMadxBeam>> sequenceBeams;
    for (const TMadxParsed& p : c.Parsed) {
        if (p.Kind != TMadxKind::Beam) continue;
        const std::vector<std::string_view> items = SplitMadxItems(p.Text);
        std::string sequence;
        for (std::size_t j = 1; j < items.size(); ++j) {
            const TMadxAttribute a = ParseMadxAttribute(items[j]);
            if (a.Key == "SEQUENCE") sequence = UpperCase(MadxUnquote(a.Value));
        }
        TMadxBeam* m = &defaultBeam;
        if (!sequence.empty()) {
            auto it = std::find_if(sequenceBeams.begin(), sequenceBeams.end(),
                                   [&](const auto& b) { return b.first == sequence; });
            // A sequence's first BEAM starts from MAD-X's defaults, not from the default beam.
            if (it == sequenceBeams.end()) {
                it = sequenceBeams.insert(sequenceBeams.end(), {sequence, TMadxBeam{}});
                for (std::size_t j = 1; j < items.size(); ++j)
                    if (const TMadxAttribute a = ParseMadxAttribute(items[j]); a.Key == "SEQUENCE")
                        it->second.Sequence = MadxUnquote(a.Value);
            }
            m = &it->second;
        }
        UpdateBeam(c, *m, items, p.Text);
    }
    const std::string read = SequenceRead(c);
    const auto own = std::find_if(sequenceBeams.begin(), sequenceBeams.end(),
                                  [&](const auto& b) { return !read.empty() && b.first == read; });
    const TMadxBeam* m = own != sequenceBeams.end() ? &own->second : &defaultBeam;
    const std::string inMemory = " the beam in memory is kept (" + Trim(IonName.view()) + ", " +
                                 FloatToStr(KinEnergy[1]) + " GeV per nucleon).";
    if (m->Statements.empty()) {
        // Without a BEAM statement the beam in memory is kept, as the program's description says.
        if (!sequenceBeams.empty())
            c.Messages.push_back("The BEAM statements give the beams of other sequences (" +
                                 Quoted(sequenceBeams[0].second.Statements[0]) + "), none the default beam:" + inMemory);
        return;
    }
    // Where the file has more than one BEAM statement, the list names those the beam is made of.
    const std::size_t statements = defaultBeam.Statements.size() +
        std::accumulate(sequenceBeams.begin(), sequenceBeams.end(), std::size_t(0),
                        [](std::size_t n, const auto& b) { return n + b.second.Statements.size(); });
    if (statements > 1) {
        std::string from = "The beam is that of " + Quoted(m->Statements[0]);
        for (std::size_t k = 1; k < m->Statements.size(); ++k)
            from += (k + 1 == m->Statements.size() ? " and " : ", ") + Quoted(m->Statements[k]);
        if (m->Statements.size() > 1) from += ", each BEAM updating the one before as in MAD-X";
        if (own != sequenceBeams.end())
            from += ", the beam MAD-X gives sequence " + MadxShortText(own->second.Sequence) +
                    (defaultBeam.Statements.empty() ? "" : " over the default beam");
        c.Notes.push_back(from + ".");
    }
    if (!m->Bv.empty()) {
        double bv = 1;
        int err = 0;
        c.Symbols.EvaluateFinal(m->Bv, bv, err);
        if (err == 0 && bv < 0) {
            c.FieldSign = -1;
            c.Messages.push_back("BEAM BV=" + MadxShortText(m->Bv) + ": MAD-X turns the sign of every magnet's field "
                                 "for a beam of BV=-1, the bends' angles and the correctors' kicks included, and takes "
                                 "an RF cavity's LAG as 0.5 - LAG; the elements are read so, as MAD-X's TWISS takes "
                                 "them.");
        }
        if (err == 0 && bv != 1 && bv != -1)
            c.Messages.push_back("BEAM BV=" + MadxShortText(m->Bv) + ": MAD-X's BV is 1 or -1 (it multiplies the "
                                 "magnets' fields); read as BV=" + (bv < 0 ? "-1." : "1."));
    }

    TBeamParticle b;
    if (!ParticleOfBeam(c, *m, b, false)) return;
    SetBeamParticle(b);
    ++c.BeamItems;
    if (m->Kept) {
        std::string refusal;
        if (SetBeamEnergy(m->Total, true, refusal)) {
            ++c.BeamItems;
        } else {
            c.Messages.push_back("BEAM: the total energy " + FloatToStr(m->Total) + " GeV that MAD-X keeps when the "
                                 "particle changes" +
                                 (refusal.empty() ? std::string(" is not above the rest mass.") : ": " + refusal) +
                                 " The beam energy is unchanged.");
        }
        return;
    }
    if (!m->GivesEnergy) {
        c.Notes.push_back("The BEAM statements give no energy (MAD-X's default is ENERGY=1, in GeV): the energy in "
                          "memory, " + FloatToStr(KinEnergy[1]) + " GeV per nucleon, is kept.");
        return;
    }
    for (std::size_t e = 0; e < std::size(BeamEnergyKeys); ++e) {
        if (!m->HasEnergy[e]) continue;
        const TBeamEnergyKey& key = BeamEnergyKeys[e];
        bool ok = true;
        std::string refusal;
        const double v = c.Value(m->Energy[e], 0, ok, "BEAM " + std::string(key.Key));
        if (ok && SetBeamEnergy(key.Whole(v, RestMass, ChargeState), key.FromEnergy, refusal)) {
            ++c.BeamItems;
            return;
        }
        if (ok)
            c.Messages.push_back("BEAM " + std::string(key.Key) + "=" + MadxShortText(m->Energy[e]) +
                                 (refusal.empty() ? std::string(key.NotUsable) : ": " + refusal) +
                                 " The beam energy is unchanged.");
    }
}

}  // namespace latticor
