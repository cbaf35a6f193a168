// Helpers of the exchange tests: the MAD-X fixtures of tests/data/madx, decoding them, the ring and line
// analyses of the optics kernel on a decoded lattice, and a copy of the lattice rows to compare field by field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exchange/LoadMadX.h"
#include "support/TestSupport.h"

namespace latticor::testing {

// The text of tests/data/madx/<name>.
std::string MadxFixture(const std::string& name);
// Decodes a fixture into the (reset) lattice table.
TMadxDecodeResult DecodeFixture(const std::string& name, bool strict);
TMadxDecodeResult DecodeText(const std::string& text, bool strict);

// The statements the scanner finds in text, kept past the scan; the scanner's messages go to messages.
struct TScannedStatement {
    std::string Raw, Text;
    bool Closed = false;
};
std::vector<TScannedStatement> ScannedStatements(std::string_view text, std::vector<std::string>& messages);

// Row i becomes a cleared row holding a unit of the given name, type key and length [m], its strengths in the
// normalised form or as fields.
void PutUnit(int i, const char* name, const char* type, double length, bool normalised = true);

// Units 1..n become `times` copies of units 1..n in a row (the user's repetition in the Edit Window);
// UnitCount is n x times and the rows behind are cleared.
void RepeatUnits(int n, int times);

// Energy profile and element matrices of the lattice as it stands; false when the beam is refused.
bool ComputeMatrices();
// Periodic solution and propagation of a closed ring; false without a periodic solution.
bool AnalyseRingOptics();
// Propagation through a transfer line from the given entry values (dispersion per dp/p).
bool AnalyseLineOptics(double betaX, double alphaX, double betaZ, double alphaZ, double dispX, double dispPrimeX);
// Survey from the origin along +X.
void Survey();
// A ring, rolled units and all, analysed as the ring window does after the survey: uncoupled, or through its
// normal modes (TuneMode1, TuneMode2) and their coupled dispersion; the transition gamma stored as the ring
// command stores it. False when the ring has no periodic solution.
bool AnalyseRolledRing(bool coupled);

// Every lattice-row field the exchange reads or writes, of units 1..n.
struct TUnitRow {
    std::string Name, Type;
    double Length = 0, AngleX = 0, AngleZ = 0, Edge1 = 0, Edge2 = 0, K = 0, KK = 0, ThinKL = 0, KnL = 0;
    int Order = 0;
    double Solenoid = 0, Voltage = 0, Frequency = 0, Phase = 0, HalfGap = 0, Fringe = 0, Roll = 0;
    bool Normalised = true;
};
TUnitRow RowOf(int i);
std::vector<TUnitRow> Rows(int first, int last);

// True when rows first..last hold cleared rows (blank name and type, no strengths).
bool RowsCleared(int first, int last);

// The optics of a lattice: tunes and the betas at every position 1..N+1.
struct TOptics {
    double TuneX = 0, TuneZ = 0;
    std::vector<double> BetaX, BetaZ;
};
TOptics OpticsNow();
// MAD-X's results of a reference lattice (tests/data/madx_<name>.txt): tunes or phase advances [2 pi] and the
// betas at the exit of each element after the start marker.
struct TMadxTwiss {
    double q1 = 0, q2 = 0;
    std::vector<double> betx, bety;
};
TMadxTwiss ReadMadxTwiss(const std::string& name);
// The betas of positions 2..N+1 against MAD-X's, to MAD-X's printed precision.
void ExpectMadxBetas(const TMadxTwiss& t, const std::string& what);

// MAD-X's value named key in tests/data/madx_reader_reference.txt (a failure when there is none).
double MadxReference(const std::string& key);

// Tunes and betas agree to rel.
void ExpectSameOptics(const TOptics& a, const TOptics& b, double rel, const std::string& what);

}  // namespace latticor::testing
