// The platform facilities registered at start, in their order.
#include "app/run.hpp"
#include "app/updater_facility.hpp"

#include "common/paths.hpp"
#include "platform/facilities.hpp"
#include "platform/store/secret_key.hpp"

namespace corvane {
// Plugins and core commands come from this one instance, built with its options on first use.
platform::Facilities& facilities() {
  static platform::Facilities f([] {
    platform::FacilityOptions o;
    // The program ends at start when there is no data folder, so the empty path is met only by
    // callers that use the builder on their own.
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
  plugins.push_back(std::make_unique<UpdaterPlugin>());
  plugins.push_back(facilities().dialog());
  plugins.push_back(facilities().fs());
  return plugins;
}

void add_platform_commands(fw::Builder& builder) { facilities().add_core_commands(builder); }

}  // namespace corvane
