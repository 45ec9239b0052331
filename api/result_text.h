#pragma once
// Results cross the C boundary as heap texts: malloc of length + 1, filled with the text.

#include "base/text.h"

namespace ectally {

// A malloc copy of `text` that the caller releases with free.
char* to_c_text(const Text& text);

}  // namespace ectally
