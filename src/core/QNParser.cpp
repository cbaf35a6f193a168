// Expression evaluator. The text is split into tokens, prepared (exponents merged, implicit products and the
// brackets of bare function arguments inserted), and reduced bracket by bracket from the innermost one.
#include "core/QNParser.h"

#include <cmath>
#include <numbers>
#include <string_view>

#include "core/DebugWatches.h"
#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/TextFileIO.h"

namespace latticor {

namespace {

enum Kind : int {
    KNumber = 0, KPlus = 1, KMinus = 2, KTimes = 3, KDivide = 4, KOpen = 5, KClose = 6, KPower = 7,
    KSqr = 8, KSqrt = 9, KPi = 10, KSin = 11, KCos = 12, KTan = 13, KLog = 14, KLn = 15, KExp = 16, KArcTan = 17,
    KArcSin = 18, KArcCos = 19, KSinh = 20, KCosh = 21, KTanh = 22, KArcTanh = 23, KArcSinh = 24, KArcCosh = 25,
    KExponentMark = 40
};

constexpr int MaxTokens = 60;
constexpr int MaxTokenText = 60;
constexpr int CodeIndexTooLarge = 1003;
// A quotient by zero, and a product, sum or square beyond the range of real numbers.
constexpr int CodeDivisionByZero = 28;
constexpr int CodeTooLarge = 29;

struct Token {
    int kind = 0;
    std::string text;
    double value = 0;
};

// A token list of the evaluator's fixed capacity, 1-based.
struct TokenList {
    Table<Token, 1, MaxTokens> t;
    int count = 0;

