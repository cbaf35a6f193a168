// The MAD-X expression evaluator: values and precedence, every error code with its message and quoting, the
// limits of the token list, and the names an expression refers to.
#include "exchange/MXParser.h"

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// Variables of the cases: A = 2, B = -3, K.QF = 0.25, the attribute QF->K1 = 0.3, NOVALUE fails with code 13.
bool Lookup(std::string_view name, double& v, int& err) {
    static const std::map<std::string, double, std::less<>> values = {{"A", 2.0}, {"B", -3.0}, {"K.QF", 0.25},
                                                                       {"SQRT16", 7.0}, {"QF->K1", 0.3}};
    if (name == "NOVALUE") {
        err = 13;
        return true;
    }
    const auto it = values.find(name);
    if (it == values.end()) return false;
    v = it->second;
    err = 0;
    return true;
}

std::string Repeat(const std::string& s, int n, const std::string& sep) {
    std::string r;
    for (int k = 0; k < n; ++k) r += (k ? sep : "") + s;
    return r;
}

class MXParserTest : public LatticorTest {};

TEST_F(MXParserTest, ValuesFollowPrecedenceAndFunctions) {
    struct Case {
        std::string text;
        double value;
    };
    const Case cases[] = {
        {"0.25", 0.25},
        {"-1.5E-3", -1.5e-3},
        {"2PI", 2 * Pi},
        {"2(3+1)", 8},
        {"2SIN(0)", 0},
        {"SQRT(16)", 4},
        {"SQRT4*9", 6},        // a function without a bracket takes everything up to the next sign
        {"SQRT4*9+1", 7},
        {"SQRT4*(1+2)", std::sqrt(12.0)},  // a sign inside a bracket does not end the argument
        {"2^3+1", 9},
        {"2^3*2", 16},         // "^" takes the next operand only
        {"(2^3)*(1+1)", 16},
        {"(1+1)^3", 8},
        {"2^-3", 0.125},
        {"2^3^2", 512},
        {"-2^2", -4},
        {"2^SQRT(4)*3", 12},
        {"2*(3)^2", 18},
        {"(2)^SIN(PI/2)", 2},
        {"2^(1+1)*3", 12},
        {"SQRT(2)^2+1", 3},
        {"-(1+1)^2", -4},
        {"SIN(0.5)^2", std::sin(0.5) * std::sin(0.5)},
        {"3*1.5E2", 450},
        {"1.5e-3*2", 3e-3},
        {"2E+1+0", 20},
        {"1.5d3", 1500},  // Fortran's exponent, as MAD-X reads it
        {"2D-1*A", 0.4},
        {"--3", 3},
        {"2+-3", -1},
        {"2*-3", -6},
        {"2/-4", -0.5},
        {"2---3", -1},
        {"1-2-3", -4},
        {"8/2/2", 2},
        {"1+2*3", 7},
        {"[1+2]*{3}", 9},
        {"LOG10(100)", 2},
        {"LOG(EXP(2))", 2},
        {"ABS(-2.5)", 2.5},
        {"SQR3", 9},
        {"ATAN(1)*4", Pi},
        {"ASIN(1)", Pi / 2},
        {"ACOS(-1)", Pi},
        {"TANH(0)+COSH(0)+SINH(0)", 1},
        {"TAN(PI/4)", 1},
        {"SINPI", std::sin(Pi)},
        {"TWOPI/4", Pi / 2},
        {"90*RADDEG", Pi / 2},
        {"PI*DEGRAD", 180},
        {"a*3", 6},
        {"A^B", 0.125},        // a variable stands for its value as one operand
        {"2*B", -6},
        {"k.qf*4", 1},
        {"sqrt16", 7},         // a whole name is a name before it is a function and a number
        {"SQRT9", 3},
        // MAD-X's constants with MAD-X's values; E alone is e, after a number the exponent letter.
        {"CLIGHT*1E-9", 0.299792458},
        {"pmass", 0.93827208816},
        {"EMASS*1000", 0.51099895},
        {"E", std::numbers::e},
        {"2*e-1E1", 2 * std::numbers::e - 10},
        {"LOG(E)", 1},
        {"MUMASS+NMASS+UMASS", 0.1056583755 + 0.93956542052 + 0.93149410242},
        {"QELECT*1E19+HBAR*1E25+ERAD*1E15", 1.602176634 + 6.582119569 + 2.8179403262},
        {"PRAD/ERAD*PMASS/EMASS", 1},
        {"AMU0/PI", 4e-7},
        // Element attributes: one name each.
        {"qf->k1*2", 0.6},
        {"-QF->K1", -0.3},
        {"A-QF->K1", 1.7},
    };
    for (const Case& c : cases) {
        double v = 0;
        int err = -1;
        EvaluateMadxExpression(c.text, v, err, Lookup);
        EXPECT_EQ(err, 0) << c.text;
        ExpectClose(v, c.value, 1e-14, 1e-15, c.text + ": exact to rounding");
    }
}

