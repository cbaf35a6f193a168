// The start of every plot-window test: a form session at a screen of 1024 x 1024 with the drawing tools made,
// the graph store in the test's own directory, the example FODO ring analysed as a ring, and helpers that read
// back what a plot drew (texts and drawing calls) and what a PDF page holds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/FileTestSupport.h"
#include "frame/Wnd_Main.h"
#include "graphs/Wnd_Grph.h"
#include "platform/Testing.h"

namespace latticor::testing {

class GraphWindowTest : public FileTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Reads examples/fodo-ring.lat and computes its energy profile, matrices and periodic Twiss functions.
    void AnalyseExampleRing();
    // The main window over which the plots open (their owner).
    TMain_Window& Owner();
    // Opens the plot through the working window's graph opener; fails the test when no window came.
    template <class T>
    T* OpenThrough(void (TQuarn_Window::*opener)(), T*& newest) {
        newest = nullptr;
        (Owner().*opener)();
        ProcessEvents();
        return newest;
    }
    // Presses and releases a touch panel as a user's mouse does.
    static void PressTouch(TGraphWindow& w, int index);
    // Repaints the plot with fresh logs.
    static void Repaint(TGraphWindow& w);

    // Drawing calls on a canvas with the given pen colour.
    static std::vector<TDrawLogEntry> Calls(const TCanvas& c, TDrawKind kind, TColor pen);
    // The points the lines of that colour reach (end points of every line).
    static std::vector<TPoint> LineEnds(const TCanvas& c, TColor pen);
    // The first text log entry with that text, or nullptr.
    static const TTextLogEntry* FindText(const TCanvas& c, const std::string& text);

    // The text pdftotext reads from a PDF file (empty when it is not installed or fails), per page.
    static std::vector<std::string> PdfPages(const std::string& pdf);
    static bool PdfToTextPresent();

    std::unique_ptr<Session> session_;
    std::unique_ptr<TMain_Window> owner_;
};

#define SKIP_WITHOUT_PDFTOTEXT()                                                                       \
    do {                                                                                             \
        if (!::latticor::testing::GraphWindowTest::PdfToTextPresent())                               \
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed; scripts/install-deps installs it"; \
    } while (0)

}  // namespace latticor::testing
