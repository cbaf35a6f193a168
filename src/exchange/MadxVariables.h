// The variable table of a MAD-X file: the assignments in file order as name and value-text pairs. An immediate
// assignment ("=") takes the values of the variables at its place in the file; a deferred one (":=") and every
// element parameter take their final values. Names are compared without letter case.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace latticor {

class TMadxSymbols {
public:
    // Appends an assignment (value text without the final ";") and returns its index, counted from 0.
    int Add(std::string_view name, std::string_view valueText, bool deferred);
    int Count() const { return static_cast<int>(entries_.size()); }
    const std::string& Name(int k) const { return entries_.at(static_cast<std::size_t>(k)).Name; }
    // The value text: the expression as written, replaced by the result in the general number format once the
    // assignment has been evaluated successfully.
    const std::string& ValueText(int k) const { return entries_.at(static_cast<std::size_t>(k)).ValueText; }
    bool Deferred(int k) const { return entries_.at(static_cast<std::size_t>(k)).Deferred; }
    // The error code of assignment k after EvaluateAll (0 when it has a value).
    int Error(int k) const { return entries_.at(static_cast<std::size_t>(k)).Err; }

    // Evaluates every assignment, the immediate ones in file order first; appends one message per failing
    // assignment, in file order. A variable whose value needs itself fails with code 9.
    void EvaluateAll(std::vector<std::string>& messages);
    // Evaluates text with the final values of the variables (after EvaluateAll).
    void EvaluateFinal(std::string_view text, double& value, int& err);
    // The final value of the variable of that upper-case name; false when there is none.
    bool FinalValue(std::string_view upperName, double& value, int& err);

private:
    struct TEntry {
        std::string Name, Upper, Text, ValueText;
        bool Deferred = false;
        bool NamesScanned = false;
        std::vector<std::string> Names;
        int Err = 0;
        double Value = 0;
    };
    struct TValue {
        int Err = 0;
        double Value = 0;
    };
    using TMemo = std::unordered_map<int, TValue>;
    static constexpr int FinalPoint = 0x7fffffff;

    // The last assignment of the name before entry point, or -1.
    int LookupAt(std::string_view upper, int point) const;
    const std::vector<std::string>& NamesOf(int e);
    // Value of assignment e as seen from point; deferred results are kept in memo.
    TValue ValueAt(int e, int point, TMemo& memo);
    TValue Evaluate(std::string_view text, int point, TMemo& memo);
    TValue EvaluateWithNames(std::string_view text, const std::vector<std::string>& names, int point, TMemo& memo);

    std::vector<TEntry> entries_;
    std::unordered_map<std::string, std::vector<int>> byName_;
    TMemo finalMemo_;
};

}  // namespace latticor