TEST_F(MXParserTest, ErrorsGiveTheirCodeAndQuoteTheText) {
    struct Case {
        std::string text;
        int err;
        std::string message;
    };
    const Case cases[] = {
        {"", 2, "Error. Empty input string."},
        {"KQF", 3, "Error. Unrecognised tokens in string. KQF"},
        {"kqf*2", 3, "Error. Unrecognised tokens in string. KQF*2"},
        {"2,5", 3, "Error. Unrecognised tokens in string. 2,5"},
        {"(SIN)", 4, "Error. Closing bracket in place of opening bracket."},
        {")1+2(", 4, "Error. Closing bracket in place of opening bracket."},
        {"2*/3", 5, "Syntax error."},
        {"^(2)", 5, "Syntax error."},
        {"(1)(2)", 5, "Syntax error."},
        {"SIN", 5, "Syntax error."},
        {"((1)", 6, "Error. Too many opening brackets."},
        {"(1))", 7, "Error. Too many closing brackets."},
        {"1/0", 8, "Error. Division by zero. 1/0"},
        {"1/(2-2)", 8, "Error. Division by zero. 1/(2-2)"},
        {"2**3", 10, "Error. Double **. 2**3"},
        {"2//3", 11, "Error. Double //. 2//3"},
        {"1.2.3", 13, "String to float point number conversion error."},
        {"NOVALUE+1", 13, "String to float point number conversion error."},
        {"()", 14, "Empty set of brackets."},
        {"SQRT-4", 14, "Empty set of brackets."},
        {"(*2)", 15, "Error. * or / found directly after opening bracket."},
        {"SQRT(-1)", 16, "Error. Square root found with a negative argument."},
        {"LOG(0)", 17, "Error. Logarithm found with argument <= 0."},
        {"LOG10(0)", 17, "Error. Logarithm found with argument <= 0."},
        {"TAN(PI/2)", 19, "Tan function is approaching infinity."},
        {Repeat("1", 31, "+"), 20, "Expression to be parsed is too big."},
        {Repeat("2PI", 20, "+"), 20, "Expression to be parsed is too big."},  // 59 tokens, 79 with the "*"s
        {"ASIN(2)", 21, "Augument of ARCSIN must be in range -1 to +1."},
        {"ACOS(-2)", 22, "Augument of ARCCOS must be in range -1 to +1."},
        {"1E400", 24, "Error. Number too large. 1E400"},
        {"1E200*1E200", 24, "Error. Number too large. 1E200*1E200"},
        {"COSH(1000)", 24, "Error. Number too large. COSH(1000)"},
        {"10^400", 24, "Error. Number too large. 10^400"},
        {"2E", 25, "Scientific notation. Exponent missing. 2E"},
        {"2E*3", 25, "Scientific notation. Exponent missing. 2E*3"},
        {"2D", 25, "Scientific notation. Exponent missing. 2D"},
        {"(-8)^(1/3)", 31, "Cannot calculate a negative base raised to a fractional power."},
        {"EXP(701)", 32, "Overflow/underflow in exponential function."},
        {"1..5E3", 34, "Cannot read number."},
        {"1E2.5", 35, "Scientific notation. Exponent cannot be fractional."},
        {"qd->k1", 3, "Error. Unrecognised tokens in string. QD->K1"},
        {"qf->", 3, "Error. Unrecognised tokens in string. QF->"},
    };
    for (const Case& c : cases) {
        double v = 0;
        int err = 0;
        EvaluateMadxExpression(c.text, v, err, Lookup);
        EXPECT_EQ(err, c.err) << c.text;
        EXPECT_EQ(MadxParserMessageText(err), c.message) << c.text;
    }
    // Sixty tokens are still read.
    double v = 0;
    int err = 0;
    EvaluateMadxExpression("-" + Repeat("1", 30, "+"), v, err, Lookup);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(v, 28.0);
}

