// "Fit sig." of the distribution window: refused without a live particle, the moments of a hand-filled store
// (lost particles ignored, the fitted number forms), a seeded Gaussian beam against its Twiss values, and the
// copied text block.
#include <cmath>
#include <string>

#include "TrackingWindowFixture.h"
#include "core/DrawingDefaults.h"
#include "platform/Dialogs.h"
#include "trackingui/Fit_SigM.h"

namespace latticor::testing {
namespace {

void Put(int i, double x, double xp, double z, double zp, std::uint32_t colour) {
    ParticleX[2 * i - 1] = x, ParticleX[2 * i] = xp, ParticleZ[2 * i - 1] = z, ParticleZ[2 * i] = zp;
    ParticleInfo[i] = TParticleInfo{0, static_cast<int>(colour)};
}

double Cell(TSigmaMatrixDlg& d, int i, int j) { return std::stod(d.StaticText[6 * (i - 1) + j]->Caption()); }

TEST_F(TrackingWindowTest, FitSigRefusesAnEmptyStoreAndIgnoresLostParticles) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    const std::size_t modalsBefore = session_->ModalCaptions().size();
    session_->AnswerMessageBox(1);
    Press(*w, TouchU(9));
    ASSERT_EQ(session_->Messages().size(), 1u);
    EXPECT_EQ(session_->Messages()[0].Caption, "NO  ACTION");
    EXPECT_EQ(session_->ModalCaptions().size(), modalsBefore) << "no dialog";

    // Two live particles at x = +-1 mm and one lost one far off: <x> = 0, sigma11 = 1 mm^2.
    Put(1, 0.001, 0, 0, 0, ScreenColourLine1);
    Put(2, -0.001, 0, 0, 0, ScreenColourLine1);
    Put(3, 0.05, 0.004, -0.03, 0.002, ScreenColourBackground);
    w->StoredParticles = 3;
    w->LiveParticles = 2;
    session_->AnswerModal<TSigmaMatrixDlg>([&](TSigmaMatrixDlg& d) {
        EXPECT_EQ(d.Caption(), "SIGMA  MARIX  CALCULATED  FROM  DISTRIBUTION");
        EXPECT_EQ(d.StaticText[1]->Caption(), "    1.000000");
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= 4; ++j)
                if (i + j > 2) {
                    EXPECT_EQ(Cell(d, i, j), 0.0) << i << j;
                }
        EXPECT_EQ(d.StaticText4->Caption(), "      0.0000");
        EXPECT_EQ(d.StaticText8->Caption(), "      0.0000");
        EXPECT_EQ(std::stoi(d.StaticText37->Caption()), w->CurrentElement);
        EXPECT_EQ(d.StaticText38->Caption(), UnitName[w->CurrentElement].str());
        Click(*d.OKBtn);
    });
    Press(*w, TouchU(9));
    EXPECT_EQ(session_->PendingModalAnswers(), 0);

    // sigma11 = 123456.7 mm^2 fills the field with 5 decimals, sigma12 = -123456.7 with 4; the lower triangle
    // repeats the upper one; the block lists index, rows, averages.
    const double a = std::sqrt(0.1234567);
    Put(1, a, -a, 0, 0, ScreenColourLine1);
    Put(2, -a, a, 0, 0, ScreenColourLine1);
    session_->AnswerModal<TSigmaMatrixDlg>([&](TSigmaMatrixDlg& d) {
        EXPECT_EQ(d.StaticText[1]->Caption(), "123456.70000");
        EXPECT_EQ(d.StaticText[2]->Caption(), "-123456.7000");
        EXPECT_EQ(d.StaticText[7]->Caption(), d.StaticText[2]->Caption());
        Click(*d.Button2);
        const std::string clip = Clipboard()->AsText();
        const std::string expectedRows = "123456.70000-123456.7000    0.000000    0.000000\r\n"
                                         "-123456.7000123456.70000    0.000000    0.000000\r\n";
        EXPECT_NE(clip.find("SIGMA  MARIX  CALCULATED  FROM  DISTRIBUTION\r\nIndex number ="), std::string::npos)
            << clip;
        EXPECT_NE(clip.find(expectedRows), std::string::npos) << clip;
        EXPECT_LT(clip.find("Alias ="), clip.find(expectedRows));
        EXPECT_NE(clip.find("Average x-position [m] =       0.0000\r\n"), std::string::npos) << clip;
        EXPECT_NE(clip.find("Total 1-sigma emitt. Ex-z  [ Pi mm mrad ]^2 ="), std::string::npos);
        SaveWindowPng(d, Screenshot("sigma_matrix_dialog"));
        Click(*d.OKBtn);
    });
    Press(*w, TouchU(9));
}

TEST_F(TrackingWindowTest, FitSigOfAGaussianBeamGivesItsTwissMatrix) {
    TDistribTranWnd* w = OpenFromRing();
    ASSERT_NE(w, nullptr);
    const double ex = 2.0, ez = 0.5;
    AddBeam(*w, 10, 100, ex, ez, 0.0, 8.0);
    ASSERT_EQ(w->LiveParticles, 10000);
    const int e = w->CurrentElement;
    const double bx = BetaX[e], axx = AlphaX[e], bz = BetaZ[e], az = AlphaZ[e];
    session_->AnswerModal<TSigmaMatrixDlg>([&](TSigmaMatrixDlg& d) {
        // 10,000 particles: a second moment has the standard error sqrt((s_ii s_jj + s_ij^2) / n); five of them
        // are allowed. The truncation at 8 sigma changes the moments by far less.
        auto expectMoment = [&](int i, int j, double expected, const char* what) {
            const double se = std::sqrt((Cell(d, i, i) * Cell(d, j, j) + expected * expected) / 10000);
            EXPECT_NEAR(Cell(d, i, j), expected, 5 * se) << what;
            EXPECT_EQ(Cell(d, j, i), Cell(d, i, j)) << "symmetric";
        };
        expectMoment(1, 1, ex * bx, "sigma11 = eps beta");
        expectMoment(1, 2, -ex * axx, "sigma12 = -eps alpha");
        expectMoment(2, 2, ex * (1 + axx * axx) / bx, "sigma22 = eps gamma");
        expectMoment(3, 3, ez * bz, "sigma33 = eps beta");
        expectMoment(3, 4, -ez * az, "sigma34 = -eps alpha");
        expectMoment(4, 4, ez * (1 + az * az) / bz, "sigma44 = eps gamma");
        for (auto [i, j] : {std::pair{1, 3}, {1, 4}, {2, 3}, {2, 4}}) expectMoment(i, j, 0.0, "uncorrelated planes");
        ExpectClose(std::stod(d.StaticText8->Caption()), ex * ez, 0.07, 0, "eps_x eps_z; each factor has 1 % standard error");
        Click(*d.OKBtn);
    });
    Press(*w, TouchU(9));
    EXPECT_EQ(session_->PendingModalAnswers(), 0);
}

}  // namespace
}  // namespace latticor::testing
