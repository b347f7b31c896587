/*
 * Chooses the interface language, fills the state's text map from that language's table and looks
 * texts up by id. ChooseLanguage yields a code, LanguageTableFor turns it into a table, and
 * LoadLanguageTable must have run before Localized finds anything. The loader and IsTextOfId walk
 * a table alike, reading id and text in turn through NextString.
 */
#include "core/texts.h"

#include <string_view>

#include "core/language_tables.h"
#include "services/text_conversions.h"

namespace qozvar {
namespace {

constexpr std::u16string_view kEndOfTable = u"_END_";

// The string at `cursor` up to its NUL; the cursor moves past the NUL. A table that ends
// without one gives the rest.
std::u16string_view NextString(std::u16string_view& cursor) {
  const std::size_t nul = cursor.find(u'\0');
  const std::u16string_view string = cursor.substr(0, nul);
  // Without the npos case, nul + 1 would wrap to 0 and the cursor would never empty, so the
  // callers' loops could not end.
  cursor.remove_prefix(nul == std::u16string_view::npos ? cursor.size() : nul + 1);
  return string;
}

}  // namespace

Text ChooseLanguage(ProgramState& state) {
  Text code = u"en";
  UserDefaults* defaults = state.user_defaults;
  if (defaults == nullptr) return code;
  const std::optional<std::vector<std::optional<std::string>>> languages =
      defaults->PreferredLanguages();
  if (!languages || languages->empty() || !languages->front()) return code;
  // "fr-CA" gives "fr".
  return TextLeft(FromUtf8(*languages->front()), 2);
}

const LanguageTable& LanguageTableFor(std::u16string_view code) {
  struct Choice {
    std::u16string_view code;
    const LanguageTable& table;
  };
  static constexpr Choice kChoices[] = {
      {u"fr", kFrenchTable},  {u"de", kGermanTable},     {u"es", kSpanishTable},
      {u"it", kItalianTable}, {u"pt", kPortugueseTable}, {u"ja", kJapaneseTable},
  };
  for (const Choice& choice : kChoices) {
    if (choice.code == code) return choice.table;
  }
  return kEnglishTable;
}

void LoadLanguageTable(ProgramState& state, const LanguageTable& table) {
  // Ids the new table lacks must not keep the previous language's text.
  state.text_map.clear();
  std::u16string_view cursor = table.strings;
  while (!cursor.empty()) {
    const std::u16string_view id = NextString(cursor);
    if (id == kEndOfTable) break;
    state.text_map.insert_or_assign(Text(id), Text(NextString(cursor)));
  }
}

Text Localized(const ProgramState& state, TextId id) {
  const auto found = state.text_map.find(IntToText(static_cast<std::int64_t>(id)));
  return found == state.text_map.end() ? Text() : found->second;
}

// Also true for a text from a language other than the loaded one, since every built-in table is
// searched. An empty text matches an id the loaded map lacks.
bool IsTextOfId(const ProgramState& state, TextId id, std::u16string_view text) {
  if (text == Localized(state, id)) return true;
  const Text key = IntToText(static_cast<std::int64_t>(id));
  for (const LanguageTable* table : {&kEnglishTable, &kGermanTable, &kFrenchTable, &kSpanishTable,
                                     &kItalianTable, &kPortugueseTable, &kJapaneseTable}) {
    std::u16string_view cursor = table->strings;
    while (!cursor.empty()) {
      const std::u16string_view string_id = NextString(cursor);
      if (string_id == kEndOfTable) break;
      // Read even when the id differs, or the next round would take this text for an id.
      const std::u16string_view string = NextString(cursor);
      if (string_id == key && string == text) return true;
    }
  }
  return false;
}

}  // namespace qozvar
