/*
 * Checks the updater plugin and the update commands against a started application. The first test
 * reads the plugin the application registered, the second feeds configuration blocks to plugins of
 * its own, and the third goes through the command table, changing the shared recording state
 * between calls. Every install here is refused, so nothing is downloaded or replaced.
 */
#include "app/updater_facility.hpp"

#include "app/state.hpp"
#include "fixture.hpp"
#include "updater/minisign.hpp"

namespace corvane {
namespace {

using json = nlohmann::ordered_json;

class UpdaterFacilityTest : public testing::AppFixture {};

TEST_F(UpdaterFacilityTest, ReadsTheBuiltInSettings) {
  auto& app = start();
  auto* plugin = dynamic_cast<UpdaterPlugin*>(app.plugin("updater"));
  ASSERT_NE(plugin, nullptr);
  ASSERT_EQ(plugin->settings().endpoints.size(), 1u);
  const auto& endpoint = plugin->settings().endpoints[0];
  EXPECT_TRUE(endpoint.starts_with("https://")) << endpoint;
  EXPECT_TRUE(endpoint.ends_with("/latest.json")) << endpoint;
  EXPECT_EQ(plugin->settings().install_mode, updater::windows::InstallMode::Passive);
  EXPECT_EQ(plugin->running_version(), "2.1.0");
  // Shows that the built-in key can be decoded, not that it matches any signature.
  EXPECT_TRUE(updater::minisign::decode_public_key(plugin->settings().pubkey).ok());
}

TEST_F(UpdaterFacilityTest, AnEndpointThatIsNotHttpsStopsStartUp) {
  auto& app = start();
  // Each block has one fault. In "second of two" a valid first endpoint does not save the list,
  // and "no key" has a good endpoint, so the absent key alone must refuse it.
  const std::pair<const char*, nlohmann::json> cases[] = {
      {"http", {{"endpoints", {"http://updates.example/latest.json"}}, {"pubkey", "k"}}},
      {"second of two",
       {{"endpoints", {"https://updates.example/latest.json", "ftp://x/latest.json"}}, {"pubkey", "k"}}},
      {"not a URL", {{"endpoints", {"latest.json"}}, {"pubkey", "k"}}},
      {"no key", {{"endpoints", {"https://updates.example/latest.json"}}}},
  };
  for (const auto& [name, block] : cases) {
    UpdaterPlugin plugin;
    EXPECT_FALSE(plugin.initialize(app, block).ok()) << name;
  }
  // The same placeholder key "k" passes here, so the endpoint cases above failed for their
  // endpoints and not for the key.
  UpdaterPlugin ok;
  EXPECT_TRUE(ok.initialize(app, {{"endpoints", {"https://updates.example/latest.json"}}, {"pubkey", "k"}}).ok());
}

TEST_F(UpdaterFacilityTest, CommandsThroughTheDispatcher) {
  auto& app = start();
  auto guard = "This command may only be invoked from the 'main' window, not 'panel-s-p'.";
  EXPECT_EQ(call("check_for_update", json::object(), "panel-s-p").value(), guard);
  EXPECT_EQ(call("install_update", json::object(), "panel-s-p").value(), guard);
  EXPECT_EQ(call("install_update", json::object()).value(), "No update to install. Check for one first.");
  // There is still no update to install, yet the answer changes, so the recording check comes
  // before the one for a pending update.
  app.state<RecordingActivity>().active = true;
  EXPECT_EQ(call("install_update", json::object()).value(), "A recording is in progress. Finish it before updating.");
  app.state<RecordingActivity>().active = false;
  // A native sound or screen recorder writing its file.
  app.state<ScreenRecorderState>().writing.lock()->emplace("rec-2", recorder::WritingFile{"/tmp/rec-2.webm", 0});
  EXPECT_EQ(call("install_update", json::object()).value(), "A recording is in progress. Finish it before updating.");
  // Refused calls must not leave the installing flag raised.
  EXPECT_FALSE(app.state<PendingUpdate>().installing.load());
}

}  // namespace
}  // namespace corvane
