// The facilities' shared objects; each plugin lives in its own file.
#include "platform/facilities.hpp"

#include "platform/resources.hpp"

namespace corvane::platform {

Facilities::Facilities(FacilityOptions options)
    : options_(std::move(options)), resources_(std::make_shared<Resources>()) {
  if (!options_.authority)
    options_.authority = std::make_shared<permissions::CommandAuthority>(permissions::build_command_authority());
}
Facilities::~Facilities() = default;

}  // namespace corvane::platform
