// The eight auxiliary set tables share one free/find/delete logic over their Name fields.
#include "core/AuxSets.h"

#include <cmath>
#include <numbers>

namespace latticor {

namespace {

template <typename Rec>
int FindName(const Table<Rec, 1, AuxSetCount>& t, std::string_view name) {
    for (int k = 1; k <= AuxSetCount; ++k)
        if (t[k].Name.view() == name) return k;
    return -1;
}

template <typename Rec>
int FreeIn(const Table<Rec, 1, AuxSetCount>& t) {
    return FindName(t, BlankName.view());
}

template <typename Rec>
void DeleteIn(Table<Rec, 1, AuxSetCount>& t, int k, std::string_view name, Rec (*cleared)()) {
    if (k < 1) {
        k = FindName(t, name);
        if (k < 1) return;
    }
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

void ScaleCavityHarmonics(TCavitySet& set) {
    double sum = CavityHarmonicSum(set);
    // sin(n pi/2) is +-1 to rounding for odd n; a sum that cancels exactly counts as zero.
    if (sum == 0) sum = 1;
    for (int k = 1; k <= 12; ++k) set.NormHarmonics[k] = set.Harmonics[k] * (std::numbers::pi / 2) / sum;
}

TCavitySet ClearedCavitySet() {
    TCavitySet s;
    s.Name = BlankName;
    s.Harmonics = Settings.DefaultCavityHarmonics;
    ScaleCavityHarmonics(s);
    return s;
}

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
int FreeWigglerSet() { return FreeIn(AuxWigglerSets); }
int WigglerSetOfUnit(int i) { return FindName(AuxWigglerSets, UnitName[i].view()); }
void DeleteWigglerSet(int k, std::string_view name) { DeleteIn(AuxWigglerSets, k, name, &ClearedWigglerSet); }

}  // namespace latticor
