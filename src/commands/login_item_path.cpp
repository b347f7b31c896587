#include "commands/login_item_path.h"

#include <algorithm>

#include "services/text.h"

namespace qozvar {

bool IsPortablePathText(std::string_view path) {
  // Malformed UTF-8 does not survive the round trip: its bytes come back as U+FFFD.
  const Text text = FromUtf8(path);
  if (ToUtf8(text) != path) return false;
  return std::none_of(text.begin(), text.end(),
                      [](char16_t unit) { return unit < u' ' || unit == u'\x7f'; });
}

}  // namespace qozvar
