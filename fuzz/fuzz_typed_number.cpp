// The typed numbers of the dialogs: a field's text read as TInputCheck::ReadReal and ReadInteger read it
// (trimmed, then the whole text a number through ValDouble or ValInt). An accepted real is finite and the
// number the text spells (as strtod reads it); a refused text leaves the value as it was and names a position
// inside the text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "core/NumberText.h"

using namespace latticor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string typed(reinterpret_cast<const char*>(data), size);
    const std::string text = Trim(typed);
    double v = -7.25;
    int pos = -1;
    if (ValDouble(text, v, pos)) {
        if (pos != 0) fuzz::Fail("typed_number", "a real accepted with an error position");
        if (!std::isfinite(v)) fuzz::Fail("typed_number", "a real accepted that is not finite");
        if (text.find('\0') == std::string::npos) {
            const std::string plain = text.front() == '+' ? text.substr(1) : text;
            char* end = nullptr;
            const double expected = std::strtod(plain.c_str(), &end);
            if (expected != v && !(expected == 0 && v == 0))
                fuzz::Fail("typed_number", "a real accepted as another number than the text spells");
        }
    } else {
        if (v != -7.25) fuzz::Fail("typed_number", "a refused real changed the value");
        if (pos < 1 || pos > static_cast<int>(text.size()) + 1)
            fuzz::Fail("typed_number", "a refused real without a position inside the text");
    }
    long long n = 99;
    pos = -1;
    if (ValInt(text, n, pos)) {
        if (pos != 0) fuzz::Fail("typed_number", "an integer accepted with an error position");
    } else if (n != 99) {
        fuzz::Fail("typed_number", "a refused integer changed the value");
    }
    return 0;
}
