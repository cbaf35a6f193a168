// The eight auxiliary set tables share one free/find/delete logic over their Name fields.
#include "core/AuxSets.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace latticor {

namespace {

// Linear scan over the 1-based slots. The first match wins, so of two sets with the same name only
// the lower one is ever found. The result is -1 when nothing matches, hence callers must test for
// k >= 1 before indexing.
template <typename Rec>
int FindName(const Table<Rec, 1, AuxSetCount>& t, std::string_view name) {
    for (int k = 1; k <= AuxSetCount; ++k)
        if (t[k].Name.view() == name) return k;
    return -1;
}

// A slot counts as free when its Name equals BlankName; there is no separate flag. Each Cleared
// function must therefore set that name. A full table gives -1.
template <typename Rec>
int FreeIn(const Table<Rec, 1, AuxSetCount>& t) {
    return FindName(t, BlankName.view());
}

// A k of 1 or more selects the slot directly and name is ignored; a smaller k means look the set
// up by name, and an unknown name changes nothing. k must not exceed AuxSetCount, because the last
// slot is cleared whatever k is.
template <typename Rec>
void DeleteIn(Table<Rec, 1, AuxSetCount>& t, int k, std::string_view name, Rec (*cleared)()) {
    if (k < 1) {
        k = FindName(t, name);
        if (k < 1) return;
    }
    // Closing the gap moves every later set down by one, so an index above k obtained before the
    // call now points to the wrong set.
    for (int j = k; j < AuxSetCount; ++j) t[j] = t[j + 1];
    t[AuxSetCount] = cleared();
}

}  // namespace

TEddySet ClearedEddySet() {
    TEddySet s;
    s.Name = BlankName;
    s.TypeKey = BlankType;
    return s;
}

TScatterSet ClearedScatterSet() {
    TScatterSet s;
    s.Name = BlankName;
    return s;
}

TMatrixSet ClearedMatrixSet() {
    TMatrixSet s;
    s.Name = BlankName;
    return s;
}

// Harmonics[k] belongs to the odd harmonic n = 2k - 1, so the twelve entries cover n = 1 to 23
// with alternating signs. Amplitudes 1 and 0.3 in the first two entries give 1 - 0.3/3 = 0.9.
double CavityHarmonicSum(const TCavitySet& set) {
    double sum = 0;
    for (int k = 1; k <= 12; ++k) {
        const double a = set.Harmonics[k];
        if (a == 0) continue;
        const int n = 2 * k - 1;
        sum += a * std::sin(n * std::numbers::pi / 2) / n;
    }
    return sum;
}

// Scales the amplitudes so that the same sum taken over NormHarmonics is pi/2. Must be run again
// after any change to Harmonics. With the sum replaced by 1, the amplitudes are just multiplied by
// pi/2.
void ScaleCavityHarmonics(TCavitySet& set) {
    double sum = CavityHarmonicSum(set);
    // sin(n pi/2) is +-1 to rounding for odd n; a sum that cancels exactly counts as zero.
    if (sum == 0) sum = 1;
    for (int k = 1; k <= 12; ++k) set.NormHarmonics[k] = set.Harmonics[k] * (std::numbers::pi / 2) / sum;
}

// The defaults are read from Settings at the time of the call, so later changes to them do not
// reach sets already cleared.
TCavitySet ClearedCavitySet() {
    TCavitySet s;
    s.Name = BlankName;
    s.Harmonics = Settings.DefaultCavityHarmonics;
    ScaleCavityHarmonics(s);
    return s;
}

// The field starts at 1, the value the bending accessors also use for a unit without a set; they
// divide by it to get the radius.
THelixSet ClearedHelDipoleSet() {
    THelixSet s;
    s.Name = BlankName;
    s.TypeKey = BlankType;
    s.Value = 1.0;
    return s;
}

THelixSet ClearedHelQuadSet() {
    THelixSet s;
    s.Name = BlankName;
    s.TypeKey = BlankType;
    s.Value = 0.0;
    return s;
}

TEBendSet ClearedEBendSet() {
    TEBendSet s;
    s.Name = BlankName;
    return s;
}

TWigglerSet ClearedWigglerSet() {
    TWigglerSet s;
    s.Name = BlankName;
    s.TypeKey = BlankType;
    return s;
}

TRFQData ClearedRFQData() { return TRFQData{}; }

void ClearAllAuxSets() {
    for (int k = 1; k <= AuxSetCount; ++k) {
        AuxEddySets[k] = ClearedEddySet();
        AuxScatterSets[k] = ClearedScatterSet();
        AuxMatrixSets[k] = ClearedMatrixSet();
        AuxCavitySets[k] = ClearedCavitySet();
        AuxHelDipoleSets[k] = ClearedHelDipoleSet();
        AuxEBendSets[k] = ClearedEBendSet();
        AuxHelQuadSets[k] = ClearedHelQuadSet();
        AuxWigglerSets[k] = ClearedWigglerSet();
    }
    AuxRFQData = ClearedRFQData();
}

