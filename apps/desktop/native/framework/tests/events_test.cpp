/*
 * Checks that the event hub turns emitted events into scripts for the windows listening to that
 * name, and that byte payloads stay in the hub until the right window takes them by ticket. The
 * tests emit through the hub, drain the fake host, then read the scripts it recorded for a window.
 * Draining comes first, because the scripts are read from the host's record.
 */
#include <gtest/gtest.h>

#include "framework/events.hpp"
#include "framework/testing/fake_host.hpp"

namespace corvane::fw {
namespace {
using testing::FakeHost;

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowSettings s;
    for (auto label : {"main", "panel-a-b"}) {
      s.label = label;
      (void)host.create_window(s, "cvapp://localhost/", "");
    }
  }
  std::vector<std::string> scripts_for(const std::string& label) {
    std::vector<std::string> out;
    for (auto& s : host.scripts)
      if (s.label == label) out.push_back(s.script);
    return out;
  }
  FakeHost host;
  // Built from `host`, so it must be declared after it: members are built in order of declaration.
  // The key comes back as the first argument in the scripts.
  EventHub hub{host, "k3y"};
};

TEST_F(EventsTest, EventsReachOnlyWindowsThatListen) {
  hub.listen("main", "cv:update-progress", 1);
  hub.emit_all("cv:update-progress", {{"downloaded", 1}});
  // This window exists but does not listen, and "nobody" is no window at all; neither emit may add
  // to the one script expected.
  hub.emit_to("panel-a-b", "cv:update-progress", {{"downloaded", 2}});
  hub.emit_to("nobody", "cv:update-progress", nullptr);
  host.drain();
  auto main = scripts_for("main");
  ASSERT_EQ(main.size(), 1u);
  EXPECT_NE(main[0].find(R"("k3y","cv:update-progress",{"downloaded":1})"), std::string::npos) << main[0];
  EXPECT_TRUE(scripts_for("panel-a-b").empty());

  hub.unlisten("main", "cv:update-progress", 1);
  hub.emit_all("cv:update-progress", nullptr);
  host.drain();
  EXPECT_EQ(scripts_for("main").size(), 1u);
}

TEST_F(EventsTest, PayloadsThatAreNotUtf8StillTravel) {
  hub.listen("main", "e", 1);
  hub.emit_all("e", std::string("\xff\xfe"));
  host.drain();
  ASSERT_EQ(scripts_for("main").size(), 1u);
}

TEST_F(EventsTest, ByteEventsWaitForThePageByTicket) {
  hub.listen("main", "system-audio-data", 1);
  hub.listen("panel-a-b", "system-audio-data", 9);
  hub.emit_all_bytes("system-audio-data", {1, 2, 3, 4});
  host.drain();
  auto main = scripts_for("main");
  ASSERT_EQ(main.size(), 1u);
  // The script carries a ticket, not the bytes.
  EXPECT_NE(main[0].find(R"("system-audio-data",null,)"), std::string::npos) << main[0];
  // The ticket is the script's last argument, so its digits follow the last comma; stoull stops at
  // the first character that is no digit.
  auto ticket = std::stoull(main[0].substr(main[0].rfind(',') + 1));
  // A refused take must leave the bytes in place, since the next one uses the same ticket.
  EXPECT_FALSE(hub.take_bytes("panel-a-b", ticket));  // another window's ticket
  auto bytes = hub.take_bytes("main", ticket);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_FALSE(hub.take_bytes("main", ticket));  // once only
}

TEST_F(EventsTest, AReloadedPageLosesItsListenersAndPendingBytes) {
  hub.listen("main", "x", 1);
  hub.emit_all_bytes("x", {1});
  hub.forget_window("main");
  EXPECT_FALSE(hub.listening("main", "x"));
  hub.emit_all("x", nullptr);
  host.drain();
  EXPECT_EQ(scripts_for("main").size(), 1u);  // only the notice sent before
}

TEST_F(EventsTest, UnfetchedBytesAreBounded) {
  hub.listen("main", "x", 1);
  std::vector<std::uint8_t> chunk(8u << 20);
  // Twelve chunks of 8 MiB offer 96 MiB in all. A ticket whose bytes were dropped yields nothing
  // and adds nothing to `kept`.
  for (int i = 0; i < 12; ++i) hub.emit_all_bytes("x", chunk);
  host.drain();
  std::size_t kept = 0;
  for (auto& s : scripts_for("main")) {
    auto ticket = std::stoull(s.substr(s.rfind(',') + 1));
    if (auto b = hub.take_bytes("main", ticket)) kept += b->size();
  }
  EXPECT_LE(kept, EventHub::kMaxPendingBytes);
  EXPECT_GT(kept, 0u);
}

TEST(EventNames, AreCheckedBeforeUse) {
  for (auto ok : {"cv:update-progress", "deep-link://new-url", "system-audio-data", "a_b"})
    EXPECT_TRUE(valid_event_name(ok)) << ok;
  for (auto bad : {"", "a b", "a\"b", "a');", "é"}) EXPECT_FALSE(valid_event_name(bad)) << bad;
  // The letter itself is allowed, as "a_b" shows, so the length alone refuses this name.
  EXPECT_FALSE(valid_event_name(std::string(257, 'a')));
}

}  // namespace
}  // namespace corvane::fw
