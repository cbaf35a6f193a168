// The expression evaluator of the numeric input fields, over the example ring so that lattice variables such
// as BX(12) or L(3) read real rows. It must change no table; a result without an error must be finite.
#include <cmath>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/QNParser.h"

using namespace latticor;

namespace {
fuzz::TSnapshot fresh;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartUp();
    fuzz::LoadBaseLattice(fuzz::ExamplesDir() + "/fodo-ring.lat");
    fresh = fuzz::LatticeSnapshot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    double value = 0;
    int err = 0;
    EvaluateExpression(text, value, err);
    if (err == 0 && !std::isfinite(value)) fuzz::Fail("expression", "a non-finite value without an error");
    if (err != 0) ExpressionErrorText(err);
    fuzz::ExpectUnchanged("expression", fresh, err);
    return 0;
}
