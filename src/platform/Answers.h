// Where the modal dialogs, file, colour and print dialogs take their answers while a test runs: the test API's
// session puts itself here, and each dialog asks it before it would meet a person. Holds no Qt.
#pragma once

#include <functional>
#include <string>

#include "platform/Graphics.h"

namespace latticor {

class TForm;
class TFileDialog;

namespace detail {

// Scripted answers, taken in order; each Take returns false when no answer is left.
class ScriptedAnswers {
public:
    virtual bool TakeModalAnswer(std::function<void(TForm&)>& out, const std::string& caption) = 0;
    virtual bool TakeFileAnswer(std::function<bool(TFileDialog&)>& out) = 0;
    virtual bool TakeColorAnswer(bool& ok, TColor& color) = 0;
    virtual bool TakePrintAnswer(bool& ok, std::string& pdfFile) = 0;

protected:
    ~ScriptedAnswers() = default;
};

// The answers in force; nullptr while no test session runs.
ScriptedAnswers* CurrentAnswers();
void SetCurrentAnswers(ScriptedAnswers* answers);

}  // namespace detail
}  // namespace latticor
