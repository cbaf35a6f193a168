// Write of the distribution window's particle view: the EPS file of the real and the phase space holds a
// square at every live particle of the window's beam, read back through the window's scales.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

#include "TrackingWindowFixture.h"
#include "core/DrawingDefaults.h"
#include "core/Globals.h"
#include "core/ShellServices.h"
#include "eps/EpsWriter.h"
#include "graphs/GraphDialogs.h"
#include "graphs/Wnd_Grph.h"

namespace latticor::testing {
namespace {

// Lower left corners of the squares: the moveto line after each " newpath ".
std::vector<std::pair<double, double>> Corners(const std::string& text) {
    // Each line is judged by the flag its predecessor set, so the coordinates are read from the
    // line after the marker. A marker on the last line adds nothing, and a following line that
    // does not start with two numbers is skipped without an error.
    std::vector<std::pair<double, double>> out;
    std::istringstream in(text);
    std::string line;
    bool next = false;
    while (std::getline(in, line)) {
        // The callers read the file in binary mode, so a CR before the newline survives getline
        // and would defeat the exact comparison with the marker.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (next) {
            std::istringstream l(line);
            double x, y;
            if (l >> x >> y) out.emplace_back(x, y);
        }
        // Set after the coordinate check, since setting it earlier would make the marker line
        // itself be parsed as a corner.
        next = line == " newpath ";
    }
    return out;
}

TEST_F(TrackingWindowTest, ParticleViewWritesItsParticlesAsEps) {
    SetGraphEpsWriter(&WriteGraphEps);
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    AddBeam(*w, 10, 20, 2.0, 1.0, 0.0, 3.0);
    // Particles count from 1, and one whose colour equals the screen background counts as lost.
    int live = 0;
    for (int i = 1; i <= w->StoredParticles; ++i)
        live += static_cast<std::uint32_t>(ParticleInfo[i].Colour) != ScreenColourBackground;
    ASSERT_GT(live, 0);
    // Both dialog answers are queued before the press, because the press is what runs the dialogs.
    // A file that was not written reads back as an empty string.
    auto write = [&](const std::string& file) {
        session_->AnswerModal<TWriteGrphDlg>([](TWriteGrphDlg& d) {
            EXPECT_TRUE(d.RadioGroup1->Buttons(1)->Enabled());
            d.RadioGroup1->SetItemIndex(1);
            d.OKBtn->Click();
        });
        session_->AnswerFileDialog(file);
        Press(*w, TouchL(14));
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    const std::string dir = (std::filesystem::temp_directory_path() / ("latticor_pv_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    ASSERT_EQ(DisplayCode.view(), "D1");
    const std::string real = write(dir + "/real.eps");
    EXPECT_NE(real.find("(Beam Distribution in Real Space) show"), std::string::npos);
    auto corners = Corners(real);
    ASSERT_EQ(corners.size(), static_cast<std::size_t>(live));
    // Both axes of real space share this one scale, with the origin at 1000 and each corner 2
    // units below and left of its particle. A particle at 0 has its corner at 998, and 998 + 2 -
    // 1000 gives 0 again. The tolerance of 0.51 units allows for rounding to whole units.
    const double s = 1000 / w->UpperVMax;
    for (int i = 1, k = 0; i <= w->StoredParticles; ++i) {
        if (static_cast<std::uint32_t>(ParticleInfo[i].Colour) == ScreenColourBackground) continue;
        EXPECT_NEAR((corners[k].first + 2 - 1000) / s, ParticleX[2 * i - 1], 0.51 / s);
        EXPECT_NEAR((corners[k].second + 2 - 1000) / s, ParticleZ[2 * i - 1], 0.51 / s);
        // Advances for live particles only, as lost ones have no square; k would otherwise run
        // ahead of the file's order.
        ++k;
    }
    Press(*w, TouchU(11));
    ASSERT_EQ(DisplayCode.view(), "D2");
    const std::string phase = write(dir + "/phase.eps");
    corners = Corners(phase);
    // Phase space draws each live particle twice, once per plane.
    ASSERT_EQ(corners.size(), 2u * live);
    // Position and angle have different ranges, so each axis gets its own scale here; the origin
    // is at 525 and the corner offset 1.
    const double sx = 525 / w->UpperHMax, sy = 525 / w->UpperVMax;
    for (int i = 1, k = 0; i <= w->StoredParticles; ++i) {
        if (static_cast<std::uint32_t>(ParticleInfo[i].Colour) == ScreenColourBackground) continue;
        EXPECT_NEAR((corners[k].first + 1 - 525) / sx, ParticleX[2 * i - 1], 0.51 / sx);
        EXPECT_NEAR((corners[k].second + 1 - 525) / sy, ParticleX[2 * i], 0.51 / sy);
        // Steps over the particle's second square, which is not compared.
        k += 2;
    }
    EXPECT_TRUE(session_->Messages().empty());
    std::filesystem::remove_all(dir);
    SetGraphEpsWriter(nullptr);
}

// The losses view: Write gives the loss histogram over the lattice length at the view's full scale, Show the
// lattice-bar dialog, the wall touch does nothing; outside it an empty beam refuses Write with message 604.
TEST_F(TrackingWindowTest, LossesViewWritesTheHistogramShowsTheBarsAndKeepsTheWall) {
    SetGraphEpsWriter(&WriteGraphEps);
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    const std::string dir = (std::filesystem::temp_directory_path() / ("latticor_lv_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    // Only queues the answers; the caller presses Write itself, so the same helper serves the
    // refused and the successful write.
    auto answerWrite = [&](const std::string& file) {
        session_->AnswerModal<TWriteGrphDlg>([](TWriteGrphDlg& d) {
            d.RadioGroup1->SetItemIndex(1);
            d.OKBtn->Click();
        });
        session_->AnswerFileDialog(file);
    };
    ASSERT_EQ(w->LiveParticles, 0);
    answerWrite(dir + "/empty.eps");
    session_->AnswerMessageBox(IDOK);
    Press(*w, TouchL(14));
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "NO  ACTION");
    EXPECT_EQ(session_->Messages()[0].Text, ErrorCodeText(604));
    EXPECT_FALSE(std::filesystem::exists(dir + "/empty.eps"));

    for (int i = 1; i <= UnitCount + 1; ++i)
        ResultPairsX[2 * i - 1] = ResultPairsX[2 * i] = ResultPairsZ[2 * i - 1] = ResultPairsZ[2 * i] = 0;
    // One entry among zeros: the second value of pair 3 is the only loss, so it alone sets the
    // full scale.
    ResultPairsX[2 * 3] = 30;
    Press(*w, TouchL(12));
    ASSERT_TRUE(w->LossesView);
    ProcessEvents();
    // Remembered rather than assumed, so the check holds whichever state the wall starts in.
    const bool wall = w->ShowWall;
    Press(*w, TouchU(12));
    EXPECT_EQ(w->ShowWall, wall) << "12U is inert in the losses view";

    session_->AnswerModal<TShowDlg>([](TShowDlg& d) { Click(*d.CancelBtn); });
    Press(*w, TouchL(3));
    EXPECT_EQ(session_->PendingModalAnswers(), 0) << "Show opens the lattice-bar dialog";

    answerWrite(dir + "/losses.eps");
    Press(*w, TouchL(14));
    std::ifstream in(dir + "/losses.eps", std::ios::binary);
    const std::string eps(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(eps.empty()) << "the loss histogram was written";
    EXPECT_NE(eps.find("Horizontal losses: +ve right wall, -ve left wall"), std::string::npos);
    // The bar of 30 particles at the full scale of 30 reaches 400 above the upper base line.
    EXPECT_NE(eps.find(" 1800 lineto"), std::string::npos) << eps.substr(0, 2000);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace latticor::testing