TEST_F(MXParserTest, MessageTableAndFailingTextBuffer) {
    const std::map<int, std::string> texts = {
        {12, "Error. Multiplication error."},
        {18, "Array variables need a positive, non-zero index."},
        {23, "Augument of ARCTANH must be in range -1 to +1."},
        {26, "Array variables need integer arguments."},
        {27, "Error. The argument of ARCCOSH must be >= 1."},
    };
    for (const auto& [code, text] : texts) EXPECT_EQ(MadxParserMessageText(code), text) << code;
    for (int code : {0, 1, 28, 30, 33, 36, 999}) EXPECT_EQ(MadxParserMessageText(code), "Undefined error.") << code;

    std::vector<std::string> messages = {"first"};
    double v = 0;
    int err = 0;
    const std::string longText = "q" + std::string(400, 'x');
    EvaluateMadxExpression(longText, v, err, Lookup);
    ASSERT_EQ(err, 3);
    EXPECT_EQ(CellTextBuffer, "Q" + std::string(254, 'X'));
    MadxParserMessage(messages, err);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Error. Unrecognised tokens in string. Q" + std::string(254, 'X'));
    // A success leaves the buffer alone; a variable's own failure is reported with the referring text.
    EvaluateMadxExpression("1+1", v, err, Lookup);
    EXPECT_EQ(CellTextBuffer, "Q" + std::string(254, 'X'));
    EvaluateMadxExpression("a*novalue", v, err, Lookup);
    EXPECT_EQ(err, 13);
    EXPECT_EQ(CellTextBuffer, "A*NOVALUE");
    // The reader's list names the expression of every error, once.
    EXPECT_EQ(MadxListedMessageText(err), "String to float point number conversion error. A*NOVALUE");
    EvaluateMadxExpression("2**3", v, err, Lookup);
    EXPECT_EQ(MadxListedMessageText(err), "Error. Double **. 2**3");
    const std::string longSqrt = "SQRT(-1)+1." + std::string(53, '0');
    EvaluateMadxExpression(longSqrt, v, err, Lookup);
    EXPECT_EQ(MadxListedMessageText(err),
              "Error. Square root found with a negative argument. " + longSqrt.substr(0, 60) + "...");
}

TEST_F(MXParserTest, NamesOfAnExpression) {
    const std::vector<std::string> expected = {"K.QF", "B_1", "LQ"};
    EXPECT_EQ(MadxExpressionNames("k.qf*2+SQRT(b_1)+1E3+1.5e-2*PI+TWOPI-lq+K.QF+log10(2)"), expected);
    EXPECT_TRUE(MadxExpressionNames("2.5E-3*(1+SIN(PI))").empty());
    EXPECT_EQ(MadxExpressionNames("2.5D-3*D1"), std::vector<std::string>{"D1"}) << "D1 after a number is its exponent";
    // An element attribute is no variable; constants are none either.
    EXPECT_EQ(MadxExpressionNames("qf->k1*kq+E*CLIGHT-b1->angle"), std::vector<std::string>{"KQ"});
    const std::vector<std::string> references = {"QF->K1", "B1->ANGLE"};
    EXPECT_EQ(MadxExpressionReferences("qf->k1*kq+E*CLIGHT-b1->angle+QF->K1"), references);
    EXPECT_TRUE(MadxExpressionReferences("a-b>c").empty());
}

}  // namespace
}  // namespace latticor::testing
