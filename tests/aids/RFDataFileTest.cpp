// The RF aids' data file: column titles, 23-character reals, column and line counts, CR LF line ends.
#include <sstream>
#include <string>
#include <vector>

#include "aids/RFDataFile.h"
#include "core/NumberText.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

class RFDataFileTest : public LatticorTest {};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        // npos + 2 wraps round to 1, so without this break the loop would start again near the
        // beginning and never end.
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Quotes are not recognised: the title "kx,kz [m-1]" would fall into two fields, which is why the
// title line is compared whole.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream s(line);
    std::string item;
    while (std::getline(s, item, ',')) f.push_back(item);
    return f;
}

// n steps have n + 1 points, counted from 1. n must be at least 1, since 0 would make the first
// distance 0/0.
TRFCurves SomeCurves(int n) {
    TRFCurves c;
    c.Steps = n;
    for (int k = 1; k <= n + 1; ++k) {
        c.DistCurve[k] = -0.3 + 0.6 * (k - 1) / n;
        c.MomentumCurve[k] = 150.0 + k;
        c.EnergyCurve[k] = 12.0 + 0.01 * k;
        c.PhaseCurve[k] = -1.0 + 0.05 * k;
        c.BetaCurve[k] = 0.15;
        c.GammaCurve[k] = 1.0 + 1e-3 * k;
        c.BetaGammaCurve[k] = 0.151;
        c.FieldCurve[k] = -2.5e-3 * k;
        c.KxzCurve[k] = 1e-5 * k;
        // A marker: the "kx,kz" column has to come from KxzCurve, and 99 would show up if this
        // curve were written instead.
        c.KxCurve[k] = 99;
        c.KpsCurve[k] = -3e-4 * k;
    }
    return c;
}

TEST_F(RFDataFileTest, CavityAndRfqFilesHaveTheirColumns) {
    const int n = 60;
    const TRFCurves c = SomeCurves(n);
    for (bool cavity : {true, false}) {
        SCOPED_TRACE(cavity);
        const std::vector<std::string> lines = Lines(RFDataFileText(c, cavity));
        ASSERT_EQ(lines.size(), std::size_t(n + 2));
        const std::string heads = "\"Step\",\"Dist [m]\",\"ps [MeV/c]\",\"Ts [MeV]\",\"Thi [rad]\",\"Beta\","
                                  "\"Gamma\",\"BetaGamma\",\"Es [MV/m]\"";
        EXPECT_EQ(lines[0], cavity ? heads + ",\"kx,kz [m-1]\",\"kps [m-1]\"" : heads);
        const std::size_t columns = cavity ? 11 : 9;
        for (int k = 1; k <= n + 1; ++k) {
            const std::vector<std::string> f = Fields(lines[k]);
            ASSERT_EQ(f.size(), columns) << "line " << k;
            EXPECT_EQ(f[0], std::to_string(k));
            for (std::size_t v = 1; v < columns; ++v) EXPECT_EQ(f[v].size(), 23u) << f[v];
        }
        const std::vector<std::string> last = Fields(lines[n + 1]);
        EXPECT_EQ(last[1], Real23(0.3 - 0.6 + 0.6));  // the exit distance
        EXPECT_EQ(last[2], Real23(211.0));
        EXPECT_EQ(last[8], Real23(-2.5e-3 * 61));
        if (cavity) {
            EXPECT_EQ(last[9], Real23(1e-5 * 61)) << "kx L = kz L of the cavity";
            EXPECT_EQ(last[10], Real23(-3e-4 * 61));
        }
    }
}

TEST_F(RFDataFileTest, RealsHaveTheProgramsFileForm) {
    TRFCurves c = SomeCurves(1);
    c.DistCurve[1] = 1.0;
    c.MomentumCurve[1] = -0.00123;
    const std::vector<std::string> f = Fields(Lines(RFDataFileText(c, false))[1]);
    // 23 characters: a sign place, blank for positive numbers, then one digit, the point, 14
    // decimals and an exponent of E, sign and four digits.
    EXPECT_EQ(f[1], " 1.00000000000000E+0000");
    EXPECT_EQ(f[2], "-1.23000000000000E-0003");
}

}  // namespace
}  // namespace latticor::testing
