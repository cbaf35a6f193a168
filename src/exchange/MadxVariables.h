// The variable table of a MAD-X file: the assignments in file order as name and value-text pairs. An immediate
// assignment ("=") takes the values of the variables at its place in the file; a deferred one (":=") and every
// element parameter take their final values. Names are compared without letter case.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace latticor {

// The value text of attribute attr (upper case) of the element named element, as its definition (or the
// definition it derives from) gives it, "0" when none gives it; false when no element has that name.
using TMadxAttributeSource = std::function<bool(std::string_view element, std::string_view attr, std::string& text)>;

class TMadxSymbols {
public:
    // Where element attribute references (QF->K1) find their value texts.
    void SetAttributeSource(TMadxAttributeSource source) { attributes_ = std::move(source); }
    // Appends an assignment (value text without the final ";") and returns its index, counted from 0. The table
    // keeps views of both texts: they stay unchanged while the table lives.
    int Add(std::string_view name, std::string_view valueText, bool deferred);
    int Count() const { return static_cast<int>(entries_.size()); }
    std::string_view Name(int k) const { return names_[static_cast<std::size_t>(Entry(k).Name)].Text; }
    // The value text: the expression as written, or the result in the general number format once the
    // assignment has been evaluated successfully.
    std::string ValueText(int k) const;
    bool Deferred(int k) const { return Entry(k).Deferred; }
    // The error code of assignment k after EvaluateAll (0 when it has a value).
    int Error(int k) const { return Entry(k).Err; }

    // Evaluates every assignment, the immediate ones in file order first; appends one message per failing
    // assignment, in file order. A variable whose value needs itself fails with code 9.
    void EvaluateAll(std::vector<std::string>& messages);
    // Evaluates text with the final values of the variables (after EvaluateAll). A variable that no assignment
    // defines, in text or in the assignments it uses, is 0, as MAD-X takes it; undefined, where given, receives
    // the upper-case names of those it met, each once, in their order.
    void EvaluateFinal(std::string_view text, double& value, int& err, std::vector<std::string>* undefined = nullptr);
    // Whether some assignment of the file gives the variable of that name a value (one used before its first
    // assignment is undefined where it is used).
    bool Assigned(std::string_view name) const { return FindName(name) >= 0; }
    // The final value of the variable of that name; false when there is none.
    bool FinalValue(std::string_view name, double& value, int& err);

private:
    // One assignment; large files hold millions, so it is kept small.
    struct TEntry {
        std::string_view Text;
        double Value = 0;
        std::int32_t Name = 0;  // the index of its name
        std::int32_t Undefined = -1;  // the set of undefined variables its value met (undefinedSets_), -1 none
        std::int16_t Err = 0;
        bool Deferred = false;
        bool Evaluated = false;  // the value and error are final
        bool Open = false;       // on the chain of deferred values being evaluated
    };
    // One name: the assignments to it are found through its last one, and through the last one in front of
    // the place in the file that the first pass has reached.
    struct TName {
        std::string_view Text;
        std::int32_t Last = -1;
        std::int32_t Current = -1;
        bool InDeferred = false;  // some deferred expression names it
    };
    struct TValue {
        int Err = 0;
        double Value = 0;
        std::int32_t Undefined = -1;
    };
    // Deferred values as seen from the first pass's place in the file. The routines below take a memo for the
    // first pass and none (nullptr) at the end of the file, where the entries keep their own final values.
    using TMemo = std::unordered_map<int, TValue>;

    const TEntry& Entry(int k) const { return entries_.at(static_cast<std::size_t>(k)); }
    int FindName(std::string_view name) const;
    int AddName(std::string_view name);
    // The assignment a name stands for: the last one at the end of the file (no memo), else the last one in
    // front of the first pass's place; -1 when there is none.
    int Lookup(std::string_view name, const TMemo* memo) const;
    bool Known(int e, const TMemo* memo) const;
    TValue Stored(int e, const TMemo* memo) const;
    // The value of assignment e; deferred results are kept (in memo for the first pass, in the entries at the
    // end of the file).
    TValue ValueAt(int e, TMemo* memo);
    TValue Evaluate(std::string_view text, TMemo* memo);
    TValue EvaluateWithNames(std::string_view text, TMemo* memo);
    // The values of the element attribute references of text, evaluated before text is.
    using TReferences = std::vector<std::pair<std::string, TValue>>;
    void ResolveReferences(std::string_view text, TMemo* memo, TReferences& out);

    // The set of the ids (undefinedNames_) in ids, sorted, as an index into undefinedSets_; -1 for none.
    std::int32_t UndefinedSet(std::vector<std::int32_t>& ids);
    // Adds the members of set to ids.
    void AddUndefined(std::int32_t set, std::vector<std::int32_t>& ids) const;

    std::deque<TEntry> entries_;
    // The variables that expressions use but no assignment in front of them defines, in upper case, and the sets
    // of them that values met (few: most values meet none).
    std::vector<std::string> undefinedNames_;
    std::unordered_map<std::string, std::int32_t> undefinedIds_;
    std::vector<std::vector<std::int32_t>> undefinedSets_;
    std::unordered_map<std::string, std::int32_t> undefinedSetIds_;
    std::deque<TName> names_;
    std::vector<std::int32_t> index_;  // open addressing over names_, -1 for a free slot; a power of two long
    bool evaluated_ = false;            // EvaluateAll has run since the last Add
    TMadxAttributeSource attributes_;
    // Reference values found during the evaluation of one first-pass assignment (memo) or at the end of the
    // file, the references being resolved (a cycle among them is an error) and how deep they nest.
    std::unordered_map<std::string, TValue> firstPassReferences_, finalReferences_;
    std::vector<std::string> openReferences_;
    bool referencesInDeferred_ = false;  // some deferred expression refers to an element attribute
};

}  // namespace latticor
