// Helpers of the file tests: a private directory per test (also the temporary-store directory), whole-file
// reading and writing, and scripted answers to message boxes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/LatticeFile.h"
#include "platform/FileAccess.h"
#include "platform/MessageBox.h"
#include "support/TestSupport.h"

namespace latticor::testing {

struct ShownBox {
    std::string text, caption;
    unsigned flags;
};

class FileTest : public LatticorTest {
protected:
    void SetUp() override {
        LatticorTest::SetUp();
        std::string tmpl = (std::filesystem::temp_directory_path() / "latticor-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        Settings.TempFileStem = dir_ + "/QN123";
        NotebookLines.clear();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    static std::string DataPath(const std::string& name) { return LATTICOR_TEST_DATA "/" + name; }

    static std::string ReadAll(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    static void WriteAll(const std::string& path, const std::string& content) {
        std::ofstream f(path, std::ios::binary);
        f << content;
    }
    // The lines of a file written with CR LF; fails the test on a bare LF.
    static std::vector<std::string> Lines(const std::string& content) {
        std::vector<std::string> lines;
        std::size_t a = 0;
        while (a < content.size()) {
            const std::size_t e = content.find("\r\n", a);
            if (e == std::string::npos) {
                ADD_FAILURE() << "content does not end with CR LF";
                break;
            }
            lines.push_back(content.substr(a, e - a));
            a = e + 2;
        }
        for (const auto& l : lines) EXPECT_EQ(l.find('\n'), std::string::npos) << "bare LF in line " << l;
        return lines;
    }
    // Joins lines with CR LF after each.
    static std::string Crlf(const std::vector<std::string>& lines) {
        std::string s;
        for (const auto& l : lines) s += l + "\r\n";
        return s;
    }

    // Records every message box and answers it with answer.
    void AnswerBoxes(int answer) {
        SetMessageBoxHandler([this, answer](std::string_view text, std::string_view caption, unsigned flags) {
            boxes_.push_back({std::string(text), std::string(caption), flags});
            return answer;
        });
    }

    std::string dir_;
    std::vector<ShownBox> boxes_;
};

}  // namespace latticor::testing
