// The command line's texts: every one in every language, with the placeholders of the English.
#include "commands/command_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qozvar::testing {
namespace {

constexpr int kTextCount = static_cast<int>(CommandText::kCount);

// The placeholders a text holds, sorted: a translation may reorder them, not lose or add one.
std::vector<std::string> PlaceholdersOf(std::string_view text) {
  std::vector<std::string> found;
  for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
    found.emplace_back(text.substr(at, 3));
  }
  std::ranges::sort(found);
  return found;
}

TEST(CommandTexts, EveryLanguageHasEveryTextOnceWithTheEnglishPlaceholders) {
  const std::span<const CommandTexts* const> languages = EveryLanguagesCommandTexts();
  ASSERT_EQ(languages.size(), 7u);
  const std::span<const CommandTexts::Entry> english = languages.front()->entries();
  for (std::size_t language = 0; language < languages.size(); ++language) {
    const std::span<const CommandTexts::Entry> entries = languages[language]->entries();
    for (int id = 0; id < kTextCount; ++id) {
      const auto is_id = [id](const CommandTexts::Entry& e) {
        return static_cast<int>(e.id) == id;
      };
      ASSERT_EQ(std::ranges::count_if(entries, is_id), 1)
          << "language " << language << " id " << id;
      const std::string_view text = std::ranges::find_if(entries, is_id)->text;
      const std::string_view reference = std::ranges::find_if(english, is_id)->text;
      EXPECT_FALSE(text.empty()) << "language " << language << " id " << id;
      EXPECT_EQ(PlaceholdersOf(text), PlaceholdersOf(reference))
          << "language " << language << ": " << text;
      // The usage is a block of lines; every other text is part of one line.
      const bool usage = id == static_cast<int>(CommandText::kUsage);
      EXPECT_EQ(text.find('\n') == std::string_view::npos, !usage) << text;
      if (usage) {
        EXPECT_EQ(text.back(), '\n') << "language " << language;
      }
    }
    EXPECT_EQ(entries.size(), static_cast<std::size_t>(kTextCount)) << "language " << language;
  }
}

TEST(CommandTexts, SayPutsEachValueInItsPlaceInTheLanguagesOrderAndOnlyOnce) {
  EXPECT_EQ(CommandTextsFor(u"en").Say(CommandText::kNoSuchMode, {"800x600", "DP-1", "modes: -"}),
            "no mode '800x600' on DP-1; modes: -");
  EXPECT_EQ(CommandTextsFor(u"ja").Say(CommandText::kNoSuchMode, {"800x600", "DP-1", "-"}),
            "DP-1 にモード「800x600」はありません。-");
  // A value is not read again for placeholders; a missing one leaves its mark.
  EXPECT_EQ(CommandTextsFor(u"en").Say(CommandText::kNoSuchDisplay, {"{2}"}),
            "no display '{2}'; {2}");
}

TEST(CommandTexts, FollowTheLanguageChoiceOfTheMenuTexts) {
  struct Case {
    std::u16string_view code;
    std::size_t language;  // in EveryLanguagesCommandTexts
  };
  const Case cases[] = {{u"en", 0}, {u"de", 1}, {u"fr", 2}, {u"es", 3}, {u"it", 4},
                        {u"pt", 5}, {u"ja", 6}, {u"zh", 0}, {u"", 0},   {u"DE", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(&CommandTextsFor(c.code), EveryLanguagesCommandTexts()[c.language])
        << std::string(c.code.begin(), c.code.end());
  }
}

}  // namespace
}  // namespace qozvar::testing
