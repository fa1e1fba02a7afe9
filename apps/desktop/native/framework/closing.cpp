#include "framework/closing.hpp"

#include "common/log.hpp"
#include "framework/app.hpp"
#include "framework/events.hpp"

namespace corvane::fw {

CloseStep CloseRequests::request(const std::string& label, bool listens, Clock::time_point now) {
  State& s = windows_[label];
  if (s.gone) return CloseStep::Destroy;
  // The confirm is already asking the user; a second one would only stack.
  if (s.asking) return CloseStep::Wait;
  if (s.pending) return now - s.since >= kPatience ? CloseStep::Destroy : CloseStep::Wait;
  s.pending = true;
  s.since = now;
  s.try_close = false;
  if (listens) {
    s.question = 0;
    return CloseStep::Deliver;
  }
  s.question = ++questions_;
  return CloseStep::Ask;
}

std::uint64_t CloseRequests::question(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? 0 : it->second.question;
}

CloseStep CloseRequests::answered(const std::string& label, std::uint64_t number, std::optional<bool> keeps) {
  auto it = windows_.find(label);
  if (it == windows_.end() || number == 0 || it->second.question != number || !it->second.pending)
    return CloseStep::Wait;
  State& s = it->second;
  s.question = 0;
  if (!keeps) {
    // The page could not be asked: the web view asks it its own way.
    s.try_close = true;
    return CloseStep::TryClose;
  }
  return *keeps ? CloseStep::Confirm : CloseStep::Destroy;
}

CloseStep CloseRequests::timed_out(const std::string& label, std::uint64_t number) {
  return answered(label, number, std::nullopt);
}

void CloseRequests::kept_open(const std::string& label) {
  auto it = windows_.find(label);
  // Only a delivered request is the hook's to answer; a question stays open.
  if (it == windows_.end() || it->second.question != 0 || it->second.try_close) return;
  it->second.pending = false;
}

void CloseRequests::confirm_shown(const std::string& label) {
  State& s = windows_[label];
  s.asking = true;
  s.pending = false;
  s.question = 0;
}

void CloseRequests::confirm_answered(const std::string& label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return;
  it->second.asking = false;
  it->second.try_close = false;
}

bool CloseRequests::closing(const std::string& label) const {
  auto it = windows_.find(label);
  return it != windows_.end() && (it->second.asking || (it->second.pending && it->second.try_close));
}

bool CloseRequests::process_gone(const std::string& label) {
  State& s = windows_[label];
  s.gone = true;
  return s.pending || s.asking;
}

void CloseRequests::page_loaded(const std::string& label) { windows_.erase(label); }

void CloseRequests::forget(const std::string& label) { windows_.erase(label); }

// ---- the close flow of an application's windows ----

namespace {
constexpr const char* kTarget = "corvane::framework";
}  // namespace

void AppHandle::close_kept_open(std::string_view label) { closing_.kept_open(std::string(label)); }

Result<void> AppHandle::request_close(std::string_view label) {
  if (!host_->find(label)) return fail("window not found: " + std::string(label));
  const std::string l(label);
  const CloseStep step = closing_.request(l, hub_->listening(l, kCloseRequestedEvent), host_->now());
  if (step == CloseStep::Deliver) {
    hub_->emit_to(l, kCloseRequestedEvent, nlohmann::json{{"label", l}});
    return {};
  }
  if (step == CloseStep::Ask) {
    ask_page(l);
    return {};
  }
  return follow(l, step);
}

// The web view's own try-close gives a page only a moment to answer before
// it closes it anyway, so a busy page would lose its confirm: the page is
// asked here, with time to answer.
void AppHandle::ask_page(const std::string& label) {
  const std::uint64_t number = closing_.question(label);
  std::weak_ptr<bool> alive = alive_;
  host_->ask(label, std::string(kKeepsItselfScript), [this, alive, label, number](std::optional<std::string> answer) {
    if (alive.expired()) return;
    std::optional<bool> keeps;
    if (answer == "true") keeps = true;
    if (answer == "false") keeps = false;
    if (!keeps) log::warn(kTarget, "the page of window " + label + " could not be asked whether it keeps itself");
    // As the web view's own rule: only a page the user has touched keeps
    // itself. Its own activation state cannot tell, as a script run from
    // here counts as a user gesture.
    if (keeps && *keeps) {
      Window* w = host_->find(label);
      keeps = w && w->touched();
    }
    after_close_step(label, closing_.answered(label, number, keeps));
  });
  host_->post_after(CloseRequests::kPatience, [this, alive, label, number] {
    if (alive.expired()) return;
    const CloseStep step = closing_.timed_out(label, number);
    if (step != CloseStep::Wait)
      log::warn(kTarget, "the page of window " + label + " did not answer the close request; the web view closes it");
    after_close_step(label, step);
  });
}

void AppHandle::after_close_step(const std::string& label, CloseStep step) {
  auto r = follow(label, step);
  if (!r.ok()) log::warn(kTarget, "closing window " + label + " failed: " + r.error());
}

Result<void> AppHandle::follow(const std::string& label, CloseStep step) {
  Window* w = host_->find(label);
  if (!w) return {};
  switch (step) {
    case CloseStep::TryClose:
      return w->try_close();
    case CloseStep::Confirm:
      // Leave closes for real: the page's unload handlers run as the view
      // goes, and its beforeunload handlers are not run a second time.
      confirm_leaving(label, [this, alive = std::weak_ptr<bool>(alive_), label](bool leave) {
        if (!leave || alive.expired()) return;
        if (Window* gone = host_->find(label)) (void)gone->destroy();
      });
      return {};
    case CloseStep::Destroy:
      return w->destroy();
    case CloseStep::Deliver:
    case CloseStep::Ask:
    case CloseStep::Wait:
      return {};
  }
  return {};
}

void AppHandle::close_requested(const std::string& label) {
  auto r = request_close(label);
  if (!r.ok()) log::warn(kTarget, "closing window " + label + " failed: " + r.error());
}

bool AppHandle::web_process_gone(const std::string& label) {
  if (!closing_.process_gone(label)) return true;
  // Nothing is left to answer the close request; the window goes on the
  // next turn, after the back end has finished with the view.
  log::warn(kTarget, "the page of window " + label + " is gone while it was being closed; closing the window");
  host_->post([this, label] {
    if (Window* w = host_->find(label)) (void)w->destroy();
  });
  return false;
}

bool AppHandle::unload_confirm(const std::string& label, std::function<void(bool leave)> leave) {
  // Under automation the session answers the confirms of navigations; ours
  // are those of a close request.
  if (context_.host.automation && !closing_.closing(label)) return false;
  confirm_leaving(label, std::move(leave));
  return true;
}

void AppHandle::confirm_leaving(const std::string& label, std::function<void(bool leave)> leave) {
  auto dialogs = host_->dialogs();
  Window* w = host_->find(label);
  if (!dialogs || !w) {
    log::warn(kTarget, "no dialog to confirm leaving the page of window " + label + "; it stays");
    leave(false);
    return;
  }
  closing_.confirm_shown(label);
  MessageDialog d;
  d.title = "Leave this page?";
  d.message = "Changes you made may not be saved.";
  d.kind = "warning";
  d.buttons = {"Leave", "Stay"};
  std::weak_ptr<bool> alive = alive_;
  dialogs->message(w, d, [this, alive, label, leave = std::move(leave)](std::optional<std::size_t> chosen) {
    if (!alive.expired()) closing_.confirm_answered(label);
    leave(chosen == std::size_t{0});
  });
}

}  // namespace corvane::fw
