#include "app/run.hpp"

// The test build: the program users run, with the hooks the real-window
// checks drive it by.
int main(int argc, char** argv) { corvane::run(argc, argv, corvane::Build::Test); }
