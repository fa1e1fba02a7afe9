// Facilities registered in their place at start whose commands are not part
// of this build yet.
#include "lib/run.hpp"

namespace corvane {
namespace {
class Placeholder : public fw::Plugin {
 public:
  explicit Placeholder(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }

 private:
  std::string name_;
};
}  // namespace

std::vector<std::unique_ptr<fw::Plugin>> platform_plugins() {
  std::vector<std::unique_ptr<fw::Plugin>> plugins;
  for (const char* name : {"opener", "store", "updater", "dialog", "fs"})
    plugins.push_back(std::make_unique<Placeholder>(name));
  return plugins;
}

Result<void> setup_log_facility(fw::AppHandle&) { return {}; }

}  // namespace corvane
