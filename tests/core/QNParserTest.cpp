// Expression evaluator: precedence quirks, functions, PI, lattice variables and every numbered error.
#include "core/QNParser.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/DebugWatches.h"
#include "core/Globals.h"
#include "platform/MessageBox.h"
#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

// Feeds expression texts to EvaluateExpression and checks what comes back through its three
// arguments: the text, which is rewritten in place, the value and the error code. Before each test
// the fixture puts known numbers into a few lattice arrays, so that array variables such as BX(12)
// have something to read, and routes message boxes into a list. The tests then cover accepted
// expressions, the rewriting of the text, and refused expressions with the message looked up from
// their code.
class QNParserTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        // Most of these feed a case below: L(3) reads 2.25, so SQRT(L(3))/2 is 1.5/2 = 0.75, and
        // 2*BX(12)+0.5 is 15.5. An array entry left out here is expected to read as zero, as K(4)
        // is.
        UnitLength[3] = 2.25;
        BetaX[12] = 7.5;
        BetaX[5] = 3.0;
        QuadK[2] = -1.5;
        HalfGap[4] = 0.04;
        DispPrimeZ[1] = 0.125;
        // The handler records the box and answers at once, so a box raised during a test shows up
        // in shown_ and can be asserted on.
        SetMessageBoxHandler([this](std::string_view text, std::string_view caption, unsigned) {
            shown_.push_back(std::string(caption) + ": " + std::string(text));
            return IDOK;
        });
    }
    std::vector<std::string> shown_;
};

TEST_F(QNParserTest, ValuesFollowThePrecedenceRules) {
    const double pi = std::numbers::pi;
    struct Case {
        const char* text;
        double value;
    };
    // Powers group from the right, so 2^3^2 is 2^9 = 512, while division groups from the left, so
    // 8/2/2 is 2. The minus sign binds less tightly than the power, hence -2^2 = -4. A function
    // without brackets takes the whole product after it: SIN2*3 is the sine of 6, yet sqrt 16 + 1
    // stops at the plus and gives 5.
    const Case cases[] = {
        {"  = 1.5e3 ", 1500.0},
        {"-2.5", -2.5},
        {"2PI", 2 * pi},
        {"PI2", 2 * pi},
        {"pi", pi},
        {"pI*2", 2 * pi},
        {"1.5E3*2", 3000.0},
        {"2E-1+0", 0.2},
        {"2E+1+0", 20.0},
        {"1+2e1", 21.0},
        {"2^3^2", 512.0},
        {"2^3*2", 64.0},
        {"2^3+1", 9.0},
        {"-2^2", -4.0},
        {"-(3)", -3.0},
        {"(1+1)^2", 4.0},
        {"1+2*3", 7.0},
        {"8/2/2", 2.0},
        {"2*3/4", 1.5},
        {"1-2-3", -4.0},
        {"SIN2*3", std::sin(6.0)},
        {"SQR3", 9.0},
        {"SQRT(16)+1", 5.0},
        {"sqrt 16 + 1", 5.0},
        {"[1+2]*{3}", 9.0},
        {"2(3+1)", 8.0},
        {"2SIN(1)", 2 * std::sin(1.0)},
        {"(1+2)(3+4)", 21.0},
        {"(2)BX(5)", 6.0},
        {"2*BX(12)+0.5", 15.5},
        {"SQRT(L(3))/2", 0.75},
        {"L3", 2.25},
        {"K2+1", -0.5},
        {"K2*2", 0.0},  // the bare index reaches to the next + or -: K(4)
        {"HG(4)", 0.04},
        {"DDZ(1)", 0.125},
        {"SINPI", 0.0},
        {"COS(PI)", -1.0},
        {"TAN(PI/4)", 1.0},
        {"LOG(1000)", 3.0},
        {"LN(EXP(2))", 2.0},
        {"ARCTAN(1)*4", pi},
        {"ARCSIN(1)", pi / 2},
        {"ARCCOS(-1)", pi},
        {"SINH(1)", std::sinh(1.0)},
        {"COSH(0)", 1.0},
        {"TANH(0.5)", std::tanh(0.5)},
        {"ARCTANH(0.5)", std::atanh(0.5)},
        {"ARCSINH(1)", std::asinh(1.0)},
        {"ARCCOSH(2)", std::acosh(2.0)},
        {"(-8)^(1/3*3)", -8.0},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // No case expects -12345 or the code -1, so an output that the call leaves unwritten fails
        // the checks.
        double v = -12345;
        int code = -1;
        EvaluateExpression(text, v, code);
        EXPECT_EQ(code, 0) << c.text;
        // SINPI expects exactly 0, but the sine of the double nearest to pi is about 1.2e-16, so
        // the comparison needs a small allowance that does not scale with the expected value.
        ExpectClose(v, c.value, 1e-14, 1e-15, std::string(c.text) + ": double rounding only");
    }
    EXPECT_TRUE(shown_.empty());
}

