// The settings file reader: any text either loads or is refused; a loaded store
// writes a text that loads back to the same store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!platform::LoadRegistryText(text)) return 0;
  const std::string saved = platform::RegistryText();
  if (!platform::LoadRegistryText(saved) || platform::RegistryText() != saved) std::abort();
  return 0;
}
