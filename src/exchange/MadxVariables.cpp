// The MAD-X variable table: lookup by name without letter case through an open-addressing index, and the
// evaluation of deferred assignments through their dependencies with an explicit stack, so that long chains need
// no deep recursion and a variable that needs itself is reported instead of looping.
#include "exchange/MadxVariables.h"

#include <algorithm>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/TextFileIO.h"
#include "exchange/MXParser.h"
#include "exchange/MadxDecoder.h"

namespace latticor {

// Walks the slots from the name's hash, wrapping round by the mask, until the name or a free slot
// turns up. The free slot's -1 is itself the answer for an unknown name. The search ends only
// because AddName keeps free slots in the table.
int TMadxSymbols::FindName(std::string_view name) const {
    if (index_.empty()) return -1;
    const std::size_t mask = index_.size() - 1;
    for (std::size_t i = TNoCaseHash{}(name) & mask;; i = (i + 1) & mask) {
        const int n = index_[i];
        if (n < 0 || SameTextNoCase(names_[static_cast<std::size_t>(n)].Text, name)) return n;
    }
}

int TMadxSymbols::AddName(std::string_view name) {
    const int n = static_cast<int>(names_.size());
    names_.push_back(TName{name});
    // At most half of the slots are taken, so that a search ends soon at a free one.
    if (index_.size() < 2 * names_.size()) {
        // The length starts at 64 and doubles, so it stays a power of two and "size - 1" works as
        // the mask. The 33rd name needs 66 slots, so the table grows to 128. A new length changes
        // where names belong, hence the slots are emptied and filled again.
        index_.assign(std::max<std::size_t>(64, 2 * index_.size()), -1);
        // The new name, already last in names_, is left out here because the code below places it
        // whether or not the table grew.
        for (std::size_t k = 0; k < names_.size() - 1; ++k) {
            std::size_t i = TNoCaseHash{}(names_[k].Text) & (index_.size() - 1);
            while (index_[i] >= 0) i = (i + 1) & (index_.size() - 1);
            index_[i] = static_cast<std::int32_t>(k);
        }
    }
    std::size_t i = TNoCaseHash{}(name) & (index_.size() - 1);
    while (index_[i] >= 0) i = (i + 1) & (index_.size() - 1);
    index_[i] = n;
    return n;
}

int TMadxSymbols::Add(std::string_view name, std::string_view valueText, bool deferred) {
    // A repeated name shares one name entry, which keeps the spelling of its first assignment; the
    // new assignment merely becomes its last one.
    int n = FindName(name);
    if (n < 0) n = AddName(name);
    const int k = Count();
    TEntry e;
    e.Text = valueText;
    e.Name = n;
    e.Deferred = deferred;
    entries_.push_back(e);
    names_[static_cast<std::size_t>(n)].Last = k;
    // Until EvaluateAll runs again, ValueText gives back the expressions as written.
    evaluated_ = false;
    return k;
}

std::string TMadxSymbols::ValueText(int k) const {
    const TEntry& e = Entry(k);
    return evaluated_ && e.Err == 0 ? FloatToStr(e.Value) : std::string(e.Text);
}

int TMadxSymbols::Lookup(std::string_view name, const TMemo* memo) const {
    const int n = FindName(name);
    if (n < 0) return -1;
    const TName& v = names_[static_cast<std::size_t>(n)];
    // Current is -1 until the first pass has gone by an assignment to the name, so a variable
    // assigned further down counts as undefined at this place.
    return memo ? v.Current : v.Last;
}

bool TMadxSymbols::Known(int e, const TMemo* memo) const {
    return memo ? memo->count(e) != 0 : entries_[static_cast<std::size_t>(e)].Evaluated;
}

TMadxSymbols::TValue TMadxSymbols::Stored(int e, const TMemo* memo) const {
    if (memo) return memo->at(e);
    const TEntry& en = entries_[static_cast<std::size_t>(e)];
    return {en.Err, en.Value, en.Undefined};
}

// Equal sets share one index, so an entry needs just one number. The ids 5, 2, 5 become the key
// "2,5,"; the commas keep the set 1, 2 apart from the set 12. Sorts ids in place.
std::int32_t TMadxSymbols::UndefinedSet(std::vector<std::int32_t>& ids) {
    if (ids.empty()) return -1;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::string key;
    for (const std::int32_t id : ids) key += std::to_string(id) + ",";
    // The index offered is the place the set would take in undefinedSets_. It is stored only when
    // the key is new, and the push below then fills exactly that place.
    const auto [it, added] = undefinedSetIds_.emplace(key, static_cast<std::int32_t>(undefinedSets_.size()));
    if (added) undefinedSets_.push_back(ids);
    return it->second;
}

void TMadxSymbols::AddUndefined(std::int32_t set, std::vector<std::int32_t>& ids) const {
    if (set < 0) return;
    const std::vector<std::int32_t>& members = undefinedSets_[static_cast<std::size_t>(set)];
    ids.insert(ids.end(), members.begin(), members.end());
}

// References nest at most this deep (an element attribute that refers to one that refers to one ...).
constexpr std::size_t MaxReferenceDepth = 100;

void TMadxSymbols::ResolveReferences(std::string_view text, TMemo* memo, TReferences& out) {
    if (!attributes_) return;
    for (const std::string& ref : MadxExpressionReferences(text)) {
        // First-pass values depend on the place in the file and are dropped between assignments;
        // those at the end of the file are kept for later calls. The two must not mix.
        auto& known = memo ? firstPassReferences_ : finalReferences_;
        if (const auto it = known.find(ref); it != known.end()) {
            out.emplace_back(ref, it->second);
            continue;
        }
        const std::size_t arrow = ref.find("->");
        std::string attrText;
        if (!attributes_(std::string_view(ref).substr(0, arrow), std::string_view(ref).substr(arrow + 2), attrText))
            continue;  // no element of that name: the evaluation finds an unknown name
        TValue v;
        // This path is truly recursive: the attribute's text may hold references of its own, which
        // lead back here through EvaluateWithNames. A reference still open therefore needs itself,
        // and with 100 open the next one gets an error instead of going deeper.
        if (std::find(openReferences_.begin(), openReferences_.end(), ref) != openReferences_.end()) {
            v.Err = MadxErrSelfReference;
        } else if (openReferences_.size() >= MaxReferenceDepth) {
            v.Err = MadxErrTooBig;
        } else {
            openReferences_.push_back(ref);
            v = EvaluateWithNames(attrText, memo);
            openReferences_.pop_back();
        }
        // In a cycle the inner call has already stored the error for this reference; emplace then
        // leaves that entry in place.
        known.emplace(ref, v);
        out.emplace_back(ref, v);
    }
}

TMadxSymbols::TValue TMadxSymbols::Evaluate(std::string_view text, TMemo* memo) {
    TValue r;
    TReferences references;
    // Must come before the evaluation, since the lookup below just searches the finished list and
    // resolves nothing itself.
    ResolveReferences(text, memo, references);
    // The lookup reaches its state through one pointer, which the function object keeps without an allocation.
    // The undefined variables met: those of the text, and those the values it uses met.
    std::vector<std::int32_t> undefined;
    struct TScope {
        TMadxSymbols& Symbols;
        TMemo* Memo;
        const TReferences& References;
        std::vector<std::int32_t>& Undefined;
    } scope{*this, memo, references, undefined};
    const TMadxLookup lookup = [s = &scope](std::string_view name, double& value, int& err) {
        for (const auto& [ref, v] : s->References)
            if (ref == name) {
                value = v.Value;
                err = v.Err;
                s->Symbols.AddUndefined(v.Undefined, s->Undefined);
                return true;
            }
        const TMadxSymbols& self = s->Symbols;
        const int k = self.Lookup(name, s->Memo);
        if (k < 0) return false;
        const TEntry& en = self.entries_[static_cast<std::size_t>(k)];
        // The callers work out the deferred variables a text names beforehand. One that still has
        // no value here gets the error, so that its initial 0 is not taken for a result.
        if (en.Deferred && !self.Known(k, s->Memo)) {
            err = MadxErrSelfReference;
            value = 0.0;
            return true;
        }
        // An immediate assignment has one value, held in its entry in both passes; a deferred one
        // may differ between places, so it comes from the memo during the first pass.
        const TValue v = en.Deferred ? self.Stored(k, s->Memo) : TValue{en.Err, en.Value, en.Undefined};
        value = v.Value;
        err = v.Err;
        self.AddUndefined(v.Undefined, s->Undefined);
        return true;
    };
    const TMadxUndefined unknown = [s = &scope](std::string_view name) {
        TMadxSymbols& self = s->Symbols;
        // A name gets its id, the next free index of undefinedNames_, when it is first met, and
        // keeps it for later evaluations.
        const auto [it, added] =
            self.undefinedIds_.emplace(std::string(name), static_cast<std::int32_t>(self.undefinedNames_.size()));
        if (added) self.undefinedNames_.emplace_back(name);
        s->Undefined.push_back(it->second);
    };
    EvaluateMadxExpression(text, r.Value, r.Err, lookup, &unknown);
    r.Undefined = UndefinedSet(undefined);
    return r;
}

// The top of the stack is evaluated once the deferred variables it names have values; otherwise
// the first one lacking a value is pushed and the scan of the text is repeated later. With a := b,
// b := c, c := 2 the stack grows a, b, c, and the values are found in the order c, b, a. Immediate
// assignments must already have been evaluated.
TMadxSymbols::TValue TMadxSymbols::ValueAt(int e, TMemo* memo) {
    const TEntry& top = entries_[static_cast<std::size_t>(e)];
    if (!top.Deferred) return {top.Err, top.Value};
    if (Known(e, memo)) return Stored(e, memo);
    std::vector<int> stack{e};
    entries_[static_cast<std::size_t>(e)].Open = true;
    while (!stack.empty()) {
        const int t = stack.back();
        TEntry& en = entries_[static_cast<std::size_t>(t)];
        int next = -1;
        bool cycle = false;
        for (const std::string& name : MadxExpressionNames(en.Text)) {
            const int k = Lookup(name, memo);
            if (k < 0 || !entries_[static_cast<std::size_t>(k)].Deferred || Known(k, memo)) continue;
            // An open entry lies further down the chain and waits for this one. With a := b and b
            // := a, starting at a, b finds a open and gets the error; a is then evaluated with the
            // failed b.
            if (entries_[static_cast<std::size_t>(k)].Open) {
                cycle = true;
            } else {
                next = k;
            }
            break;
        }
        if (next >= 0) {
            stack.push_back(next);
            entries_[static_cast<std::size_t>(next)].Open = true;
            continue;
        }
        const TValue v = cycle ? TValue{MadxErrSelfReference, 0.0} : Evaluate(en.Text, memo);
        if (memo) {
            (*memo)[t] = v;
        } else {
            en.Value = v.Value;
            en.Err = static_cast<std::int16_t>(v.Err);
            en.Undefined = v.Undefined;
            en.Evaluated = true;
        }
        // Cleared after a failure too, as the same flag serves both passes and a leftover one
        // would look like a cycle.
        en.Open = false;
        stack.pop_back();
    }
    return Stored(e, memo);
}

TMadxSymbols::TValue TMadxSymbols::EvaluateWithNames(std::string_view text, TMemo* memo) {
    for (const std::string& name : MadxExpressionNames(text)) {
        const int k = Lookup(name, memo);
        // The result is dropped on purpose: the call is made so that deferred values are stored
        // where the lookup in Evaluate reads them.
        if (k >= 0) ValueAt(k, memo);
    }
    return Evaluate(text, memo);
}

void TMadxSymbols::EvaluateAll(std::vector<std::string>& messages) {
    // Starts from a clean state, so that the table can be evaluated again after further Add calls.
    for (TName& n : names_) n.Current = -1, n.InDeferred = false;
    for (TEntry& en : entries_) en.Evaluated = false;
    finalReferences_.clear();
    referencesInDeferred_ = false;
    // A deferred value found at one place stays valid further on until a name it may depend on (a name in some
    // deferred expression, or any name when one refers to an element attribute) is assigned again.
    for (const TEntry& en : entries_)
        if (en.Deferred) {
            for (const std::string& name : MadxExpressionNames(en.Text))
                if (const int n = FindName(name); n >= 0) names_[static_cast<std::size_t>(n)].InDeferred = true;
            if (!MadxExpressionReferences(en.Text).empty()) referencesInDeferred_ = true;
        }
    TMemo memo;
    for (int e = 0; e < Count(); ++e) {
        TEntry& en = entries_[static_cast<std::size_t>(e)];
        if (!en.Deferred) {
            // A reference value holds for one place in the file only, as the attribute's text may
            // name variables assigned since.
            firstPassReferences_.clear();
            const TValue r = EvaluateWithNames(en.Text, &memo);
            en.Err = static_cast<std::int16_t>(r.Err);
            en.Value = r.Value;
            en.Undefined = r.Undefined;
        }
        TName& n = names_[static_cast<std::size_t>(en.Name)];
        // Set after the evaluation, so an assignment sees the earlier value of its own name: x = 1
        // followed by x = x + 1 gives 2.
        n.Current = e;
        // With y := 2*x, x = 1, z = y, x = 3, w = y, z becomes 2; the second assignment to x drops
        // the stored y, so w becomes 6.
        if (n.InDeferred || referencesInDeferred_) memo.clear();
    }
    firstPassReferences_.clear();
    for (int e = 0; e < Count(); ++e) {
        TEntry& en = entries_[static_cast<std::size_t>(e)];
        // Runs after the first pass because deferred values use the final immediate ones. An entry
        // already evaluated as part of another's chain is not evaluated again, and the messages
        // still follow file order.
        if (en.Deferred) ValueAt(e, nullptr);
        if (en.Err != 0) {
            CellTextBuffer = UpperCase(en.Text.substr(0, 255));
            messages.push_back(MadxListedMessageText(en.Err));
        }
    }
    evaluated_ = true;
}

void TMadxSymbols::EvaluateFinal(std::string_view text, double& value, int& err, std::vector<std::string>* undefined) {
    if (undefined) undefined->clear();
    // A plain number, most attribute values, names no variable: its value is the evaluator's first answer.
    if (ParseReal(text, value)) {
        err = 0;
        return;
    }
    const TValue r = EvaluateWithNames(text, nullptr);
    value = r.Value;
    err = r.Err;
    if (err != 0) CellTextBuffer = UpperCase(text.substr(0, 255));
    // The ids in a set ascend, so the names come in the order in which the table first met them,
    // not in their order in text.
    if (undefined && r.Undefined >= 0)
        for (const std::int32_t id : undefinedSets_[static_cast<std::size_t>(r.Undefined)])
            undefined->push_back(undefinedNames_[static_cast<std::size_t>(id)]);
}

// When the name has no assignment, value and err are left untouched.
bool TMadxSymbols::FinalValue(std::string_view name, double& value, int& err) {
    const int k = Lookup(name, nullptr);
    if (k < 0) return false;
    const TValue r = ValueAt(k, nullptr);
    value = r.Value;
    err = r.Err;
    return true;
}

}  // namespace latticor
