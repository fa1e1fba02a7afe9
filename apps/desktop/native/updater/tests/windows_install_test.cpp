/*
 * Checks that install mode names match exactly: the three known spellings give their modes, while
 * a different case, a trailing space or an empty string gives none.
 */
#include "updater/windows_install.hpp"

#include <gtest/gtest.h>

using namespace corvane::updater::windows;

TEST(WindowsInstall, ModesFromSettings) {
  const std::pair<std::string_view, std::optional<InstallMode>> cases[] = {
      {"passive", InstallMode::Passive}, {"quiet", InstallMode::Quiet}, {"basicUi", InstallMode::BasicUi},
      {"Passive", std::nullopt},         {"basicui", std::nullopt},     {"", std::nullopt},
      {"quiet ", std::nullopt},
  };
  for (const auto& [text, mode] : cases) EXPECT_EQ(parse_install_mode(text), mode) << text;
}
