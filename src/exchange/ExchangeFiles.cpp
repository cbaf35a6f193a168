// The line save of the exchange writers.
#include "exchange/ExchangeFiles.h"

#include "core/TextFileIO.h"

namespace latticor {

int SaveLinesReplacing(const std::string& path, const std::vector<std::string>& lines) {
    std::string content;
    for (const std::string& l : lines) content += l + "\r\n";
    return WriteFileReplacing(path, content);
}

}  // namespace latticor
