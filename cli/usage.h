#pragma once
// What the command line says about itself: the usage text of --help, the version line, and the
// one-line hint a wrong command line leaves on standard error.

namespace ectally {

// The usage text, ended by a line feed. The manual page says the same.
const char* usage_text();

// "ectally VERSION" and a line feed.
const char* version_text();

// Writes the hint for a wrong command line, "try 'ectally --help'", on standard error.
void print_hint();

}  // namespace ectally
