// The analytic matching window: a placeholder working window whose commands go back to the previous window.
#pragma once

#include "analysis/AnalysisWindow.h"

namespace latticor {

class TAnal_Window : public TAnalysisWindow {
public:
    explicit TAnal_Window(TComponent* owner);
    ~TAnal_Window() override;
    void UpdateWindowMenus() override {}
    void EditFollowUp() override {}
    // Every command: back to the window that was active before.
    void Back();
};

inline TAnal_Window* Anal_Window = nullptr;

}  // namespace latticor
