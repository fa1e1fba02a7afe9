/*
 * Checks the helpers that turn portal answers, D-Bus errors and restore tokens into the module's
 * own types, using variants and errors built by hand. Variants are written in GVariant text form
 * and read by parse; each test releases what it creates.
 */
#include "screen_capture/portal/answers.hpp"

#include <gtest/gtest.h>

namespace corvane::portal {
namespace {

// The caller owns the result. No expected type is passed, so the text must settle its own; that is
// why empty containers below carry an annotation such as "@a{sv} {}". EXPECT is used because
// ASSERT cannot return from a non-void function.
GVariant* parse(const char* text) {
  GError* error = nullptr;
  GVariant* v = g_variant_parse(nullptr, text, nullptr, nullptr, &error);
  EXPECT_EQ(error, nullptr) << (error ? error->message : "");
  return v;
}

TEST(PortalResponse, CodesMapOntoTheRecordingFailures) {
  EXPECT_FALSE(failure_of_response(0, "Start"));
  // ASSERT stops the test before the next line dereferences an empty optional.
  ASSERT_TRUE(failure_of_response(1, "Start"));
  EXPECT_EQ(failure_of_response(1, "Start")->kind, FailureKind::Cancelled);
  // 2, 3 and 77 stand for every code above 1: unknown ones must read as a refusal, not as success.
  for (std::uint32_t other : {2u, 3u, 77u}) {
    ASSERT_TRUE(failure_of_response(other, "Start"));
    EXPECT_EQ(failure_of_response(other, "Start")->kind, FailureKind::Refused) << other;
  }
  EXPECT_EQ(to_string(FailureKind::Refused), "permission");
  EXPECT_EQ(to_string(FailureKind::Unsupported), "unsupported");
  EXPECT_EQ(to_string(FailureKind::Cancelled), "cancelled");
}

TEST(PortalCallError, AMissingPortalIsUnsupportedAndADenialIsPermission) {
  struct Case {
    gint code;
    FailureKind kind;
  } cases[] = {
      {G_DBUS_ERROR_SERVICE_UNKNOWN, FailureKind::Unsupported},
      {G_DBUS_ERROR_NAME_HAS_NO_OWNER, FailureKind::Unsupported},
      {G_DBUS_ERROR_UNKNOWN_INTERFACE, FailureKind::Unsupported},
      {G_DBUS_ERROR_UNKNOWN_METHOD, FailureKind::Unsupported},
      {G_DBUS_ERROR_ACCESS_DENIED, FailureKind::Refused},
      {G_DBUS_ERROR_TIMEOUT, FailureKind::Failed},
      {G_DBUS_ERROR_INVALID_ARGS, FailureKind::Failed},
  };
  // The bus's text has to survive in the message for each kind, including the default branch,
  // where it follows the step name.
  for (const auto& c : cases) {
    GError* error = g_error_new_literal(G_DBUS_ERROR, c.code, "told by the bus");
    const Failure f = failure_of_call(error, "SelectSources");
    EXPECT_EQ(f.kind, c.kind) << c.code;
    EXPECT_NE(f.message.find("told by the bus"), std::string::npos) << f.message;
    g_error_free(error);
  }
  // An error from another domain must not be matched against the D-Bus codes, whatever its number.
  GError* io = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CLOSED, "closed");
  EXPECT_EQ(failure_of_call(io, "Start").kind, FailureKind::Failed);
  g_error_free(io);
}

// Both streams are kept in order, and the fields are checked on the first, the one open uses. Keys
// the parser does not read, such as position and persist_mode, must do no harm.
TEST(PortalStart, TakesTheFirstStreamItsSizeTypeAndToken) {
  GVariant* v = parse(
      "{'streams': <[(uint32 57, {'size': <(1280, 720)>, 'position': <(0, 0)>, 'source_type': <uint32 1>}),"
      " (uint32 58, {'size': <(640, 480)>})]>, 'restore_token': <'a1b2-c3d4'>, 'persist_mode': <uint32 2>}");
  auto answer = parse_start_results(v);
  // Released before the checks, so the token compared below has to be a copy and not a pointer
  // into the variant.
  g_variant_unref(v);
  ASSERT_TRUE(std::holds_alternative<StartAnswer>(answer));
  const auto& a = std::get<StartAnswer>(answer);
  ASSERT_EQ(a.streams.size(), 2u);
  EXPECT_EQ(a.streams[0].node, 57u);
  EXPECT_EQ(a.streams[0].width, 1280u);
  EXPECT_EQ(a.streams[0].height, 720u);
  EXPECT_EQ(a.streams[0].source_type, kMonitor);
  EXPECT_EQ(a.restore_token, "a1b2-c3d4");
}

// `ok` separates answers that must fail as a whole from those that only lose a detail. Size (-4,
// 720) still gives a stream, with width 0, and a bad token costs only the token.
TEST(PortalStart, OddAnswersAreReadSafely) {
  struct Case {
    const char* text;
    bool ok;
    std::uint32_t width;
    std::optional<std::string> token;
  } cases[] = {
      // No stream at all: nothing to record.
      {"{'streams': <@a(ua{sv}) []>}", false, 0, std::nullopt},
      {"@a{sv} {}", false, 0, std::nullopt},
      // A stream of the wrong type is no stream.
      {"{'streams': <[(int32 5, 'x')]>}", false, 0, std::nullopt},
      // No size or a silly one: unknown, and the recorder refuses it later.
      {"{'streams': <[(uint32 5, @a{sv} {})]>}", true, 0, std::nullopt},
      {"{'streams': <[(uint32 5, {'size': <(-4, 720)>})]>}", true, 0, std::nullopt},
      // A token that is not plain text is not kept.
      {"{'streams': <[(uint32 5, {'size': <(8, 8)>})]>, 'restore_token': <'../../etc'>}", true, 8, std::nullopt},
      {"{'streams': <[(uint32 5, {'size': <(8, 8)>})]>, 'restore_token': <uint32 4>}", true, 8, std::nullopt},
  };
  for (const auto& c : cases) {
    GVariant* v = parse(c.text);
    auto answer = parse_start_results(v);
    g_variant_unref(v);
    // Must be ASSERT: std::get on the wrong alternative would throw.
    ASSERT_EQ(std::holds_alternative<StartAnswer>(answer), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(std::get<StartAnswer>(answer).streams[0].width, c.width) << c.text;
    EXPECT_EQ(std::get<StartAnswer>(answer).restore_token, c.token) << c.text;
  }
  EXPECT_TRUE(std::holds_alternative<Failure>(parse_start_results(nullptr)));
}

// Covers both changes to the name at once: the colon is removed and the dot becomes an underscore.
TEST(PortalRequestPath, FollowsTheSendersUniqueName) {
  EXPECT_EQ(request_path(":1.42", "corvane_7_1"), "/org/freedesktop/portal/desktop/request/1_42/corvane_7_1");
}

// The accepted sample is a UUID of 36 characters. Among the bad ones, 201 letters is one past the
// limit, and the rest each contain a single forbidden character, apart from the empty string.
TEST(RestoreToken, OnlyAShortRunOfPlainCharacters) {
  EXPECT_TRUE(valid_restore_token("2f0c7a9e-5b1d-4c8e-9a3f-0123456789ab"));
  for (std::string bad : {std::string(), std::string(201, 'a'), std::string("a b"), std::string("a\nb"),
                          std::string("tok'en"), std::string("a/b")})
    EXPECT_FALSE(valid_restore_token(bad)) << bad;
}

}  // namespace
}  // namespace corvane::portal
