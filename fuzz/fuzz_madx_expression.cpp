// The MAD-X reader's own expression evaluator, with a lookup that knows a few variables (one of which failed
// to evaluate), as the reader passes its variable table. A result without an error must be finite, and an
// error must have a message.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "exchange/MXParser.h"

using namespace latticor;

namespace {
fuzz::TSnapshot fresh;

bool Lookup(std::string_view name, double& value, int& err) {
    err = 0;
    if (name == "KQF") value = 1.25;
    else if (name == "L.QD") value = -0.5;
    else if (name == "BIG") value = 1e300;
    else if (name == "BAD") err = MadxErrDivisionByZero;
    else return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartUp();
    fresh = fuzz::LatticeSnapshot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    double value = 0;
    int err = 0;
    EvaluateMadxExpression(text, value, err, Lookup);
    if (err == 0 && !std::isfinite(value)) fuzz::Fail("madx_expression", "a non-finite value without an error");
    if (err != 0 && MadxListedMessageText(err).empty()) fuzz::Fail("madx_expression", "an error without a message");
    MadxExpressionNames(text);
    fuzz::ExpectUnchanged("madx_expression", fresh, err);
    return 0;
}
