// The command line's parsers, the display and mode matching and the listings, over the fakes.
#include "commands/display_commands.h"

#include <gtest/gtest.h>

#include "commands/display_listing.h"
#include "commands/mode_pattern.h"
#include "core/texts.h"
#include "display/display_catalogue.h"
#include "display/status_menu.h"
#include "display_rig.h"
#include "services/files.h"

namespace qozvar::testing {
namespace {

// Parses with the English texts, so messages do not depend on the language of the machine running
// the tests.
CommandLine Parse(std::vector<std::string_view> arguments) {
  return ParseCommandLine(arguments, CommandTextsFor(u"en"));
}

TEST(CommandLineParser, ReadsEachFormAndRefusesTheRest) {
  struct Case {
    std::vector<std::string_view> arguments;
    CommandKind kind;
    bool json = false;
    bool confirm = false;
  };
  // "--confirm" may stand anywhere after "set" and does not count as an operand, so `set --confirm
  // DP-1` still lacks its mode. "--help" wins even when the operands of its command are missing.
  const Case cases[] = {
      {{}, CommandKind::kTray},
      {{"--help"}, CommandKind::kHelp},
      {{"set", "--help"}, CommandKind::kHelp},
      {{"--version"}, CommandKind::kVersion},
      {{"list"}, CommandKind::kList},
      {{"list", "--json"}, CommandKind::kList, true},
      {{"set", "DP-1", "1280x720"}, CommandKind::kSet},
      {{"set", "--confirm", "DP-1", "1280x720"}, CommandKind::kSet, false, true},
      {{"set", "DP-1", "1280x720", "--confirm"}, CommandKind::kSet, false, true},
      {{"set", "--confirm", "DP-1"}, CommandKind::kUsageError},
      {{"list", "--confirm"}, CommandKind::kUsageError},
      {{"restore"}, CommandKind::kRestore},
      {{"list", "--xml"}, CommandKind::kUsageError},
      {{"set", "DP-1"}, CommandKind::kUsageError},
      {{"set", "DP-1", "1280x720", "more"}, CommandKind::kUsageError},
      {{"restore", "now"}, CommandKind::kUsageError},
      {{"switch"}, CommandKind::kUsageError},
  };
  for (const Case& c : cases) {
    const CommandLine line = Parse(c.arguments);
    const std::string shown = c.arguments.empty() ? "(none)" : std::string(c.arguments[0]);
    EXPECT_EQ(line.kind, c.kind) << shown;
    EXPECT_EQ(line.json, c.json) << shown;
    EXPECT_EQ(line.confirm, c.confirm) << shown;
    // An error text is present exactly when the line is a usage error, and it must fit on one
    // line.
    EXPECT_EQ(line.error.empty(), c.kind != CommandKind::kUsageError) << shown;
    EXPECT_EQ(line.error.find('\n'), std::string::npos) << shown;
  }
  // A display name with spaces arrives as one argument, and the flag between the two operands must
  // not shift them.
  const CommandLine set = Parse({"set", "Office Monitor", "--confirm", "1440x900:HiDPI"});
  EXPECT_EQ(set.display, "Office Monitor");
  EXPECT_EQ(set.mode, "1440x900:HiDPI");
}

TEST(ModePatternParser, ReadsSizeRateAndLabelInTheirOrderOnly) {
  struct Case {
    std::string_view text;
    std::optional<ModePattern> expected;
  };
  // Size, then an optional "@rate", then an optional ":label", with nothing before, between or
  // after. The "x" must be lower case, while the label ignores case. A rate is plain digits with
  // an optional fraction after a dot, so signs, exponents, "inf" and a decimal comma are refused.
  // The twenty-digit width is too large even for 64 bits and must be refused, not wrapped.
  const Case cases[] = {
      {"1280x720", ModePattern{1280, 720, std::nullopt, std::nullopt}},
      {"1280x720@59.94", ModePattern{1280, 720, 59.94, std::nullopt}},
      {"1280x720@60", ModePattern{1280, 720, 60.0, std::nullopt}},
      {"1440x900:HiDPI", ModePattern{1440, 900, std::nullopt, ModeKind::kHiDpi}},
      {"1440x900@120:scaled", ModePattern{1440, 900, 120.0, ModeKind::kScaled}},
      {"1440x900:native", ModePattern{1440, 900, std::nullopt, ModeKind::kNative}},
      {"", std::nullopt},
      {"1280", std::nullopt},
      {"1280x", std::nullopt},
      {"0x720", std::nullopt},
      {"-1280x720", std::nullopt},
      {"1280X720", std::nullopt},
      {"1280x720@", std::nullopt},
      {"1280x720@60.", std::nullopt},
      {"1280x720@-60", std::nullopt},
      {"1280x720@6e1", std::nullopt},
      {"1280x720@inf", std::nullopt},
      {"1280x720@59,94", std::nullopt},
      {"1280x720:Nativ", std::nullopt},
      {"1280x720:HiDPI@60", std::nullopt},
      {"1280x720 ", std::nullopt},
      {"99999999999999999999x720", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<ModePattern> pattern = ParseModePattern(c.text);
    // Stops the test on a mismatch, so the comparisons below never read an empty optional.
    ASSERT_EQ(pattern.has_value(), c.expected.has_value()) << c.text;
    if (!pattern) continue;
    EXPECT_EQ(pattern->width, c.expected->width) << c.text;
    EXPECT_EQ(pattern->height, c.expected->height) << c.text;
    EXPECT_EQ(pattern->refresh_hz, c.expected->refresh_hz) << c.text;
    EXPECT_EQ(pattern->kind, c.expected->kind) << c.text;
  }
}

// builtin_retina_panel (display 1) and external_60hz_twins (display 6, 1920x1080 listed at
// 60 and at 59.94 Hz), catalogued as the menu shows them.
class DisplayCommandsTest : public ::testing::Test {
 protected:
  // Connectors are set before BuildStatusMenu so that the catalogue the commands search is built
  // from displays that already have them. The folder for the recent-modes file is made first, so a
  // successful switch has somewhere to save.
  DisplayCommandsTest() : rig(Fixtures({"builtin_retina_panel", "external_60hz_twins"})) {
    rig.displays().Find(1)->connector = "eDP-1";
    rig.displays().Find(6)->connector = "DP-1";
    MakeDirectory(FolderOf(rig.state.paths.recent_modes_file));
    BuildStatusMenu(rig.state);
  }

  // The reply, once the fake has answered (it answers at once unless told to wait).
  CommandReply Set(std::string_view display, std::string_view mode) {
    // The callback writes to this local, so it must run before the function returns. A test that
    // delays an accepted change has to call SetModeCommand itself with a reply that lives longer.
    std::optional<CommandReply> reply;
    SetModeCommand(rig.state, display, mode, KeepQuestion::kNever,
                   [&reply](CommandReply r) { reply = std::move(r); });
    // A missing reply also carries kDone, so its text is what tells it from a real success.
    return reply.value_or(CommandReply{CommandStatus::kDone, "(no reply yet)"});
  }

  // Gives the found mode back as a pattern, with two decimals in the rate, so that the cases can
  // be compared as text. `mode` must be a valid pattern, because the parse result is used
  // unchecked.
  std::string PatternFound(const std::string& display, std::string_view mode) {
    std::string error;
    const DisplayEntry* entry = FindNamedDisplay(rig.state, display, error);
    if (!entry) return "no display";
    const DisplayModeEntry* found = FindPatternMode(rig.state, *entry, *ParseModePattern(mode));
    return found ? PatternOf(rig.state, *found) : "none";
  }

  DisplayRig rig;
};

TEST_F(DisplayCommandsTest, FindsTheModeInMenuOrderWithTheNearestRateWithinHalfAHertz) {
  struct Case {
    std::string display;
    std::string_view mode;
    std::string found;
  };
  // Without a rate the first mode in menu order wins. For 59.5 the distances are 0.44 to 59.94 and
  // 0.5 to 60, so 59.94 is nearer. 59.97 lies midway between them and goes to 60, the earlier in
  // the menu. The limit of 0.5 is inclusive: 60.5 still finds 60, while 60.51 finds nothing.
  const Case cases[] = {
      {"Office Monitor", "1920x1080", "1920x1080@60.00:Native"},
      {"Office Monitor", "1920x1080@59.94", "1920x1080@59.94:Native"},
      {"Office Monitor", "1920x1080@59.5", "1920x1080@59.94:Native"},
      {"Office Monitor", "1920x1080@59.97", "1920x1080@60.00:Native"},
      {"Office Monitor", "1920x1080@60.5", "1920x1080@60.00:Native"},
      {"Office Monitor", "1920x1080@60.51", "none"},
      {"Office Monitor", "1920x1080:HiDPI", "none"},
      {"Office Monitor", "1024x768", "none"},
      // The panel reports no rate (0 Hz); its HiDPI block comes first in the menu.
      {"eDP-1", "1512x982", "1512x982@0.00:HiDPI"},
      {"eDP-1", "1512x982:Native", "1512x982@0.00:Native"},
      {"eDP-1", "1280x832:scaled", "1280x832@0.00:Scaled"},
      {"eDP-1", "1512x982@60", "none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PatternFound(c.display, c.mode), c.found) << c.display << " " << c.mode;
  }
}

// Names are compared with their case, so "office monitor" finds nothing. The error then lists each
// display with its name, connector and id, the three forms that would have worked.
TEST_F(DisplayCommandsTest, NamesADisplayByMenuNameConnectorOrIdAndSaysWhatThereIs) {
  std::string error;
  for (const std::string wanted : {"Office Monitor", "DP-1", "6"}) {
    const DisplayEntry* display = FindNamedDisplay(rig.state, wanted, error);
    ASSERT_NE(display, nullptr) << wanted;
    EXPECT_EQ(display->display_id, 6u) << wanted;
  }
  EXPECT_EQ(FindNamedDisplay(rig.state, "office monitor", error), nullptr);
  EXPECT_EQ(error,
            "no display 'office monitor'; displays: Built-in Retina Display (eDP-1, id 1), "
            "Office Monitor (DP-1, id 6)");
}

TEST_F(DisplayCommandsTest, ANameTwoDisplaysShareIsRefusedButTheirConnectorsWork) {
  // Copies the second fixture, the Office Monitor, so that the two differ only in id and
  // connector.
  FakeDisplay twin = rig.displays().Displays()[1];
  twin.id = 7;
  twin.connector = "DP-2";
  rig.displays().AddDisplay(twin);
  // The new display can be found only after a rebuild. The menu then adds connectors to tell the
  // twins apart, but the bare name must still count as naming both.
  BuildStatusMenu(rig.state);
  std::string error;
  EXPECT_EQ(FindNamedDisplay(rig.state, "Office Monitor", error), nullptr);
  EXPECT_NE(error.find("names 2 displays"), std::string::npos) << error;
  EXPECT_EQ(FindNamedDisplay(rig.state, "DP-2", error)->display_id, 7u);
}

// Follows one command through all its effects: a single applied switch on display 6, the mode at
// the front of that display's recent list, a saved file and exactly one new menu.
TEST_F(DisplayCommandsTest, SetSwitchesRecordsSavesAndRebuildsLikeTheMenu) {
  const int menus_before = rig.fake.toolkit.menus.MenusMade();
  const CommandReply reply = Set("DP-1", "1280x720");
  EXPECT_EQ(reply.status, CommandStatus::kDone) << reply.text;
  EXPECT_EQ(rig.displays().Switches(),
            (std::vector<FakeSwitch>{{6, {1280, 720, 60, 1.0}, ChangeAnswer::kApplied}}));
  EXPECT_EQ(rig.RecentKeys(u"6").front(), "1280x720@1280x720:Native:60");
  EXPECT_GT(FileSizeOf(rig.state.paths.recent_modes_file), 0);
  EXPECT_EQ(rig.fake.toolkit.menus.MenusMade(), menus_before + 1);
  EXPECT_TRUE(rig.app().MessageAlerts().empty()) << "a command shows no alert";
}

TEST_F(DisplayCommandsTest, EachFailureHasItsStatusAndOneLine) {
  struct Case {
    std::string display;
    std::string mode;
    CommandStatus status;
    std::string start;
  };
  // The mode's form is checked before the display, so a bad display name together with "wide" is
  // still a usage error. Arguments that are not UTF-8 come back in the message byte for byte.
  const Case cases[] = {
      {"DP-1", "1280x720@", CommandStatus::kUsage, "MODE '1280x720@' is not"},
      {"DP-1", "1280x720\xFF", CommandStatus::kUsage, "MODE '1280x720\xFF' is not"},
      {"\xFF\xFE", "1280x720", CommandStatus::kNoSuchDisplay,
       "no display '\xFF\xFE': DISPLAY is not UTF-8 text"},
      {"\xFF\xFE", "wide", CommandStatus::kUsage, "MODE 'wide' is not"},
      {"DP-9", "1280x720", CommandStatus::kNoSuchDisplay, "no display 'DP-9'; displays: "},
      {"DP-1", "800x600", CommandStatus::kNoSuchMode,
       "no mode '800x600' on Office Monitor; modes: 1920x1080@60.00:Native, "
       "1280x720@60.00:Native, 1920x1080@59.94:Native"},
  };
  for (const Case& c : cases) {
    const CommandReply reply = Set(c.display, c.mode);
    EXPECT_EQ(reply.status, c.status) << c.mode;
    EXPECT_EQ(reply.text.rfind(c.start, 0), 0u) << reply.text;
    EXPECT_EQ(reply.text.find('\n'), std::string::npos) << reply.text;
  }
  // Affects the next change only. The cases above never got as far as asking for one, so this
  // answer is for the Set below.
  rig.displays().AnswerNextChange(ChangeAnswer::kRefused);
  const CommandReply refused = Set("DP-1", "1280x720");
  EXPECT_EQ(refused.status, CommandStatus::kRefused);
  EXPECT_EQ(refused.text, "the display system refused 1280x720@60.00:Native on Office Monitor");
  // The file must still be missing, which covers the refused switch and all the failed cases
  // before it.
  EXPECT_EQ(FileSizeOf(rig.state.paths.recent_modes_file), -1);
  EXPECT_TRUE(rig.app().MessageAlerts().empty());
}

// The replies come in the program's language, as the tray chose it; the words scripts type stay.
TEST_F(DisplayCommandsTest, RepliesInTheLanguageTheProgramSpeaks) {
  // Set only after the fixture has built its menu, so the command has to work out the language for
  // itself when it replies. Display names, connectors and labels such as "Native" are not
  // translated, because scripts type them back.
  rig.fake.toolkit.app.user_defaults.preferred_languages = {{"de-DE"}};
  rig.state.user_defaults = &rig.fake.toolkit.app.user_defaults;
  EXPECT_EQ(Set("DP-9", "1280x720").text,
            "kein Display 'DP-9'; Displays: Built-in Retina Display (eDP-1, id 1), Office Monitor "
            "(DP-1, id 6)");
  EXPECT_EQ(Set("DP-1", "800x600")
                .text.rfind("kein Modus '800x600' auf Office Monitor; Modi: "
                            "1920x1080@60.00:Native, ",
                            0),
            0u);
  rig.displays().AnswerNextChange(ChangeAnswer::kRefused);
  EXPECT_EQ(Set("DP-1", "1280x720").text,
            "das Anzeigesystem hat abgelehnt: 1280x720@60.00:Native auf Office Monitor");
}

TEST_F(DisplayCommandsTest, SetRepliesOnlyOnceTheDisplaySystemHasAnswered) {
  rig.displays().AnswerLater(true);
  std::optional<CommandReply> reply;
  // `reply` belongs to the test and outlives the pending change, so the late callback has a valid
  // place to write.
  SetModeCommand(rig.state, "DP-1", "1280x720", KeepQuestion::kNever,
                 [&reply](CommandReply r) { reply = r; });
  EXPECT_FALSE(reply.has_value());
  // A second switch is turned down at once while the first waits, and it must not disturb the
  // first.
  EXPECT_EQ(Set("DP-1", "1920x1080").status, CommandStatus::kRefused) << "one change at a time";
  ASSERT_TRUE(rig.displays().AnswerPendingChange());
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, CommandStatus::kDone);
  // The mode that heads the list is the first command's, not that of the one turned down in
  // between.
  EXPECT_EQ(rig.RecentKeys(u"6").front(), "1280x720@1280x720:Native:60");
}

// `restore` lights a display that a switch cut short left dark; a refusal names it by its
// connector, as the menu does not show it.
TEST(RestoreCommand, LightsAnUnlitDisplayAndNamesItsConnectorWhenRefused) {
  constexpr FakeMode kXga{1024, 768, 60};
  // A dark display has modes but no current one. Display 1 already runs its only mode, so display
  // 2 is the one with something to restore.
  FakeDisplay dark = MakeDisplay(2, std::nullopt, {kXga});
  dark.lit = false;
  dark.connector = "DP-2";
  DisplayRig rig({MakeDisplay(1, kXga, {kXga}), dark});
  // Restore takes the mode from this list. An unlit display has no current mode to seed the list
  // from, so the entry is added by hand.
  rig.AddRecentMode(u"2", 1024, 768, 1024, 768, u"Native", 60);
  // Rebuilds the menu before each attempt, so the second one starts from the state the refusal
  // left behind.
  const auto restore = [&rig] {
    BuildStatusMenu(rig.state);
    std::optional<CommandReply> reply;
    RestoreCommand(rig.state, [&reply](CommandReply given) { reply = std::move(given); });
    return reply.value_or(CommandReply{CommandStatus::kDone, "(no reply yet)"});
  };

  rig.displays().AnswerNextChange(ChangeAnswer::kRefused);
  const CommandReply refused = restore();
  EXPECT_EQ(refused.status, CommandStatus::kRefused);
  EXPECT_EQ(refused.text, "the display system refused the last chosen modes of DP-2");

  // Only one refusal was ordered, so the same request now goes through. That also shows that a
  // refusal does not use up the remembered mode.
  const CommandReply done = restore();
  EXPECT_EQ(done.status, CommandStatus::kDone) << done.text;
  EXPECT_TRUE(rig.displays().Find(2)->lit);
  EXPECT_EQ(rig.displays().Find(2)->current, kXga);
}

TEST_F(DisplayCommandsTest, TextListingShowsTheMenuTitlesTheCurrentModeAndTheRecentOnes) {
  // The menu was built with the current mode as the only recent entry, so this one comes second in
  // the listing.
  rig.AddRecentMode(u"6", 1280, 720, 1280, 720, u"Native", 60);  // after the seeded entry
  const std::string text = ListDisplaysCommand(rig.state, false).text;
  // Cuts from the second display's name to the end, so the comparison also covers how the listing
  // ends.
  const std::string monitor = text.substr(text.find("Office Monitor"));
  // The star marks the current mode among the display's modes but is not repeated under the recent
  // ones. The two 1920x1080 modes show decimals because their sizes are equal, and the recent
  // entry uses the same title.
  EXPECT_EQ(monitor,
            "Office Monitor (DP-1)\n"
            "  * 1920x1080 - Native @ 60.00 Hz\n"
            "    1280x720 - Native @ 60 Hz\n"
            "    1920x1080 - Native @ 59.94 Hz\n"
            "  Most recent display modes:\n"
            "    1920x1080 - Native @ 60.00 Hz\n"
            "    1280x720 - Native @ 60 Hz\n");
  EXPECT_EQ(text.rfind("Built-in Retina Display (eDP-1)\n    1800x1169 - HiDPI @ 60 Hz\n", 0), 0u)
      << text;
}

// A name from a tray's answer or a display may hold anything; the text listing keeps one line per
// item and shows no control character raw.
TEST(DisplayListingText, ShowsControlCharactersInNamesAndTitlesEscaped) {
  ListedDisplay display;
  display.name = "Desk\x1B[2J\nFake (DP-9)";
  display.connector = "DP-1\x07";
  display.modes.push_back({"1280x720 \xC2\x9B Native", 1280, 720, 1280, 720, 60.0, "Native", true});
  const ListedDisplay displays[] = {display};
  // The heading for recent modes is passed in but not printed, because this display has none.
  EXPECT_EQ(ListingText(displays, "Most recent display modes"),
            "Desk\\x1B[2J\\x0AFake (DP-9) (DP-1\\x07)\n"
            "  * 1280x720 \\u009B Native\n");
}

TEST(DisplayListingJson, EscapesStringsAndWritesNumbersInTheCForm) {
  ListedDisplay display;
  display.id = -5;
  display.name = "Desk \"A\"\\\t";
  display.connector = "DP-1";
  display.builtin = true;
  display.modes.push_back(
      {"1440x900 - HiDPI @ 60 Hz", 1440, 900, 2880, 1800, 59.94, "HiDPI", true});
  // Recent entries are written without a title or a current flag, so the values given for those
  // here must not show up. The label "Nativ" passes through unchanged, as the writer itself does
  // not translate.
  display.recent.push_back({"", 1440, 900, 2880, 0, 60.0, "Nativ", false});
  const ListedDisplay displays[] = {display};
  EXPECT_EQ(ListingJson(displays),
            "{\"displays\":[{\"id\":-5,\"name\":\"Desk \\\"A\\\"\\\\\\u0009\",\"connector\":"
            "\"DP-1\",\"builtin\":true,\"modes\":[{\"title\":\"1440x900 - HiDPI @ 60 Hz\","
            "\"width\":1440,\"height\":900,\"pixel_width\":2880,\"pixel_height\":1800,"
            "\"refresh_hz\":59.94,\"label\":\"HiDPI\",\"current\":true}],\"recent\":[{\"width\":"
            "1440,\"height\":900,\"pixel_width\":2880,\"pixel_height\":0,\"refresh_hz\":60,"
            "\"label\":\"Nativ\"}]}]}\n");
  // No displays still give a complete object with an empty array, so a reader needs no special
  // case.
  EXPECT_EQ(ListingJson({}), "{\"displays\":[]}\n");
}

TEST_F(DisplayCommandsTest, JsonLabelsAreEnglishWhateverTheLanguage) {
  LoadLanguageTable(rig.state, LanguageTableFor(u"de"));
  // The fixture seeded these lists in English. Clearing them makes the rebuild seed them from the
  // German catalogue, which is what the check on the recent label needs.
  rig.state.modes.recent_mode_lists.clear();
  BuildStatusMenu(rig.state);
  const std::vector<ListedDisplay> displays = DescribeDisplays(rig.state);
  // Titles follow the loaded language while labels are turned back into English, so scripts can
  // rely on them.
  EXPECT_EQ(displays[1].modes[0].title, "1920x1080 - Nativ @ 60.00 Hz");
  EXPECT_EQ(displays[1].modes[0].label, "Native");
  EXPECT_EQ(displays[1].recent[0].label, "Native");
  EXPECT_EQ(displays[0].modes[0].label, "HiDPI");
  // The English label in a pattern must still match while the catalogue itself is in German.
  EXPECT_EQ(Set("Office Monitor", "1280x720:Native").status, CommandStatus::kDone);
}

}  // namespace
}  // namespace qozvar::testing
