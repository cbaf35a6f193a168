// MAD-X beam lines: the members of every LINE copied from their definitions, and every SEQUENCE laid out as
// members at their positions with drift spaces between them.
#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "exchange/MadxDecoder.h"

namespace latticor {

void WriteMadxMember(TMadxContext& c, std::string_view name) {
    const TMadxDefinition* d = c.FindDefinition(name);
    if (d == nullptr) {
        const int r = UnitCount + 1;
        c.ClaimRow(r);
        ClearUnitAndInput(r);
        UnitName[r] = name;
        UnitCount = r;
        return;
    }
    for (const TSavedRow& unit : d->Units) {
        const int r = UnitCount + 1;
        c.ClaimRow(r);
        unit.Put(r);
        UnitCount = r;
    }
}

namespace {

// Brackets nest at most this deep in a LINE member; a deeper member is kept as it is, its references not
// followed.
constexpr int MaxLineDepth = 1000;

// The names a LINE member refers to: "-CELL" and "2*CELL" refer to CELL, "2*(A,-B)" to A and B: every run of
// characters between the separators "(),*" that is no repeat count (followed by "*"), without its signs.
// One pass over the text; false, and nothing added, when brackets nest deeper than MaxLineDepth.
bool MemberReferences(std::string_view m, std::vector<std::string_view>& out) {
    const std::size_t had = out.size();
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t k = 0; k <= m.size(); ++k) {
        const char c = k < m.size() ? m[k] : ',';
        if (c != '(' && c != ')' && c != ',' && c != '*') continue;
        std::string_view name = m.substr(start, k - start);
        start = k + 1;
        while (!name.empty() && (name.front() == '-' || name.front() == '+')) name.remove_prefix(1);
        if (!name.empty() && c != '*') out.push_back(name);
        if (c == '(' && ++depth > MaxLineDepth) {
            out.resize(had);
            return false;
        }
        if (c == ')') --depth;
    }
    return true;
}

// The LINEs by name, each with its members.
using TMadxLines = std::vector<std::pair<std::string_view, std::vector<std::string_view>>>;

// Reports every LINE that contains itself, directly or through other lines: the lines of a cycle of
// references, found in one pass over them (Tarjan's strongly connected components, with an explicit stack).
void ReportSelfContainingLines(TMadxContext& c, const TMadxLines& lines) {
    std::unordered_map<std::string_view, int, TNoCaseHash, TNoCaseEqual> index;  // line name -> node
    for (const auto& [name, members] : lines) index.emplace(name, static_cast<int>(index.size()));
    const std::size_t n = index.size();
    std::vector<std::vector<int>> next(n);
    std::vector<bool> selfLoop(n, false);
    std::vector<std::string_view> refs;
    for (const auto& [name, members] : lines) {
        const int v = index.at(name);
        for (const std::string_view m : members) {
            refs.clear();
            if (!MemberReferences(m, refs)) {
                c.Messages.push_back(MadxShortText(name) + " LINE nests brackets more than " +
                                     std::to_string(MaxLineDepth) + " deep: " + MadxShortText(m) +
                                     " is not expanded.");
                continue;
            }
            for (const std::string_view r : refs)
                if (const auto it = index.find(r); it != index.end()) {
                    next[static_cast<std::size_t>(v)].push_back(it->second);
                    if (it->second == v) selfLoop[static_cast<std::size_t>(v)] = true;
                }
        }
    }
    std::vector<int> order(n, -1), low(n, 0);
    std::vector<bool> onStack(n, false), cyclic(n, false);
    std::vector<int> stack;
    std::vector<std::pair<int, std::size_t>> calls;  // node and its next edge to follow
    int counter = 0;
    for (std::size_t root = 0; root < n; ++root) {
        if (order[root] >= 0) continue;
        calls.emplace_back(static_cast<int>(root), 0);
        while (!calls.empty()) {
            auto& [v, edge] = calls.back();
            const auto u = static_cast<std::size_t>(v);
            if (edge == 0 && order[u] < 0) {
                order[u] = low[u] = counter++;
                stack.push_back(v);
                onStack[u] = true;
            }
            if (edge < next[u].size()) {
                const auto w = static_cast<std::size_t>(next[u][edge++]);
                if (order[w] < 0) calls.emplace_back(static_cast<int>(w), 0);
                else if (onStack[w]) low[u] = std::min(low[u], order[w]);
                continue;
            }
            if (low[u] == order[u]) {
                std::vector<int> component;
                int w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[static_cast<std::size_t>(w)] = false;
                    component.push_back(w);
                } while (w != v);
                for (int x : component) cyclic[static_cast<std::size_t>(x)] = component.size() > 1 || selfLoop[u];
            }
            const int done = v;
            calls.pop_back();
            if (!calls.empty()) {
                const auto p = static_cast<std::size_t>(calls.back().first);
                low[p] = std::min(low[p], low[static_cast<std::size_t>(done)]);
            }
        }
    }
    std::unordered_set<std::string_view, TNoCaseHash, TNoCaseEqual> reported;
    for (const auto& [name, members] : lines) {
        if (cyclic[static_cast<std::size_t>(index.at(name))] && reported.insert(name).second)
            c.Messages.push_back(MadxShortText(name) + " LINE contains itself and cannot be expanded.");
    }
}

}  // namespace

