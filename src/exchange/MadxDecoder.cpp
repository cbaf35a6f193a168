// The decoding state of a MAD-X file and the classification of its statements: assignments, definitions, beam
// lines, sequence bodies, the commands passed over and those reported as not decoded.
#include "exchange/MadxDecoder.h"

#include <algorithm>
#include <unordered_set>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "exchange/MXParser.h"

namespace latticor {

std::size_t TNoCaseHash::operator()(std::string_view s) const {
    std::size_t h = 14695981039346656037ull;  // FNV-1a over the upper-case letters
    for (char c : s) h = (h ^ static_cast<unsigned char>(UpperCaseLetter(c))) * 1099511628211ull;
    return h;
}

bool TNoCaseEqual::operator()(std::string_view a, std::string_view b) const { return SameTextNoCase(a, b); }

void TMadxContext::ClaimRow(int r) {
    if (r > MaxPositions) throw TMadxCapacityExceeded{};
    HighestRow = std::max(HighestRow, r);
}

int TMadxContext::DefinitionRow(std::string_view name) const {
    const auto it = DefinitionByName.find(name);
    return it == DefinitionByName.end() ? 0 : Definitions[static_cast<std::size_t>(it->second)].Row;
}

double TMadxContext::Value(std::string_view text, double fallback, bool& ok) {
    double v = 0;
    int err = 0;
    Symbols.EvaluateFinal(text, v, err);
    ok = err == 0;
    if (ok) return v;
    Messages.push_back(MadxListedMessageText(err));
    return fallback;
}

double TMadxContext::Value(std::string_view text, double fallback) {
    bool ok = true;
    return Value(text, fallback, ok);
}

namespace {

// Commands that do not change the lattice, the beam or the variables: passed over without a message.
bool IsPassedOver(std::string_view w) {
    static const std::unordered_set<std::string_view> words = {
        "USE",     "SELECT",   "TWISS",    "SURVEY",  "RETURN", "STOP",     "EXIT",    "QUIT",    "OPTION",
        "SET",     "SHOW",     "VALUE",    "PRINT",   "PRINTF", "ECHO",     "ASSIGN",  "PLOT",    "SETPLOT",
        "RESPLOT", "WRITE",    "SAVE",     "SAVEBETA", "EMIT",  "CREATE",   "FILL",    "HELP",    "RESBEAM",
        "DUMPSEQU", "EOPTION", "ENDMATCH", "ENDEDIT", "ENDTRACK", "PTC_END", "TITLE",   "BEAM"};
    return words.count(w) != 0;
}

// Commands that open a block of statements up to a closing command; the block is not decoded.
std::string_view BlockEnd(std::string_view w) {
    if (w == "MATCH") return "ENDMATCH";
    if (w == "SEQEDIT") return "ENDEDIT";
    if (w == "TRACK") return "ENDTRACK";
    if (w == "PTC_CREATE_UNIVERSE") return "PTC_END";
    return {};
}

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

void ClassifyMadxStatements(TMadxContext& c) {
    const int n = static_cast<int>(c.Statements.size());
    c.Parsed.assign(static_cast<std::size_t>(n), TMadxParsed{});
    std::unordered_set<std::string_view, TNoCaseHash, TNoCaseEqual> labels;  // the labels of the definitions so far
    int sequence = -1;                       // the open sequence header, or -1
    std::string_view skipUntil;              // the command that ends a skipped block
    int skipStart = -1;
    auto endSequence = [&](const char* why) {
        c.Messages.push_back(MadxShortText(c.Parsed[static_cast<std::size_t>(sequence)].Label) +
                             " SEQUENCE has no ENDSEQUENCE: " + why);
        sequence = -1;
    };
    for (int k = 0; k < n; ++k) {
        const TMadxStatement& st = c.Statements[static_cast<std::size_t>(k)];
        TMadxParsed& p = c.Parsed[static_cast<std::size_t>(k)];
        const std::string_view s = st.Text;
        if (!skipUntil.empty()) {
            p.Kind = TMadxKind::Ignored;
            if (MadxCommandWord(s) == skipUntil) skipUntil = {};
            continue;
        }
        if (st.Block) {
            p.Kind = TMadxKind::Reported;
            c.Messages.push_back(MadxShortText(s.substr(0, s.find('{'))) +
                                 " MACRO, IF and WHILE blocks are not decoded.");
            continue;
        }
        if (const std::size_t colon = MadxLabelColon(s); colon != std::string::npos) {
            p.Label = s.substr(0, colon);
            p.Items = SplitMadxItems(s.substr(colon + 1));
            p.Head = p.Items.front();
            p.Items.erase(p.Items.begin());
            if (StartsWithNoCase(p.Head, "LINE=") || StartsWithNoCase(p.Head, "LINE:=")) {
                p.Kind = TMadxKind::Line;
            } else if (SameTextNoCase(p.Head, "SEQUENCE")) {
                if (sequence >= 0) endSequence("it ends in front of the next SEQUENCE.");
                p.Kind = TMadxKind::SequenceHeader;
                sequence = k;
            } else {
                p.Kind = sequence >= 0 ? TMadxKind::SequenceMember : TMadxKind::Definition;
                p.Sequence = sequence;
                labels.insert(p.Label);
            }
            continue;
        }
        if (const std::size_t eq = s.find('='); eq != std::string::npos) {
            std::string_view name = s.substr(0, eq);
            const bool deferred = !name.empty() && name.back() == ':';
            if (deferred) name.remove_suffix(1);
            if (!name.empty() && name.find(',') == std::string::npos && name.find(':') == std::string::npos &&
                !SameTextNoCase(name, "RANGE") && !SameTextNoCase(name, "LINE")) {
                if (IsVariableName(name)) {
                    p.Kind = TMadxKind::Assignment;
                    p.Label = name;
                    p.Head = s.substr(eq + 1);
                    p.Deferred = deferred;
                } else {
                    p.Kind = TMadxKind::Reported;
                    c.Messages.push_back(MadxShortText(name) +
                                         " Assignment to an element parameter or to an unknown name is not decoded. "
                                         "Edit by hand.");
                }
                continue;
            }
        }
        const std::string word = MadxCommandWord(s);
        if (word == "ENDSEQUENCE") {
            p.Kind = sequence >= 0 ? TMadxKind::EndSequence : TMadxKind::Ignored;
            sequence = -1;
            continue;
        }
        const std::string_view blockEnd = BlockEnd(word);
        const bool command = IsPassedOver(word) || !blockEnd.empty() || word == "CALL" || word == "EXEC" ||
                             word == "SYSTEM";
        if (sequence >= 0 && !command) {
            p.Kind = TMadxKind::SequenceMember;
            p.Items = SplitMadxItems(s);
            p.Head = p.Items.front();
            p.Items.erase(p.Items.begin());
            p.Sequence = sequence;
            continue;
        }
        p.Kind = TMadxKind::Reported;
        if (word == "BEAM") {
            p.Kind = TMadxKind::Beam;
        } else if (word == "TITLE") {
            p.Kind = TMadxKind::Title;
        } else if (IsPassedOver(word)) {
            p.Kind = TMadxKind::Ignored;
        } else if (!blockEnd.empty()) {
            c.Messages.push_back(word + " ... " + std::string(blockEnd) + " Block not decoded.");
            skipUntil = blockEnd;
            skipStart = k;
        } else if (word == "CALL") {
            c.Messages.push_back(MadxShortText(s) + " Other files are not read. Add their statements to this file.");
        } else if (word == "EXEC" || word == "SYSTEM") {
            c.Messages.push_back(MadxShortText(s) + " Not executed.");
        } else if (labels.count(word)) {
            c.Messages.push_back(MadxShortText(word) +
                                 " Parameters changed outside the element definition are not decoded. Edit by hand.");
        } else {
            c.Messages.push_back(MadxShortText(word.empty() ? s : word) + " Unknown command, not decoded.");
        }
    }
    if (sequence >= 0) endSequence("it ends at the last statement.");
    if (!skipUntil.empty())
        c.Messages.push_back(MadxCommandWord(c.Statements[static_cast<std::size_t>(skipStart)].Text) +
                             " Block has no " + std::string(skipUntil) + ": the rest of the file is not decoded.");
}

}  // namespace latticor
