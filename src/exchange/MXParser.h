// The MAD-X reader's own expression evaluator: numbers, scientific notation, MAD-X's predefined constants, named
// variables, element attribute references (QF->K1), brackets, powers and the functions of MAD-X input, evaluated on a token list of fixed size; and the
// message texts of its error codes. Separate from the evaluator of the numeric input fields.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace latticor {

// Kinds of the evaluator's tokens.
enum MadxTokenKind : int {
    MadxNumber = 0,
    MadxPlus = 1,
    MadxMinus = 2,
    MadxTimes = 3,
    MadxDivide = 4,
    MadxOpen = 5,
    MadxClose = 6,
    MadxPower = 7,
    MadxSqr = 8,
    MadxSqrt = 9,
    MadxPi = 10,  // also MAD-X's other predefined constants (TWOPI, CLIGHT, PMASS, E, ...), each with its value
    MadxSin = 11,
    MadxCos = 12,
    MadxTan = 13,
    MadxLog10 = 14,
    MadxLog = 15,
    MadxExp = 16,
    MadxAtan = 17,
    MadxAsin = 18,
    MadxAcos = 19,
    MadxSinh = 20,
    MadxCosh = 21,
    MadxTanh = 22,
    MadxAbs = 23,
    MadxExponent = 40,
};

// Tokens an expression may have at most, implicit insertions included.
constexpr int MadxMaxTokens = 60;

// Error codes of the evaluator and the variable table.
enum : int {
    MadxErrEmpty = 2,
    MadxErrUnrecognised = 3,
    MadxErrCloseForOpen = 4,
    MadxErrSyntax = 5,
    MadxErrTooManyOpen = 6,
    MadxErrTooManyClose = 7,
    MadxErrDivisionByZero = 8,
    MadxErrSelfReference = 9,
    MadxErrDoubleTimes = 10,
    MadxErrDoubleDivide = 11,
    MadxErrNumberText = 13,
    MadxErrEmptyBrackets = 14,
    MadxErrOperatorAfterOpen = 15,
    MadxErrSqrtNegative = 16,
    MadxErrLogNotPositive = 17,
    MadxErrTanInfinite = 19,
    MadxErrTooBig = 20,
    MadxErrAsinRange = 21,
    MadxErrAcosRange = 22,
    MadxErrNotFinite = 24,
    MadxErrExponentMissing = 25,
    MadxErrNegativeBase = 31,
    MadxErrExpOverflow = 32,
    MadxErrReadNumber = 34,
    MadxErrFractionalExponent = 35,
};

// Looks a variable up by its upper-case name (an element attribute as "QF->K1"). Returns false when no variable has that name; otherwise err is 0
// and value holds the variable's value, or err is the code of the variable's own failure.
using TMadxLookup = std::function<bool(std::string_view upperName, double& value, int& err)>;

// Told the upper-case name of a variable that no assignment defines, which the expression then takes as 0.
using TMadxUndefined = std::function<void(std::string_view upperName)>;

// Evaluates text. err 0: value holds the result; otherwise err is the code of the first failure and the text in
// upper case (at most 255 characters) is left in CellTextBuffer for the message. Names are whole identifiers
// (letters, digits, "_" and "."), compared in upper case; each variable stands for its value as one operand. A
// name that lookup does not know fails with MadxErrUnrecognised, or, given undefined, is 0, as MAD-X takes a
// variable that nothing defines.
void EvaluateMadxExpression(std::string_view text, double& value, int& err, const TMadxLookup& lookup,
                            const TMadxUndefined* undefined = nullptr);
// The same for a text without variables.
void EvaluateMadxExpression(std::string_view text, double& value, int& err);

// The value of MAD-X's predefined constant of that upper-case name (PI, TWOPI, DEGRAD, RADDEG, E, AMU0, EMASS,
// MUMASS, NMASS, UMASS, PMASS, CLIGHT, QELECT, HBAR, ERAD, PRAD); false for another name.
bool MadxConstantValue(std::string_view upperName, double& value);

// The message of err; the codes that quote the failing expression append the text of CellTextBuffer.
std::string MadxParserMessageText(int err);
// Appends the message of err to messages.
void MadxParserMessage(std::vector<std::string>& messages, int err);
// The message of err as the reader lists it: a code whose text does not quote the failing expression gets the
// expression (CellTextBuffer) appended, so that every listed error names what failed.
std::string MadxListedMessageText(int err);

// The upper-case names of text that may be variables (identifiers that are neither functions, constants nor
// exponent letters), each once, in their order.
std::vector<std::string> MadxExpressionNames(std::string_view text);
// The element attribute references of text, upper case as "QF->K1", each once, in their order.
std::vector<std::string> MadxExpressionReferences(std::string_view text);

}  // namespace latticor