    Token& operator[](int i) { return t[i]; }
    void Clear() { count = 0; }
};

// The token list and the bracket work list live for the whole run and are rebuilt by every call.
TokenList Tokens;
TokenList Work;

struct EvalError {
    int code;
};
[[noreturn]] void Fail(int code) { throw EvalError{code}; }

bool IsFunction(int k) { return k >= KSqr && k <= KArcCosh && k != KPi; }
bool IsArrayVariable(int k) { return (k >= 30 && k <= 38) || (k >= 41 && k <= 52); }
bool IsOperator(int k) { return k >= KPlus && k <= KDivide; }

Token MakeToken(int kind, std::string text, double value = 0) {
    if (static_cast<int>(text.size()) > MaxTokenText) Fail(20);
    return Token{kind, std::move(text), value};
}

// Opens a gap of n entries at position pos, moving the rest up.
void InsertTokens(TokenList& list, int pos, int n) {
    if (list.count + n > MaxTokens) Fail(20);
    for (int j = list.count; j >= pos; --j) list[j + n] = list[j];
    list.count += n;
}

// Removes n entries at position pos, moving the rest down.
void DeleteTokens(TokenList& list, int pos, int n) {
    for (int j = pos; j + n <= list.count; ++j) list[j] = list[j + n];
    list.count -= n;
}

void Append(TokenList& list, Token tok) {
    if (list.count >= MaxTokens) Fail(20);
    list[++list.count] = std::move(tok);
}

struct Word {
    std::string_view name;
    int kind;
};
constexpr Word Words[] = {
    {"SQR", KSqr},      {"SQRT", KSqrt},       {"PI", KPi},           {"SIN", KSin},       {"COS", KCos},
    {"TAN", KTan},      {"LOG", KLog},         {"LN", KLn},           {"EXP", KExp},       {"ARCTAN", KArcTan},
    {"ARCSIN", KArcSin}, {"ARCCOS", KArcCos},  {"SINH", KSinh},       {"COSH", KCosh},     {"TANH", KTanh},
    {"ARCTANH", KArcTanh}, {"ARCSINH", KArcSinh}, {"ARCCOSH", KArcCosh}, {"E", KExponentMark}, {"L", 30},
    {"BX", 31},         {"BZ", 32},            {"AX", 33},            {"AZ", 34},          {"DX", 35},
    {"DZ", 36},         {"DDX", 37},           {"DDZ", 38},           {"THEX", 41},        {"THEZ", 42},
    {"ETHEX", 43},      {"ETHEZ", 44},         {"ANGA", 45},          {"ANGB", 46},        {"K", 47},
    {"KK", 48},         {"EK", 49},            {"KS", 50},            {"BS", 51},          {"HG", 52}};

// The table an array variable reads.
const PosTable& VariableTable(int kind) {
    switch (kind) {
        case 30: return UnitLength;
        case 31: return BetaX;
        case 32: return BetaZ;
        case 33: return AlphaX;
        case 34: return AlphaZ;
        case 35: return DispX;
        case 36: return DispZ;
        case 37: return DispPrimeX;
        case 38: return DispPrimeZ;
        case 41: return BendAngleX;
        case 42: return BendAngleZ;
        case 43: return EBendAngleX;
        case 44: return EBendAngleZ;
        case 45: return EdgeAngle1;
        case 46: return EdgeAngle2;
        case 47: return QuadK;
        case 48: return SextK;
        case 49: return EQuadK;
        case 50: return SkewQuadK;
        case 51: return SolenoidK;
        default: return HalfGap;
    }
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigitOrPoint(char c) { return (c >= '0' && c <= '9') || c == '.'; }

void TokenizeExpression(const std::string& s) {
    Tokens.Clear();
    std::size_t i = 0;
    while (i < s.size()) {
        if (Tokens.count == MaxTokens) Fail(20);
        const char c = s[i];
        switch (c) {
            case '+': Append(Tokens, MakeToken(KPlus, "+")); ++i; continue;
            case '-': Append(Tokens, MakeToken(KMinus, "-")); ++i; continue;
            case '*': Append(Tokens, MakeToken(KTimes, "*")); ++i; continue;
            case '/': Append(Tokens, MakeToken(KDivide, "/")); ++i; continue;
            case '^': Append(Tokens, MakeToken(KPower, "^")); ++i; continue;
            case '(': case '[': case '{': Append(Tokens, MakeToken(KOpen, "(")); ++i; continue;
            case ')': case ']': case '}': Append(Tokens, MakeToken(KClose, ")")); ++i; continue;
            default: break;
        }
        if (IsDigitOrPoint(c)) {
            std::size_t e = i;
            while (e < s.size() && IsDigitOrPoint(s[e])) ++e;
            Append(Tokens, MakeToken(KNumber, s.substr(i, e - i)));
            i = e;
        } else if ((c == 'P' || c == 'p') && i + 1 < s.size() && (s[i + 1] == 'I' || s[i + 1] == 'i')) {
            Append(Tokens, MakeToken(KPi, "PI"));
            i += 2;
        } else if (IsLetter(c)) {
            std::size_t e = i;
            while (e < s.size() && IsLetter(s[e])) ++e;
            std::string word = UpperCase(s.substr(i, e - i));
            // A trailing PI is a token of its own: SINPI is SIN PI.
            if (word.size() > 2 && word.compare(word.size() - 2, 2, "PI") == 0) {
                word.resize(word.size() - 2);
                e -= 2;
            }
            int kind = -1;
            for (const Word& w : Words)
                if (w.name == word) kind = w.kind;
            if (kind < 0) Fail(3);
            Append(Tokens, MakeToken(kind, word));
            i = e;
        } else {
            Fail(3);
        }
    }
}

// Merges mantissa, E, an optional sign and the exponent into one number token.
void MergeExponents() {
    for (int k = 2; k <= Tokens.count - 1; ++k) {
        if (Tokens[k].kind != KExponentMark || Tokens[k - 1].kind != KNumber) continue;
        std::string sign;
        int span = 0;
        if (Tokens[k + 1].kind == KNumber) {
            span = 3;
        } else if ((Tokens[k + 1].kind == KPlus || Tokens[k + 1].kind == KMinus) && k + 2 <= Tokens.count &&
                   Tokens[k + 2].kind == KNumber) {
            if (Tokens[k + 1].kind == KMinus) sign = "-";
            span = 4;
        } else {
            Fail(25);
        }
        const std::string& mantissa = Tokens[k - 1].text;
        const std::string& exponent = Tokens[k + span - 2].text;
        double m = 0, x = 0;
        if (!ParseReal(mantissa, m) || !ParseReal(exponent, x)) Fail(34);
        if (x != std::trunc(x)) Fail(35);
        Tokens[k - 1] = MakeToken(KNumber, mantissa + "E" + sign + exponent);
        DeleteTokens(Tokens, k, span - 1);
        --k;
    }
}

void InsertImplicitProducts() {
    for (int k = 1; k < Tokens.count; ++k) {
        const int l = Tokens[k].kind, r = Tokens[k + 1].kind;
        const bool left = l == KNumber || l == KClose || l == KPi;
        const bool right = r == KOpen || IsFunction(r) || r == KPi || IsArrayVariable(r) || (r == KNumber && l != KNumber);
        if (left && right) {
            InsertTokens(Tokens, k + 1, 1);
            Tokens[k + 1] = MakeToken(KTimes, "*");
        }
    }
}

// A function, power or array variable without a bracket governs everything up to the next + or -.
void BracketBareArguments() {
    bool inserted = true;
    while (inserted) {
        inserted = false;
        for (int k = 1; k <= Tokens.count; ++k) {
            const int kind = Tokens[k].kind;
            if (!IsFunction(kind) && kind != KPower && !IsArrayVariable(kind)) continue;
            if (k < Tokens.count) {
                const int next = Tokens[k + 1].kind;
                if (next == KOpen) continue;
                if (next == KClose) Fail(4);
                if (next == KTimes || next == KDivide) Fail(5);
            }
            InsertTokens(Tokens, k + 1, 1);
            Tokens[k + 1] = MakeToken(KOpen, "(");
            int m = k + 2;
            while (m <= Tokens.count && Tokens[m].kind != KPlus && Tokens[m].kind != KMinus) ++m;
            InsertTokens(Tokens, m, 1);
            Tokens[m] = MakeToken(KClose, ")");
            inserted = true;
        }
    }
}

void CheckDoubledOperators() {
    for (int k = 1; k < Tokens.count; ++k)
        if (IsOperator(Tokens[k].kind) && Tokens[k].kind == Tokens[k + 1].kind) Fail(Tokens[k].kind + 7);
}

void PrepareTokens() {
    MergeExponents();
    InsertImplicitProducts();
    BracketBareArguments();
    CheckDoubledOperators();
}

// Finds the first closing bracket and the last opening bracket before it; false when there is none.
bool FindInnermostBracket(int& open, int& close) {
    close = 0;
    for (int k = 1; k <= Tokens.count && close == 0; ++k)
        if (Tokens[k].kind == KClose) close = k;
    if (close == 0) return false;
    open = 0;
    for (int k = close - 1; k >= 1 && open == 0; --k)
        if (Tokens[k].kind == KOpen) open = k;
    if (open == 0) Fail(5);
    return true;
}

double Finite(double v, int code) {
    if (!std::isfinite(v)) Fail(code);
    return v;
}

// Evaluates the work list: operands and operators alternating, products and quotients first.
double EvaluateFlatTokens() {
    TokenList& w = Work;
    if (w.count == 0) Fail(14);
    bool negate = false;
    if (w[1].kind == KPlus || w[1].kind == KMinus) {
        negate = w[1].kind == KMinus;
        DeleteTokens(w, 1, 1);
        if (w.count == 0) Fail(5);
    }
    if (w[1].kind == KTimes || w[1].kind == KDivide) Fail(15);
    if (negate) w[1].value = -w[1].value;
    if (w.count % 2 == 0) Fail(5);
    for (int k = 1; k <= w.count; ++k) {
        const bool operand = k % 2 == 1;
        if (operand ? w[k].kind != KNumber : !IsOperator(w[k].kind)) Fail(5);
    }
    int k = 2;
    while (k < w.count) {
        if (w[k].kind == KTimes || w[k].kind == KDivide) {
            const double a = w[k - 1].value, b = w[k + 1].value;
            if (w[k].kind == KDivide && b == 0.0) Fail(CodeDivisionByZero);
            w[k - 1].value = Finite(w[k].kind == KTimes ? a * b : a / b, CodeTooLarge);
            DeleteTokens(w, k, 2);
        } else {
            k += 2;
        }
    }
    double v = w[1].value;
    for (k = 2; k < w.count; k += 2) v = Finite(w[k].kind == KPlus ? v + w[k + 1].value : v - w[k + 1].value, CodeTooLarge);
    return v;
}

double ApplyFunction(int kind, double x) {
    constexpr double pi = std::numbers::pi;
    switch (kind) {
        case KSqr: return Finite(x * x, CodeTooLarge);
        case KSqrt:
            if (x < 0) Fail(16);
            return std::sqrt(x);
        case KSin: return std::sin(x);
        case KCos: return std::cos(x);
        case KTan: {
            const double u = 2.0 * x / pi;
            if (std::fabs(u) < 1e15) {
                const long long n = Round(u);
                if (n % 2 != 0 && std::fabs(static_cast<double>(n) - u) < 0.005) Fail(19);
            }
            return Finite(std::tan(x), 19);
        }
        case KLog:
            if (x <= 0) Fail(17);
            return std::log10(x);
        case KLn:
            if (x <= 0) Fail(17);
            return std::log(x);
        case KExp:
            if (x > 700) Fail(32);
            return std::exp(x);
        case KArcTan: return std::atan(x);
        case KArcSin:
            if (std::fabs(x) > 1) Fail(21);
            return std::asin(x);
        case KArcCos:
            if (std::fabs(x) > 1) Fail(22);
            return std::acos(x);
        case KSinh: return Finite(std::sinh(x), 32);
        case KCosh: return Finite(std::cosh(x), 32);
        case KTanh: return std::tanh(x);
        case KArcTanh:
            // At +-1 the result is infinite.
            if (std::fabs(x) >= 1) Fail(23);
            return std::atanh(x);
        case KArcSinh: return std::asinh(x);
        case KArcCosh:
            if (x < 1) Fail(27);
            return std::acosh(x);
        default: Fail(5);
    }
}

double Evaluate(std::string& text) {
    std::string s;
    for (char c : text)
        if (c != ' ') s += c;
    if (!s.empty() && s[0] == '=') s.erase(0, 1);
    text = s;
    if (s.empty()) Fail(2);
    double plain = 0;
    if (ParseReal(s, plain)) return plain;

    TokenizeExpression(s);
    int opening = 0, closing = 0;
    for (int k = 1; k <= Tokens.count; ++k) {
        if (Tokens[k].kind == KOpen) ++opening;
        if (Tokens[k].kind == KClose) ++closing;
    }
    if (opening > closing) Fail(6);
    if (closing > opening) Fail(7);
    PrepareTokens();
    DebugString2.clear();
    for (int k = 1; k <= Tokens.count; ++k) DebugString2 += Tokens[k].text;
    for (int k = 1; k <= Tokens.count; ++k) {
        if (Tokens[k].kind == KNumber && !ParseReal(Tokens[k].text, Tokens[k].value)) Fail(13);
        if (Tokens[k].kind == KPi) {
            Tokens[k].kind = KNumber;
            Tokens[k].value = std::numbers::pi;
        }
    }

    int open = 0, close = 0;
    while (FindInnermostBracket(open, close)) {
        Work.Clear();
        for (int k = open + 1; k < close; ++k) Append(Work, Tokens[k]);
        double v = EvaluateFlatTokens();
        int start = open;
        if (open > 1) {
            const Token& before = Tokens[open - 1];
            if (IsFunction(before.kind)) {
                v = ApplyFunction(before.kind, v);
                start = open - 1;
            } else if (before.kind == KPower) {
                if (open < 3 || Tokens[open - 2].kind != KNumber) Fail(5);
                const double b = Tokens[open - 2].value;
                if (b < 0 && v != std::trunc(v)) Fail(31);
                v = Finite(std::pow(b, v), 32);
                start = open - 2;
            }
        }
        if (start > 1 && IsArrayVariable(Tokens[start - 1].kind)) {
            if (v < 0.5) Fail(18);
            if (v != std::trunc(v)) Fail(26);
            if (v > MaxPositions) Fail(CodeIndexTooLarge);
            v = VariableTable(Tokens[start - 1].kind)[static_cast<long>(v)];
            --start;
        }
        Tokens[start] = Token{KNumber, FloatToStr(v), v};
        DeleteTokens(Tokens, start + 1, close - start);
    }
    Work.Clear();
    for (int k = 1; k <= Tokens.count; ++k) Append(Work, Tokens[k]);
    return EvaluateFlatTokens();
}

}  // namespace

std::string ExpressionErrorText(int code) {
    switch (code) {
        case 2: return "Error. Empty input string.";
        case 3: return "Error. Unrecognised tokens in string.";
        case 4: return "Error. Closing bracket in place of opening bracket.";
        case 5: return "Syntax error.";
        case 6: return "Error. Too many opening brackets.";
        case 7: return "Error. Too many closing brackets.";
        case 8: return "Error. Double ++.";
        case 9: return "Error. Double --.";
        case 10: return "Error. Double **.";
        case 11: return "Error. Double //.";
        case 13: return "String to float point number conversion error.";
        case 14: return "Empty set of brackets.";
        case 15: return "Error. * or / found directly after opening bracket.";
        case 16: return "Error. Square root found with a negative argument.";
        case 17: return "Error. Logarithm found with argument <= 0.";
        case 18: return "Array variables need a positive, non-zero index.";
        case 19: return "Tan function is approaching infinity.";
        case 20: return "Expression to be parsed is too big.";
        case 21: return "Augument of ARCSIN must be in range -1 to +1.";
        case 22: return "Augument of ARCCOS must be in range -1 to +1.";
        case 23: return "Augument of ARCTANH must be in range -1 to +1.";
        case 25: return "Scientific notation. Exponent missing.";
        case 26: return "Array variables need integer arguments.";
        case 27: return "Error. The argument of ARCCOSH must be >= 1.";
        case CodeDivisionByZero: return "Error. Division by zero.";
        case CodeTooLarge: return "Error. Number too large.";
        case 31: return "Cannot calculate a negative base raised to a fractional power.";
        case 32: return "Overflow/underflow in exponential function.";
        case 34: return "Cannot read number.";
        case 35: return "Scientific notation. Exponent cannot be fractional.";
        case CodeIndexTooLarge: return "Index out of range of lattice.";
        default: return "Undefined error.";
    }
}

void EvaluateExpression(std::string& text, double& value, int& errorCode) {
    errorCode = 0;
    try {
        value = Evaluate(text);
    } catch (const EvalError& e) {
        errorCode = e.code;
    }
}

}  // namespace latticor
