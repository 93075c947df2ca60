#pragma once

// The suite of the host's window tests: one desktop shared by every test in it, whose
// first test sees the windows as they start.

#include <gtest/gtest.h>

#include "host_gtk/desktop.h"

namespace velkin::gtk_test {

class GtkHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (g_have_display) desktop_ = new Desktop();
  }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }
  void SetUp() override {
    if (!g_have_display) GTEST_SKIP() << "no display";
  }
  static Desktop& d() { return *desktop_; }
  static inline Desktop* desktop_ = nullptr;
};

}  // namespace velkin::gtk_test
