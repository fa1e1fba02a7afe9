#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "framework/painting.hpp"

namespace corvane::fw {
namespace {

TEST(Painting, OnTheCpuOnlyWithoutAGpuUnlessTheUserChose) {
  struct Case {
    std::optional<std::string> cpu, software;
    bool node;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, false, "1"},          // no GPU: Mesa would draw in software
      {std::nullopt, std::nullopt, true, std::nullopt},  // a GPU: WebKit's own choice
      {std::nullopt, "1", true, "1"},                    // software GL asked for
      {std::nullopt, "true", true, "1"},
      {std::nullopt, "0", true, std::nullopt},
      {std::nullopt, "", true, std::nullopt},
      {std::nullopt, "false", true, std::nullopt},
      {"0", std::nullopt, false, std::nullopt},  // the user's value stands, either way
      {"1", std::nullopt, true, std::nullopt},
      {"", std::nullopt, false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cpu_painting_value({c.cpu, c.software, c.node, std::nullopt}), c.want)
        << "cpu=" << c.cpu.value_or("unset") << " software=" << c.software.value_or("unset") << " node=" << c.node;
  }
}

TEST(Painting, WithoutCompositingOnlyWithoutAGpuUnlessTheUserChose) {
  struct Case {
    std::optional<std::string> cpu, software;
    bool node;
    std::optional<std::string> no_compositing;
    bool want;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, false, std::nullopt, false},  // no GPU: llvmpipe would composite the window
      {std::nullopt, std::nullopt, true, std::nullopt, true},    // a GPU: nothing changes
      {std::nullopt, "1", true, std::nullopt, false},            // software GL asked for
      {std::nullopt, "0", true, std::nullopt, true},
      {"0", std::nullopt, false, std::nullopt, false},  // painting through GL is no reason to composite
      {"1", std::nullopt, true, std::nullopt, true},    // nor CPU painting a reason not to
      {std::nullopt, std::nullopt, false, "0", true},   // the user keeps compositing
      {std::nullopt, "1", true, "0", true},
      {std::nullopt, std::nullopt, true, "1", false},  // or turns it off, as WebKit reads it
      {std::nullopt, std::nullopt, true, "", false},
      {std::nullopt, std::nullopt, false, "1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(composited({c.cpu, c.software, c.node, c.no_compositing}), c.want)
        << "cpu=" << c.cpu.value_or("unset") << " software=" << c.software.value_or("unset") << " node=" << c.node
        << " no_compositing=" << c.no_compositing.value_or("unset");
  }
}

TEST(Painting, ARenderNodeIsWhatCounts) {
  auto dir = std::filesystem::temp_directory_path() / ("corvane-dri-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  EXPECT_FALSE(has_gpu_render_node(dir));  // no such folder
  std::filesystem::create_directories(dir / "by-path");
  std::ofstream(dir / "card0").put('x');
  EXPECT_FALSE(has_gpu_render_node(dir));  // a display controller alone draws nothing
  std::ofstream(dir / "renderD128").put('x');
  EXPECT_TRUE(has_gpu_render_node(dir));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace corvane::fw
