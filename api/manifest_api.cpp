// The manifest's call of ectally_manifest.h: the record's reader of the manifest, at the C
// boundary.
#include <string_view>

#include "api/call_arguments.h"
#include "api/proof_call.h"
#include "ectally_manifest.h"
#include "record/manifest.h"

extern "C" {

ectally_status ectally_manifest_check(const char* text, size_t size, char** summary,
                                      ectally_error* error) {
  return ectally::safe_call("manifest_check", summary, error, [&](ectally::Text& out) {
    return ectally::refusing([&]() -> ectally::Verdict {
      const std::string_view bytes(ectally::require_text(text, "manifest_check", "text"), size);
      out = ectally::record::manifest_summary(ectally::record::parse_manifest(bytes)).c_str();
      return {};
    });
  });
}

}  // extern "C"
