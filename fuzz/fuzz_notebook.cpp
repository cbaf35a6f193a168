// The "Load from notebook" block reader: the input's first line is the stamp typed in the field, the second the
// title of the dialog's block, the others are the notebook's lines, the first byte the number of values the
// dialog reloads. Values are filled only with a success, and then exactly as many as asked for.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "core/StampedBlocks.h"

using namespace latticor;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int count = data[0] % 16;
    std::vector<std::string> lines(1);
    for (std::size_t k = 1; k < size; ++k) {
        if (data[k] == '\n') lines.emplace_back();
        else lines.back() += static_cast<char>(data[k]);
    }
    lines.resize(std::max<std::size_t>(lines.size(), 2));
    std::string stamp = lines[0];
    const std::string title = lines[1];
    lines.erase(lines.begin(), lines.begin() + 2);
    std::vector<std::string> values{"untouched"};
    const int status = ReloadFromStamp(lines, stamp, title, count, values);
    if (status == ReloadDone) {
        if (values.size() != static_cast<std::size_t>(count)) fuzz::Fail("notebook", "a value count not asked for");
    } else {
        if (values.size() != 1 || values.front() != "untouched") fuzz::Fail("notebook", "values filled on a failure");
        if (ReloadMessage(status) == nullptr) fuzz::Fail("notebook", "a status without a message");
    }
    return 0;
}
