#pragma once
// The standard descriptors kept out of reach of the files the command line opens.

namespace ectally {

// Opens /dev/null onto each of descriptors 0, 1 and 2 that is closed, so that no file opened
// later takes its number and is read as standard input or written as standard output. Each
// is opened in the direction its stream is not used in: a read of standard input and a write
// of standard output or standard error still fail as they did on the closed descriptor.
void hold_standard_descriptors();

}  // namespace ectally
