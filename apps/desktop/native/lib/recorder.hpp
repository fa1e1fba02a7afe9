#pragma once
// The recorder's part of application exit.
#include "framework/app.hpp"

namespace corvane {

// Finalises an active native recording on the first exit run event; waits
// for it at most 30 s and never prevents the exit.
void on_run_event_exit(fw::AppHandle& app);

}  // namespace corvane
