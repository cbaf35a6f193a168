// The statements the MAD-X writer writes against MAD-X's own attribute lists.
#include <gtest/gtest-spi.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "MadxWriterFixture.h"
#include "beam/Kinematics.h"
#include "core/AuxSets.h"
#include "core/FaceFringe.h"
#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "core/NumberText.h"
#include "exchange/LoadMadX.h"
#include "exchange/MadxCavities.h"
#include "exchange/MadxStatements.h"
#include "exchange/WritMAD8.h"
#include "optics/SigmaMatrices.h"
#include "optics/Survey.h"
#include "optics/TengEdwards.h"

namespace latticor::testing {
namespace {

// MAD-X's attribute names of the commands and element types the writer uses, from the command dictionary of
// MAD-X 5.09.03 (src/mad_dict.c of its source): the commands' lists whole, the elements' lists without their
// aperture, alignment, slicing and tracking attributes. A logical attribute may stand alone as a flag.
const std::map<std::string, std::string>& MadxAttributeLists() {
    // Keys and attribute names are lower case because the checker lowers each statement before it
    // looks anything up. An empty list, as for "return", means a command without attributes, while
    // a missing key means a command MAD-X does not have. The map is built once and returned by
    // reference, so iterators taken through separate calls can be compared.
    static const std::map<std::string, std::string> lists = {
        {"title", "dummy"},
        {"beam",
         "particle sequence bunched radiate mass charge energy pc gamma beta brho ex exn ey eyn et sigt sige kbunch "
         "npart bcurrent freq0 circ dtbyds deltap alfa u0 qs arad bv pdamp n1min"},
        {"use", "period sequence range survey survtest"},
        {"select", "flag range class pattern slice step at thick column sequence full clear"},
        {"twiss",
         "betx alfx mux bety alfy muy x px y py t pt dx dpx dy dpy wx phix dmux wy phiy dmuy ddx ddpx ddy ddpy r11 "
         "r12 r21 r22 energy chrom file save table beta0 re11 re12 re13 re14 re15 re16 re21 re22 re23 re24 re25 re26 "
         "re31 re32 re33 re34 re35 re36 re41 re42 re43 re44 re45 re46 re51 re52 re53 re54 re55 re56 re61 re62 re63 "
         "re64 re65 re66 centre ripken sectormap sectoracc sectorpure sectortable sectorfile rmatrix sequence line "
         "range useorbit keeporbit tolerance deltap exact eigenvector eigenfile tapering clorb_tol tap_itter notable"},
        {"survey", "x0 y0 z0 theta0 phi0 psi0 file table perm_align_survey sequence"},
        {"return", ""},
        {"drift", "at l kmax kmin calib polarity slice magnet type tilt from"},
        {"marker", "at l kmax kmin calib polarity type apertype aperture from"},
        {"hmonitor", "at l kmax kmin calib polarity tilt lrad apertype aperture type from"},
        {"matrix", "at l kmax kmin calib polarity kick1 kick2 kick3 kick4 kick5 kick6 "
                   "rm11 rm12 rm13 rm14 rm15 rm16 rm21 rm22 rm23 rm24 rm25 rm26 rm31 rm32 rm33 rm34 rm35 rm36 rm41 rm42 rm43 rm44 rm45 rm46 rm51 rm52 rm53 rm54 rm55 rm56 rm61 rm62 rm63 rm64 rm65 rm66 "
                   "type from"},
        {"monitor", "at l kmax kmin calib polarity tilt lrad apertype aperture type from"},
        {"vmonitor", "at l kmax kmin calib polarity tilt lrad apertype aperture type from"},
        {"hkicker", "at l kmax kmin calib polarity tilt lrad kick hkick chkick chflag type from"},
        {"vkicker", "at l kmax kmin calib polarity tilt lrad kick vkick cvkick cvflag type from"},
        {"kicker", "at l kmax kmin calib polarity tilt lrad hkick vkick chkick cvkick chflag cvflag type from"},
        {"quadrupole", "at l kmax kmin calib polarity tilt k1 k1s ktap knl ksl thick type from"},
        {"sextupole", "at l kmax kmin calib polarity tilt k2 k2s ktap knl ksl type from"},
        {"sbend",
         "at l kmax kmin calib polarity angle tilt k0 k0s k1 k1s e1 e2 k2 k2s h1 h2 hgap fint fintx k3 k3s ktap knl "
         "ksl thick type from"},
        {"srotation", "at l kmax kmin calib polarity angle type from"},
        {"solenoid", "at l kmax kmin calib polarity lrad ks ksi knl ksl thick type from"},
        {"multipole", "at l kmax kmin calib polarity tilt lrad knl ksl ktap angle type from"},
        {"rfcavity",
         "at l kmax kmin calib polarity volt lag freq lagtap betrf pg shunt tfill eloss volterr lagerr harmon nbin "
         "n_bessel no_cavity_totalpath type from"},
    };
    return lists;
}

// Checks every statement of a written file against MAD-X's syntax: each command or element type is one MAD-X
// has, each attribute one of its attributes with a value of its kind, each LINE member and each sequence named
// defined before, and no multipole written with K0L .. K4L. Returns the name of the LINE.
std::string ExpectMadxSyntax(const std::vector<std::string>& fileLines, const std::string& what) {
    std::vector<std::string> messages;
    const std::vector<TScannedStatement> statements = ScannedStatements(Joined(fileLines), messages);
    EXPECT_TRUE(messages.empty()) << what;
    EXPECT_TRUE(fileLines.front().starts_with("TITLE, \"")) << what;
    // Holds the labels met so far, in lower case. Because it fills in file order, a LINE that
    // stands before one of its members' definitions fails as well.
    std::set<std::string> defined;
    std::string line;
    for (const TScannedStatement& st : statements) {
        const std::string at = what + ": " + st.Text;
        EXPECT_TRUE(st.Closed) << at;
        std::string text = LowerCase(st.Text);
        std::string label;
        // The colon splits a definition into label and body: "m: multipole, k1l=0.05" leaves the
        // label "m" and a text that begins at the type. A command without a label keeps its whole
        // text.
        if (const std::size_t colon = MadxLabelColon(text); colon != std::string::npos) {
            label = text.substr(0, colon);
            text = text.substr(colon + 1);
        }
        // The items are string_views, so text is not changed from here on; head is a copy of its
        // own.
        const std::vector<std::string_view> items = SplitMadxItems(text);
        const std::string head(items.front());
        if (head.starts_with("line=(")) {
            EXPECT_TRUE(text.ends_with(")")) << at;
            // "line=(" is 6 characters and the closing parenthesis one more, hence size - 7:
            // "line=(m,q)" has 10 characters and gives the 3 of "m,q". The offset counts from the
            // start of text, so it relies on there being no blank before LINE.
            for (const std::string_view m : SplitMadxItems(std::string_view(text).substr(6, text.size() - 7)))
                EXPECT_TRUE(defined.count(std::string(m))) << at << ": member " << m << " is not defined";
            // A later LINE replaces an earlier one, so SEQUENCE= and PERIOD= are compared with the
            // latest, and its lower-case label is what the function returns.
            line = label;
            defined.insert(label);
            continue;
        }
        const auto list = MadxAttributeLists().find(head);
        if (list == MadxAttributeLists().end()) {
            ADD_FAILURE() << at << ": MAD-X has no command or element type " << head;
            // The label is left out of defined, so one unknown type fails twice: "Q: QUADR" is
            // reported here and again as an undefined member when a LINE names q.
            continue;
        }
        std::set<std::string> names;
        std::istringstream words(list->second);
        for (std::string w; words >> w;) names.insert(w);
        // Only element definitions get this far with a label; the LINE branch has already left the
        // loop and does not test for a repeated label.
        if (!label.empty()) {
            EXPECT_FALSE(defined.count(label)) << at << ": defined twice";
            defined.insert(label);
        }
        // Set while the items after COLUMN= are being read. These are bare names that would
        // otherwise be looked up as flags of SELECT; the next item with a key of its own ends the
        // run.
        bool columns = false;
        for (std::size_t k = 1; k < items.size(); ++k) {
            const TMadxAttribute a = ParseMadxAttribute(items[k]);
            if (columns && a.Key.empty()) continue;  // the further column names of SELECT, column=...
            // The title is one quoted string without a key, so it is judged before the lookup in
            // names, which would reject it.
            if (head == "title") {
                EXPECT_TRUE(a.Key.empty() && a.Value.starts_with("\"") && a.Value.ends_with("\"")) << at;
                continue;
            }
            // A bare flag arrives with an empty Key and its name in Value, so the name is taken
            // from whichever holds it. The flag then has no value left to check and the loop moves
            // on.
            const std::string key = LowerCase(a.Key.empty() ? a.Value : a.Key);
            EXPECT_TRUE(names.count(key)) << at << ": " << head << " has no attribute " << key;
            if (a.Key.empty()) continue;
            const std::string& v = a.Value;
            columns = key == "column";
            if (key == "knl" || key == "ksl") {
                EXPECT_TRUE(v.starts_with("{") && v.ends_with("}")) << at;
                // The braces are cut off before the split: "{0,0.05}" has 8 characters and gives
                // the 6 of "0,0.05", whose two items must each be a number.
                for (const std::string_view c : SplitMadxItems(std::string_view(v).substr(1, v.size() - 2)))
                    EXPECT_TRUE(IsNumber(std::string(c))) << at;
            } else if (key == "file") {
                // A length above 2 rules out a bare pair of quotes, which names no file.
                EXPECT_TRUE(v.size() > 2 && v.starts_with("\"") && v.ends_with("\"")) << at;
            } else if (key == "sequence" || key == "period") {
                // Both sides are lower case, as the value comes from the lowered text. Before any
                // LINE has been read, line is empty and a named sequence fails.
                EXPECT_EQ(v, line) << at << ": the LINE written above";
            } else if (key == "particle" || key == "type" || key == "flag" || key == "column") {
                EXPECT_FALSE(v.empty()) << at;
            } else {
                // Every attribute not handled above must be a plain number; pi/2 is the one
                // expression let through, and for TILT alone.
                EXPECT_TRUE(IsNumber(v) || (key == "tilt" && v == "pi/2")) << at << ": " << key << "=" << v;
            }
        }
        if (head == "multipole") {
            // Searches the whole statement text, independently of the attribute lookup, so a K1L=
            // in a multipole gives two failures. The last part of the test below expects both.
            for (const char* k : {"k0l=", "k1l=", "k2l=", "k3l=", "k4l="}) EXPECT_EQ(text.find(k), std::string::npos) << at;
        }
    }
    EXPECT_FALSE(line.empty()) << what;
    return line;
}

TEST_F(WritMAD8Test, WrittenStatementsUseMadxAttributes) {
    for (bool strict : {false, true}) {
        const std::string how = strict ? " strict" : " normal";
        // The lattice lives in global tables, so each build starts from a reset; otherwise units
        // of the previous lattice could remain in the next one.
        ResetAllTables();
        BuildEveryType();
        TMadxFileResult r;
        MADFile(strict, "12:34:56", r);
        // The LINE label comes back in lower case whatever case the file uses, so it is compared
        // with a lower-case name.
        EXPECT_EQ(ExpectMadxSyntax(r.FileLines, "every type" + how), "test_ring");
        ResetAllTables();
        BuildEveryKindRing();
        MADFile(strict, "12:34:56", r);
        ExpectMadxSyntax(r.FileLines, "every kind" + how);
        // A transfer line: TWISS with its entry values.
        TreatedAs = "transfer line";
        // The tables are not reset first: the ring just built is written again, now with entry
        // values in row 1.
        BetaX[1] = 10, AlphaX[1] = -1, DispX[1] = 0.1, BetaZ[1] = 5;
        MADFile(strict, "12:34:56", r);
        ExpectMadxSyntax(r.FileLines, "transfer line" + how);
        for (const char* e : Examples) {
            ResetAllTables();
            ASSERT_TRUE(ReadExample(e)) << e;
            MADFile(strict, r);
            // Fatal on purpose: if the writer refused the example, a check of its lines would say
            // nothing about syntax.
            ASSERT_EQ(r.Status, 0) << e;
            ExpectMadxSyntax(r.FileLines, e + how);
        }
    }
    // MAD-X skips a definition whose label is one of its commands (START, MATCH, TRACK, ...): such names get
    // an underscore.
    ResetAllTables();
    // The three names differ in case to show that the clash with a command is found regardless of
    // case, while the written label keeps its own spelling: "match" becomes "match_".
    Unit(1, "START", "MARK", 0);
    Unit(2, "match", "DRIFT", 1);
    Unit(3, "Track", "DRIFT", 1);
    LatticeName = "L";
    TMadxFileResult named;
    MADFile(false, "00:00:00", named);
    const std::vector<std::string> labels(named.FileLines.begin() + 4, named.FileLines.begin() + 8);
    EXPECT_EQ(labels, (std::vector<std::string>{"START_: MARKER, TYPE=MM;", "match_: DRIFT, L=1;", "Track_: DRIFT, L=1;",
                                                "\r\n"}));
    EXPECT_TRUE(named.NamesEdited);
    // What the check catches: MAD-X 5 stops at once on an illegal keyword, an unknown element type or an
    // undefined member.
    const std::vector<std::string> bad = {"TITLE \"x\";", "M: MULTIPOLE, K1L=0.05;", "Q: QUADR, L=1;", "L: LINE=(M,Q);",
                                          "USE, sequence=X;"};
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        // Each bad line breaks a different rule: no comma after TITLE, a K1L in a multipole, the
        // type QUADR, the member q that it leaves undefined, and a USE of x where the LINE is l.
        // The reporter collects these failures instead of failing the test, and its block closes
        // before the expectations below so that they count again.
        ExpectMadxSyntax(bad, "bad");
    }
    std::string all;
    // The messages are joined so that the search depends neither on their order nor on how many
    // there are.
    for (int k = 0; k < failures.size(); ++k) all += failures.GetTestPartResult(k).message() + std::string("\n");
    // Two of these strings, the starts_with one and "find(k)", are source text of the checker's
    // own expectations, which GoogleTest prints on failure. Rewording those expressions or
    // renaming k there breaks this test although the check still works.
    for (const char* m : {"starts_with(\"TITLE, \\\"\")", "multipole has no attribute k1l", "find(k)",
                          "MAD-X has no command or element type quadr", "member q is not defined", "the LINE written above"})
        EXPECT_NE(all.find(m), std::string::npos) << m << " in\n" << all;
}

}  // namespace
}  // namespace latticor::testing
