// The start of a test that reads or writes exchange files through the main window: the main window shown with
// the exchange dialogs registered as its launchers, and the registry cleared at the end.
#pragma once

#include "core/WindowRegistry.h"
#include "exchangeui/ExchangeDialogs.h"
#include "frame/MainWindowFixture.h"

namespace latticor::testing {

class ExchangeMainWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        RegisterExchangeDialogs();
        OpenMainWindow();
    }
    void TearDown() override {
        ClearWindowRegistry();
        MainWindowTest::TearDown();
    }
};

}  // namespace latticor::testing
