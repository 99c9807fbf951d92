#pragma once
// A panel on the headless backend, for tests that drive it as a host does.
#include <gtest/gtest.h>

#include <memory>

#include "composition/headless/HeadlessBackend.h"
#include "panel/Ver2.h"
#include "support/Layout.h"
#include "tests/TestFiles.h"

namespace ver2::test {

class PanelTest : public ::testing::Test {
  protected:
    PanelTest() : panel(std::make_unique<Ver2>(backend.platform())) { layout() = {}; }

    // The reports shown since the last call, in order.
    std::vector<std::string> reports() { return backend.messageBox.take(); }
    HeadlessToolkit& kit() { return backend.toolkit; }

    HeadlessBackend backend;
    std::unique_ptr<Ver2> panel;
    TempDir dir;
};

}  // namespace ver2::test