TEST_F(QNParserTest, TextLosesBlanksAndTheLeadingEqualsSign) {
    std::string text = " = 2 * 3 ";
    double v = 0;
    int code = -1;
    EvaluateExpression(text, v, code);
    EXPECT_EQ(text, "2*3");
    EXPECT_EQ(v, 6.0);
    EXPECT_EQ(DebugString2, "2*3");
    // An implied multiplication becomes a token of its own, which is how 2PI and 2(3+1) come to be
    // products.
    text = "2PI";
    EvaluateExpression(text, v, code);
    EXPECT_EQ(DebugString2, "2*PI") << "the tokens after the preparation";
}

TEST_F(QNParserTest, EveryErrorHasItsMessageForTheDialogToShow) {
    struct Case {
        std::string text;
        int code;
        const char* message;
    };
    const std::string sixtyOne = [] {
        std::string s = "1";
        for (int k = 0; k < 30; ++k) s += "+1";
        return s;
    }();
    // Twenty bracket pairs are only 60 characters, one fewer than the text above, but the 19
    // implied multiplications between them bring the total to 79.
    const std::string growsTooBig = [] {
        std::string s = "(1)";
        for (int k = 0; k < 19; ++k) s += "(1)";
        return s;
    }();
    // Several neighbours differ by where the failure is met. 1E999 does not fit a double when read
    // (13), while 1E300*1E300 has two readable factors and fails on the product (29). SQRT-4 has
    // an empty argument because a bare argument ends at the minus (14), whereas SQRT(-4) reaches
    // the root itself (16). EXP(701) would still fit a double, at about 1e304, so code 32 comes
    // from a tighter limit than the number type's.
    const Case cases[] = {
        {"   ", 2, "Error. Empty input string."},
        {"=", 2, "Error. Empty input string."},
        {"X", 3, "Error. Unrecognised tokens in string."},
        {"1,5", 3, "Error. Unrecognised tokens in string."},
        {"1\t+2", 3, "Error. Unrecognised tokens in string."},
        {"SIN)(", 4, "Error. Closing bracket in place of opening bracket."},
        {"SIN*2", 5, "Syntax error."},
        {"2*-3", 5, "Syntax error."},
        {"2+", 5, "Syntax error."},
        {"1)+(2", 5, "Syntax error."},
        {"E(2)", 5, "Syntax error."},
        {"((1)", 6, "Error. Too many opening brackets."},
        {"(1))", 7, "Error. Too many closing brackets."},
        {"1++2", 8, "Error. Double ++."},
        {"1--2", 9, "Error. Double --."},
        {"2**3", 10, "Error. Double **."},
        {"2//3", 11, "Error. Double //."},
        {"1.2.3+1", 13, "String to float point number conversion error."},
        {"1E999+1", 13, "String to float point number conversion error."},
        {"()", 14, "Empty set of brackets."},
        {"SQRT-4", 14, "Empty set of brackets."},
        {"(*2)", 15, "Error. * or / found directly after opening bracket."},
        {"(/2)", 15, "Error. * or / found directly after opening bracket."},
        {"SQRT(-4)", 16, "Error. Square root found with a negative argument."},
        {"LOG(0)", 17, "Error. Logarithm found with argument <= 0."},
        {"LN(-1)", 17, "Error. Logarithm found with argument <= 0."},
        {"BX(0)", 18, "Array variables need a positive, non-zero index."},
        {"TAN(PI/2)", 19, "Tan function is approaching infinity."},
        {sixtyOne, 20, "Expression to be parsed is too big."},
        {growsTooBig, 20, "Expression to be parsed is too big."},
        {"ARCSIN(2)", 21, "Augument of ARCSIN must be in range -1 to +1."},
        {"ARCCOS(-1.5)", 22, "Augument of ARCCOS must be in range -1 to +1."},
        {"ARCTANH(2)", 23, "Augument of ARCTANH must be in range -1 to +1."},
        {"ARCTANH(1)", 23, "Augument of ARCTANH must be in range -1 to +1."},
        {"2E*3", 25, "Scientific notation. Exponent missing."},
        {"1/0", 28, "Error. Division by zero."},
        {"1E300*1E300", 29, "Error. Number too large."},
        {"SQR(1E200)", 29, "Error. Number too large."},
        {"BX(1.5)", 26, "Array variables need integer arguments."},
        {"ARCCOSH(0.5)", 27, "Error. The argument of ARCCOSH must be >= 1."},
        {"(-8)^(1/3)", 31, "Cannot calculate a negative base raised to a fractional power."},
        {"EXP(701)", 32, "Overflow/underflow in exponential function."},
        {"10^400", 32, "Overflow/underflow in exponential function."},
        {"1.2.3E4", 34, "Cannot read number."},
        {"2E1.5", 35, "Scientific notation. Exponent cannot be fractional."},
        {"BX(5004)", 1003, "Index out of range of lattice."},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that a box raised by one expression is not blamed on those
        // after it.
        shown_.clear();
        std::string text = c.text;
        double v = 0;
        int code = -1;
        EvaluateExpression(text, v, code);
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_TRUE(shown_.empty()) << "the dialog that asked shows it, naming its field: " << c.text;
        EXPECT_EQ(ExpressionErrorText(code), c.message) << c.text;
    }
    // Guards the builder above: one digit plus thirty two-character additions.
    EXPECT_EQ(sixtyOne.size(), 61u);
}

}  // namespace
}  // namespace latticor::testing
