// Cutting MAD-X text into statements and statements into their parts, and the numeric token reader.
#include "exchange/MadxStatements.h"

#include <string>
#include <vector>

#include "ExchangeTestSupport.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// The tests go from the whole text to its pieces: ScannedStatements removes comments and white
// space, and the functions that take a statement apart are then given such compact texts, which is
// why their inputs below contain no blanks.
class MadxStatementsTest : public LatticorTest {};

// NextToken changes both arguments: it skips characters that cannot belong to a number, moves the
// following run into token and leaves the rest in s. "KEY 12" loses its K, gives "E" and leaves "Y
// 12"; a text without number characters is used up and gives an empty token.
TEST_F(MadxStatementsTest, NextTokenTakesTheFirstRunOfNumberCharacters) {
    struct Case {
        std::string s, token, rest;
    };
    const Case cases[] = {
        {"  =1.5E-3, x", "1.5E-3", ", x"},
        {"  12.5  3.0", "12.5", "  3.0"},
        {"$12 rest", "$12", " rest"},
        {"L=-0.5;", "-0.5", ";"},
        {"KEY 12", "E", "Y 12"},  // E and e are number characters wherever they stand
        {"abc", "", ""},
        {"", "", ""},
        {"7", "7", ""},
    };
    for (const Case& c : cases) {
        // The token starts as "x" so that the cases expecting an empty one fail if NextToken
        // leaves its old content in place.
        std::string s = c.s, token = "x";
        NextToken(s, token);
        EXPECT_EQ(token, c.token) << c.s;
        EXPECT_EQ(s, c.rest) << c.s;
    }
}

TEST_F(MadxStatementsTest, GatheringStatements) {
    struct Case {
        std::string text;
        std::vector<std::string> statements;  // the texts without white space
        std::vector<std::string> messages;
    };
    // A semicolon ends a statement only outside quotes, comments and braces, so a macro or an IF
    // with its block is one statement, and empty statements are dropped. CONST and REAL in front
    // of an assignment are removed as whole words only: "constant = 3" keeps its name. A blank
    // becomes a comma where a name with = or := follows a finished value: "l = 1 k1 := 0.3 * 2"
    // gives "l=1,k1:=0.3*2".
    const Case cases[] = {
        {"a = 1; b = 2;\n", {"a=1", "b=2"}, {}},
        {"title, \"x;y!z\";", {"title,\"x;y!z\""}, {}},
        {"qf: quadrupole, l=0.5, ! comment ; here\n  k1=0.3;", {"qf:quadrupole,l=0.5,k1=0.3"}, {}},
        {"/* a */ b=1; /* c\n d=2; */ e=3;", {"b=1", "e=3"}, {}},
        {"// x=1;\n! y=2;\nz=3; // w=4;", {"z=3"}, {}},
        {"const real a = 1;\nREAL b := 2;\nconstant = 3;", {"a=1", "b:=2", "constant=3"}, {}},
        {"qf:\tquadrupole,\tl=1;\r\nx = 1", {"qf:quadrupole,l=1", "x=1"}, {}},
        {";\n\n  ;\nx=1;", {"x=1"}, {}},
        {"m(a): macro = {\n  x = a; twiss;\n};\ny = 2;", {"m(a):macro={x=a;twiss;}", "y=2"}, {}},
        {"if (x > 1) {\n  y = 2;\n}\nelse { y = 3; }\nqf: quadrupole, l=1;",
         {"if(x>1){y=2;}", "else{y=3;}", "qf:quadrupole,l=1"}, {}},
        {"knl = {1, 2};", {"knl={1,2}"}, {}},
        // An "&" at the end of a line marks a continuation and is dropped.
        {"cell: line=(a, &\n b, & ! c\n c &\n);", {"cell:line=(a,b,c)"}, {}},
        {"x = 1 &\n + 2;", {"x=1+2"}, {}},
        // An attribute behind a blank instead of a comma gets its comma; blanks inside expressions, brackets
        // and quotes do not.
        {"end: marker at=12.5;", {"end:marker,at=12.5"}, {}},
        {"qf: quadrupole l = 1 k1 := 0.3 * 2;", {"qf:quadrupole,l=1,k1:=0.3*2"}, {}},
        {"s: sequence, l = circ refer = entry;", {"s:sequence,l=circ,refer=entry"}, {}},
        {"m: marker\n  at = 2;", {"m:marker,at=2"}, {}},
        {"x = a  * b; y = (a b = 1);", {"x=a*b", "y=(ab=1)"}, {}},
        {"print, text=\"a b=c\";", {"print,text=\"ab=c\""}, {}},
        {"qf: quadrupole, l=1, k1 = 0.3;", {"qf:quadrupole,l=1,k1=0.3"}, {}},
        {"qf: quadrupole, l=f(a) k1=2;", {"qf:quadrupole,l=f(a),k1=2"}, {}},
        // Runs of mixed blanks in front, inside and behind; inside quotes too.
        {"\t x \t=\v1 \r;  y=\"a \t b\"\f;z", {"x=1", "y=\"ab\"", "z"}, {}},
        // Bytes beyond ASCII are characters like any other.
        {"c\xc3\xa9ll: marker at=1; x=\xff;", {"c\xc3\xa9ll:marker,at=1", "x=\xff"}, {}},
        {"x = 1;\n/* never closed\ny = 2;", {"x=1"},
         {"A comment opened by /* is not closed: the rest of the file is a comment."}},
        {"while (x < 2) {\n x = x + 1;\n", {"while(x<2){x=x+1;"},
         {"while(x<2){x=x+1; The block is not closed: the rest of the file is not decoded."}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> messages;
        std::vector<std::string> texts;
        for (const TScannedStatement& st : ScannedStatements(c.text, messages)) texts.push_back(st.Text);
        EXPECT_EQ(texts, c.statements) << c.text;
        EXPECT_EQ(messages, c.messages) << c.text;
    }
    // Text has lost the blanks even inside quotes, so a title can be taken only from Raw, which
    // keeps letter case and blanks and ends in front of the semicolon.
    std::vector<std::string> messages;
    const std::vector<TScannedStatement> s = ScannedStatements("TITLE, \"A  ring\" ;\nx=1", messages);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].Raw, "TITLE, \"A  ring\" ");
    EXPECT_TRUE(s[0].Closed);
    // The last statement ended with the file instead of a semicolon; it is still returned, and
    // Closed tells the difference.
    EXPECT_FALSE(s[1].Closed);
}