void MadxReadLines(TMadxContext& c) {
    TMadxLines lines;
    for (std::size_t k = 0; k < c.Parsed.size(); ++k) {
        const TMadxParsed& p = c.Parsed[k];
        if (p.Kind != TMadxKind::Line) continue;
        const std::string_view s = p.Text;
        const std::string_view rest = s.substr(MadxLabelColon(s) + 1);
        std::string_view list;
        const std::size_t open = rest.find('(');
        if (open == std::string::npos) {
            list = rest.substr(rest.find('=') + 1);
        } else {
            int depth = 0;
            std::size_t close = std::string::npos;
            for (std::size_t j = open; j < rest.size() && close == std::string::npos; ++j) {
                if (rest[j] == '(') ++depth;
                if (rest[j] == ')' && --depth == 0) close = j;
            }
            if (close == std::string::npos) {
                const std::size_t comma = rest.rfind(',');
                list = comma == std::string::npos || comma < open ? "" : rest.substr(open + 1, comma - open - 1);
                c.Messages.push_back(MadxShortText(p.Label) +
                                     " LINE has no closing bracket: only the members before its last comma are read.");
            } else {
                list = rest.substr(open + 1, close - open - 1);
            }
        }
        std::vector<std::string_view> members = SplitMadxItems(list);
        std::erase(members, std::string_view());
        for (const std::string_view m : members) {
            const int first = UnitCount + 1;
            WriteMadxMember(c, m);
            // MAD-X takes the misalignments of a definition for the members of a SEQUENCE only (its SAVE writes a
            // LINE as a SEQUENCE, where they act).
            const TMadxDefinition* d = c.FindDefinition(m);
            if (!(d && d->Misaligned)) continue;
            for (int r = first; r <= UnitCount; ++r)
                for (int k = 0; k < 5; ++k) MadxMisalignmentOf(k, r) = 0;
            c.Tally(": misaligned (DX, DY, DTHETA, DPHI, DPSI) in their definitions, which MAD-X leaves out for the "
                    "members of a LINE (it takes them in a SEQUENCE): read without them.",
                    d->Name, false,
                    d->Name + " misaligned (DX, DY, DTHETA, DPHI, DPSI) in its definition, which MAD-X leaves out for "
                              "the members of a LINE (it takes them in a SEQUENCE): read without them.");
        }
        lines.emplace_back(p.Label, std::move(members));
    }
    ReportSelfContainingLines(c, lines);
    c.FlushTallies();
}

