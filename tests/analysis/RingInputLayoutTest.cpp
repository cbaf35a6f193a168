// The ring input dialog as a user sees it, in both its forms (with and without the coupling choice) and with each
// verdict on the closing of the lattice, on the small and the large screen: every text inside its box, none written
// over another or over a group's frame, the whole dialog on the screen.
#include <string>
#include <utility>
#include <vector>

#include "analysis/InptRng1.h"
#include "core/Globals.h"
#include "core/Layout.h"
#include "platform/Testing.h"
#include "support/FormLayout.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

class RingInputLayoutTest : public LatticorTest {};

TEST_F(RingInputLayoutTest, EveryTextShowsWholeAndClearOfTheOthers) {
    struct TVerdict {
        const char* Name;
        bool Closed;
        double Repeats;
    };
    const TVerdict verdicts[] = {{"closed", true, 0}, {"repeats", false, 12}, {"open", false, 0}};
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1600, 1000}}) {
        for (const bool coupled : {false, true}) {
            for (const TVerdict& v : verdicts) {
                // With cavities whose energy gain does not close: the RF note and the longitudinal rows show.
                const bool rf = v.Closed;
                const std::string where = std::to_string(width) + " x " + std::to_string(height) +
                                          (coupled ? ", coupled, " : ", uncoupled, ") + v.Name + (rf ? ", RF" : "");
                SCOPED_TRACE(where);
                Session session;
                SetScreenSize(width, height);
                ScaleToScreen();
                ClosedRing = v.Closed;
                RepeatsForRing = v.Repeats;
                CouplingElementsPresent = coupled;
                RFPresent = rf;
                UnitCount = 1;
                KinEnergy[1] = 1.0;
                KinEnergy[2] = rf ? 1.1 : 1.0;
                auto dialog = coupled ? MakeForm<TInput_RingDlg2>(nullptr) : MakeForm<TInput_RingDlg1>(nullptr);
                dialog->Show();
                ProcessEvents();
                std::vector<std::string> faults;
                LayoutFaults(*dialog, faults);
                TextOverlapFaults(*dialog, faults);
                const TRect r = WindowRect(*dialog);
                if (r.Left < 0 || r.Top < 0 || r.Right > width || r.Bottom > height)
                    faults.push_back("the dialog at " + RectText(r) + " runs off the screen");
                for (const std::string& f : faults) ADD_FAILURE() << f;
                if (width == 1024 && v.Closed != coupled)
                    SaveWindowPng(*dialog, std::string(LATTICOR_SCREENSHOT_DIR) + "/ring_input_" +
                                               (coupled ? "coupled_" : "uncoupled_") + v.Name + ".png");
            }
        }
    }
}

}  // namespace
}  // namespace latticor::testing
