// The record of the slices of one magnet.
#include "core/MagnetSlices.h"

#include <algorithm>
#include <utility>

#include "core/GroupCodes.h"

namespace latticor {

// Decides whether neighbouring units belong to one magnet by combining their type and names with
// the stored SliceOfPrevious marks. SliceLike is the gate: SlicesOfOneMagnet consults a mark only
// after it passes, so a stale mark cannot join unlike units. MarkSlicesByNames rebuilds marks from
// that test, while ReverseSliceMarks rearranges saved ones.
bool SameCutName(std::string_view a, std::string_view b) {
    const auto bare = [](std::string_view n) {
        const std::size_t last = n.find_last_not_of("<>!");
        return last == std::string_view::npos ? std::string_view{} : n.substr(0, last + 1);
    };
    bool markA = bare(a).size() != a.size(), markB = bare(b).size() != b.size();
    a = bare(a), b = bare(b);
    if (a == b) return true;
    if (a.size() > b.size()) std::swap(a, b), std::swap(markA, markB);
    // If the capacity were 8, "QUADRUP<" would match an unmarked "QUADRUPO".
    return markA && !markB && b.size() == TUnitName::capacity && a.size() + 1 == b.size() && b.starts_with(a);
}

bool SliceLike(int q) {
    return q > 1 && q <= MaxPositions && UnitType[q - 1] == UnitType[q] &&
           SameCutName(UnitName[q - 1].view(), UnitName[q].view());
}

bool PassesWithoutBody(int q) {
    static constexpr std::string_view kinds[] = {"DRIFT", "MARK", "HPU", "VPU", "HCORR", "VCORR", "HVPU", "HVCOR",
                                                 "SCATR"};
    const std::string_view t = UnitType[q].view();
    for (std::string_view k : kinds)
        if (t == k) return true;
    return false;
}

bool SlicesOfOneMagnet(int q) {
    return SliceLike(q) && (SliceOfPrevious[q] || PassesWithoutBody(q) || ContinuesElement(q));
}

void MarkSlicesByNames(int first, int last) {
    for (int q = std::max(first, 1); q <= last && q <= MaxPositions; ++q) SliceOfPrevious[q] = SliceLike(q);
}

void ReverseSliceMarks(int first, int last, const std::vector<bool>& before) {
    if (last < first) return;
    SliceOfPrevious[first] = false;
    // A mark describes the joint with the preceding row, so reversal shifts it by one: for rows
    // 5..8, row 6 takes before[3], the old joint between 7 and 8.
    for (int i = 1; first + i <= last; ++i)
        SliceOfPrevious[first + i] = before.at(static_cast<std::size_t>(last - first - i + 1));
}

}  // namespace latticor