namespace {

enum class TRefer { Entry, Centre, Exit };

// Overlaps up to this length [m] are taken as rounding of the positions in the file.
constexpr double MadxOverlapTolerance = 1e-6;

struct TSequenceMember {
    std::string Name;
    double At = 999.0;
    std::string From;
    double Position = 0;
    double Length = 0;
    double Misalign[5] = {};  // MAD-X's DX, DY [m], DTHETA, DPHI, DPSI [rad] of the placement
    bool Given[5] = {};       // the placement gives that one (over the definition's)
    double Ds = 0;            // its DS [m]
};

// The units of rows first..last take the misalignments their placement gives over those of their definition:
// MAD-X's shifts and angles towards +x (strict signs mirror x) and +y, and DPSI as a tilt, which the program's
// misalignment table holds alike.
void PlaceMisalignment(TMadxContext& c, const TSequenceMember& m, int first, int last) {
    const double (&v)[5] = m.Misalign;
    bool fromDefinition = false;  // a misalignment of the definition that the placement does not give
    for (int k = 0; k < 5; ++k)
        for (int r = first; r <= last; ++r) {
            if (m.Given[k]) MadxMisalignmentOf(k, r) = MadxMisalignmentSign(c.StrictSigns, k) * v[k];
            else fromDefinition = fromDefinition || MadxMisalignmentOf(k, r) != 0;
        }
    if (fromDefinition)
        c.Tally(": misaligned (DX, DY, DTHETA, DPHI, DPSI) in their definitions, which the misalignment table keeps for "
                "each of their placements without values of their own: tracking and the error statistics take them, "
                "the optics and closed orbits leave them out.",
                m.Name, false,
                m.Name + " misaligned (DX, DY, DTHETA, DPHI, DPSI) in its definition, which the misalignment table "
                          "keeps for each of its placements without values of their own: tracking and the error "
                          "statistics take them, the optics and closed orbits leave them out.");
    if (v[0] != 0 || v[1] != 0 || v[2] != 0 || v[3] != 0 || v[4] != 0)
        c.Tally(": placed with misalignments (DX, DY, DTHETA, DPHI, DPSI), which the misalignment table keeps: "
                "tracking and the error statistics take them, the optics and closed orbits leave them out.",
                m.Name, false,
                m.Name + " placed with misalignments (DX, DY, DTHETA, DPHI, DPSI), which the misalignment table "
                         "keeps: tracking and the error statistics take them, the optics and closed orbits leave them "
                         "out.");
    if (m.Ds != 0)
        c.Tally(": placed with a misalignment DS along the beam, which is left out.", m.Name, false,
                m.Name + " placed with a misalignment DS along the beam, which is left out.");
}

// Positions of the members: AT plus the position of the FROM element (#S the start, #E the end of the
// sequence). A FROM that names no member, or one that leads back to the member itself, gives 999.
void ResolvePositions(TMadxContext& c, std::vector<TSequenceMember>& m, double length) {
    std::unordered_map<std::string, std::size_t> byName;
    for (std::size_t j = 0; j < m.size(); ++j) byName.emplace(UpperCase(m[j].Name), j);
    std::vector<int> state(m.size(), 0);  // 0 open, 1 on the chain being resolved, 2 done
    for (std::size_t j = 0; j < m.size(); ++j) {
        std::vector<std::size_t> chain;  // j, the member j is placed from, the one that is placed from, ...
        std::size_t cur = j;
        bool failed = false;
        double base = 0;
        while (true) {
            if (state[cur] == 2) {
                base = m[cur].Position;
                break;
            }
            if (state[cur] == 1) {
                c.Messages.push_back(MadxShortText(m[j].Name) + " FROM leads back to itself in the SEQUENCE. Position 999 used.");
                failed = true;
                break;
            }
            state[cur] = 1;
            chain.push_back(cur);
            const std::string from = UpperCase(m[cur].From);
            if (from.empty() || from == "#S") break;
            if (from == "#E") {
                base = length;
                break;
            }
            const auto it = byName.find(from);
            if (it == byName.end()) {
                c.Messages.push_back(MadxShortText(m[cur].Name) + " FROM=" + MadxShortText(m[cur].From) +
                                     " names no element of the SEQUENCE. Position 999 used.");
                failed = true;
                break;
            }
            cur = it->second;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            TSequenceMember& e = m[*it];
            e.Position = failed ? 999.0 : e.At + base;
            base = e.Position;
            state[*it] = 2;
        }
    }
}

void DriftRow(int r, double length) {
    ClearUnitAndInput(r);
    UnitName[r] = "ss:" + std::to_string(r);
    UnitType[r] = "DRIFT";
    UnitLength[r] = length;
}

}  // namespace

