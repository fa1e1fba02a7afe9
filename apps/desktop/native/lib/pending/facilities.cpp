// Facilities registered in their place at start whose commands are not part
// of this build yet.
#include "lib/run.hpp"

#include "common/paths.hpp"
#include "platform/facilities.hpp"
#include "platform/store/secret_key.hpp"

namespace corvane {
namespace {
// Takes a plugin's slot by reporting its name; everything else is inherited unchanged from
// fw::Plugin.
class Placeholder : public fw::Plugin {
 public:
  explicit Placeholder(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }

 private:
  std::string name_;
};
}  // namespace

// Built on the first call and shared by all later ones, so the plugins and the core commands come
// from the same object. Initialisation of a local static is thread-safe.
platform::Facilities& facilities() {
  static platform::Facilities f([] {
    platform::FacilityOptions o;
    // Without an application data directory the path is left empty and construction goes on.
    o.data_dir = paths::app_data_dir().value_or(std::filesystem::path());
    o.key_source = &platform::store::fetch_keyring_key;
    return o;
  }());
  return f;
}

std::vector<std::unique_ptr<fw::Plugin>> platform_plugins() {
  std::vector<std::unique_ptr<fw::Plugin>> plugins;
  plugins.push_back(facilities().opener());
  plugins.push_back(facilities().store());
  plugins.push_back(std::make_unique<Placeholder>("updater"));
  plugins.push_back(facilities().dialog());
  plugins.push_back(facilities().fs());
  return plugins;
}

void add_platform_commands(fw::Builder& builder) { facilities().add_core_commands(builder); }

}  // namespace corvane
