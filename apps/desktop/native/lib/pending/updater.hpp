#pragma once
// The update state registered at start (the updater module defines it).
#include "updater/commands.hpp"

namespace corvane {

using PendingUpdate = updater::PendingUpdate;

}  // namespace corvane
