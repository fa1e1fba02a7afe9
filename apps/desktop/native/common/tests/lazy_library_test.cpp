#include "common/lazy_library.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace corvane {
namespace {

TEST(LazyLibrary, OpensOnFirstUseAndFindsTheRealFunction) {
  LazyLibrary m("libm.so.6");
  EXPECT_FALSE(m.opened());
  auto* cosine = reinterpret_cast<double (*)(double)>(m.find("cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_TRUE(m.opened());
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(m.find("no_such_function_here"), nullptr);
  // Still usable after a miss.
  EXPECT_NE(m.find("sin"), nullptr);
}

TEST(LazyLibrary, AMissingLibraryAnswersNullEveryTime) {
  LazyLibrary missing("libcorvane-not-installed.so.9");
  EXPECT_EQ(missing.find("anything"), nullptr);
  EXPECT_EQ(missing.find("anything"), nullptr);
  EXPECT_FALSE(missing.opened());
}

TEST(LazyLibrary, ThreadsFindingAtOnceAllGetTheFunction) {
  LazyLibrary m("libm.so.6");
  std::vector<void*> found(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < found.size(); ++i) threads.emplace_back([&, i] { found[i] = m.find("cos"); });
  for (auto& t : threads) t.join();
  for (void* f : found) EXPECT_EQ(f, found[0]);
  EXPECT_NE(found[0], nullptr);
}

// Stubs as the users' stub files define them: zlib is a library this test
// does not link, and its version call shows the real function answered.
LazyLibrary g_zlib("libz.so.1");
LazyLibrary g_absent("libcorvane-not-installed.so.9");
}  // namespace
}  // namespace corvane

CORVANE_LAZY_FUNCTION(corvane::g_zlib, const char*, zlibVersion, nullptr, (void), ())
CORVANE_LAZY_FUNCTION(corvane::g_absent, int, corvane_test_absent_call, -7, (int x), (x))

namespace corvane {
namespace {
TEST(LazyLibrary, StubForwardsOrAnswersTheFailureValue) {
  EXPECT_FALSE(g_zlib.opened());
  const char* version = zlibVersion();
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version[0], '1');
  EXPECT_TRUE(g_zlib.opened());
  EXPECT_EQ(corvane_test_absent_call(3), -7);
}
}  // namespace
}  // namespace corvane
