#pragma once
// What a window does with a navigation its page starts.
#include <string_view>

namespace corvane::fw {

enum class Navigation { Allow, OpenExternally, Refuse };

// Pages stay in the application origin. A link the user followed to a web,
// mail or telephone address is handed to the application, which opens it
// when the window's grants allow; everything else (file:, data:, other
// schemes, script-made navigations away) is refused.
Navigation decide_navigation(std::string_view uri, bool user_gesture);

}  // namespace corvane::fw
