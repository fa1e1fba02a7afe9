#pragma once
// What a close request does to a window: the page's own close hook, the web
// view's try-close with its unload confirm, or a native destroy when the page
// cannot answer. Pure bookkeeping, so it is tested without a display.
#include <chrono>
#include <map>
#include <string>
#include <string_view>

namespace corvane::fw {

// The event a page listens to when it closes its window itself.
inline constexpr std::string_view kCloseRequestedEvent = "corvane://close-requested";

enum class CloseStep {
  Deliver,   // hand the page the close-requested event; the window stays
  TryClose,  // let the web view run the page's unload handlers
  Destroy,   // remove the window now
  Wait,      // an earlier request is still being answered
};

class CloseRequests {
 public:
  using Clock = std::chrono::steady_clock;
  // How long an unanswered request holds a repeat back; the repeat after
  // that destroys the window, so a hung page never keeps it open.
  static constexpr std::chrono::milliseconds kPatience{5000};

  // A close request for `label`; `listens`: its page listens to the event.
  CloseStep request(const std::string& label, bool listens, Clock::time_point now);

  // The page asks the user to confirm leaving: the request is answered.
  void confirm_shown(const std::string& label);
  // The user answered the confirm.
  void confirm_answered(const std::string& label);
  // Whether a try-close of this window waits for its page (or its confirm).
  bool closing(const std::string& label) const;

  // The web process of the window ended; true when a waiting request
  // should now destroy the window.
  bool process_gone(const std::string& label);
  // A new document committed: the page is back, earlier requests are void.
  void page_loaded(const std::string& label);
  void forget(const std::string& label);

 private:
  struct State {
    bool pending = false;  // a request is unanswered since `since`
    bool try_close = false;
    Clock::time_point since{};
    bool asking = false;  // the unload confirm is open
    bool gone = false;    // no web process behind the page
  };
  std::map<std::string, State, std::less<>> windows_;
};

}  // namespace corvane::fw
