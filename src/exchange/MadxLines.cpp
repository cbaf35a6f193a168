// MAD-X beam lines: the members of every LINE copied from their definitions, and every SEQUENCE laid out as
// members at their positions with drift spaces between them.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "exchange/MadxDecoder.h"

namespace latticor {

namespace {

// Row r becomes the unit of a beam-line member: a copy of its definition under the definition's name, or a unit
// of that name with a blank type when nothing defines it.
void WriteMember(TMadxContext& c, int r, const std::string& name) {
    c.ClaimRow(r);
    const int def = c.DefinitionRow(name);
    CopyUnitRow(r, def);
    if (def == 0) UnitName[r] = name;
}

// The names a LINE member refers to: "-CELL" and "2*CELL" refer to CELL, "2*(A,B)" to A and B.
void MemberReferences(std::string_view m, std::vector<std::string>& out) {
    while (!m.empty() && (m.front() == '-' || m.front() == '+')) m.remove_prefix(1);
    int depth = 0;
    for (std::size_t k = 0; k < m.size(); ++k) {
        if (m[k] == '(') ++depth;
        if (m[k] == ')') --depth;
        if (m[k] == '*' && depth == 0) {
            m.remove_prefix(k + 1);
            break;
        }
    }
    if (!m.empty() && m.front() == '(') {
        std::string_view inner = m.substr(1);
        if (!inner.empty() && inner.back() == ')') inner.remove_suffix(1);
        for (const std::string& part : SplitMadxItems(inner)) MemberReferences(part, out);
        return;
    }
    if (!m.empty()) out.push_back(UpperCase(m));
}

// Reports every LINE that contains itself, directly or through other lines.
void ReportSelfContainingLines(TMadxContext& c, const std::vector<std::pair<std::string, std::vector<std::string>>>& lines) {
    std::unordered_map<std::string, std::vector<std::string>> refs;
    for (const auto& [name, members] : lines) {
        std::vector<std::string>& r = refs[UpperCase(name)];
        for (const std::string& m : members) MemberReferences(m, r);
    }
    std::unordered_set<std::string> reported;
    for (const auto& [name, members] : lines) {
        const std::string start = UpperCase(name);
        if (reported.count(start)) continue;
        std::unordered_set<std::string> seen;
        std::vector<std::string> todo = refs[start];
        bool self = false;
        while (!todo.empty() && !self) {
            const std::string n = todo.back();
            todo.pop_back();
            if (n == start) self = true;
            if (!seen.insert(n).second) continue;
            if (const auto it = refs.find(n); it != refs.end()) todo.insert(todo.end(), it->second.begin(), it->second.end());
        }
        if (self) {
            reported.insert(start);
            c.Messages.push_back(MadxShortText(name) + " LINE contains itself and cannot be expanded.");
        }
    }
}

}  // namespace

void MadxReadLines(TMadxContext& c) {
    int row = UnitCount + 1;
    std::vector<std::pair<std::string, std::vector<std::string>>> lines;
    for (std::size_t k = 0; k < c.Parsed.size(); ++k) {
        const TMadxParsed& p = c.Parsed[k];
        if (p.Kind != TMadxKind::Line) continue;
        const std::string& s = c.Statements[k].Text;
        const std::string rest = s.substr(MadxLabelColon(s) + 1);
        std::string list;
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
        std::vector<std::string> members;
        for (std::string& m : SplitMadxItems(list))
            if (!m.empty()) members.push_back(std::move(m));
        for (const std::string& m : members) WriteMember(c, row++, m);
        lines.emplace_back(p.Label, std::move(members));
    }
    ReportSelfContainingLines(c, lines);
    c.ClaimRow(row);
    UnitCount = row;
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
};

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
    CopyUnitRow(r, 0);
    UnitName[r] = "ss:" + std::to_string(r);
    UnitType[r] = "DRIFT";
    UnitLength[r] = length;
}

}  // namespace

