// Shared pieces of the error and correction tests: a fixture that also clears the correction tables, a
// lattice builder and a recorder of message boxes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Globals.h"
#include "errors/CalcLat7.h"
#include "platform/MessageBox.h"
#include "support/TestSupport.h"

namespace latticor::testing {

struct RecordedBox {
    std::string text, caption;
    unsigned flags;
};

class ErrorsTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        ResponseMatrix = TSolverMatrix{};
        SolverMatrix = TSolverMatrix{};
        SvdMatrixV = TSolverMatrix{};
        SolverRHS.Fill(Table<double, 1, SolverColumns>{});
        MonitorReadings.Fill(0);
        CorrectorKicks.Fill(0);
        MonitorPos.Fill(0);
        CorrectorPos.Fill(0);
        MonitorStatus.Fill(0);
        CorrectorStatus.Fill(0);
        MonitorCount = 0;
        CorrectorCount = 0;
        CorrectionMethod = 1;
    }

    // Appends a unit of the given name, type and length [m] and returns its position.
    static int AddUnit(const std::string& name, const std::string& type, double length) {
        const int i = ++UnitCount;
        CopyUnitRow(i, 0);
        UnitName[i] = name;
        UnitType[i] = type;
        UnitLength[i] = length;
        return i;
    }

    // Records every message box from now on and answers it with OK.
    void RecordBoxes() {
        SetMessageBoxHandler([this](std::string_view text, std::string_view caption, unsigned flags) {
            boxes_.push_back({std::string(text), std::string(caption), flags});
            return IDOK;
        });
    }

    std::vector<RecordedBox> boxes_;
};

}  // namespace latticor::testing
