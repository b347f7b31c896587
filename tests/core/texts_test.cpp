/*
 * Checks how the program picks its language and finds its texts. ChooseLanguage takes a short code
 * from the user's preferred languages, LanguageTableFor maps that code to a table,
 * LoadLanguageTable fills the state's text map from it, and Localized looks ids up in that map.
 * Loading therefore has to come before any lookup, and the tests follow the same order on a fresh
 * state. Besides single lookups, the shipped tables are checked against each other for the same
 * ids, spacing, placeholders and button mnemonics.
 */
#include "core/texts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/language_tables.h"
#include "platform/fake/fake_platform.h"

namespace qozvar {
namespace {

using Languages = std::optional<std::vector<std::optional<std::string>>>;

// One preference list with the code it must give and the table that code must lead to. `what` only
// names the test.
struct LanguageCase {
  const char* what;
  Languages languages;
  Text code;
  const LanguageTable* table;
};

class ChooseLanguageTest : public testing::TestWithParam<LanguageCase> {};

// The state holds a pointer into the fakes, so the fakes are declared first and outlive it. The
// list may be set after the pointer because it is read only when ChooseLanguage runs.
TEST_P(ChooseLanguageTest, ReadsOnlyTheFirstTwoCodeUnitsOfTheFirstEntry) {
  FakePlatform fakes;
  ProgramState state(fakes.Services());
  state.user_defaults = &fakes.toolkit.app.user_defaults;
  fakes.toolkit.app.user_defaults.preferred_languages = GetParam().languages;

  const Text code = ChooseLanguage(state);
  EXPECT_EQ(code, GetParam().code);
  // Compares addresses: the lookup must hand out the shared table itself, not an equal copy.
  EXPECT_EQ(&LanguageTableFor(code), GetParam().table);
}

// The code and the table are separate results: "ko" stays the code although no Korean table exists
// and English is used. Matching respects case, so "FR" gets English too. An unreadable first entry
// gives "en" and does not move on to the "fr" after it.
INSTANTIATE_TEST_SUITE_P(
    Lists, ChooseLanguageTest,
    testing::Values(LanguageCase{"en-GB", Languages{{"en-GB"}}, u"en", &kEnglishTable},
                    LanguageCase{"zh-Hans", Languages{{"zh-Hans"}}, u"zh", &kEnglishTable},
                    LanguageCase{"pt-BR", Languages{{"pt-BR"}}, u"pt", &kPortugueseTable},
                    LanguageCase{"pt-PT", Languages{{"pt-PT"}}, u"pt", &kPortugueseTable},
                    LanguageCase{"ja-JP", Languages{{"ja-JP"}}, u"ja", &kJapaneseTable},
                    LanguageCase{"de-CH", Languages{{"de-CH"}}, u"de", &kGermanTable},
                    LanguageCase{"fr", Languages{{"fr"}}, u"fr", &kFrenchTable},
                    LanguageCase{"es-ES", Languages{{"es-ES"}}, u"es", &kSpanishTable},
                    LanguageCase{"it", Languages{{"it"}}, u"it", &kItalianTable},
                    LanguageCase{"upper case FR", Languages{{"FR"}}, u"FR", &kEnglishTable},
                    LanguageCase{"Fr-fr", Languages{{"Fr-fr"}}, u"Fr", &kEnglishTable},
                    LanguageCase{"lone e", Languages{{"e"}}, u"e", &kEnglishTable},
                    LanguageCase{"empty entry", Languages{{""}}, u"", &kEnglishTable},
                    LanguageCase{"ko then fr", Languages{{"ko", "fr"}}, u"ko", &kEnglishTable},
                    LanguageCase{"entry without UTF-8", Languages{{std::nullopt, "fr"}}, u"en",
                                 &kEnglishTable},
                    LanguageCase{"empty list", Languages{std::vector<std::optional<std::string>>{}},
                                 u"en", &kEnglishTable},
                    LanguageCase{"no list", std::nullopt, u"en", &kEnglishTable},
                    // Two code units, not two characters: one character outside the BMP fills both.
                    LanguageCase{"emoji", Languages{{"\xF0\x9F\x98\x80x"}}, Text(u"\U0001F600"),
                                 &kEnglishTable}),
    [](const testing::TestParamInfo<LanguageCase>& param) {
      // GoogleTest allows only letters, digits and underscores in these names, so "en-GB" becomes
      // "en_GB". Two cases whose names differ only in punctuation would clash.
      std::string name;
      for (const char c : std::string(param.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });

// The state's user_defaults pointer is left unset here, unlike in the cases above.
TEST(ChooseLanguage, GivesEnglishWithoutUserDefaults) {
  FakePlatform fakes;
  ProgramState state(fakes.Services());
  EXPECT_EQ(ChooseLanguage(state), u"en");
}

// Has to be extended with each new text: the size check below compares this list with the loaded
// tables.
constexpr TextId kEveryTextId[] = {TextId::kNativeLabel,
                                   TextId::kHiDpiLabel,
                                   TextId::kScaledLabel,
                                   TextId::kNoDisplaysDetected,
                                   TextId::kMostRecentModes,
                                   TextId::kNoResolutionsPlaceholder,
                                   TextId::kRecentModeSwitchFailed,
                                   TextId::kModeSwitchFailed,
                                   TextId::kAboutPrefix,
                                   TextId::kBuyMeACoffee,
                                   TextId::kStartAtLogin,
                                   TextId::kQuit,
                                   TextId::kDisplayPrefix,
                                   TextId::kSeeMyOtherApps,
                                   TextId::kKeepModeQuestion,
                                   TextId::kRevertingIn,
                                   TextId::kKeepButton,
                                   TextId::kRevertButton};

TEST(LanguageTables, HoldTheSameIdsInEveryLanguage) {
  for (const LanguageTable* table : {&kEnglishTable, &kGermanTable, &kFrenchTable, &kSpanishTable,
                                     &kItalianTable, &kPortugueseTable, &kJapaneseTable}) {
    FakePlatform fakes;
    ProgramState state(fakes.Services());
    LoadLanguageTable(state, *table);
    // Together with the non-empty lookups below, an equal size proves that a table has neither a
    // missing nor an extra key.
    EXPECT_EQ(state.text_map.size(), std::size(kEveryTextId));
    for (const TextId id : kEveryTextId) {
      const Text text = Localized(state, id);
      ASSERT_FALSE(text.empty());
      // Only the two prefixes end in a space; nothing begins with one.
      EXPECT_EQ(text.back() == u' ', id == TextId::kAboutPrefix || id == TextId::kDisplayPrefix)
          << ToUtf8(text);
      EXPECT_NE(text.front(), u' ') << ToUtf8(text);
      // The countdown takes the seconds once; each button has one mnemonic, the two apart.
      const auto count = [&text](std::u16string_view part) {
        std::size_t n = 0;
        // The search goes on one code unit after the last hit and ends at npos.
        for (std::size_t at = text.find(part); at != Text::npos; at = text.find(part, at + 1)) ++n;
        return n;
      };
      EXPECT_EQ(count(u"%1"), id == TextId::kRevertingIn ? 1u : 0u) << ToUtf8(text);
      const bool button = id == TextId::kKeepButton || id == TextId::kRevertButton;
      EXPECT_EQ(count(u"&"), button ? 1u : 0u) << ToUtf8(text);
    }
    const Text keep = Localized(state, TextId::kKeepButton);
    const Text revert = Localized(state, TextId::kRevertButton);
    // The character after "&" is the button's mnemonic. If both buttons had the same one, the key
    // would not single out either of them.
    EXPECT_NE(keep[keep.find(u'&') + 1], revert[revert.find(u'&') + 1]) << ToUtf8(keep);
  }
}

struct LookupCase {
  const LanguageTable* table;
  TextId id;
  Text text;
};

class LocalizedTest : public testing::TestWithParam<LookupCase> {};

// Goes through loading as well as lookup, so a text damaged while its table is split up would show
// here.
TEST_P(LocalizedTest, ReturnsTheTableText) {
  FakePlatform fakes;
  ProgramState state(fakes.Services());
  LoadLanguageTable(state, *GetParam().table);
  EXPECT_EQ(Localized(state, GetParam().id), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Lookups, LocalizedTest,
    testing::Values(
        LookupCase{&kGermanTable, TextId::kAboutPrefix, u"Über "},
        LookupCase{&kEnglishTable, TextId::kDisplayPrefix, u"Display "},
        LookupCase{&kEnglishTable, TextId::kMostRecentModes, u"Most recent display modes"},
        LookupCase{&kFrenchTable, TextId::kNoDisplaysDetected, u"Aucun écran détecté !"},
        LookupCase{&kSpanishTable, TextId::kNativeLabel, u"Nativo"},
        LookupCase{&kItalianTable, TextId::kScaledLabel, u"Adattato"},
        LookupCase{&kPortugueseTable, TextId::kRecentModeSwitchFailed,
                   u"Não é possível mudar para a resolução de ecrã selecionada."},
        // Full-width exclamation mark and ideographic full stop.
        LookupCase{&kJapaneseTable, TextId::kModeSwitchFailed,
                   u"利用可能な解像度はありません\uFF01"},
        LookupCase{&kJapaneseTable, TextId::kRecentModeSwitchFailed,
                   u"選択した画面解像度に変更できません\u3002"},
        LookupCase{&kJapaneseTable, TextId::kAboutPrefix, u"情報 "}));

// Keys are compared as texts, never read as numbers: "01" is not the key of the first text, and
// a table without a key gives the empty text for it.
TEST(Localized, GivesNothingForAKeyTheTableDoesNotHoldExactly) {
  FakePlatform fakes;
  ProgramState state(fakes.Services());
  // Keys and texts alternate, each ended by a NUL, until the end mark stands where a key would.
  static constexpr char16_t kTable[] =
      u"01\0"
      u"zero one\0"
      u" 2\0"
      u"space two\0"
      u"9\0"
      u"nine\0"
      u"_END_\0";
  // The array's size counts the NUL the compiler adds, so one is taken off and the written ones
  // stay. A view made from the bare pointer would stop after "01".
  LoadLanguageTable(state, LanguageTable{std::u16string_view(kTable, std::size(kTable) - 1)});
  for (const TextId id : kEveryTextId) {
    EXPECT_EQ(Localized(state, id), u"") << static_cast<int>(id);
  }
}

TEST(LoadLanguageTable, StopsAtTheEndMarkAndReplacesWhatWasThere) {
  FakePlatform fakes;
  ProgramState state(fakes.Services());
  // Loading must drop this entry rather than merge the new table into the old map.
  state.text_map.emplace(u"stale", Text(1, u'x'));
  static constexpr char16_t kTable[] =
      u"a\0"
      u"A\0"
      u"empty\0"
      u"\0"
      u"_END_\0"
      u"b\0"
      u"B\0";
  LoadLanguageTable(state, LanguageTable{std::u16string_view(kTable, std::size(kTable) - 1)});
  const std::unordered_map<Text, Text>& loaded = state.text_map;
  // The empty text between two NULs is kept as a value and does not end the table, while "b" after
  // the end mark is never read.
  EXPECT_EQ(loaded, (std::unordered_map<Text, Text>{{u"a", u"A"}, {u"empty", u""}}));
}

}  // namespace
}  // namespace qozvar