TEST_F(MadxStatementsTest, PartsOfAStatement) {
    // The items are views into the text that was split, so that text must outlive them. Commas
    // inside brackets, braces or quotes do not separate, and a comma at the end gives an empty
    // last item.
    const std::vector<std::string_view> items = {"a", "b=(1,2)", "c=\"x,y\"", "{d,e}", ""};
    EXPECT_EQ(SplitMadxItems("a,b=(1,2),c=\"x,y\",{d,e},"), items);
    // A bracket that is never closed hides each comma behind it, so the whole text stays one item.
    const std::vector<std::string_view> open = {"l=(0.5,k1=0.3"};
    EXPECT_EQ(SplitMadxItems("l=(0.5,k1=0.3"), open);

    // The key is put into capitals for comparison while the value keeps its letters; := in place
    // of = sets Deferred.
    TMadxAttribute a = ParseMadxAttribute("k1:=kqf*2");
    EXPECT_EQ(a.Key, "K1");
    EXPECT_EQ(a.Value, "kqf*2");
    EXPECT_TRUE(a.Deferred);
    // Without an equals sign there is no key, and the whole text becomes the value, as for a flag
    // such as T2.
    a = ParseMadxAttribute("T2");
    EXPECT_EQ(a.Key, "");
    EXPECT_EQ(a.Value, "T2");

    // Returns the index of the colon behind a label, or npos. The comma within the brackets of
    // "m(a,b):" is passed over, giving 6, but a colon that belongs to := or stands behind an
    // equals sign marks no label.
    EXPECT_EQ(MadxLabelColon("qf:quadrupole"), 2u);
    EXPECT_EQ(MadxLabelColon("m(a,b):macro={"), 6u);
    EXPECT_EQ(MadxLabelColon("a:=1"), std::string::npos);
    EXPECT_EQ(MadxLabelColon("x=a:b"), std::string::npos);
    EXPECT_EQ(MadxLabelColon("qf,at=2"), std::string::npos);

    // The command word ends at the first quote or comma and is returned in capitals.
    EXPECT_EQ(MadxCommandWord("title\"x\""), "TITLE");
    EXPECT_EQ(MadxCommandWord("use,sequence=a"), "USE");
    EXPECT_EQ(MadxShortText(std::string(50, 'a')), std::string(40, 'a') + "...");
    EXPECT_EQ(MadxUnquote("'proton'"), "proton");
    // Quotes are removed only as a matching pair; a text that opens with one kind and closes with
    // the other is returned unchanged.
    EXPECT_EQ(MadxUnquote("\"x'"), "\"x'");
}

}  // namespace
}  // namespace latticor::testing
