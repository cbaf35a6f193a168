// The state of one MAD-X decoding and its steps: the statements the later steps read, with the kind each one has,
// the message list, the variable table, the element definitions decoded so far (held apart from the lattice
// table: only the units of the beam lines take its rows) and the guard that keeps every row the decoder writes
// inside the lattice. The steps run in the order of DecodeMadxFile (LoadMadX.h).
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/UnitRow.h"
#include "exchange/MadxStatements.h"
#include "exchange/MadxVariables.h"

namespace latticor {

enum class TMadxKind {
    Ignored,         // a command without effect on the lattice, passed over silently
    Reported,        // a statement that is not decoded; its message is in the list
    Title,
    Assignment,
    Beam,
    Definition,      // label: keyword, attributes
    Line,            // label: LINE=(members)
    SequenceHeader,  // label: SEQUENCE, attributes
    SequenceMember,  // a statement of a sequence body; with a label it is a definition as well
    EndSequence,
    Option,          // OPTION, which the element step reads for RBARC
    Use,             // USE, which names the sequence whose beam the beam step takes
};

// A statement a later step reads. Its Text (without white space) is kept in the context's text store; the parts
// are views into it.
struct TMadxParsed {
    TMadxKind Kind = TMadxKind::Ignored;
    std::string_view Text;
    std::string_view Label;               // the text before the label colon
    std::string_view Head;                // keyword, command word, member name, or a variable's value text
    std::vector<std::string_view> Items;  // the attribute items after the head
    bool Deferred = false;           // an assignment with ":="
    int Sequence = -1;               // the index in Parsed of the header a member belongs to
};

struct TMadxDefinition {
    std::string Name;
    std::string Keyword;                      // the MAD-X type keyword it derives from, upper case
    std::string_view Head;                    // the keyword or parent as written
    std::vector<TMadxAttribute> Attributes;  // those of the element it derives from first
    // The units a member of the element becomes, in their order: one, or one per component of a MULTIPOLE.
    std::vector<TSavedRow> Units;
    bool Misaligned = false;  // its units carry the misalignments its attributes give
};

// Hash and equality of names without letter case: a map keyed by upper-case names is searched with a name as
// written.
struct TNoCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const;
};
struct TNoCaseEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
template <class V>
using TNoCaseMap = std::unordered_map<std::string_view, V, TNoCaseHash, TNoCaseEqual>;

// Thrown when the decoding would write beyond the lattice table.
struct TMadxCapacityExceeded {};

struct TMadxContext {
    bool StrictSigns = false;
    // -1 for a beam of BV=-1, for which MAD-X turns the sign of every magnet's field and bend, else 1.
    double FieldSign = 1;
    // The texts of the statements that are kept (assignments and those in Parsed), one after the other; reserved
    // at the size of the file, which they never exceed, so that views into it stay valid.
    std::string TextStore;
    // The statements the steps after the classification read, in file order; assignments are in Symbols.
    std::deque<TMadxParsed> Parsed;
    std::string Title;  // the first TITLE statement as written (blanks kept)
    std::vector<std::string> Messages;
    TMadxSymbols Symbols;
    int BeamItems = 0;
    std::vector<TMadxDefinition> Definitions;
    TNoCaseMap<int> DefinitionByName;  // name (a view into its statement) -> its last definition
    int HighestRow = 0;                                    // the highest row written
    bool EndsOpen = false;  // the file's last statement (not a block) has no ";": the file has been cut short
    bool RbendChord = true;  // an RBEND's L is its chord (MAD-X's RBARC option, on unless the file sets it off)
    bool ThinFocusing = true;  // MAD-X's THIN_FOC option: a thin dipole with LRAD focuses as its bend does
    int RepeatsPassedOver = 0;  // definitions that repeat the one before them with the same class and values
    // The highest MULTIPOLE component (n of KNL[n] and KSL[n], 0..4) that becomes a unit, and the highest that
    // did: the table of 5001 units may hold a lattice only without its higher components.
    int ComponentCap = 4;
    int HighestComponent = -1;
    // Lines that many elements give alike: the text after the names, the names in file order, and whether the
    // line is a note that neither changes the optics nor leaves anything out (notes follow the other messages).
    struct TTally {
        std::string What;
        std::vector<std::string> Names;
        bool Note = false;
        std::string Single;  // the line of the first name, when it names one alone
    };
    std::vector<TTally> Tallies;
    std::vector<std::string> Notes;  // appended behind the messages when decoding ends

