/*
 * Checks both outcomes of Result with a halving function that fails on odd numbers, then the void
 * form.
 */
#include "common/result.hpp"

#include <gtest/gtest.h>

using corvane::fail;
using corvane::Result;

namespace {
Result<int> half(int x) {
  if (x % 2) return fail("odd: " + std::to_string(x));
  return x / 2;
}
}  // namespace

TEST(Result, CarriesValueOrError) {
  auto a = half(4);
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(*a, 2);
  auto b = half(3);
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error(), "odd: 3");
  // A default-constructed Result<void> means success.
  Result<void> v;
  EXPECT_TRUE(v.ok());
  Result<void> w = fail("x");
  EXPECT_EQ(w.error(), "x");
}
