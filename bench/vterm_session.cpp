// The end-to-end tests' terminal harness, built into the benchmark as well.
#include "../tests/e2e/vterm_session.cpp"
