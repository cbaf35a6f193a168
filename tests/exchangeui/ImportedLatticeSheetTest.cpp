// The lattice table of a lattice read from a MAD-X or TRACE-3D file through the main window, before its check:
// the RF cavities' voltages and frequencies and the beam's energy as the opening of a lattice file shows them.
#include <cmath>
#include <optional>
#include <string>

#include "ExchangeMainWindowFixture.h"
#include "core/Globals.h"
#include "core/PhysicalConstants.h"
#include "datasheet/TableCellTexts.h"
#include "exchangeui/LoadMadX.h"
#include "exchangeui/LoadTr3D.h"
#include "platform/Testing.h"

namespace latticor::testing {
namespace {

class ImportedLatticeSheetTest : public ExchangeMainWindowTest {
protected:
    void OpenMadx(const std::string& file) {
        session_->AnswerMessageBox(IDOK);  // the information box
        session_->AnswerModal<TLoadMADXDlg>([&](TLoadMADXDlg& d) {
            session_->AnswerFileDialog(std::string(LATTICOR_TEST_DATA) + "/madx/" + file);
            Click(*d.NormBtn);
            Click(*d.OKLoadBtn);
        });
        ASSERT_TRUE(ClickMenu(*window_->OpenMADX));
    }
    void OpenTrace3D(const std::string& file) {
        session_->AnswerMessageBox(IDOK);
        session_->AnswerModal<TTrace3DDlg>([&](TTrace3DDlg& d) {
            session_->AnswerFileDialog(std::string(LATTICOR_TEST_DATA) + "/trace3d/" + file);
            Click(*d.ContinueBtn);
            Click(*d.OKSaveBtn);
        });
        ASSERT_TRUE(ClickMenu(*window_->OpenTrace));
    }
    // The number the sheet shows in column n of unit i, in the form it shows before or after the beam's
    // confirmation; nothing for a text.
    static std::optional<double> Shown(int i, int n) {
        const std::optional<TPaintedCell> c = BeamIonConfirmed ? LatticeScreenCell(i, n) : StoredLatticeScreenCell(i, n);
        return c ? c->Value : std::nullopt;
    }
};

constexpr int VoltageColumn = 23, FrequencyColumn = 24, EnergyColumn = 39;

// A MAD-X ring whose BEAM confirms the beam: the voltages, the harmonic number of the cavity of a frequency (the
// revolution time of the energy profile) and the frequency of the one of a harmonic number, and the energy at
// every unit. Before, the voltages showed 0, the harmonic 0 and the energy 0 behind unit 1.
TEST_F(ImportedLatticeSheetTest, AMadxRingShowsItsCavitiesAndEnergy) {
    OpenMadx("ring_two_cavities.madx");
    ASSERT_TRUE(BeamIonConfirmed);
    const int harmonic = 4, frequency = 8;  // ss:1 qf ss:3 cav ss:5 qd ss:7 cf ss:9
    ASSERT_EQ(UnitName[harmonic].str(), "cav");
    ASSERT_EQ(UnitName[frequency].str(), "cf");
    const double pc = MassNumber * Momentum[1], beta = pc / std::hypot(pc, RestMass);
    const double revolution = 10 / (beta * LightSpeed);  // s, round the ring of 10 m
    for (const bool normalised : {true, false}) {
        ShowNormalised = normalised;
        const std::string form = normalised ? "harmonic numbers" : "frequencies";
        EXPECT_EQ(Shown(harmonic, VoltageColumn), 1000.0) << form;
        EXPECT_EQ(Shown(frequency, VoltageColumn), 2000.0) << form;
        const std::optional<double> h = Shown(harmonic, FrequencyColumn), f = Shown(frequency, FrequencyColumn);
        ASSERT_TRUE(h && f) << form;
        // The revolution time of the profile and that of the beam's speed differ in their last digits.
        ExpectClose(*h, normalised ? 4.0 : 4e-6 / revolution, 1e-12, 0, form + ": cav");
        ExpectClose(*f, normalised ? 50e6 * revolution : 50.0, 1e-12, 0, form + ": cf");
        for (const int i : {harmonic, frequency, UnitCount}) EXPECT_EQ(Shown(i, EnergyColumn), KinEnergy[1]) << i;
    }
}

// A TRACE-3D line, whose beam is confirmed later: its RF gap's voltage. Before, it showed 0.
TEST_F(ImportedLatticeSheetTest, ATrace3DLineShowsItsCavityVoltage) {
    OpenTrace3D("cavity.t3d");
    ASSERT_FALSE(BeamIonConfirmed);
    ASSERT_EQ(UnitType[1].str(), "RFCAV");
    ASSERT_GT(RFVoltage[1], 0);
    EXPECT_EQ(Shown(1, VoltageColumn), RFVoltage[1]);
}

}  // namespace
}  // namespace latticor::testing
