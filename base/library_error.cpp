/*
 * Pairs each error kind with a report that make_report assembles from a chain of routine names,
 * innermost first, and a closing message. The chains are fixed text, not a trace of the real
 * stack; some factories put the caller's routine name at the head. The factories only return the
 * error, and throwing it is left to the caller.
 */
#include "base/library_error.h"

#include <initializer_list>

namespace ectally {
namespace {

// Builds "\nMIRACL error from routine R0\n              called from R1\n...\nMESSAGE\n".
std::string make_report(std::initializer_list<const char*> routines, const std::string& message) {
  std::string report = "\n";
  // Picks the wording of the first line; both prefixes are 26 characters wide, so the routine
  // names line up.
  bool innermost = true;
  for (const char* routine : routines) {
    report += innermost ? "MIRACL error from routine " : "              called from ";
    report += routine;
    report += '\n';
    innermost = false;
  }
  report += message;
  report += '\n';
  return report;
}

}  // namespace

LibraryError LibraryError::input_format() {
  return LibraryError(Kind::kInputFormat,
                      make_report({"instr", "cinstr", "your program"}, "Input format error"));
}

LibraryError LibraryError::number_too_big() {
  return LibraryError(Kind::kNumberTooBig,
                      make_report({"cinstr", "your program"}, "Overflow - Number too big"));
}

// Shares its message with number_too_big; the kind and the longer routine chain tell the two
// apart.
LibraryError LibraryError::too_many_digits() {
  return LibraryError(
      Kind::kTooManyDigits,
      make_report({"putdig", "instr", "cinstr", "your program"}, "Overflow - Number too big"));
}

LibraryError LibraryError::out_of_space(const std::string& routine) {
  return LibraryError(Kind::kOutOfSpace,
                      make_report({routine.c_str(), "your program"}, "Out of space"));
}

LibraryError LibraryError::input_read() {
  return LibraryError(Kind::kInputRead, make_report({"read", "your program"}, "Input read error"));
}

LibraryError LibraryError::entropy_failure() {
  return LibraryError(Kind::kEntropy,
                      make_report({"strong_init", "your program"}, "Entropy source failed"));
}

// For routine "r" and argument "a" the last line of the report is "Null argument a".
LibraryError LibraryError::null_argument(const std::string& routine, const std::string& argument) {
  return LibraryError(Kind::kNullArgument,
                      make_report({routine.c_str(), "your program"}, "Null argument " + argument));
}

LibraryError LibraryError::internal(const std::string& routine) {
  return LibraryError(Kind::kInternal,
                      make_report({routine.c_str(), "your program"}, "Internal error"));
}

}  // namespace ectally