int FreeEddySet() { return FreeIn(AuxEddySets); }
int EddySetOfUnit(int i) { return FindName(AuxEddySets, UnitName[i].view()); }
void DeleteEddySet(int k, std::string_view name) { DeleteIn(AuxEddySets, k, name, &ClearedEddySet); }
int FreeScatterSet() { return FreeIn(AuxScatterSets); }
int ScatterSetOfUnit(int i) { return FindName(AuxScatterSets, UnitName[i].view()); }
void DeleteScatterSet(int k, std::string_view name) { DeleteIn(AuxScatterSets, k, name, &ClearedScatterSet); }
int FreeMatrixSet() { return FreeIn(AuxMatrixSets); }
int MatrixSetOfUnit(int i) { return FindName(AuxMatrixSets, UnitName[i].view()); }
void DeleteMatrixSet(int k, std::string_view name) { DeleteIn(AuxMatrixSets, k, name, &ClearedMatrixSet); }
int FreeCavitySet() { return FreeIn(AuxCavitySets); }
int CavitySetOfUnit(int i) { return FindName(AuxCavitySets, UnitName[i].view()); }
void DeleteCavitySet(int k, std::string_view name) { DeleteIn(AuxCavitySets, k, name, &ClearedCavitySet); }
int FreeHelDipoleSet() { return FreeIn(AuxHelDipoleSets); }
int HelDipoleSetOfUnit(int i) { return FindName(AuxHelDipoleSets, UnitName[i].view()); }
void DeleteHelDipoleSet(int k, std::string_view name) { DeleteIn(AuxHelDipoleSets, k, name, &ClearedHelDipoleSet); }
int FreeEBendSet() { return FreeIn(AuxEBendSets); }
int EBendSetOfUnit(int i) { return FindName(AuxEBendSets, UnitName[i].view()); }
void DeleteEBendSet(int k, std::string_view name) { DeleteIn(AuxEBendSets, k, name, &ClearedEBendSet); }
int FreeHelQuadSet() { return FreeIn(AuxHelQuadSets); }
int HelQuadSetOfUnit(int i) { return FindName(AuxHelQuadSets, UnitName[i].view()); }
void DeleteHelQuadSet(int k, std::string_view name) { DeleteIn(AuxHelQuadSets, k, name, &ClearedHelQuadSet); }
namespace {

// The sliced sets of the unit types that have one, and the set of unit i among them (nullptr for none).
template <class S>
S* SetNamed(Table<S, 1, AuxSetCount>& sets, int i) {
    const int k = FindName(sets, UnitName[i].view());
    return k >= 1 ? &sets[k] : nullptr;
}
// Gives access to the set's TotalLength for in-place changes. slices is assigned only when a set
// is found, so callers must check the result before using it. helicalQuad is non-null only for a
// helical quadrupole that has a set.
double* ElementLengthOf(int i, int*& slices, THelixSet*& helicalQuad) {
    const std::string_view t = UnitType[i].view();
    helicalQuad = nullptr;
    const auto found = [&slices](auto* s) -> double* {
        if (!s) return nullptr;
        slices = &s->Slices;
        return &s->TotalLength;
    };
    if (t == "RFCAV") return found(SetNamed(AuxCavitySets, i));
    if (t == "SCATR") return found(SetNamed(AuxScatterSets, i));
    if (t == "MHELB") return found(SetNamed(AuxHelDipoleSets, i));
    if (t == "DWIGG") return found(SetNamed(AuxWigglerSets, i));
    if (t == "MHELQ" || t == "EHELQ") {
        helicalQuad = SetNamed(AuxHelQuadSets, i);
        return found(helicalQuad);
    }
    return nullptr;
}

}  // namespace

// Call this before storing v in UnitLength[i], since the old length is needed for the ratio. A
// helical quadrupole Value of 0.2 at slice length 0.1 becomes 0.3 for v = 0.15, and ten slices
// then total 1.5. With an old length of 0, Value stays as it is.
void FollowSliceLength(int i, double v) {
    int* slices = nullptr;
    THelixSet* helicalQuad = nullptr;
    double* length = ElementLengthOf(i, slices, helicalQuad);
    if (!length) return;
    if (helicalQuad && UnitLength[i] > 0) helicalQuad->Value *= v / UnitLength[i];
    *length = *slices * v;
}

void SetsFollowUnitLengths() {
    std::vector<std::pair<std::string_view, std::string_view>> done;
    for (int i = 1; i <= UnitCount; ++i) {
        int* slices = nullptr;
        THelixSet* helicalQuad = nullptr;
        double* length = ElementLengthOf(i, slices, helicalQuad);
        const std::pair key{UnitName[i].view(), UnitType[i].view()};
        // Slices of one element share name and type, so only the first unit of each pair sets the
        // length; a later slice would start its sum in mid-element.
        if (!length || std::find(done.begin(), done.end(), key) != done.end()) continue;
        done.push_back(key);
        *length = SlicedElementLength(i, *slices, *length);
    }
}

double SlicedElementLength(int i, int slices, double setLength) {
    // Assumes the slices are consecutive units starting at i. The range stops at the last unit but
    // always includes i: with i = 5, four slices and 7 units, it sums units 5 to 7.
    const int last = std::min(i + std::max(slices, 1) - 1, std::max(i, UnitCount));
    double sum = 0;
    for (int k = i; k <= last; ++k) sum += UnitLength[k];
    // Keeps the stored length when the sum differs only by rounding, so ten slices of 0.1 do not
    // turn 1.0 into 0.9999999999999999.
    return std::fabs(setLength - sum) <= 1e-12 * std::fabs(sum) ? setLength : sum;
}

int FreeWigglerSet() { return FreeIn(AuxWigglerSets); }
int WigglerSetOfUnit(int i) { return FindName(AuxWigglerSets, UnitName[i].view()); }
void DeleteWigglerSet(int k, std::string_view name) { DeleteIn(AuxWigglerSets, k, name, &ClearedWigglerSet); }

}  // namespace latticor
