// The machinery shared by the Newton fits.
#include "matching/FitCommon.h"

#include <cstdio>

#include "core/Globals.h"
#include "core/SeriesPropagation.h"
#include "core/TempStore.h"
#include "optics/Chromaticity.h"
#include "optics/ElementMatrices.h"
#include "optics/SpaceChargeMatrices.h"
#include "optics/Survey.h"
#include "optics/TwissPropagation.h"

namespace latticor {

namespace {
// Data-sheet columns of the varied gradients in the built-in column order.
constexpr int ColumnQuadK = 9;
constexpr int ColumnThinQuadKL = 11;
constexpr int ColumnEQuadK = 20;
}  // namespace

bool IsGradientUnit(int i) {
    const std::string_view t = UnitType[i].view();
    return t == "QUADR" || t == "SBEND" || t == "RBEND" || t == "THINQ" || t == "EQUAD";
}

double GradientValue(int i) {
    const std::string_view t = UnitType[i].view();
    if (t == "QUADR" || t == "SBEND" || t == "RBEND") return QuadK[i];
    if (t == "THINQ") return ThinQuadKL[i];
    if (t == "EQUAD") return EQuadK[i];
    return 0;
}

void WriteGradient(int i, double v) {
    const std::string_view t = UnitType[i].view();
    int column = 0;
    if (t == "QUADR" || t == "SBEND" || t == "RBEND") {
        QuadK[i] = v;
        column = ColumnQuadK;
    } else if (t == "THINQ") {
        ThinQuadKL[i] = v;
        column = ColumnThinQuadKL;
    } else if (t == "EQUAD") {
        EQuadK[i] = v;
        column = ColumnEQuadK;
    } else {
        return;
    }
    SetUnitParameter(i, column, UnitCount, false, false);
}

bool FitSeesRing() { return WorkingWindow.view() == "ring" && ClosedRing; }

void FitOpticsUpdate(double& cosX, double& cosZ) {
    if (IncoherentSpaceChargeOn || CoherentSpaceChargeOn) {
        int status = 0;
        ElemMatricesSpaceCharge(status, false);
    } else {
        ElemMatrices(false);
    }
    if (WorkingWindow.view() == "ring") {
        PeriodicTwiss(cosX, cosZ);
    } else {
        PeriodicSolution = true;
    }
}

int FitPropagate() {
    int status = 0;
    PropagateTwiss(1, UnitCount, status);
    return status;
}

void FitChromaticityUpdate() {
    const bool ring = WorkingWindow.view() == "ring";
    if (ChromaticityFormula == 1) {
        if (ring) RingChromaticity();
        else LineChromaticity();
    } else if (ChromaticityFormula == 2) {
        if (ring) RingChromaticity2();
        else LineChromaticity2();
    }
}

void FitResultsUpdate() {
    FitChromaticityUpdate();
    if (FitSeesRing()) GammaTransition = MomentumCompaction();
}

void SaveFitTables(const std::vector<int>& kinds) {
    for (int kind : kinds) {
        int status = 0;
        SaveTempTables(status, kind, kind, UnitCount);
    }
}

void EraseFitTables(const std::vector<int>& kinds) {
    for (int kind : kinds) {
        int status = 0, count = 0;
        LoadTempTables(status, kind, kind, count, 0);
    }
}

int RestoreFitTables(const std::vector<int>& kinds) {
    for (int kind : kinds) {
        int status = 0, count = 0;
        LoadTempTables(status, kind, kind, count, -1);
        if (status != StatusStoreOk) return FitRestoreFailed;
    }
    double cosX = 0, cosZ = 0;
    FitOpticsUpdate(cosX, cosZ);
    if (FitPropagate() != 1) return FitRestoreFailed;
    FitResultsUpdate();
    return FitRestored;
}

std::vector<std::string> FitInventory(bool (*accept)(int)) {
    std::vector<std::string> items;
    bool any = false;
    for (int i = 1; i <= UnitCount; ++i) {
        if (!accept(i)) continue;
        any = true;
        bool earlier = false;
        for (int j = 1; j < i && !earlier; ++j) earlier = UnitName[j] == UnitName[i];
        if (earlier) continue;
        char head[16];
        std::snprintf(head, sizeof head, "%4d", i);
        items.push_back(std::string(head) + "___" + UnitName[i].str());
    }
    if (!any) items.push_back("No suitable named units");
    return items;
}

int InventoryPosition(const std::string& entry) {
    if (entry.size() >= 20) return 0;
    const std::string head = entry.substr(0, entry.find('_'));
    try {
        return std::stoi(head);
    } catch (...) {
        return 0;
    }
}

std::string FitNumberText(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%12.6f", x);
    return buf;
}

}  // namespace latticor
