// The manifest's reader on any bytes: a refusal is one line naming a line, never a crash; a
// text it takes is the writer's text of what it read, byte for byte, and the C call agrees.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/verdict.h"
#include "ectally_manifest.h"
#include "record/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bool taken = false;
  try {
    const ectally::record::Manifest manifest = ectally::record::parse_manifest(text);
    if (ectally::record::write_manifest(manifest) != text) std::abort();
    if (ectally::record::parse_manifest(ectally::record::canonical_manifest(manifest)) != manifest)
      std::abort();
    taken = true;
  } catch (const ectally::Refusal& refusal) {
    if (refusal.verdict.message.rfind("manifest line ", 0) != 0) std::abort();
    if (refusal.verdict.message.find('\n') != std::string::npos) std::abort();
  }
  char* summary = nullptr;
  ectally_error error{};
  const ectally_status status = ectally_manifest_check(text.data(), text.size(), &summary, &error);
  if ((status == ECTALLY_OK) != taken || (summary != nullptr) != taken) std::abort();
  ectally_free(summary);
  return 0;
}
