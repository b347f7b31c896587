// Any file, once loaded, saves to a file in the written syntax that loads back to the same
// groups and pairs, and saving that again changes no byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "services/prefs_file.h"
#include "services/text.h"

namespace qozvar::fuzz {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Written into the top section so that closing has a change to save.
constexpr std::u16string_view kMarkKey = u"qozvar-fuzz-mark";
constexpr std::u16string_view kMissing = u"\x01missing";

// Keys stay bytes: names are compared byte for byte, apart from ASCII letter case.
struct Pair {
  std::string key;
  Text value;
};

// A section of a saved file: the top section has no name.
struct Section {
  bool is_group = false;
  Text name;
  std::vector<Pair> pairs;
};

bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Only a key in well-formed UTF-8 can be asked for with a text; malformed bytes are kept as
// loaded and saved unchanged, which the byte comparison of the two saves covers.
bool CanBeAskedFor(std::string_view key) { return ToUtf8(FromUtf8(key)) == key; }

Text TrimBlanks(std::u16string_view text) {
  const auto first = text.find_first_not_of(u" \t");
  if (first == std::u16string_view::npos) return {};
  return Text(text.substr(first, text.find_last_not_of(u" \t") - first + 1));
}

// The written syntax, which admits nothing else:
//   file    = BOM LF line*
//   line    = ("; " text | "[" name "]" | key " = " value) LF
// where a key holds no "=" and a name no "]".
std::vector<Section> ParseSavedFile(std::string_view saved) {
  if (saved.substr(0, 4) != std::string(kByteOrderMark) + "\n") Fail("no BOM line at the start");
  std::string_view rest = saved.substr(4);
  std::vector<Section> sections(1);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    if (end == std::string_view::npos) Fail("last line not ended by LF");
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (line.find('\r') != std::string_view::npos) Fail("CR written");
    if (line.empty()) Fail("blank line written");
    if (line.substr(0, 2) == "; ") continue;
    if (line.front() == '[') {
      if (line.back() != ']' || line.find(']') != line.size() - 1) Fail("malformed header");
      sections.push_back({true, FromUtf8(line.substr(1, line.size() - 2)), {}});
      continue;
    }
    // The key holds no "=", so the first one is the written separator's.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0 || line[equals - 1] != ' ' ||
        equals + 1 >= line.size() || line[equals + 1] != ' ') {
      Fail("pair not written as key = value");
    }
    const std::string_view key = line.substr(0, equals - 1);
    const std::string_view value = line.substr(equals + 2);
    sections.back().pairs.push_back({std::string(key), FromUtf8(value)});
  }
  return sections;
}

// Reads go to the first pair of a section whose key matches, trimmed of blanks.
Text ExpectedRead(const Section& section, std::string_view key) {
  for (const Pair& pair : section.pairs) {
    if (SameNameIgnoringAsciiCase(pair.key, key)) return TrimBlanks(pair.value);
  }
  return Text(kMissing);
}

// Walks both files section by section and compares every read the saved content offers.
void ExpectSameContent(PrefsFile& original, PrefsFile& reloaded,
                       const std::vector<Section>& sections) {
  if (!original.PrefsBeginGroupScan() || !reloaded.PrefsBeginGroupScan()) Fail("scan refused");
  for (std::size_t s = 0; s < sections.size(); ++s) {
    const Section& section = sections[s];
    if (section.is_group) {
      if (!original.PrefsNextGroup() || !reloaded.PrefsNextGroup()) Fail("group lost");
      if (original.PrefsGroupName() != section.name) Fail("group name changed by saving");
      if (reloaded.PrefsGroupName() != section.name) Fail("group name not read back");
    }
    for (const Pair& pair : section.pairs) {
      if (!section.is_group && SameNameIgnoringAsciiCase(pair.key, ToUtf8(kMarkKey))) continue;
      if (!CanBeAskedFor(pair.key)) continue;
      const Text key = FromUtf8(pair.key);
      const Text expected = ExpectedRead(section, pair.key);
      if (original.PrefsReadText(key, kMissing) != expected) Fail("value changed by saving");
      if (reloaded.PrefsReadText(key, kMissing) != expected) Fail("value not read back");
      if (original.PrefsReadInteger(key, -7) != reloaded.PrefsReadInteger(key, -7)) {
        Fail("integer read differs after saving");
      }
    }
  }
  if (original.PrefsNextGroup() || reloaded.PrefsNextGroup()) Fail("group not saved");
}

// Loads the file at path, makes one change and closes it, which saves it in place.
std::string Resave(const std::string& path) {
  PrefsFile prefs;
  if (!prefs.PrefsOpen(path)) Fail("open of an existing file failed");
  prefs.PrefsWriteText(kMarkKey, u"1");
  if (!prefs.PrefsClose()) Fail("save failed");
  return ReadWholeFile(path);
}

}  // namespace
}  // namespace qozvar::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qozvar;
  using namespace qozvar::fuzz;
  const std::string original_path = ScratchPath("original.prefs");
  const std::string saved_path = ScratchPath("saved.prefs");
  const std::string resaved_path = ScratchPath("resaved.prefs");
  WriteWholeFile(original_path, data, size);
  WriteWholeFile(saved_path, data, size);

  const std::string saved = Resave(saved_path);
  WriteWholeFile(resaved_path, saved);
  if (Resave(resaved_path) != saved) Fail("saving a saved file changed it");

  const std::vector<Section> sections = ParseSavedFile(saved);
  PrefsFile original;
  PrefsFile reloaded;
  if (!original.PrefsOpen(original_path) || !reloaded.PrefsOpen(saved_path)) Fail("open failed");
  ExpectSameContent(original, reloaded, sections);
  original.PrefsClose();
  reloaded.PrefsClose();
  return 0;
}
