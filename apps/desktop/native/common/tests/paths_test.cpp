#include "common/paths.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
struct EnvCase {
  const char* xdg;
  const char* home;
  const char* expected;  // nullptr: no folder
};
}  // namespace

TEST(Paths, AppDataFollowsXdgRules) {
  const EnvCase cases[] = {
      {"/x/data", "/home/u", "/x/data/com.corvane.desktop"},
      {nullptr, "/home/u", "/home/u/.local/share/com.corvane.desktop"},
      {"relative/dir", "/home/u", "/home/u/.local/share/com.corvane.desktop"},
      {"", "/home/u", "/home/u/.local/share/com.corvane.desktop"},
      {nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    if (c.xdg)
      setenv("XDG_DATA_HOME", c.xdg, 1);
    else
      unsetenv("XDG_DATA_HOME");
    if (c.home)
      setenv("HOME", c.home, 1);
    else
      unsetenv("HOME");
    auto dir = corvane::paths::app_data_dir();
    if (!c.expected) {
      EXPECT_FALSE(dir.has_value());
      continue;
    }
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(dir->string(), c.expected);
    EXPECT_EQ(corvane::paths::log_dir()->string(), std::string(c.expected) + "/logs");
    EXPECT_EQ(corvane::paths::recordings_dir()->string(), std::string(c.expected) + "/recordings");
  }
}
