/*
 * Checks, from a table of addresses, whether a navigation stays in the web view, opens outside it
 * or is refused, depending on the address and on a user gesture.
 */
#include <gtest/gtest.h>

#include "framework/navigation.hpp"

namespace corvane::fw {
namespace {

TEST(Navigation, PagesStayInTheApplicationOrigin) {
  struct Case {
    const char* uri;
    bool gesture;
    Navigation expected;
  };
  const Case cases[] = {
      {"cvapp://localhost/", false, Navigation::Allow},
      {"cvapp://localhost/popout/s/p", false, Navigation::Allow},
      {"about:blank", false, Navigation::Allow},
      {"https://example.com/", true, Navigation::OpenExternally},
      {"http://example.com/", true, Navigation::OpenExternally},
      {"mailto:a@example.com", true, Navigation::OpenExternally},
      {"tel:+123", true, Navigation::OpenExternally},
      {"https://example.com/", false, Navigation::Refuse},  // script-made
      {"file:///etc/passwd", true, Navigation::Refuse},
      {"data:text/html,hi", true, Navigation::Refuse},
      {"cvapp://localhost.evil/", true, Navigation::Refuse},
      {"javascript:alert(1)", true, Navigation::Refuse},
      {"ipc://localhost/x", true, Navigation::Refuse},
      {"https:", true, Navigation::Refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(decide_navigation(c.uri, c.gesture), c.expected) << c.uri;
}

}  // namespace
}  // namespace corvane::fw