void MadxReadSequence(TMadxContext& c) {
    for (std::size_t h = 0; h < c.Parsed.size(); ++h) {
        const TMadxParsed& header = c.Parsed[h];
        if (header.Kind != TMadxKind::SequenceHeader) continue;
        double length = 10000.0, refpos = 0.0;
        std::string refposText;
        bool hasLength = false;
        TRefer refer = TRefer::Centre;
        for (const std::string_view item : header.Items) {
            const TMadxAttribute a = ParseMadxAttribute(item);
            if (a.Key == "L" || a.Key == "LENGTH") {
                bool ok = true;
                const double v = c.Value(a.Value, length, ok, std::string(header.Label) + " SEQUENCE L");
                if (ok) length = v, hasLength = true;
            } else if (a.Key == "REFPOS") {
                refposText = MadxUnquote(a.Value);
            } else if (a.Key == "REFER") {
                const std::string v = UpperCase(MadxUnquote(a.Value));
                refer = v == "ENTRY" ? TRefer::Entry : v == "EXIT" ? TRefer::Exit : TRefer::Centre;
            }
        }
        if (!hasLength) c.Messages.push_back(std::string(header.Label) + " SEQUENCE has no length L: 10000 m is used.");
        std::vector<TSequenceMember> members;
        for (std::size_t k = h + 1; k < c.Parsed.size(); ++k) {
            const TMadxParsed& p = c.Parsed[k];
            if (p.Kind != TMadxKind::SequenceMember || p.Sequence != static_cast<int>(h)) continue;
            TSequenceMember m;
            m.Name = p.Label.empty() ? p.Head : p.Label;
            bool hasAt = false;
            for (const std::string_view item : p.Items) {
                const TMadxAttribute a = ParseMadxAttribute(item);
                if (a.Key == "AT") m.At = c.Value(a.Value, 999.0, m.Name + " AT"), hasAt = true;
                if (a.Key == "FROM") m.From = MadxUnquote(a.Value);
                for (std::size_t k = 0; k < std::size(MadxMisalignKeys); ++k)
                    if (a.Key == MadxMisalignKeys[k])
                        m.Misalign[k] = c.Value(a.Value, 0.0, m.Name + " " + a.Key), m.Given[k] = true;
                if (a.Key == "DS") m.Ds = c.Value(a.Value, 0.0, m.Name + " DS");
            }
            if (!hasAt) c.Messages.push_back(MadxShortText(m.Name) + " has no position AT in the SEQUENCE. Position 999 used.");
            members.push_back(std::move(m));
        }
        // REFPOS names the member by which an enclosing sequence places this one; it moves nothing inside.
        if (!refposText.empty() && std::none_of(members.begin(), members.end(), [&](const TSequenceMember& m) {
                return UpperCase(m.Name) == UpperCase(refposText);
            }))
            refpos = c.Value(refposText, refpos, std::string(header.Label) + " SEQUENCE REFPOS");
        ResolvePositions(c, members, length);
        std::stable_sort(members.begin(), members.end(),
                         [](const TSequenceMember& a, const TSequenceMember& b) { return a.Position < b.Position; });
        double run = refpos;
        int overlaps = 0;
        // Positions rounded in the file leave gaps of a few 1e-7 m of either sign; they become drifts of
        // length 0, and what the next drift loses or gains keeps the positions that follow.
        auto gap = [&overlaps](double d) {
            if (d < -MadxOverlapTolerance) ++overlaps;
            return d < 0 && d >= -MadxOverlapTolerance ? 0.0 : d;
        };
        // Each member's units (several for a MULTIPOLE of several components, all of them thin) follow the drift
        // in front of the member, whose length is known once they are written.
        auto nextDrift = [&c]() {
            const int r = UnitCount + 1;
            c.ClaimRow(r);
            UnitCount = r;
            return r;
        };
        for (const TSequenceMember& m : members) {
            const int drift = nextDrift();
            const int first = UnitCount + 1;
            WriteMadxMember(c, m.Name);
            // A TRANSLATION's DX, DY and DS are the shift it stands for, which SAVE writes on its placement too.
            const TMadxDefinition* def = c.FindDefinition(m.Name);
            if (!(def && def->Keyword == "TRANSLATION")) PlaceMisalignment(c, m, first, UnitCount);
            double l = 0;
            for (int r = first; r <= UnitCount; ++r) l += UnitLength[r];
            double d = m.Position - run;
            if (refer == TRefer::Centre) d -= l / 2;
            if (refer == TRefer::Exit) d -= l;
            d = gap(d);
            DriftRow(drift, d);
            run += d + l;
        }
        const int inside = overlaps;
        DriftRow(nextDrift(), gap(length - run));
        if (inside > 0)
            c.Messages.push_back(std::string(header.Label) + " SEQUENCE: " + std::to_string(inside) +
                                 " member(s) overlap the element in front by more than 1e-6 m: drifts of negative "
                                 "length.");
        if (overlaps > inside) c.Messages.push_back(std::string(header.Label) + " SEQUENCE members reach beyond its length.");
    }
    c.FlushTallies();
}

}  // namespace latticor
