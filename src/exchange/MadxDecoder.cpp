// The decoding state of a MAD-X file and the classification of its statements: assignments, definitions, beam
// lines, sequence bodies, the commands passed over and those reported as not decoded.
#include "exchange/MadxDecoder.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "core/Globals.h"
#include "core/MagnetSlices.h"
#include "core/NumberText.h"
#include "core/UnitRow.h"
#include "exchange/MXParser.h"

namespace latticor {

// Letter case is folded before hashing because names that TNoCaseEqual takes as equal must have
// equal hashes, or a map would miss them.
std::size_t TNoCaseHash::operator()(std::string_view s) const {
    std::size_t h = 14695981039346656037ull;  // FNV-1a over the upper-case letters
    // The cast keeps a byte above 127 from being sign-extended into the upper bits of the hash.
    for (char c : s) h = (h ^ static_cast<unsigned char>(UpperCaseLetter(c))) * 1099511628211ull;
    return h;
}

bool TNoCaseEqual::operator()(std::string_view a, std::string_view b) const { return SameTextNoCase(a, b); }

// Works from the last unit to the first, so that a row is moved before its old place is
// overwritten. With units 1 to 3 and parts 2, 0, 2 the shift starts at 2: unit 3 goes to rows 4
// and 5, unit 2 to row 3, and unit 1 takes rows 1 and 2. The result is (1, 2), (4, 2) and
// UnitCount 5.
std::vector<std::pair<int, int>> SplitMadxUnits(int first, const std::vector<int>& parts) {
    const auto partsOf = [&parts](int i) { return parts[static_cast<std::size_t>(i)]; };
    std::vector<std::pair<int, int>> placed;
    int shift = 0;
    for (int i = first; i <= UnitCount; ++i)
        if (partsOf(i) > 0) shift += partsOf(i) - 1;
    const int added = shift;
    // The last row not yet moved; rows i + 1 to end are the whole units between this split unit
    // and the next one.
    int end = UnitCount;
    for (int i = UnitCount; i >= first; --i) {
        const int n = partsOf(i);
        // A whole unit is not moved here: it goes with the block behind the next split unit in
        // front of it, or stays where it is when there is none.
        if (n <= 0) continue;
        // These rows lie behind all the parts of unit i, so they move by the shift that still
        // counts them; unit i itself moves only by what the units in front of it add.
        MoveRowBlock(i + 1, end, shift, true);
        shift -= n - 1;
        MoveRowBlock(i, i, shift, true);
        const int p = i + shift;
        const double part = UnitLength[p] / n;
        for (int k = p + 1; k < p + n; ++k) {
            CopyRowPart(k, p, RowRole::UnitData);
            CopyRowPart(k, p, RowRole::UnitInput);
            SliceOfPrevious[k] = true;
        }
        // Set after the copies, which take over the length of the whole unit from row p.
        for (int k = p; k < p + n; ++k) UnitLength[k] = part;
        placed.emplace_back(p, n);
        end = i - 1;
    }
    UnitCount += added;
    // The units were met from the back, while callers get them in lattice order.
    std::reverse(placed.begin(), placed.end());
    return placed;
}

// Throws before the row is recorded, so HighestRow does not pass MaxUnits.
void TMadxContext::ClaimRow(int r) {
    if (r > MaxUnits) throw TMadxCapacityExceeded{};
    HighestRow = std::max(HighestRow, r);
}

// The pointer leads into the Definitions vector, so it must not be kept while definitions are
// added. The search takes the name in any letter case.
const TMadxDefinition* TMadxContext::FindDefinition(std::string_view name) const {
    const auto it = DefinitionByName.find(name);
    return it == DefinitionByName.end() ? nullptr : &Definitions[static_cast<std::size_t>(it->second)];
}

// Entries are told apart by text and kind together, so the same text as a message and as a note
// gives two lines. The single form is the one given with the first name and is dropped once a
// second name joins; a repeated name adds nothing.
void TMadxContext::Tally(const std::string& what, std::string_view name, bool note, const std::string& single) {
    auto it = std::find_if(Tallies.begin(), Tallies.end(), [&](const TTally& t) { return t.What == what && t.Note == note; });
    if (it == Tallies.end()) it = Tallies.insert(Tallies.end(), TTally{what, {}, note, single});
    if (std::find(it->Names.begin(), it->Names.end(), name) == it->Names.end()) it->Names.emplace_back(name);
}

void TMadxContext::FlushTallies() {
    // Named in full up to this many; beyond them the first ones and the number of the rest.
    constexpr std::size_t named = 4;
    for (const TTally& t : Tallies) {
        if (t.Names.size() == 1 && !t.Single.empty()) {
            (t.Note ? Notes : Messages).push_back(t.Single);
            continue;
        }
        std::string line;
        // Four names are written in full; of five, the first three are written and then "and 2
        // more", so the rest is never a single name.
        const std::size_t shown = t.Names.size() <= named ? t.Names.size() : named - 1;
        for (std::size_t k = 0; k < shown; ++k) line += (k == 0 ? "" : ", ") + MadxShortText(t.Names[k]);
        if (shown < t.Names.size()) line += " and " + std::to_string(t.Names.size() - shown) + " more";
        (t.Note ? Notes : Messages).push_back(line + t.What);
    }
    // Emptied so that the next step's flush does not write these lines again.
    Tallies.clear();
}

// Undefined variables are recorded before the error is looked at, so they are listed even where
// the expression fails and the fallback is returned.
double TMadxContext::Value(std::string_view text, double fallback, bool& ok, std::string_view subject) {
    double v = 0;
    int err = 0;
    std::vector<std::string> undefined;
    Symbols.EvaluateFinal(text, v, err, &undefined);
    for (const std::string& name : undefined) {
        std::string lower = name;
        for (char& ch : lower)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        // For a name already seen, emplace keeps the old index; for a new one the index is the
        // size of Undefined before the entry is appended, which is that entry's place.
        const auto [it, added] = undefinedIndex_.emplace(lower, Undefined.size());
        if (added) Undefined.push_back({lower, {}});
        // The set lets a subject enter once for each variable, however often its expression is
        // evaluated.
        if (undefinedSubjects_.insert(lower + " " + std::string(subject)).second)
            Undefined[it->second].Subjects.emplace_back(subject);
    }
    ok = err == 0;
    if (ok) return v;
    Messages.push_back(MadxListedMessageText(err));
    return fallback;
}

double TMadxContext::Value(std::string_view text, double fallback, std::string_view subject) {
    bool ok = true;
    return Value(text, fallback, ok, subject);
}

// Lines for variables with several subjects, or assigned further on, come first in the order met;
// the grouped lines per attribute follow them.
std::vector<std::string> TMadxContext::UndefinedLines() const {
    // A variable that several values hold has a line of its own; those that one value each holds (a corrector's
    // setting each, as a machine's files give them) share a line per attribute.
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, std::vector<std::string>>> single;  // attribute -> "variable in element"
    for (const TUndefinedUse& u : Undefined) {
        // A variable assigned further on is undefined only where an immediate assignment in front uses it.
        const bool later = Symbols.Assigned(u.Name);
        const std::string taken = later ? " is used before the file defines it: taken there as 0"
                                        : " is not defined by any statement read: taken as 0";
        if (u.Subjects.size() == 1 && !later) {
            const std::string& subject = u.Subjects[0];
            // Split at the last blank: "qf K1" gives the element qf and the attribute K1.
            const std::size_t blank = subject.rfind(' ');
            const std::string attribute = subject.substr(blank + 1);
            auto it = std::find_if(single.begin(), single.end(), [&](const auto& g) { return g.first == attribute; });
            if (it == single.end()) it = single.insert(single.end(), {attribute, {}});
            it->second.push_back(u.Name + " in " + subject.substr(0, blank));
            continue;
        }
        std::string line = u.Name + taken + ", as MAD-X takes it, in ";
        for (std::size_t k = 0; k < u.Subjects.size(); ++k)
            line += (k == 0 ? "" : k + 1 == u.Subjects.size() ? " and " : ", ") + u.Subjects[k];
        lines.push_back(line + ".");
    }
    for (const auto& [attribute, uses] : single) {
        if (uses.size() == 1) {
            // Takes apart the text joined above: "kq in qf" under K1 becomes "kq is not defined
            // ..., in qf K1."
            const std::size_t in = uses[0].find(" in ");
            lines.push_back(uses[0].substr(0, in) + " is not defined by any statement read: taken as 0, as MAD-X takes it, "
                            "in " + uses[0].substr(in + 4) + " " + attribute + ".");
            continue;
        }
        std::string line = std::to_string(uses.size()) + " variables that no statement read defines, each the " +
                           attribute + " of one element, are taken as 0, as MAD-X takes them: ";
        for (std::size_t k = 0; k < uses.size(); ++k) line += (k == 0 ? "" : ", ") + uses[k];
        lines.push_back(line + ".");
    }
    return lines;
}

namespace {

// Commands that do not change the lattice, the beam or the variables: passed over without a message.
bool IsPassedOver(std::string_view w) {
    // BEAM, TITLE, OPTION and USE stand here although they get kinds of their own: the list also
    // tells the classifier that a word inside a sequence body is a command and not a member.
    static const std::unordered_set<std::string_view> words = {
        "USE",     "SELECT",   "TWISS",    "SURVEY",  "RETURN", "STOP",     "EXIT",    "QUIT",    "OPTION",
        "SET",     "SHOW",     "VALUE",    "PRINT",   "PRINTF", "ECHO",     "ASSIGN",  "PLOT",    "SETPLOT",
        "RESPLOT", "WRITE",    "SAVE",     "SAVEBETA", "EMIT",  "CREATE",   "FILL",    "HELP",    "RESBEAM",
        "DUMPSEQU", "EOPTION", "ENDMATCH", "ENDEDIT", "ENDTRACK", "PTC_END", "TITLE",   "BEAM"};
    return words.count(w) != 0;
}

// Commands that open a block of statements up to a closing command; the block is not decoded.
std::string_view BlockEnd(std::string_view w) {
    // An empty result means that the word opens no block. The views are of string literals, so the
    // classifier can hold one for as long as the block lasts.
    if (w == "MATCH") return "ENDMATCH";
    if (w == "SEQEDIT") return "ENDEDIT";
    if (w == "TRACK") return "ENDTRACK";
    if (w == "PTC_CREATE_UNIVERSE") return "PTC_END";
    return {};
}

// Only ASCII letters, digits, "_" and "." pass, with a letter first. A target such as qf->k1 fails
// at the "-" and is reported instead of becoming a variable.
bool IsVariableName(std::string_view name) {
    if (name.empty()) return false;
    const char c = name[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    for (char d : name)
        if (!((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z') || (d >= '0' && d <= '9') || d == '_' || d == '.'))
            return false;
    return true;
}

}  // namespace

namespace {

// The kinds of the statements one by one as the scanner hands them on, with what the kind of the next one depends
// on: the open sequence, the block being skipped and the labels defined so far.
class TMadxClassifier {
public:
    explicit TMadxClassifier(TMadxContext& c) : c_(c) {}

    void Add(const TMadxStatement& st) {
        // The text goes to the store; a statement that nothing reads later gives its place back.
        const std::size_t mark = c_.TextStore.size();
        // Growing the store would move its text and leave the views in Parsed, the variable table
        // and the labels dangling, so a statement that does not fit the reserved space is refused.
        if (st.Text.size() > c_.TextStore.capacity() - mark) throw std::length_error("The statement store is full.");
        c_.TextStore.append(st.Text);
        TMadxParsed p;
        // The view is of the stored copy, not of the scanner's statement, because the label, head
        // and items cut from it are kept.
        p.Text = std::string_view(c_.TextStore).substr(mark);
        Classify(st, p);
        switch (p.Kind) {
            // Assignments go to the variable table alone, but their text stays in the store, as
            // the name and value are views into it.
            case TMadxKind::Assignment: c_.Symbols.Add(p.Label, p.Head, p.Deferred); break;
            case TMadxKind::Title:
                // Only the first title counts, and it is taken from the raw statement because the
                // stored text has lost its blanks.
                if (c_.Title.empty()) c_.Title = st.Raw;
                c_.TextStore.resize(mark);
                break;
            case TMadxKind::Beam:
            case TMadxKind::Definition:
            case TMadxKind::Line:
            case TMadxKind::SequenceHeader:
            case TMadxKind::SequenceMember:
            case TMadxKind::Option:
            case TMadxKind::Use:
                // Set here and not in Classify, because the header's index is the size of Parsed
                // just before it is appended.
                if (p.Kind == TMadxKind::SequenceHeader) sequence_ = static_cast<int>(c_.Parsed.size());
                c_.Parsed.push_back(std::move(p));
                break;
            // The text can go, as no view of it is kept: labels_ takes labels only from
            // definitions and sequence members, whose text stays.
            default: c_.TextStore.resize(mark); break;
        }
    }

    // Must run once after the last statement, as only then is it known that a sequence or a
    // skipped block was left open.
    void Finish() {
        if (sequence_ >= 0) EndSequence("it ends at the last statement.");
        if (!skipUntil_.empty())
            c_.Messages.push_back(skipWord_ + " Block has no " + std::string(skipUntil_) +
                                  ": the rest of the file is not decoded.");
    }

private:
    // Needs an open sequence, as it reads the header's label from Parsed.
    void EndSequence(const char* why) {
        c_.Messages.push_back(MadxShortText(c_.Parsed[static_cast<std::size_t>(sequence_)].Label) +
                              " SEQUENCE has no ENDSEQUENCE: " + why);
        sequence_ = -1;
    }

    // The first test that fits decides: skipped block, brace block, label, assignment, then
    // command word. The order matters because the later tests would also match statements of the
    // earlier kinds.
    void Classify(const TMadxStatement& st, TMadxParsed& p) {
        const std::string_view s = p.Text;
        if (!skipUntil_.empty()) {
            // The statements of a skipped block are passed over; an OPTION among them still counts.
            const std::string word = MadxCommandWord(s);
            p.Kind = word == "OPTION" ? TMadxKind::Option : TMadxKind::Ignored;
            // The closing command is itself passed over; decoding goes on with the statement
            // behind it.
            if (word == skipUntil_) skipUntil_ = {};
            return;
        }
        if (st.Block) {
            p.Kind = TMadxKind::Reported;
            c_.Messages.push_back(MadxShortText(s.substr(0, s.find('{'))) +
                                  " MACRO, IF and WHILE blocks are not decoded.");
            return;
        }
        // Tested before the assignment, because the attributes of a definition such as "q:
        // QUADRUPOLE, L=1" hold a "=" as well.
        if (const std::size_t colon = MadxLabelColon(s); colon != std::string::npos) {
            p.Label = s.substr(0, colon);
            p.Items = SplitMadxItems(s.substr(colon + 1));
            p.Head = p.Items.front();
            p.Items.erase(p.Items.begin());
            if (StartsWithNoCase(p.Head, "LINE=") || StartsWithNoCase(p.Head, "LINE:=")) {
                p.Kind = TMadxKind::Line;
            } else if (SameTextNoCase(p.Head, "SEQUENCE")) {
                // The old sequence is closed first, so that the members that follow belong to the
                // new header.
                if (sequence_ >= 0) EndSequence("it ends in front of the next SEQUENCE.");
                p.Kind = TMadxKind::SequenceHeader;
            } else {
                // A labelled element inside a sequence body is a member there and a definition at
                // once; outside one, Sequence stays -1.
                p.Kind = sequence_ >= 0 ? TMadxKind::SequenceMember : TMadxKind::Definition;
                p.Sequence = sequence_;
                labels_.insert(p.Label);
            }
            return;
        }
        if (const std::size_t eq = s.find('='); eq != std::string::npos) {
            std::string_view name = s.substr(0, eq);
            // In "a:=b" the text before the first "=" is "a:", whose colon marks the deferred
            // assignment and is then cut off.
            const bool deferred = !name.empty() && name.back() == ':';
            if (deferred) name.remove_suffix(1);
            // A comma in front of the "=" shows that it belongs to an attribute: "BEAM,ENERGY=7"
            // gives the name "BEAM,ENERGY" and goes on to the command tests.
            if (!name.empty() && name.find(',') == std::string::npos && name.find(':') == std::string::npos &&
                !SameTextNoCase(name, "RANGE") && !SameTextNoCase(name, "LINE")) {
                double constant = 0;
                if (MadxConstantValue(UpperCase(name), constant)) {
                    // MAD-X keeps its constants whatever the file assigns to them.
                    p.Kind = TMadxKind::Reported;
                    c_.Messages.push_back(MadxShortText(name) + " is a constant of MAD-X, which keeps its value " +
                                          FloatToStr(constant) + ". The assignment is not decoded.");
                } else if (IsVariableName(name)) {
                    p.Kind = TMadxKind::Assignment;
                    p.Label = name;
                    p.Head = s.substr(eq + 1);
                    p.Deferred = deferred;
                } else {
                    p.Kind = TMadxKind::Reported;
                    c_.Messages.push_back(MadxShortText(name) +
                                          " Assignment to an element parameter or to an unknown name is not decoded. "
                                          "Edit by hand.");
                }
                return;
            }
        }
        const std::string word = MadxCommandWord(s);
        if (word == "ENDSEQUENCE") {
            // An ENDSEQUENCE without an open sequence is passed over silently.
            p.Kind = sequence_ >= 0 ? TMadxKind::EndSequence : TMadxKind::Ignored;
            sequence_ = -1;
            return;
        }
        const std::string_view blockEnd = BlockEnd(word);
        // These words keep their meaning as commands inside a sequence body; whatever else stands
        // there is a member.
        const bool command = IsPassedOver(word) || !blockEnd.empty() || word == "CALL" || word == "EXEC" ||
                             word == "SYSTEM";
        if (sequence_ >= 0 && !command) {
            // A placement without a label, such as "qf, AT=1.2": the head is the member's name and
            // the items are its attributes.
            p.Kind = TMadxKind::SequenceMember;
            p.Items = SplitMadxItems(s);
            p.Head = p.Items.front();
            p.Items.erase(p.Items.begin());
            p.Sequence = sequence_;
            return;
        }
        // The default for the branches below that only add a message; the others set their own
        // kind.
        p.Kind = TMadxKind::Reported;
        if (word == "BEAM") {
            p.Kind = TMadxKind::Beam;
        } else if (word == "TITLE") {
            p.Kind = TMadxKind::Title;
        } else if (IsPassedOver(word)) {
            // BEAM and TITLE are in the list too, so they have to be tested before this branch.
            p.Kind = word == "OPTION" ? TMadxKind::Option : word == "USE" ? TMadxKind::Use : TMadxKind::Ignored;
        } else if (!blockEnd.empty()) {
            c_.Messages.push_back(word + " ... " + std::string(blockEnd) + " Block not decoded.");
            // From the next statement on, everything up to blockEnd is skipped; the opening word
            // is kept for the message of a block that does not end.
            skipUntil_ = blockEnd;
            skipWord_ = word;
        } else if (word == "CALL") {
            c_.Messages.push_back(MadxShortText(s) + " Other files are not read. Add their statements to this file.");
        } else if (word == "EXEC" || word == "SYSTEM") {
            // Reached only outside a sequence: "qf, K1=0.2" there changes a defined element, while
            // in a sequence body it would be a member.
            c_.Messages.push_back(MadxShortText(s) + " Not executed.");
        } else if (labels_.count(word)) {
            c_.Messages.push_back(MadxShortText(word) +
                                  " Parameters changed outside the element definition are not decoded. Edit by hand.");
        } else {
            c_.Messages.push_back(MadxShortText(word.empty() ? s : word) + " Unknown command, not decoded.");
        }
    }

    TMadxContext& c_;
    // The labels are views into the text store, which must therefore neither move nor lose them.
    std::unordered_set<std::string_view, TNoCaseHash, TNoCaseEqual> labels_;  // the labels of the definitions so far
    int sequence_ = -1;          // the index in Parsed of the open sequence header, or -1
    std::string_view skipUntil_;  // the command that ends a skipped block
    std::string skipWord_;        // the command that began it
};

}  // namespace

void ClassifyMadxStatements(std::string_view fileText, TMadxContext& c) {
    c.TextStore.clear();
    // Statements are stored without white space, so together they fit the size of the file; the
    // views rely on this reservation.
    c.TextStore.reserve(fileText.size());
    TMadxClassifier classifier(c);
    // The scanner's messages (a comment or block left open) come first, as they concern the whole file.
    std::vector<std::string> scanMessages;
    c.EndsOpen = false;
    ScanMadxStatements(fileText, scanMessages, [&classifier, &c](const TMadxStatement& st) {
        // Overwritten at each statement, so the value of the last one stands at the end. An
        // unclosed brace block does not count.
        c.EndsOpen = !st.Closed && !st.Block;
        classifier.Add(st);
    });
    classifier.Finish();
    // The scan's messages are complete only after the last statement, so they are put in front
    // afterwards.
    c.Messages.insert(c.Messages.begin(), scanMessages.begin(), scanMessages.end());
}

}  // namespace latticor
