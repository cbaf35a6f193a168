// The MAD-X variable table: immediate and deferred assignments, re-assignment, whole names without letter
// case, self-reference and the value texts after evaluation.
#include "exchange/MadxVariables.h"

#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace latticor::testing {
namespace {

struct TAssign {
    std::string name, value;
    bool deferred;
};

class MadxVariablesTest : public LatticorTest {};

TEST_F(MadxVariablesTest, FinalValuesOfAssignments) {
    struct Case {
        std::string what;
        std::vector<TAssign> table;
        std::string expression;
        double value;  // of the expression with the final values
        int err;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"earlier pairs are numbers", {{"A", "2", false}, {"B", "A*3", false}}, "B+A", 8, 0, {}},
        {"a variable is one operand", {{"A", "1+1", true}, {"B", "A*3", true}}, "B", 6, 0, {}},
        {"deferred before its variable", {{"B", "A*3", true}, {"A", "1+1", false}}, "B", 6, 0, {}},
        {"immediate with the values at its place",
         {{"S", "1", false}, {"K", "2*S", true}, {"A", "K", false}, {"S", "5", false}},
         "A*100+K", 210, 0, {}},
        {"re-assignment takes the last", {{"K", "0.3", false}, {"K", "0.35", false}}, "K", 0.35, 0, {}},
        {"a re-assignment from itself", {{"A", "1", false}, {"A", "A+1", false}}, "A", 2, 0, {}},
        {"letter case does not count", {{"Kq", "1", false}, {"kQ", "2", false}}, "KQ*1", 2, 0, {}},
        {"whole names only", {{"A", "2", false}, {"AB", "5", false}, {"C", "AB+A", false}}, "C", 7, 0, {}},
        {"dotted names", {{"k.qf", "0.5", false}, {"k.qd", "-k.qf", true}}, "K.QD", -0.5, 0, {}},
        // E of an exponent is no name, and E alone is MAD-X's constant e, which no assignment changes.
        {"an exponent is no name", {{"E", "7", false}, {"X", "1.5E-3*2", false}}, "X+E", 0.003 + std::numbers::e, 0, {}},
        {"self-reference", {{"A", "A+1", true}}, "A", 0, 9, {"Error. Variable defined through itself. A+1"}},
        {"a loop of two",
         {{"A", "B", true}, {"B", "A*2", true}},
         "A",
         0,
         9,
         {"Error. Variable defined through itself. B", "Error. Variable defined through itself. A*2"}},
        // MAD-X takes a variable that no assignment in front defines as 0.
        {"use before an immediate definition", {{"A", "B*2", false}, {"B", "1", false}}, "A", 0, 0, {}},
        {"a variable defined nowhere", {{"A", "1", false}, {"B", "A+C*2", true}}, "B", 1, 0, {}},
        {"a failure passes on", {{"A", "1/0", false}, {"B", "A+1", true}}, "B", 0, 8,
         {"Error. Division by zero. 1/0", "Error. Division by zero. A+1"}},
        {"a failed variable is not stored", {{"A", "1E400", false}}, "A", 0, 24, {"Error. Number too large. 1E400"}},
    };
    for (const Case& c : cases) {
        TMadxSymbols s;
        for (const TAssign& a : c.table) s.Add(a.name, a.value, a.deferred);
        std::vector<std::string> messages;
        s.EvaluateAll(messages);
        EXPECT_EQ(messages, c.messages) << c.what;
        double v = 0;
        int err = -1;
        s.EvaluateFinal(c.expression, v, err);
        EXPECT_EQ(err, c.err) << c.what;
        if (err == 0) {
            ExpectClose(v, c.value, 1e-14, 1e-15, c.what);
        }
    }
}

// Element attributes in expressions: their texts, as the element definitions give them, evaluated with the
// variables; an attribute that needs itself is refused.
TEST_F(MadxVariablesTest, AttributeReferencesTakeTheirDefinitionsValues) {
    const std::map<std::string, std::string> attributes = {
        {"QF->K1", "kqf*2"}, {"QF->L", "0.5"}, {"QD->K1", "-qf->k1"}, {"B->ANGLE", "twopi/ncell"},
        {"X->L", "y->l"}, {"Y->L", "x->l+1"}, {"QF->TILT", "0"}};
    auto source = [&attributes](std::string_view element, std::string_view attr, std::string& text) {
        if (element != "QF" && element != "QD" && element != "B" && element != "X" && element != "Y") return false;
        const auto it = attributes.find(std::string(element) + "->" + std::string(attr));
        text = it == attributes.end() ? "0" : it->second;
        return true;
    };
    struct Case {
        std::string expression;
        double value;
        int err;
    };
    const Case cases[] = {
        {"qf->k1", 0.6, 0},            // the deferred strength with its final value
        {"qd->k1*qf->l", -0.3, 0},     // an attribute of an attribute
        {"b->angle*ncell", 2 * Pi, 0},
        {"a", 0.6 + 0.5, 0},           // a deferred variable of attributes
        {"qf->tilt+qf->hgap", 0, 0},   // an attribute the definition does not give is 0
        {"x->l", 0, 9},                // a loop of attributes
        {"zz->l", 0, 3},               // no element of that name
    };
    TMadxSymbols s;
    s.SetAttributeSource(source);
    s.Add("kqf", "0.1", false);
    s.Add("a", "qf->k1+qf->l", true);
    s.Add("ncell", "8", false);
    s.Add("kqf", "0.3", false);
    std::vector<std::string> messages;
    s.EvaluateAll(messages);
    EXPECT_TRUE(messages.empty());
    for (const Case& c : cases) {
        double v = 0;
        int err = -1;
        s.EvaluateFinal(c.expression, v, err);
        EXPECT_EQ(err, c.err) << c.expression;
        if (err == 0) {
            ExpectClose(v, c.value, 1e-15, 1e-16, c.expression);
        }
    }
    // An immediate assignment takes the attribute with the values at its place in the file.
    TMadxSymbols t;
    t.SetAttributeSource(source);
    t.Add("kqf", "0.1", false);
    t.Add("early", "qf->k1", false);
    t.Add("kqf", "0.3", false);
    t.EvaluateAll(messages);
    double v = 0;
    int err = -1;
    t.EvaluateFinal("early", v, err);
    EXPECT_EQ(err, 0);
    ExpectClose(v, 0.2, 1e-15, 0, "the attribute where the assignment stands");
}

TEST_F(MadxVariablesTest, ValueTextsAndLookup) {
    TMadxSymbols s;
    s.Add("KQF", "0.3*2", true);
    s.Add("bad", "x+", false);
    s.Add("third", "1/3", false);
    std::vector<std::string> messages;
    s.EvaluateAll(messages);
    EXPECT_EQ(s.Count(), 3);
    EXPECT_EQ(s.Name(1), "bad");
    EXPECT_EQ(s.ValueText(0), "0.6");
    EXPECT_EQ(s.ValueText(1), "x+") << "a failed value keeps its text";
    EXPECT_EQ(s.ValueText(2), "0.333333333333333") << "15 significant digits";
    EXPECT_TRUE(s.Deferred(0));
    EXPECT_EQ(s.Error(1), 5) << "x, which nothing defines, is 0; the text ends in a sign";
    double v = 0;
    int err = 0;
    EXPECT_TRUE(s.FinalValue("THIRD", v, err));
    EXPECT_EQ(v, 1.0 / 3.0) << "values keep full precision";
    EXPECT_FALSE(s.FinalValue("NONE", v, err));
}

}  // namespace
}  // namespace latticor::testing
