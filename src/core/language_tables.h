// The built-in language tables.
#pragma once

#include "core/texts.h"

namespace qozvar {

// Each table is defined elsewhere; extern gives these constants external linkage, so
// LanguageTableFor can refer to the one shared object.
extern const LanguageTable kEnglishTable;
extern const LanguageTable kGermanTable;
extern const LanguageTable kFrenchTable;
extern const LanguageTable kSpanishTable;
extern const LanguageTable kItalianTable;
extern const LanguageTable kPortugueseTable;
extern const LanguageTable kJapaneseTable;

}  // namespace qozvar