void MadxReadSequence(TMadxContext& c) {
    int row = UnitCount + 1;
    bool any = false;
    for (std::size_t h = 0; h < c.Parsed.size(); ++h) {
        const TMadxParsed& header = c.Parsed[h];
        if (header.Kind != TMadxKind::SequenceHeader) continue;
        any = true;
        double length = 10000.0, refpos = 0.0;
        std::string refposText;
        bool hasLength = false;
        TRefer refer = TRefer::Centre;
        for (const std::string& item : header.Items) {
            const TMadxAttribute a = ParseMadxAttribute(item);
            if (a.Key == "L" || a.Key == "LENGTH") {
                bool ok = true;
                const double v = c.Value(a.Value, length, ok);
                if (ok) length = v, hasLength = true;
            } else if (a.Key == "REFPOS") {
                refposText = MadxUnquote(a.Value);
            } else if (a.Key == "REFER") {
                const std::string v = UpperCase(MadxUnquote(a.Value));
                refer = v == "ENTRY" ? TRefer::Entry : v == "EXIT" ? TRefer::Exit : TRefer::Centre;
            }
        }
        if (!hasLength) c.Messages.push_back(header.Label + " SEQUENCE has no length L: 10000 m is used.");
        std::vector<TSequenceMember> members;
        for (std::size_t k = h + 1; k < c.Parsed.size(); ++k) {
            const TMadxParsed& p = c.Parsed[k];
            if (p.Kind != TMadxKind::SequenceMember || p.Sequence != static_cast<int>(h)) continue;
            TSequenceMember m;
            m.Name = p.Label.empty() ? p.Head : p.Label;
            bool hasAt = false;
            for (const std::string& item : p.Items) {
                const TMadxAttribute a = ParseMadxAttribute(item);
                if (a.Key == "AT") m.At = c.Value(a.Value, 999.0), hasAt = true;
                if (a.Key == "FROM") m.From = MadxUnquote(a.Value);
            }
            if (!hasAt) c.Messages.push_back(MadxShortText(m.Name) + " has no position AT in the SEQUENCE. Position 999 used.");
            members.push_back(std::move(m));
        }
        // REFPOS names the member by which an enclosing sequence places this one; it moves nothing inside.
        if (!refposText.empty() && std::none_of(members.begin(), members.end(), [&](const TSequenceMember& m) {
                return UpperCase(m.Name) == UpperCase(refposText);
            }))
            refpos = c.Value(refposText, refpos);
        ResolvePositions(c, members, length);
        const int n = static_cast<int>(members.size());
        c.ClaimRow(row + 2 * n);
        std::stable_sort(members.begin(), members.end(),
                         [](const TSequenceMember& a, const TSequenceMember& b) { return a.Position < b.Position; });
        const int first = row;
        double run = refpos;
        int overlaps = 0;
        // Positions rounded in the file leave gaps of a few 1e-7 m of either sign; they become drifts of
        // length 0, and what the next drift loses or gains keeps the positions that follow.
        auto gap = [&overlaps](double d) {
            if (d < -MadxOverlapTolerance) ++overlaps;
            return d < 0 && d >= -MadxOverlapTolerance ? 0.0 : d;
        };
        for (int j = 0; j < n; ++j) {
            TSequenceMember& m = members[static_cast<std::size_t>(j)];
            const int r = first + 2 * j + 1;
            WriteMember(c, r, m.Name);
            const double l = UnitLength[r];
            double d = m.Position - run;
            if (refer == TRefer::Centre) d -= l / 2;
            if (refer == TRefer::Exit) d -= l;
            d = gap(d);
            DriftRow(r - 1, d);
            run += d + l;
        }
        const int inside = overlaps;
        DriftRow(first + 2 * n, gap(length - run));
        if (inside > 0)
            c.Messages.push_back(header.Label + " SEQUENCE: " + std::to_string(inside) +
                                 " member(s) overlap the element in front by more than 1e-6 m: drifts of negative "
                                 "length.");
        if (overlaps > inside) c.Messages.push_back(header.Label + " SEQUENCE members reach beyond its length.");
        row = first + 2 * n + 1;
    }
    if (!any) row = UnitCount + 1;
    c.ClaimRow(row);
    UnitCount = row;
}

}  // namespace latticor
