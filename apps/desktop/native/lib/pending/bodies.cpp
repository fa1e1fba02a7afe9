// Command bodies whose modules are not part of this build yet: each answers
// a plain failure naming the command.
#include "lib/bodies.hpp"

namespace corvane::bodies {
namespace {
Answer not_yet(const char* command) { return Answer::failure(std::string(command) + " is not available in this build"); }
}  // namespace

Answer check_for_update(AppHandle&) { return not_yet("check_for_update"); }
Answer install_update(AppHandle&) { return not_yet("install_update"); }

}  // namespace corvane::bodies
