// The MAD-X variable table: lookup by upper-case name and place in the file, and the evaluation of deferred
// assignments through their dependencies with an explicit stack, so that long chains need no deep recursion
// and a variable that needs itself is reported instead of looping.
#include "exchange/MadxVariables.h"

#include <algorithm>
#include <unordered_set>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/TextFileIO.h"
#include "exchange/MXParser.h"

namespace latticor {

int TMadxSymbols::Add(std::string_view name, std::string_view valueText, bool deferred) {
    TEntry e;
    e.Name = std::string(name);
    e.Upper = UpperCase(name);
    e.Text = std::string(valueText);
    e.ValueText = e.Text;
    e.Deferred = deferred;
    const int k = Count();
    byName_[e.Upper].push_back(k);
    entries_.push_back(std::move(e));
    return k;
}

int TMadxSymbols::LookupAt(std::string_view upper, int point) const {
    const auto it = byName_.find(std::string(upper));
    if (it == byName_.end()) return -1;
    const std::vector<int>& v = it->second;
    const auto after = std::lower_bound(v.begin(), v.end(), point);
    return after == v.begin() ? -1 : *(after - 1);
}

const std::vector<std::string>& TMadxSymbols::NamesOf(int e) {
    TEntry& en = entries_[static_cast<std::size_t>(e)];
    if (!en.NamesScanned) {
        en.Names = MadxExpressionNames(en.Text);
        en.NamesScanned = true;
    }
    return en.Names;
}

TMadxSymbols::TValue TMadxSymbols::Evaluate(std::string_view text, int point, TMemo& memo) {
    TValue r;
    // The lookup reaches its state through one pointer, which the function object keeps without an allocation.
    struct TScope {
        TMadxSymbols& Symbols;
        int Point;
        TMemo& Memo;
    } scope{*this, point, memo};
    EvaluateMadxExpression(text, r.Value, r.Err, [s = &scope](std::string_view upper, double& value, int& err) {
        TMadxSymbols& self = s->Symbols;
        TMemo& m = s->Memo;
        const int k = self.LookupAt(upper, s->Point);
        if (k < 0) return false;
        const TEntry& en = self.entries_[static_cast<std::size_t>(k)];
        if (!en.Deferred) {
            value = en.Value;
            err = en.Err;
            return true;
        }
        const auto it = m.find(k);
        err = it == m.end() ? MadxErrSelfReference : it->second.Err;
        value = it == m.end() ? 0.0 : it->second.Value;
        return true;
    });
    return r;
}

TMadxSymbols::TValue TMadxSymbols::ValueAt(int e, int point, TMemo& memo) {
    const TEntry& top = entries_[static_cast<std::size_t>(e)];
    if (!top.Deferred) return {top.Err, top.Value};
    if (const auto it = memo.find(e); it != memo.end()) return it->second;
    std::vector<int> stack{e};
    std::unordered_set<int> open{e};
    while (!stack.empty()) {
        const int t = stack.back();
        int next = -1;
        bool cycle = false;
        for (const std::string& name : NamesOf(t)) {
            const int k = LookupAt(name, point);
            if (k < 0 || !entries_[static_cast<std::size_t>(k)].Deferred || memo.count(k)) continue;
            if (open.count(k)) {
                cycle = true;
            } else {
                next = k;
            }
            break;
        }
        if (next >= 0) {
            stack.push_back(next);
            open.insert(next);
            continue;
        }
        memo[t] = cycle ? TValue{MadxErrSelfReference, 0.0}
                        : Evaluate(entries_[static_cast<std::size_t>(t)].Text, point, memo);
        open.erase(t);
        stack.pop_back();
    }
    return memo[e];
}

TMadxSymbols::TValue TMadxSymbols::EvaluateWithNames(std::string_view text, const std::vector<std::string>& names,
                                                     int point, TMemo& memo) {
    for (const std::string& name : names) {
        const int k = LookupAt(name, point);
        if (k >= 0) ValueAt(k, point, memo);
    }
    return Evaluate(text, point, memo);
}

void TMadxSymbols::EvaluateAll(std::vector<std::string>& messages) {
    finalMemo_.clear();
    // A deferred value found at one place stays valid further on until a name it may depend on (a name in some
    // deferred expression) is assigned again.
    std::unordered_set<std::string> deferredNames;
    for (int e = 0; e < Count(); ++e)
        if (entries_[static_cast<std::size_t>(e)].Deferred)
            for (const std::string& name : NamesOf(e)) deferredNames.insert(name);
    TMemo memo;
    for (int e = 0; e < Count(); ++e) {
        TEntry& en = entries_[static_cast<std::size_t>(e)];
        if (!en.Deferred) {
            const std::vector<std::string> names = NamesOf(e);
            const TValue r = EvaluateWithNames(en.Text, names, e, memo);
            en.Err = r.Err;
            en.Value = r.Value;
        }
        if (deferredNames.count(en.Upper)) memo.clear();
    }
    for (int e = 0; e < Count(); ++e) {
        TEntry& en = entries_[static_cast<std::size_t>(e)];
        if (en.Deferred) {
            const TValue r = ValueAt(e, FinalPoint, finalMemo_);
            en.Err = r.Err;
            en.Value = r.Value;
        }
        if (en.Err == 0) {
            en.ValueText = FloatToStr(en.Value);
        } else {
            CellTextBuffer = UpperCase(std::string_view(en.Text).substr(0, 255));
            messages.push_back(MadxListedMessageText(en.Err));
        }
    }
}

void TMadxSymbols::EvaluateFinal(std::string_view text, double& value, int& err) {
    // A plain number, most attribute values, names no variable: its value is the evaluator's first answer.
    if (ParseReal(text, value)) {
        err = 0;
        return;
    }
    const TValue r = EvaluateWithNames(text, MadxExpressionNames(text), FinalPoint, finalMemo_);
    value = r.Value;
    err = r.Err;
    if (err != 0) CellTextBuffer = UpperCase(text.substr(0, 255));
}

bool TMadxSymbols::FinalValue(std::string_view upperName, double& value, int& err) {
    const int k = LookupAt(upperName, FinalPoint);
    if (k < 0) return false;
    const TValue r = ValueAt(k, FinalPoint, finalMemo_);
    value = r.Value;
    err = r.Err;
    return true;
}

}  // namespace latticor
