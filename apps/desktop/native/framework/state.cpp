/*
 * Ends the process when StateRegistry::get() finds no value, naming the type on stderr.
 */
#include "framework/state.hpp"

#include <cstdio>
#include <cstdlib>

namespace corvane::fw {

void StateRegistry::missing(const char* type) {
  std::fprintf(stderr, "state of type %s is not managed; register it with the builder before use\n", type);
  std::abort();
}

}  // namespace corvane::fw
