/*
 * Sorts a navigation by its address and by whether the user caused it; the application's own pages
 * are checked first, so they need no gesture.
 */
#include "framework/navigation.hpp"

#include "framework/host.hpp"
#include "framework/url.hpp"

namespace corvane::fw {

Navigation decide_navigation(std::string_view uri, bool user_gesture) {
  if (uri == "about:blank") return Navigation::Allow;
  auto origin = url::origin_of(uri);
  if (origin && *origin == kAppOrigin) return Navigation::Allow;
  auto scheme = url::scheme_of(uri);
  if (!scheme || !user_gesture) return Navigation::Refuse;
  // A web address from which no origin can be read is refused.
  if (*scheme == "https" || *scheme == "http") return origin ? Navigation::OpenExternally : Navigation::Refuse;
  if (*scheme == "mailto" || *scheme == "tel") return Navigation::OpenExternally;
  return Navigation::Refuse;
}

}  // namespace corvane::fw
