// The notebook's Open: the input is the file, loaded into a string list as the notebook's text loads it. The
// lines hold no line end, and joined with LF they give the file back with every CR LF and lone CR read as a
// line end (a final line end opens no line), and without a byte-order mark at its start.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/Strings.h"

using namespace latticor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TStringList lines;
    lines.LoadFromFile(fuzz::WriteInput(data, size));
    std::string expected;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::size_t k = text.size() - WithoutByteOrderMark(text).size(); k < size; ++k) {
        const char c = static_cast<char>(data[k]);
        if (c == '\r') {
            expected += '\n';
            if (k + 1 < size && data[k + 1] == '\n') ++k;
        } else {
            expected += c;
        }
    }
    if (!expected.empty() && expected.back() == '\n') expected.pop_back();
    std::string joined;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = lines[i];
        if (line.find_first_of("\r\n") != std::string::npos) fuzz::Fail("notebook_file", "a line holds a line end");
        if (i > 0) joined += '\n';
        joined += line;
    }
    if (joined != expected) fuzz::Fail("notebook_file", "the lines do not give the file back");
    return 0;
}
