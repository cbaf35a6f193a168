// The MAD-X expression evaluator: tokenizing, the rewriting passes (scientific notation, implicit
// multiplication, implicit brackets, sign pairs), the innermost-bracket loop and the flat evaluation.
#include "exchange/MXParser.h"

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <unordered_set>

#include "core/Globals.h"
#include "core/NumberText.h"
#include "core/QNParser.h"
#include "core/Tables.h"
#include "core/TextFileIO.h"

namespace latticor {

namespace {

struct TMadxToken {
    int Kind = MadxNumber;
    double Value = 0;
    bool Literal = false;  // a number as written (its text is read in the number pass)
    ShortString<MadxMaxTokens> Text;
};

// The token list and the flat list of one bracket, reused by every call.
Table<TMadxToken, 1, MadxMaxTokens> TokenList;
int TokenCount = 0;
Table<TMadxToken, 1, MadxMaxTokens> FlatList;
int FlatCount = 0;

// Thrown inside a call to end it with an error code.
struct TMadxFailure {
    int Code;
};
[[noreturn]] void Fail(int code) { throw TMadxFailure{code}; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_' || c == '.'; }

bool IsFunction(int kind) { return kind == MadxSqr || kind == MadxSqrt || (kind >= MadxSin && kind <= MadxAbs); }
bool IsSign(int kind) { return kind == MadxPlus || kind == MadxMinus; }

// The function kind of an upper-case word, or -1.
int FunctionKind(std::string_view w) {
    struct Name {
        std::string_view Text;
        int Kind;
    };
    static constexpr Name names[] = {{"SQR", MadxSqr},     {"SQRT", MadxSqrt}, {"SIN", MadxSin},   {"COS", MadxCos},
                                     {"TAN", MadxTan},     {"LOG10", MadxLog10}, {"LOG", MadxLog}, {"EXP", MadxExp},
                                     {"ATAN", MadxAtan},   {"ASIN", MadxAsin}, {"ACOS", MadxAcos}, {"SINH", MadxSinh},
                                     {"COSH", MadxCosh},   {"TANH", MadxTanh}, {"ABS", MadxAbs}};
    for (const Name& n : names)
        if (n.Text == w) return n.Kind;
    return -1;
}

// The value of a constant word: MAD-X's predefined constants with MAD-X's values (CODATA 2018 for the masses
// [GeV], the charge [C], hbar [GeV s] and the classical electron radius [m]); false for other words.
bool ConstantValue(std::string_view w, double& v) {
    constexpr double pi = std::numbers::pi;
    constexpr double emass = 0.51099895000e-3, pmass = 0.93827208816, erad = 2.8179403262e-15;
    struct Constant {
        std::string_view Name;
        double Value;
    };
    static constexpr Constant constants[] = {
        {"PI", pi},           {"TWOPI", 2 * pi},         {"DEGRAD", 180 / pi},       {"RADDEG", pi / 180},
        {"E", std::numbers::e}, {"AMU0", 4e-7 * pi},     {"EMASS", emass},           {"MUMASS", 0.1056583755},
        {"NMASS", 0.93956542052}, {"UMASS", 0.93149410242}, {"PMASS", pmass},        {"CLIGHT", 299792458.0},
        {"QELECT", 1.602176634e-19}, {"HBAR", 6.582119569e-25}, {"ERAD", erad},      {"PRAD", erad * emass / pmass},
    };
    for (const Constant& c : constants)
        if (c.Name == w) {
            v = c.Value;
            return true;
        }
    return false;
}

// The length of the attribute reference "->name" at s[p...] behind an element name, 0 when none stands there.
std::size_t ReferenceTailLength(std::string_view s, std::size_t p) {
    if (p + 2 >= s.size() || s[p] != '-' || s[p + 1] != '>' || !IsLetter(s[p + 2])) return 0;
    std::size_t q = p + 2;
    while (q < s.size() && IsNameChar(s[q])) ++q;
    return q - p;
}

// An identifier that follows a number as written is its exponent letter when it is "E" or "D" (Fortran's
// exponent, which MAD-X reads as well) alone or followed by digits and points (1.5E3, 1.5D3, 1E2.5).
bool IsExponentWord(std::string_view w) {
    if (w.empty() || (w[0] != 'E' && w[0] != 'D')) return false;
    for (std::size_t k = 1; k < w.size(); ++k)
        if (!IsDigit(w[k]) && w[k] != '.') return false;
    return true;
}

void CheckFinite(double v) {
    if (!std::isfinite(v)) Fail(MadxErrNotFinite);
}

// Opens n places in front of place k (1..count+1) of a list.
void InsertMadxTokens(Table<TMadxToken, 1, MadxMaxTokens>& list, int& count, int k, int n) {
    if (count + n > MadxMaxTokens) Fail(MadxErrTooBig);
    for (int j = count; j >= k; --j) list[j + n] = list[j];
    count += n;
}

// Removes the n tokens from place k on.
void DeleteMadxTokens(Table<TMadxToken, 1, MadxMaxTokens>& list, int& count, int k, int n) {
    for (int j = k; j + n <= count; ++j) list[j] = list[j + n];
    count -= n;
}

void Append(int kind, std::string_view text, double value = 0, bool literal = false) {
    if (TokenCount >= MadxMaxTokens) Fail(MadxErrTooBig);
    TMadxToken& t = TokenList[++TokenCount];
    t.Kind = kind;
    t.Value = value;
    t.Literal = literal;
    t.Text = text;
}

void InsertToken(int k, int kind, std::string_view text) {
    InsertMadxTokens(TokenList, TokenCount, k, 1);
    TMadxToken& t = TokenList[k];
    t.Kind = kind;
    t.Value = 0;
    t.Literal = false;
    t.Text = text;
}

// Text to tokens; variables become number tokens holding their value, and with undefined a name that no
// variable holds becomes the number 0 (undefined is told its name).
void TokenizeMadxExpression(std::string_view s, const TMadxLookup& lookup, const TMadxUndefined* undefined) {
    TokenCount = 0;
    std::size_t p = 0;
    bool afterLiteral = false;
    while (p < s.size()) {
        const char c = s[p];
        const bool literalBefore = afterLiteral;
        afterLiteral = false;
        switch (c) {
            case '+': Append(MadxPlus, "+"); ++p; continue;
            case '-': Append(MadxMinus, "-"); ++p; continue;
            case '*': Append(MadxTimes, "*"); ++p; continue;
            case '/': Append(MadxDivide, "/"); ++p; continue;
            case '^': Append(MadxPower, "^"); ++p; continue;
            case '(': case '[': case '{': Append(MadxOpen, "("); ++p; continue;
            case ')': case ']': case '}': Append(MadxClose, ")"); ++p; continue;
            default: break;
        }
        if (IsDigit(c) || c == '.') {
            std::size_t q = p;
            while (q < s.size() && (IsDigit(s[q]) || s[q] == '.')) ++q;
            if (q - p > static_cast<std::size_t>(MadxMaxTokens)) Fail(MadxErrTooBig);
            Append(MadxNumber, s.substr(p, q - p), 0, true);
            p = q;
            afterLiteral = true;
            continue;
        }
        if (!IsLetter(c)) Fail(MadxErrUnrecognised);
        std::size_t q = p;
        while (q < s.size() && IsNameChar(s[q])) ++q;
        const std::string word = UpperCase(s.substr(p, q - p));
        double v = 0;
        if (literalBefore && IsExponentWord(word)) {
            Append(MadxExponent, "E");
            ++p;  // the digits after the letter are read as a number
            continue;
        }
        // An element's attribute, "QF->K1", is looked up as one name.
        if (const std::size_t tail = ReferenceTailLength(s, q); tail > 0) {
            const std::string reference = word + UpperCase(s.substr(q, tail));
            int err = 0;
            if (!lookup || !lookup(reference, v, err)) Fail(MadxErrUnrecognised);
            if (err != 0) Fail(err);
            Append(MadxNumber, std::string_view(reference).substr(0, MadxMaxTokens), v);
            p = q + tail;
            continue;
        }
        if (const int f = FunctionKind(word); f >= 0) {
            Append(f, word);
            p = q;
            continue;
        }
        if (ConstantValue(word, v)) {
            Append(MadxPi, word, v);
            p = q;
            continue;
        }
        int err = 0;
        if (lookup && lookup(word, v, err)) {
            if (err != 0) Fail(err);
            Append(MadxNumber, word.substr(0, MadxMaxTokens), v);
            p = q;
            continue;
        }
        // Not a name: the letters alone may be a function or a function followed by PI (SQRT16, SINPI). Where
        // names that no variable holds are taken as undefined variables, only a function followed by nothing
        // but a number or PI is read so; KQ1 or E1 is a name.
        std::size_t w = 0;
        while (w < word.size() && IsLetter(word[w])) ++w;
        const std::string letters = word.substr(0, w);
        bool numberTail = true;
        for (std::size_t k = w; k < word.size(); ++k) numberTail = numberTail && (IsDigit(word[k]) || word[k] == '.');
        const bool split = !undefined || numberTail;
        if (const int f = FunctionKind(letters); split && f >= 0) {
            Append(f, letters);
            p += w;
            continue;
        }
        if (!undefined && ConstantValue(letters, v)) {
            Append(MadxPi, letters, v);
            p += w;
            continue;
        }
        if (split && letters.size() > 2 && letters.ends_with("PI")) {
            if (const int f = FunctionKind(std::string_view(letters).substr(0, letters.size() - 2)); f >= 0) {
                Append(f, letters.substr(0, letters.size() - 2));
                Append(MadxPi, "PI", std::numbers::pi);
                p += w;
                continue;
            }
        }
        if (undefined) {
            (*undefined)(word);
            Append(MadxNumber, word.substr(0, MadxMaxTokens), 0.0);
            p = q;
            continue;
        }
        Fail(MadxErrUnrecognised);
    }
}

// Scientific notation: a number, the exponent letter, an optional sign and a whole number become one number.
void MergeExponents() {
    int k = 2;
    while (k <= TokenCount) {
        if (TokenList[k].Kind != MadxExponent) {
            ++k;
            continue;
        }
        if (k == TokenCount || !TokenList[k - 1].Literal) Fail(MadxErrExponentMissing);
        int e = k + 1;
        std::string sign;
        if (IsSign(TokenList[e].Kind)) {
            sign = TokenList[e].Kind == MadxMinus ? "-" : "";
            ++e;
        }
        if (e > TokenCount || !TokenList[e].Literal) Fail(MadxErrExponentMissing);
        double m = 0, x = 0;
        if (!ParseReal(TokenList[k - 1].Text.view(), m) || !ParseReal(TokenList[e].Text.view(), x))
            Fail(MadxErrReadNumber);
        if (x != std::trunc(x)) Fail(MadxErrFractionalExponent);
        const std::string digits = TokenList[e].Text.str();
        const std::string joined = TokenList[k - 1].Text.str() + "E" + sign + digits;
        const double v = std::strtod(joined.c_str(), nullptr);
        CheckFinite(v);
        TMadxToken& t = TokenList[k - 1];
        t.Value = v;
        t.Literal = false;
        t.Text = joined;
        DeleteMadxTokens(TokenList, TokenCount, k, e - k + 1);
    }
}

// A "*" where MAD-X input leaves it out: 2PI, 2(3+1), 2SIN(1), (1+2)3, PI(2).
void InsertImplicitTimes() {
    for (int k = 1; k < TokenCount; ++k) {
        const int a = TokenList[k].Kind, b = TokenList[k + 1].Kind;
        const bool insert = (a == MadxNumber && (b == MadxOpen || IsFunction(b) || b == MadxPi)) ||
                            (a == MadxClose && (b == MadxNumber || IsFunction(b) || b == MadxPi)) ||
                            (a == MadxPi && (b == MadxNumber || b == MadxOpen || IsFunction(b) || b == MadxPi));
        if (insert) {
            InsertToken(k + 1, MadxTimes, "*");
            ++k;
        }
    }
}

// The place after the bracket that opens at place k.
int AfterMatchingClose(int k) {
    int depth = 0;
    for (int j = k; j <= TokenCount; ++j) {
        if (TokenList[j].Kind == MadxOpen) ++depth;
        if (TokenList[j].Kind == MadxClose && --depth == 0) return j + 1;
    }
    return TokenCount + 1;
}

// The argument of a function without a bracket: up to the next "+" or "-" at its own bracket level, or to the
// end of the bracket it stands in. Returns the place after it.
int FunctionArgumentEnd(int k) {
    int depth = 0;
    for (int j = k; j <= TokenCount; ++j) {
        const int kind = TokenList[j].Kind;
        if (kind == MadxOpen) ++depth;
        else if (kind == MadxClose && --depth < 0) return j;
        else if (depth == 0 && IsSign(kind)) return j;
    }
    return TokenCount + 1;
}

// The operand of "^" from place k: signs, then a number, a bracket or a function with its argument, then any
// further power (2^3^2 = 2^9). Returns the place after it.
int PowerOperandEnd(int k) {
    while (k <= TokenCount && IsSign(TokenList[k].Kind)) ++k;
    if (k > TokenCount) return k;
    const int kind = TokenList[k].Kind;
    int end;
    if (kind == MadxOpen) end = AfterMatchingClose(k);
    else if (IsFunction(kind))
        end = k < TokenCount && TokenList[k + 1].Kind == MadxOpen ? AfterMatchingClose(k + 1) : FunctionArgumentEnd(k + 1);
    else end = k + 1;
    if (end <= TokenCount && TokenList[end].Kind == MadxPower) return PowerOperandEnd(end + 1);
    return end;
}

// Brackets round the argument of every function and power written without one.
void InsertImplicitBrackets() {
    bool inserted = true;
    while (inserted) {
        inserted = false;
        for (int k = 1; k < TokenCount; ++k) {
            const int kind = TokenList[k].Kind;
            if (kind != MadxPower && !IsFunction(kind)) continue;
            const int next = TokenList[k + 1].Kind;
            if (next == MadxOpen) continue;
            if (next == MadxClose) Fail(MadxErrCloseForOpen);
            if (next == MadxTimes || next == MadxDivide) Fail(MadxErrSyntax);
            const int end = kind == MadxPower ? PowerOperandEnd(k + 1) : FunctionArgumentEnd(k + 1);
            InsertToken(end, MadxClose, ")");
            InsertToken(k + 1, MadxOpen, "(");
            inserted = true;
            break;
        }
    }
}

// Merges every pair of adjacent signs; refuses doubled "*" and "/".
void MergeSigns() {
    for (int k = 1; k < TokenCount; ++k) {
        const int a = TokenList[k].Kind, b = TokenList[k + 1].Kind;
        if (a == MadxTimes && b == MadxTimes) Fail(MadxErrDoubleTimes);
        if (a == MadxDivide && b == MadxDivide) Fail(MadxErrDoubleDivide);
    }
    int k = 1;
    while (k < TokenCount) {
        const int a = TokenList[k].Kind, b = TokenList[k + 1].Kind;
        if (IsSign(a) && IsSign(b)) {
            const bool minus = (a == MadxMinus) != (b == MadxMinus);
            TokenList[k].Kind = minus ? MadxMinus : MadxPlus;
            TokenList[k].Text = minus ? "-" : "+";
            DeleteMadxTokens(TokenList, TokenCount, k + 1, 1);
            continue;
        }
        ++k;
    }
}

void ReadNumberValues() {
    for (int k = 1; k <= TokenCount; ++k) {
        TMadxToken& t = TokenList[k];
        if (t.Kind == MadxPi) {
            t.Kind = MadxNumber;
        } else if (t.Kind == MadxNumber && t.Literal) {
            if (!ParseReal(t.Text.view(), t.Value)) Fail(MadxErrNumberText);
            t.Literal = false;
        }
    }
}

double Power(double b, double x) {
    if (b < 0 && x != std::trunc(x)) Fail(MadxErrNegativeBase);
    const double v = std::pow(b, x);
    CheckFinite(v);
    return v;
}

double ApplyFunction(int kind, double v) {
    double r = 0;
    switch (kind) {
        case MadxSqr: r = v * v; break;
        case MadxSqrt:
            if (v < 0) Fail(MadxErrSqrtNegative);
            r = std::sqrt(v);
            break;
        case MadxSin: r = std::sin(v); break;
        case MadxCos: r = std::cos(v); break;
        case MadxTan: {
            const double t = 2 * v / std::numbers::pi;
            const double n = std::nearbyint(t);
            if (std::fmod(n, 2.0) != 0 && std::fabs(t - n) < 0.005) Fail(MadxErrTanInfinite);
            r = std::tan(v);
            break;
        }
        case MadxLog10:
            if (v <= 0) Fail(MadxErrLogNotPositive);
            r = std::log10(v);
            break;
        case MadxLog:
            if (v <= 0) Fail(MadxErrLogNotPositive);
            r = std::log(v);
            break;
        case MadxExp:
            if (v > 700) Fail(MadxErrExpOverflow);
            r = std::exp(v);
            break;
        case MadxAtan: r = std::atan(v); break;
        case MadxAsin:
            if (std::fabs(v) > 1) Fail(MadxErrAsinRange);
            r = std::asin(v);
            break;
        case MadxAcos:
            if (std::fabs(v) > 1) Fail(MadxErrAcosRange);
            r = std::acos(v);
            break;
        case MadxSinh: r = std::sinh(v); break;
        case MadxCosh: r = std::cosh(v); break;
        case MadxTanh: r = std::tanh(v); break;
        default: r = std::fabs(v); break;
    }
    CheckFinite(r);
    return r;
}

// The value of the flat list: a leading sign, then "*" and "/" from left to right, then "+" and "-"; a sign may
// also stand in front of an operand after "*" or "/" (2*-3).
double EvaluateFlatTokens() {
    if (FlatCount == 0) Fail(MadxErrEmptyBrackets);
    int k = 1;
    double sign = 1;
    if (IsSign(FlatList[1].Kind)) {
        sign = FlatList[1].Kind == MadxMinus ? -1 : 1;
        k = 2;
    }
    if (k <= FlatCount && (FlatList[k].Kind == MadxTimes || FlatList[k].Kind == MadxDivide))
        Fail(MadxErrOperatorAfterOpen);
    auto operand = [&](int& j) {
        double s = 1;
        while (j <= FlatCount && IsSign(FlatList[j].Kind)) {
            if (FlatList[j].Kind == MadxMinus) s = -s;
            ++j;
        }
        if (j > FlatCount || FlatList[j].Kind != MadxNumber) Fail(MadxErrSyntax);
        return s * FlatList[j++].Value;
    };
    double sum = 0;
    double term = sign * operand(k);
    while (k <= FlatCount) {
        const int op = FlatList[k++].Kind;
        if (op == MadxTimes || op == MadxDivide) {
            const double v = operand(k);
            if (op == MadxDivide && v == 0) Fail(MadxErrDivisionByZero);
            term = op == MadxTimes ? term * v : term / v;
            CheckFinite(term);
        } else if (IsSign(op)) {
            sum += term;
            CheckFinite(sum);
            const double v = operand(k);
            term = op == MadxMinus ? -v : v;
        } else {
            Fail(MadxErrSyntax);
        }
    }
    sum += term;
    CheckFinite(sum);
    return sum;
}

void LoadFlat(int first, int last) {
    FlatCount = 0;
    for (int k = first; k <= last; ++k) FlatList[++FlatCount] = TokenList[k];
}

// The next bracket pair to evaluate: the first closing bracket and the last opening bracket before it.
bool FindInnermostBrackets(int& open, int& close) {
    close = 0;
    for (int k = 1; k <= TokenCount; ++k)
        if (TokenList[k].Kind == MadxClose) {
            close = k;
            break;
        }
    if (close == 0) return false;
    open = 0;
    for (int k = close - 1; k >= 1; --k)
        if (TokenList[k].Kind == MadxOpen) {
            open = k;
            break;
        }
    if (open == 0) Fail(MadxErrCloseForOpen);
    LoadFlat(open + 1, close - 1);
    return true;
}

void ReplaceByNumber(int first, int last, double v) {
    DeleteMadxTokens(TokenList, TokenCount, first + 1, last - first);
    TMadxToken& t = TokenList[first];
    t.Kind = MadxNumber;
    t.Value = v;
    t.Literal = false;
    t.Text = "";
}

double EvaluateTokens() {
    int open = 0, close = 0;
    while (FindInnermostBrackets(open, close)) {
        double v = EvaluateFlatTokens();
        int first = open, last = close;
        if (open > 1 && IsFunction(TokenList[open - 1].Kind)) {
            v = ApplyFunction(TokenList[open - 1].Kind, v);
            first = open - 1;
        } else if (open > 1 && TokenList[open - 1].Kind == MadxPower) {
            if (open < 3 || TokenList[open - 2].Kind != MadxNumber) Fail(MadxErrSyntax);
            v = Power(TokenList[open - 2].Value, v);
            first = open - 2;
        }
        if (close + 2 <= TokenCount && TokenList[close + 1].Kind == MadxPower &&
            TokenList[close + 2].Kind == MadxNumber) {
            v = Power(v, TokenList[close + 2].Value);
            last = close + 2;
        }
        ReplaceByNumber(first, last, v);
    }
    LoadFlat(1, TokenCount);
    return EvaluateFlatTokens();
}

void KeepFailingText(std::string_view text) {
    CellTextBuffer = UpperCase(text.substr(0, 255));
}

}  // namespace

void EvaluateMadxExpression(std::string_view text, double& value, int& err, const TMadxLookup& lookup,
                            const TMadxUndefined* undefined) {
    err = 0;
    TokenCount = 0;
    try {
        if (text.empty()) Fail(MadxErrEmpty);
        if (ParseReal(text, value)) return;
        TokenizeMadxExpression(text, lookup, undefined);
        int balance = 0;
        for (int k = 1; k <= TokenCount; ++k) {
            if (TokenList[k].Kind == MadxOpen) ++balance;
            if (TokenList[k].Kind == MadxClose) --balance;
        }
        if (balance > 0) Fail(MadxErrTooManyOpen);
        if (balance < 0) Fail(MadxErrTooManyClose);
        MergeExponents();
        InsertImplicitTimes();
        InsertImplicitBrackets();
        MergeSigns();
        ReadNumberValues();
        value = EvaluateTokens();
    } catch (const TMadxFailure& f) {
        err = f.Code;
        KeepFailingText(text);
    }
}

void EvaluateMadxExpression(std::string_view text, double& value, int& err) {
    EvaluateMadxExpression(text, value, err, TMadxLookup());
}

bool MadxConstantValue(std::string_view upperName, double& value) { return ConstantValue(upperName, value); }

std::string MadxParserMessageText(int err) {
    switch (err) {
        case 3: return "Error. Unrecognised tokens in string. " + CellTextBuffer;
        case 8: return "Error. Division by zero. " + CellTextBuffer;
        case 9: return "Error. Variable defined through itself. " + CellTextBuffer;
        case 10: return "Error. Double **. " + CellTextBuffer;
        case 11: return "Error. Double //. " + CellTextBuffer;
        case 12: return "Error. Multiplication error.";
        case 24: return "Error. Number too large. " + CellTextBuffer;
        case 25: return "Scientific notation. Exponent missing. " + CellTextBuffer;
        // The codes whose texts are the lattice evaluator's.
        case 2: case 4: case 5: case 6: case 7: case 13: case 14: case 15: case 16: case 17: case 18: case 19:
        case 20: case 21: case 22: case 23: case 26: case 27: case 31: case 32: case 34: case 35:
            return ExpressionErrorText(err);
        default: return "Undefined error.";
    }
}

void MadxParserMessage(std::vector<std::string>& messages, int err) { messages.push_back(MadxParserMessageText(err)); }

std::string MadxListedMessageText(int err) {
    const bool quoted = err == 3 || err == 8 || err == 9 || err == 10 || err == 11 || err == 24 || err == 25;
    std::string text = MadxParserMessageText(err);
    if (!quoted) text += " " + (CellTextBuffer.size() > 60 ? CellTextBuffer.substr(0, 60) + "..." : CellTextBuffer);
    return text;
}

namespace {

// The variable names of s, or (references) its element attribute references "NAME->ATTR", each once.
std::vector<std::string> ExpressionWords(std::string_view s, bool references) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    std::size_t p = 0;
    bool afterLiteral = false;
    while (p < s.size()) {
        const char c = s[p];
        const bool literalBefore = afterLiteral;
        afterLiteral = false;
        if (IsDigit(c) || c == '.') {
            while (p < s.size() && (IsDigit(s[p]) || s[p] == '.')) ++p;
            afterLiteral = true;
            continue;
        }
        if (!IsLetter(c)) {
            ++p;
            continue;
        }
        std::size_t q = p;
        while (q < s.size() && IsNameChar(s[q])) ++q;
        std::string word = UpperCase(s.substr(p, q - p));
        double v = 0;
        if (literalBefore && IsExponentWord(word)) {
            ++p;
            continue;
        }
        p = q;
        if (const std::size_t tail = ReferenceTailLength(s, q); tail > 0) {
            p += tail;
            if (references) {
                word += UpperCase(s.substr(q, tail));
                if (seen.insert(word).second) names.push_back(std::move(word));
            }
            continue;
        }
        if (references || FunctionKind(word) >= 0 || ConstantValue(word, v)) continue;
        if (seen.insert(word).second) names.push_back(std::move(word));
    }
    return names;
}

}  // namespace

std::vector<std::string> MadxExpressionNames(std::string_view s) { return ExpressionWords(s, false); }

std::vector<std::string> MadxExpressionReferences(std::string_view s) {
    if (s.find("->") == std::string_view::npos) return {};
    return ExpressionWords(s, true);
}

}  // namespace latticor
