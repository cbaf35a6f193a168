// What every dialog leaves and stores: its close box leaves what its Esc leaves, and an OK without a change
// stores every value whole.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EveryFormWalk.h"
#include "analysis/InptRng1.h"
#include "core/Globals.h"
#include "core/KickMemoryKind.h"
#include "core/LatticeFile.h"
#include "core/Layout.h"
#include "core/NumberText.h"
#include "editor/Vac_Cham.h"
#include "platform/Controls.h"
#include "platform/TestingForms.h"

namespace latticor::testing {
namespace {

// What the program holds that a dialog may change: the lattice file's text (units, beam, entry conditions,
// auxiliary sets, notebook) without its date, the dataset flags, the beam's confirmation, and per position the
// orbit, kicks and misalignments.
std::string HeldState() {
    const std::string file = LatticeFileText(4.0, false, 0);
    std::ostringstream s;
    s.precision(17);
    s << file.substr(file.find('\n') + 1) << "\n";
    for (int k = 0; k < StatusFlagCount; ++k) s << (StatusFlags[k] ? '1' : '0');
    s << BeamIonConfirmed << LatticeChecked << "\n";
    for (int i = 1; i <= 2 * (UnitCount + 1); ++i)
        s << OrbitX[i] << ' ' << OrbitZ[i] << ' ' << OrbitLong[i] << ' ' << KickMemory[i] << "\n";
    for (int i = 1; i <= UnitCount + 1; ++i)
        s << MisalignX[i] << ' ' << MisalignZ[i] << ' ' << MisalignTilt[i] << ' ' << MomentumKickMemory[i] << "\n";
    return s.str();
}

// The close box of every dialog leaves what its Esc leaves, once a number has been typed into each of its fields
// and the keyboard has moved on (where a field takes its value as it is left): each dialog is opened twice, in
// two walks, and left once by Esc and once by the close box; the state after each opening must agree. Where the
// two give different modal results, or the cancel button does work of its own, the walk lists them
// (close-box-and-esc.txt in the screenshots' folder). Two whole walks: some three seconds.
TEST_F(EveryFormTest, TheCloseBoxOfEveryDialogLeavesWhatItsEscLeaves) {
    std::vector<std::pair<std::string, std::string>> state[2];  // label and state after it, in the walk's order
    std::map<std::string, std::string> results[2], cancelButtons;
    for (const int way : {0, 1}) {
        Restart();
        if (HasFatalFailure()) return;
        afterOpening_ = [&, way](const std::string& label) { state[way].emplace_back(label, HeldState()); };
        WalkEveryForm([&, way](TForm& f, bool modal, std::vector<std::string>&) {
            if (!modal) return;
            std::vector<TControl*> controls;
            InTabOrder(f, controls);
            TWinControl* other = nullptr;
            TButton* cancel = nullptr;
            for (TControl* c : controls) {
                if (auto* b = dynamic_cast<TButton*>(c); b && b->Cancel() && b->Showing()) cancel = b;
                if (Usable(*c) && !TakesTyping(*c) && !dynamic_cast<TButton*>(c) && !other)
                    other = static_cast<TWinControl*>(c);
            }
            for (TControl* c : controls)
                if (Usable(*c) && TakesTyping(*c) && f.ModalResult() == mrNone) {
                    static_cast<TWinControl*>(c)->SetFocus();
                    TypeText(*c, "1");
                }
            if (other && f.ModalResult() == mrNone) other->SetFocus();
            if (f.ModalResult() != mrNone) return;
            const std::string key = ClassOf(f) + " \"" + f.Caption() + "\"";
            if (cancel && cancel->OnClick) cancelButtons[key] = "\"" + cancel->Caption() + "\", which does work of its own";
            else if (cancel) cancelButtons[key] = "\"" + cancel->Caption() + "\"";
            if (way == 0) PressKey(f.ActiveControl() ? static_cast<TControl&>(*f.ActiveControl()) : f, VK_ESCAPE);
            else CloseBox(f);
            results[way][key] += std::to_string(f.ModalResult()) + " ";
        });
        afterOpening_ = nullptr;
    }
    ASSERT_EQ(state[0].size(), state[1].size());
    for (std::size_t k = 0; k < state[0].size(); ++k) {
        const auto& [label, held] = state[0][k];
        const std::string& other = state[1][k].second;
        if (held == other) continue;
        std::size_t at = 0;
        while (at < held.size() && at < other.size() && held[at] == other[at]) ++at;
        const std::size_t from = held.rfind('\n', at) == std::string::npos ? 0 : held.rfind('\n', at) + 1;
        ADD_FAILURE() << label << ": the close box leaves another state than Esc, from \""
                      << held.substr(from, held.find('\n', at) - from) << "\" (Esc) against \""
                      << other.substr(from, other.find('\n', at) - from) << "\" (close box)";
        break;  // what one opening left differently, every later one meets
    }
    std::filesystem::create_directories(LATTICOR_SCREENSHOT_DIR);
    std::ofstream list(std::string(LATTICOR_SCREENSHOT_DIR) + "/close-box-and-esc.txt");
    for (const auto& [dialog, esc] : results[0]) {
        const std::string box = results[1][dialog];
        const bool working = cancelButtons[dialog].ends_with("of its own");
        if (esc == box && !working) continue;
        list << dialog << ": cancel button " << (cancelButtons[dialog].empty() ? "none" : cancelButtons[dialog])
             << "; Esc gives " << esc << "and the close box " << box << "\n";
    }
}

// The lattice file with every real of it given more digits than a dialog shows: x(1 + d), d some 1e-12 and
// another for each value, written as the file writes a real.
std::string RoughenedLattice(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream out;
    const std::regex real(R"(^ ?-?\d\.\d{14}E[+-]\d{4}$)");
    std::string line;
    for (int k = 0; std::getline(in, line); ++k) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const double x = std::strtod(line.c_str(), nullptr);
        if (std::regex_match(line, real) && x != 0) line = Real23(x * (1 + 1.3e-12 * (1 + k % 7)));
        out << line << "\r\n";
    }
    return out.str();
}

// The values of the program outside the lattice file that dialogs show and store.
std::vector<double*> HeldScalars() {
    TSettings& s = Settings;
    std::vector<double*> v = {
        &s.EntryBetaX, &s.EntryAlphaX, &s.EntryDispX, &s.EntryDispPrimeX, &s.EntryBetaZ, &s.EntryAlphaZ,
        &s.EntryDispZ, &s.EntryDispPrimeZ, &s.EntryBetaLong, &s.EntryAlphaLong, &s.TrackStartX, &s.TrackStartXP,
        &s.TrackStartZ, &s.TrackStartZP, &s.EntryEmittanceX, &s.EntrySigmasX, &s.EntryEmittanceZ, &s.EntrySigmasZ,
        &s.EntryEmittanceLong, &s.EntrySigmasLong, &s.TrackStartLag, &s.TrackStartDpP, &s.EntryMomentumOffset,
        &s.EntryMomentumSpread, &s.NewWallXLeft, &s.NewWallXRight, &s.NewWallZLower, &s.NewWallZUpper,
        &s.NewHalfGap, &s.DefHalfWidthDipole, &s.DefHalfWidthQuad, &s.DefHalfWidthSext, &s.DefHalfWidthRF,
        &s.DefHalfWidthSolenoid, &s.DefHalfWidthThinLens, &s.DefHalfWidthMonitor, &s.DefHalfWidthEBend,
        &s.DefHalfWidthEQuad, &s.DefRestMass, &s.DefBeamCurrent, &s.DefFormFactor, &s.DefKinEnergy, &s.DefStepLength,
        &s.DefStepAngle, &s.DefStepGradient, &s.DefStepScatterer, &s.DefStepSolenoid, &StepLength, &StepAngle,
        &StepGradient, &StepScatterer, &StepSolenoid, &BeamCurrent, &SpChFormFactor, &SigmasX, &SigmasZ,
        &SigmasLong, &SliceLengthAll, &SliceLengthCage, &SliceLengthSkewSol, &SliceLengthDipole, &CageClearance,
        &UserIonMass1, &UserIonMass2};
    for (int k = 1; k <= 12; ++k) v.push_back(&s.DefaultCavityHarmonics[k]);
    return v;
}

// The significant digits of the shortest text that reads back as x.
int SignificantDigits(double x) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    const std::string m(buf, std::find(buf, r.ptr, 'e'));
    return int(std::count_if(m.begin(), m.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

// What the program holds that a dialog may store (HeldState), with the values outside the file in all digits.
std::string ExactHeldState() {
    std::ostringstream s;
    s.precision(17);
    for (const double* x : HeldScalars()) s << *x << "\n";
    return HeldState() + s.str();
}

// The numbers of a state, in their order.
std::vector<double> NumbersOf(const std::string& state) {
    std::vector<double> v;
    std::istringstream in(state);
    for (std::string w; in >> w;) {
        char* end = nullptr;
        const double x = std::strtod(w.c_str(), &end);
        if (end != w.c_str() && *end == '\0' && std::isfinite(x)) v.push_back(x);
    }
    return v;
}

// An OK without a change stores what each dialog showed as the program held it, not the digits its fields show:
// the program runs on a lattice, settings and matching steps whose every real has more digits than a field shows,
// and every dialog of the walk is left by Enter, its default button. A value that came back within a part in a
// million with 12 digits or fewer, where it held 13 or more, was taken from the rounded text of a field. An
// opening that changes how many numbers the program holds (units inserted or removed) moves the numbers after
// the change, so its numbers are not compared; nor are those of the tools whose fields propose values of their
// own, which their Enter sets (the walls of the chamber tool). The program shows the ring's input dialogs only
// on the way into the ring calculation, which follows their OK; the walk opens them alone, so after them it puts
// back the RF and the bunching their OK set, lest later openings meet a bunched beam whose longitudinal
// functions no calculation made.
TEST_F(EveryFormTest, AnOkWithoutAChangeStoresEveryValueWhole) {
    const std::set<std::string> proposing = {"TCustomChamDlg"}, ringInput = {"TInput_RingDlg1", "TInput_RingDlg2"};
    latticeSource_ = (dir_ / "rough-ring.lat").string();
    {
        std::ofstream out(latticeSource_, std::ios::binary);
        out << RoughenedLattice(std::string(LATTICOR_EXAMPLES) + "/rf-ring.lat");
    }
    Restart();
    if (HasFatalFailure()) return;
    std::string before, dialogs;  // the state before an opening and the dialogs it showed
    bool proposed = false;         // a dialog of the opening proposes values of its own
    bool ringInputShown = false, rfBefore = false, bunchedBefore = false;
    std::vector<std::string> faults;
    int openings = 0, compared = 0;  // openings of the walk, and those whose numbers were compared
    beforeOpening_ = [&](const std::string&) {
        dialogs.clear();
        proposed = ringInputShown = false;
        rfBefore = RFOn;
        bunchedBefore = BunchedBeam;
        for (double* x : HeldScalars())
            if (*x != 0 && SignificantDigits(*x) <= 12) *x *= 1 + 1.7e-13;
        before = ExactHeldState();
    };
    afterOpening_ = [&](const std::string& label) {
        const std::vector<double> was = NumbersOf(before), now = NumbersOf(ExactHeldState());
        if (ringInputShown) {
            RFOn = rfBefore;
            BunchedBeam = bunchedBefore;
        }
        ++openings;
        if (was.size() != now.size() || proposed) return;
        ++compared;
        for (std::size_t k = 0; k < was.size(); ++k) {
            const double a = was[k], b = now[k];
            if (a == b || std::fabs(b - a) > 1e-6 * std::fabs(a)) continue;
            if (SignificantDigits(a) >= 13 && SignificantDigits(b) <= 12) {
                std::ostringstream f;
                f.precision(17);
                f << label << " (" << dialogs << "): number " << k << " of the state went from " << a << " to " << b;
                faults.push_back(f.str());
            }
        }
    };
    WalkEveryForm([&](TForm& f, bool modal, std::vector<std::string>&) {
        if (!modal) return;
        dialogs += (dialogs.empty() ? "" : ", ") + ClassOf(f);
        proposed = proposed || proposing.contains(ClassOf(f));
        ringInputShown = ringInputShown || ringInput.contains(ClassOf(f));
        PressKey(f.ActiveControl() ? static_cast<TControl&>(*f.ActiveControl()) : f, VK_RETURN);
    });
    beforeOpening_ = afterOpening_ = nullptr;
    for (const std::string& f : faults) ADD_FAILURE() << f;
    EXPECT_GT(4 * compared, 3 * openings) << "most openings are compared";
}

}  // namespace
}  // namespace latticor::testing