    // Row r is about to be written: refuses (TMadxCapacityExceeded) a row beyond the lattice's units.
    void ClaimRow(int r);
    // The last definition of name (letter case not counted), null when there is none.
    const TMadxDefinition* FindDefinition(std::string_view name) const;
    // Records that the element name gives the line what (written once behind all the names that give it);
    // single, where given, is the line when name is the only one.
    void Tally(const std::string& what, std::string_view name, bool note = false, const std::string& single = {});
    // Appends one line per tallied line to the messages or the notes: the names (the first few and the number of
    // the others), then what.
    void FlushTallies();
    // A variable that expressions use but that no assignment in front of them defines, which MAD-X takes as 0:
    // the values (subjects, as "qf K1") whose expressions hold it, directly or through other variables, each
    // once, in the order met.
    struct TUndefinedUse {
        std::string Name;  // as MAD-X writes names, in lower case
        std::vector<std::string> Subjects;
    };
    std::vector<TUndefinedUse> Undefined;

    // The value of text with the final values of the variables, a variable that nothing defines taken as 0 and
    // recorded as a use by subject (the element and attribute, as "qf K1"); on an error its message is appended
    // and fallback is returned.
    double Value(std::string_view text, double fallback, std::string_view subject);
    double Value(std::string_view text, double fallback, bool& ok, std::string_view subject);
    // The lines that name each undefined variable, the value taken and every subject whose expression holds it.
    std::vector<std::string> UndefinedLines() const;

private:
    std::unordered_map<std::string, std::size_t> undefinedIndex_;  // name -> its entry in Undefined
    std::unordered_set<std::string> undefinedSubjects_;             // "name subject" seen
};

// Each unit i at first..UnitCount with parts[i] > 0 becomes parts[i] consecutive units of its data and input
// (kicks and misalignments), each 1 / parts[i] of its length and the parts behind the first slices of its magnet
// (MagnetSlices.h), which a misalignment turns as one body, every row moved once: the rows behind it move
// down by the units added at and before it. Returns the new place of each such unit's first part with its parts,
// in lattice order; UnitCount follows. The rows must have been claimed.
std::vector<std::pair<int, int>> SplitMadxUnits(int first, const std::vector<int>& parts);

// The sign of a multipole component K<n>L (n = 0..4) in the lattice: knL = sign x the MAD-X value, skew with
// the flag item T<n> (the component rolled by pi/(2n + 2)); the same sign converts back.
int MadxMultipoleSign(bool skew, bool strictSigns, int n);
// The same for the entry n of KSL: knL of order -(n + 1) = sign x the MAD-X value.
int MadxSkewComponentSign(bool strictSigns, int n);

// MAD-X's misalignment attributes, of a definition or a placement.
inline constexpr std::string_view MadxMisalignKeys[5] = {"DX", "DY", "DTHETA", "DPHI", "DPSI"};
// The misalignment table that holds MAD-X's misalignment k (MadxMisalignKeys) of row r: the shifts and angles
// towards +x and +y, and DPSI as a tilt; and the sign of the table's value to MAD-X's (strict signs mirror x).
double& MadxMisalignmentOf(int k, int r);
double MadxMisalignmentSign(bool strictSigns, int k);

// The factors that turn the program's coordinates x, x', z, z', l, dp/p into MAD-X's x, px, y, py, t = l / beta,
// pt = beta dp/p for the beam's beta (strict signs mirror x and px): a user's matrix M is MAD-X's MATRIX with
// RM[r][c] = scale[r] M[r][c] / scale[c].
void MadxMatrixScales(bool strictSigns, double (&scale)[6]);

// Scans fileText and gives every statement its kind, following sequence bodies and the blocks that are skipped:
// assignments go to the variable table, the statements the later steps read to Parsed; appends the messages of
// the scan and of the statements that are not decoded.
void ClassifyMadxStatements(std::string_view fileText, TMadxContext& c);

// The title from the first TITLE statement.
void MadxReadTitle(TMadxContext& c);
// Evaluates the variable table.
void MadxReadVariables(TMadxContext& c);
// The beam particle and energy that MAD-X would use for the sequence read: every BEAM statement updates the beam it
// names (SEQUENCE=, else the default beam), and a sequence's own beam goes before the default one; sets BeamItems
// and notes the statements taken. Without a BEAM statement the beam is left as it is.
void MadxReadBeam(TMadxContext& c);
// Decodes every element definition into the units its members become (Definitions); the lattice table keeps only
// the rows it held (row UnitCount + 1 serves as the scratch row of the decoding and is cleared again).
void MadxReadElements(TMadxContext& c);
// The members of every LINE from row UnitCount + 1; leaves UnitCount at the last unit written.
void MadxReadLines(TMadxContext& c);
// Every SEQUENCE as drifts and positioned members from row UnitCount + 1; leaves UnitCount at the last unit
// written.
void MadxReadSequence(TMadxContext& c);
// Writes the units of one member named name from row UnitCount + 1 (a unit of that name with a blank type when
// nothing defines it); leaves UnitCount at the last unit written.
void WriteMadxMember(TMadxContext& c, std::string_view name);

}  // namespace latticor
