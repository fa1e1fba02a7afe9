#pragma once
// What a close request does to a window: the page's own close hook, the
// framework's question to the page whether it keeps itself (its
// beforeunload handlers) with the native confirm, the web view's try-close
// when the page cannot answer the question, or a native destroy. Pure
// bookkeeping, so it is tested without a display.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::fw {

// The event a page listens to when it closes its window itself.
inline constexpr std::string_view kCloseRequestedEvent = "corvane://close-requested";

// Run in the page on a close request: its beforeunload handlers see a
// cancelable event, as on a real unload, and the answer is whether the page
// keeps itself.
inline constexpr std::string_view kKeepsItselfScript = R"((() => {
  let event;
  try {
    event = document.createEvent('BeforeUnloadEvent');
    event.initEvent('beforeunload', false, true);
  } catch {
    event = new Event('beforeunload', { cancelable: true });
  }
  return !window.dispatchEvent(event) || (typeof event.returnValue === 'string' && event.returnValue !== '');
})())";

enum class CloseStep {
  Deliver,   // hand the page the close-requested event; the window stays
  Ask,       // ask the page whether it keeps itself; the window stays
  Confirm,   // the page keeps itself: ask the user whether to leave it
  TryClose,  // let the web view run the page's unload handlers
  Destroy,   // remove the window now
  Wait,      // nothing to do now (an earlier request is still being answered)
};

class CloseRequests {
 public:
  using Clock = std::chrono::steady_clock;
  // How long an unanswered request holds a repeat back, and how long the
  // page has to answer the question before the web view's try-close takes
  // over; a repeat after that destroys the window, so a hung page never
  // keeps it open.
  static constexpr std::chrono::milliseconds kPatience{5000};

  // A close request for `label`; `listens`: its page listens to the event.
  CloseStep request(const std::string& label, bool listens, Clock::time_point now);
  // The number of the question an Ask step put to the page of `label`.
  std::uint64_t question(const std::string& label) const;
  // The page's answer to question `number`: whether it keeps itself, or
  // nothing when the question could not be put (no script, no page).
  // Answers to a question no longer open are Wait.
  CloseStep answered(const std::string& label, std::uint64_t number, std::optional<bool> keeps);
  // kPatience after question `number`: TryClose when it is still open.
  CloseStep timed_out(const std::string& label, std::uint64_t number);

  // The page's close hook kept its window (its user chose to stay): the
  // request is answered, and the next one is delivered again rather than
  // taken for a hung hook.
  void kept_open(const std::string& label);

  // The user is asked to confirm leaving: the request is answered.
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
    std::uint64_t question = 0;  // the open question to the page; 0: none
    Clock::time_point since{};
    bool asking = false;  // the confirm is open
    bool gone = false;    // no web process behind the page
  };
  std::map<std::string, State, std::less<>> windows_;
  std::uint64_t questions_ = 0;
};

}  // namespace corvane::fw
