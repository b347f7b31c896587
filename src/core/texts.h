// The seven built-in language tables and the lookup of texts by text id.
#pragma once

#include <string_view>

#include "core/program_state.h"
#include "services/text.h"

namespace qozvar {

// id, NUL, text, NUL, ..., "_END_", NUL: one table per language.
struct LanguageTable {
  std::u16string_view strings;
};

// First two code units of the first preferred language; "en" when nothing better is known.
Text ChooseLanguage(ProgramState& state);
// The table for a language code ("fr", "de", "es", "it", "pt", "ja"; anything else English).
const LanguageTable& LanguageTableFor(std::u16string_view code);
void LoadLanguageTable(ProgramState& state, const LanguageTable& table);
// The text of a text id, or the empty text when the id is not in the table.
Text Localized(const ProgramState& state, std::u16string_view id);

}  // namespace qozvar
