// The seven built-in language tables and the lookup of texts by text id.
#pragma once

#include <string_view>

#include "core/program_state.h"
#include "services/text.h"

namespace qozvar {

// The texts of the language tables, named after what they say. A table keys each text by the
// decimal text of its id's number ("1" to "8", "10" to "19"); there is no 9.
enum class TextId {
  kNativeLabel = 1,
  kHiDpiLabel = 2,
  kScaledLabel = 3,
  kNoDisplaysDetected = 4,
  kMostRecentModes = 5,
  kNoResolutionsPlaceholder = 6,
  kRecentModeSwitchFailed = 7,
  kModeSwitchFailed = 8,
  kAboutPrefix = 10,  // ends in a space: the menu appends the program's name
  kBuyMeACoffee = 11,
  kStartAtLogin = 12,
  kQuit = 13,
  kDisplayPrefix = 14,  // ends in a space: the catalogue appends the display's key
  kSeeMyOtherApps = 15,
  kKeepModeQuestion = 16,
  kRevertingIn = 17,  // "%1" stands for the seconds left
  kKeepButton = 18,   // "&" marks the mnemonic
  kRevertButton = 19,
};

// id, NUL, text, NUL, ..., "_END_", NUL: one table per language.
struct LanguageTable {
  std::u16string_view strings;
};

// First two code units of the first preferred language; "en" when nothing better is known.
Text ChooseLanguage(ProgramState& state);
// The table for a language code ("fr", "de", "es", "it", "pt", "ja"; anything else English).
const LanguageTable& LanguageTableFor(std::u16string_view code);
void LoadLanguageTable(ProgramState& state, const LanguageTable& table);
// The text of a text id, or the empty text when the loaded table does not hold its key.
Text Localized(const ProgramState& state, TextId id);

}  // namespace qozvar
