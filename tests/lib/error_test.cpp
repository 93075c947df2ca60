/*
 * Pins the three text forms of an AppError, then checks through small halving helpers that the
 * Result macros hand a failure back to the caller.
 */
#include <gtest/gtest.h>

#include "lib/error.h"
#include "lib/result.h"

namespace velkin {
namespace {

TEST(AppError, DisplayDebugAndJson) {
  // Only not_found extends its text, with " not found"; display keeps quotes and newlines raw,
  // while debug and JSON escape them.
  struct Case {
    AppError error;
    const char* display;
    const char* debug;
    const char* json;
  } cases[] = {
      {AppError::not_found("focus bar"), "focus bar not found", "NotFound(\"focus bar\")",
       R"({"code":"not_found","message":"focus bar not found"})"},
      {AppError::invalid("title must not be empty"), "title must not be empty", "Invalid(\"title must not be empty\")",
       R"({"code":"invalid","message":"title must not be empty"})"},
      {AppError::internal("say \"hi\"\n"), "say \"hi\"\n", "Internal(\"say \\\"hi\\\"\\n\")",
       R"({"code":"internal","message":"say \"hi\"\n"})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_app_error(c.error), c.display);
    EXPECT_EQ(debug_app_error(c.error), c.debug);
    EXPECT_EQ(dump_json(serialize_app_error(c.error)), c.json);
  }
}

Result<int> half(int v) {
  if (v % 2) return AppError::invalid("odd");
  return v / 2;
}

Result<int> quarter(int v) {
  VK_ASSIGN(int h, half(v));
  // Fails for 6: the first half gives 3, which is odd, so this second step returns the error.
  VK_ASSIGN(int q, half(h));
  return q;
}

Status check_even(int v) {
  // The halved value is dropped; only a failure matters here.
  VK_TRY(half(v));
  return {};
}

TEST(Result, PropagatesTheFirstError) {
  EXPECT_EQ(*quarter(8), 2);
  EXPECT_EQ(quarter(6).error(), AppError::invalid("odd"));
  EXPECT_TRUE(check_even(4).ok());
  EXPECT_FALSE(check_even(3).ok());
}

}  // namespace
}  // namespace velkin
