// MAD-X files the reader cannot decode fully: each gives its messages and no crash or hang, and a file whose
// lattice does not fit the table leaves every table as it was before reading.
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "core/Globals.h"
#include "exchange/MadxCavities.h"
#include "exchange/MadxStatements.h"

namespace latticor::testing {
namespace {

std::string Repeat(const std::string& s, int n, const std::string& sep) {
    std::string r;
    r.reserve(static_cast<std::size_t>(n) * (s.size() + sep.size()));
    for (int k = 0; k < n; ++k) r += (k ? sep : "") + s;
    return r;
}

class HostileMadxTest : public LatticorTest {};

TEST_F(HostileMadxTest, EachProblemIsListedAndTheRestDecoded) {
    struct Case {
        std::string name;  // fixture or description
        std::string text;
        std::vector<std::string> messages;
        std::vector<std::string> units;  // names of the decoded units
        double firstK;                   // QuadK of unit 1
    };
    const std::string longSum = Repeat("1", 100000, "+");
    const Case cases[] = {
        {"unknown_commands.madx", MadxFixture("unknown_commands.madx"),
         {"call,file=\"optics/strengths.madx\" Other files are not read. Add their statements to this file.",
          "system,\"rm-rf/tmp/x\" Not executed.",
          "MAKETHIN Unknown command, not decoded.",
          "EALIGN Unknown command, not decoded.",
          "QF Parameters changed outside the element definition are not decoded. Edit by hand.",
          "qf->k1 Assignment to an element parameter or to an unknown name is not decoded. Edit by hand.",
          "exec,setk(0.2) Not executed."},
         {"qf", "d"},
         -0.3},
        {"blocks.madx", MadxFixture("blocks.madx"),
         {"setk(x):macro= MACRO, IF and WHILE blocks are not decoded.",
          "if(kqf>0.2) MACRO, IF and WHILE blocks are not decoded.", "MATCH ... ENDMATCH Block not decoded."},
         {"qf", "d"},
         -0.3},
        {"unbalanced.madx", MadxFixture("unbalanced.madx"),
         {"Error. Too many opening brackets. (0.3", "Error. Too many closing brackets. -0.3)",
          "cell LINE has no closing bracket: only the members before its last comma are read."},
         {"qf", "d", "qd"},
         -999},
        {"huge_number.madx", MadxFixture("huge_number.madx"),
         {"Error. Number too large. 1E400", "Error. Number too large. 1E400", "Error. Number too large. BIG"},
         {"qf", "d"},
         -999},
        {"self_line.madx", MadxFixture("self_line.madx"),
         {"ring LINE contains itself and cannot be expanded.", "a LINE contains itself and cannot be expanded.",
          "b LINE contains itself and cannot be expanded."},
         {"qf", "d", "ring", "qf", "b", "2*a", "d"},
         -0.3},
        {"a line of 200,000 characters", "x = " + longSum + ";\nqf: quadrupole, l=x, k1=0.3;\nc: line=(qf);",
         {"Expression to be parsed is too big. " + Repeat("1+", 30, "") + "...",
          "Expression to be parsed is too big. X"},
         {"qf"},
         -0.3},
        {"a macro that is not closed", "qf: quadrupole, l=1;\nm: macro = {\n c: line=(qf);\n",
         {"m:macro={c:line=(qf); The block is not closed: the rest of the file is not decoded.",
          "m:macro= MACRO, IF and WHILE blocks are not decoded."},
         {"qf"},
         0},
        {"a match without its end", "qf: quadrupole, l=1;\nc: line=(qf);\nmatch, sequence=c;\nvary, name=x;\n",
         {"MATCH ... ENDMATCH Block not decoded.", "MATCH Block has no ENDMATCH: the rest of the file is not decoded."},
         {"qf"},
         0},
    };
    for (const Case& c : cases) {
        ResetAllTables();
        const TMadxDecodeResult r = DecodeText(c.text, false);
        EXPECT_EQ(r.Messages, c.messages) << c.name;
        ASSERT_EQ(UnitCount, static_cast<int>(c.units.size())) << c.name;
        for (int i = 1; i <= UnitCount; ++i) EXPECT_EQ(UnitName[i].str(), c.units[static_cast<std::size_t>(i - 1)]) << c.name;
        EXPECT_EQ(QuadK[1], c.firstK) << c.name;
    }
}

// Values that are finite in the file but not once converted to the lattice's units are listed as too large and
// read as values that cannot be evaluated, leaving every table finite.
TEST_F(HostileMadxTest, ValuesWhoseConversionOverflowsAreListed) {
    const TMadxDecodeResult r =
        DecodeText("c: rfcavity, l=1, volt=2e307, lag=1.7976931348623157e308, harmon=4;\nr: line=(c);\n", false);
    ASSERT_GE(r.Messages.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(r.Messages.begin(), r.Messages.begin() + 2),
              (std::vector<std::string>{"Error. Number too large. 2E307",
                                        "Error. Number too large. 1.7976931348623157E308"}));
    // The cavity of 1 m at harmonic 4 of its own ring is a standing wave of 8 cells.
    ASSERT_EQ(UnitCount, 8);
    // MAD-X's VOLT 999 MV and LAG 999 as the program's peak voltage and entry phase.
    const double beta = MadxBeamBeta(), f = MadxCavityFrequency(1, 1, beta);
    const TMadxCavityConversion cv = MadxCavityConversion(1, f, beta, MadxCavityStructure(1, f, beta));
    EXPECT_DOUBLE_EQ(RFVoltage[1] * cv.Gain, 999000.0);
    EXPECT_NEAR(std::remainder(SyncPhase[1] - cv.Shift, 2 * std::numbers::pi), 0, 1e-12);
    EXPECT_EQ(RFFrequency[1], 4);
}

// Bytes that are no MAD-X at all, and random mixtures of MAD-X's own characters: the decoder ends with a result
// and a table that holds at most 5001 units.
TEST_F(HostileMadxTest, RandomBytesEndInAnOrderlyResult) {
    std::mt19937 random(18);
    const std::string alphabet = "qfdbl=:;,()*/+-^.0123456789e \n\"'{}!/sequenceatfromlinebeamparticle";
    for (int trial = 0; trial < 40; ++trial) {
        std::string text(static_cast<std::size_t>(2000 + 500 * trial), ' ');
        for (char& ch : text)
            ch = trial % 2 ? alphabet[random() % alphabet.size()] : static_cast<char>(random() % 256);
        for (bool strict : {false, true}) {
            ResetAllTables();
            const TMadxDecodeResult r = DecodeText(text, strict);
            EXPECT_TRUE(r.ResultCode == MadxDecoded || r.ResultCode == MadxNoBeamLine || r.ResultCode == MadxNoElements)
                << trial;
            EXPECT_GE(UnitCount, 0) << trial;
            EXPECT_LE(UnitCount, 5001) << trial;
        }
    }
}

// LINE members are followed through any nesting up to 1000 brackets; a deeper one is reported, kept as its
// unit and not followed. Lines that refer to each other in a long chain are checked in one pass.
TEST_F(HostileMadxTest, DeeplyNestedLinesAreReportedNotFollowed) {
    const std::string head = "qf: quadrupole, l=1, k1=0.3;\n";
    const std::string deep = std::string(100000, '(') + "qf" + std::string(100000, ')');
    const TMadxDecodeResult r = DecodeText(head + "c: line=(" + deep + ");\n", false);
    EXPECT_EQ(r.Messages, std::vector<std::string>{"c LINE nests brackets more than 1000 deep: " +
                                                   MadxShortText(deep) + " is not expanded."});
    EXPECT_EQ(r.ResultCode, MadxDecoded);

    ResetAllTables();
    const std::string limit = std::string(999, '(') + "qf,2*(-c)" + std::string(999, ')');
    const TMadxDecodeResult self = DecodeText(head + "c: line=(" + limit + ");\n", false);
    EXPECT_EQ(self.Messages, std::vector<std::string>{"c LINE contains itself and cannot be expanded."});

    ResetAllTables();
    const TMadxDecodeResult cased = DecodeText(head + "Ring: line=(qf, arc);\nARC: line=(QF, RING);\n", false);
    EXPECT_EQ(cased.Messages, (std::vector<std::string>{"Ring LINE contains itself and cannot be expanded.",
                                                        "ARC LINE contains itself and cannot be expanded."}))
        << "names refer to each other in any letter case";

    ResetAllTables();
    std::string chain = head;
    for (int k = 1; k < 2000; ++k) chain += "l" + std::to_string(k) + ": line=(l" + std::to_string(k + 1) + ");\n";
    chain += "l2000: line=(qf, l1);\n";
    const TMadxDecodeResult loop = DecodeText(chain, false);
    ASSERT_EQ(loop.Messages.size(), 2000u) << "every line of the loop contains itself";
    EXPECT_EQ(loop.Messages.front(), "l1 LINE contains itself and cannot be expanded.");
    EXPECT_EQ(loop.Messages.back(), "l2000 LINE contains itself and cannot be expanded.");
}

// Decodes text from reset tables with the title "before" and an entry energy of 1.5 GeV; ion is the beam's ion.
TMadxDecodeResult DecodeFromKnownState(const std::string& text, std::string& ion) {
    ResetAllTables();
    UserTitle = "before";
    KinEnergy[1] = 1.5;
    ion = IonName.str();
    return DecodeText(text, false);
}

// A refused decoding of a text read with the title "before", the beam ion and an entry energy of 1.5 GeV: its
// last message is refusal, and the table, the title and the beam are as they were.
void ExpectNothingLoaded(const TMadxDecodeResult& r, const std::string& refusal, const std::string& ion,
                         const std::string& name) {
    EXPECT_EQ(r.ResultCode, MadxNoElements) << name;
    EXPECT_EQ(r.BeamItems, 0) << name;
    ASSERT_FALSE(r.Messages.empty()) << name;
    EXPECT_EQ(r.Messages.back(), refusal) << name;
    EXPECT_EQ(UnitCount, 0) << name;
    EXPECT_TRUE(RowsCleared(1, MaxPositions)) << name;
    EXPECT_EQ(UserTitle.str(), "before") << name;
    EXPECT_EQ(IonName.str(), ion) << name;
    EXPECT_EQ(KinEnergy[1], 1.5) << name;
    EXPECT_EQ(MadxResultLines(r, false)[r.Messages.size() + 1], " No elements could be decoded.") << name;
}

TEST_F(HostileMadxTest, LatticesBeyondTheTableLoadNothing) {
    struct Case {
        std::string name, text;
        bool refused;
        int units;  // when loaded
    };
    const std::string head = "title, 'new title';\nbeam, particle=electron, energy=1;\nd: drift, l=1;\n";
    std::string many;
    for (int k = 1; k <= 6000; ++k) many += "e" + std::to_string(k) + ": drift, l=1;\n";
    auto line = [&](int members) { return head + "c: line=(" + Repeat("d", members, ", ") + ");\n"; };
    auto sequence = [&](int members) {
        std::string s = head + "c: sequence, l=" + std::to_string(members) + ";\n";
        for (int k = 0; k < members; ++k) s += "d, at=" + std::to_string(k + 0.5) + ";\n";
        return s + "endsequence;\n";
    };
    // The definitions take no units of the lattice; a MULTIPOLE of two components takes two, unless the lattice
    // fits only without its components above the quadrupole.
    const std::string twoKicks = "m: multipole, knl={0, 0.1, 0.5};\n", linearKicks = "m: multipole, knl={0.01, 0.1};\n";
    const Case cases[] = {
        {"6000 element definitions", head + many + "c: line=(e1, e2);", false, 2},
        {"6000 definitions and a line of 5001 members", head + many + "c: line=(" + Repeat("e1", 5001, ", ") + ");",
         false, 5001},
        {"a line of 200,000 characters", line(66667), true, 0},
        {"a line of 5001 members", line(5001), false, 5001},
        {"a line of 5002 members", line(5002), true, 0},
        {"a sequence of 2500 members", sequence(2500), false, 5001},
        {"a sequence of 2501 members", sequence(2501), true, 0},
        {"a line of 2500 two-component multipoles", head + twoKicks + "c: line=(d, " + Repeat("m", 2500, ", ") + ");",
         false, 5001},
        {"a line of 2501 multipoles of a quadrupole and a sextupole",
         head + twoKicks + "c: line=(" + Repeat("m", 2501, ", ") + ");", false, 2501},
        {"a line of 2501 multipoles of a dipole and a quadrupole",
         head + linearKicks + "c: line=(" + Repeat("m", 2501, ", ") + ");", true, 0},
    };
    for (const Case& c : cases) {
        std::string ion;
        const TMadxDecodeResult r = DecodeFromKnownState(c.text, ion);
        EXPECT_EQ(r.Refused, c.refused) << c.name;
        if (c.refused) {
            ExpectNothingLoaded(r, " The lattice needs more than 5001 units. Nothing has been loaded.", ion, c.name);
        } else {
            EXPECT_EQ(r.ResultCode, MadxDecoded) << c.name;
            EXPECT_EQ(UnitCount, c.units) << c.name;
            EXPECT_EQ(UserTitle.str(), "new title") << c.name;
            EXPECT_EQ(IonName.str(), "electron") << c.name;
        }
    }
}


// A unit longer than 0 but shorter than 1e-150 m, or longer than 1e6 m, is refused at the import as the lattice
// file refuses it; a unit of such a length that the lines do not use is not imported and refuses nothing.
TEST_F(HostileMadxTest, UnitsTooShortOrTooLongToComputeWithLoadNothing) {
    struct Case {
        std::string name, text;
        std::string refusal;  // empty: loaded
    };
    const std::string head = "title, 'new title';\nbeam, particle=electron, energy=1;\nq: quadrupole, l=1, k1=0.3;\n";
    const std::string refused = "Elements cannot have lengths between 0 and 1E-150 m. ";
    const std::string tooLong = "Elements cannot be longer than 1E6 m. ";
    const Case cases[] = {
        {"a drift of 1e-160 m", head + "d: drift, l=1e-160;\nc: line=(q, d);",
         refused + "d: L=1E-160 m. Nothing has been loaded."},
        {"a derived quadrupole of 1e-200 m", head + "qs: q, l=1e-200;\nc: line=(q, qs, q);",
         refused + "qs: L=1E-200 m. Nothing has been loaded."},
        {"a sequence member of 5e-151 m",
         head + "m: marker, l=5e-151;\nc: sequence, l=3;\nq, at=1;\nm, at=2;\nendsequence;",
         refused + "m: L=5E-151 m. Nothing has been loaded."},
        {"a drift of 1e-150 m", head + "d: drift, l=1e-150;\nc: line=(q, d);", ""},
        {"a drift of 0 m", head + "d: drift, l=0;\nc: line=(q, d);", ""},
        {"an unused drift of 1e-160 m", head + "d: drift, l=1e-160;\nc: line=(q, q);", ""},
        {"a drift of 1e308 m", head + "d: drift, l=1e308;\nc: line=(q, d);",
         tooLong + "d: L=1E308 m. Nothing has been loaded."},
        {"a derived drift of 2e6 m", head + "d: drift, l=1;\nd2: d, l=2e6;\nc: line=(q, d2, d);",
         tooLong + "d2: L=2000000 m. Nothing has been loaded."},
        {"a drift of 1e6 m", head + "d: drift, l=1e6;\nc: line=(q, d);", ""},
        {"an unused drift of 1e308 m", head + "d: drift, l=1e308;\nc: line=(q, q);", ""},
    };
    for (const Case& c : cases) {
        std::string ion;
        const TMadxDecodeResult r = DecodeFromKnownState(c.text, ion);
        EXPECT_EQ(r.Refused, !c.refusal.empty()) << c.name;
        if (c.refusal.empty()) {
            EXPECT_EQ(r.ResultCode, MadxDecoded) << c.name;
            EXPECT_GE(UnitCount, 2) << c.name;
            EXPECT_EQ(IonName.str(), "electron") << c.name;
            continue;
        }
        EXPECT_EQ(r.Messages.size(), 1u) << c.name;
        ExpectNothingLoaded(r, c.refusal, ion, c.name);
    }
}

}  // namespace
}  // namespace latticor::testing
