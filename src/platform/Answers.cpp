// The scripted answers in force (see Answers.h).
#include "platform/Answers.h"

namespace latticor::detail {

namespace {
ScriptedAnswers*& Current() {
    static ScriptedAnswers* answers = nullptr;
    return answers;
}
}  // namespace

ScriptedAnswers* CurrentAnswers() { return Current(); }
void SetCurrentAnswers(ScriptedAnswers* answers) { Current() = answers; }

}  // namespace latticor::detail
