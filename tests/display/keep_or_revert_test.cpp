// The question whether to keep a new mode: when it is asked, what keeping records, and how
// every other way out puts the previous mode back and leaves the recent-modes file as it was.
#include "commands/keep_or_revert.h"

#include <gtest/gtest.h>

#include <cctype>

#include "app/program.h"
#include "commands/display_commands.h"
#include "commands/switch_to_mode.h"
#include "display/recent_modes.h"
#include "display/status_menu.h"
#include "display_rig.h"
#include "services/files.h"

namespace qozvar::testing {
namespace {

// How the mode is chosen: the menu's item 2001 (1800x1169 HiDPI on the panel, display 1), or
// `set eDP-1 1800x1169:HiDPI` without and with --confirm.
enum class Chosen { kMenu, kSet, kSetConfirm };

// What happens after the choice, with the dialog's programmed answer given or left open.
enum class Then {
  kNothing,
  kRevertRefused,    // answered Revert, and the display system refuses the previous mode
  kQuit,             // a quit request ends the loop and the program shuts down
  kDisplayGone,      // the panel goes, and the display system says so
  kPutBackByOthers,  // another program puts the previous mode back
};

struct KeepCase {
  const char* what = "";
  Chosen chosen = Chosen::kMenu;
  std::optional<KeepModeAnswer> answer = std::nullopt;  // nullopt: the dialog stays open
  Then then = Then::kNothing;
  bool in_recent_list = false;  // the mode was kept on the panel before
  // The switch's own answer, when it does not apply.
  std::optional<ChangeAnswer> switch_answer = std::nullopt;
  // What is expected.
  bool asks = true;
  bool recorded = false;  // at the head of the saved recent list
  bool put_back = false;  // the previous mode asked for again, and running
  std::optional<CommandStatus> reply = std::nullopt;  // for set
  int failure_alerts = 0;
};

std::ostream& operator<<(std::ostream& out, const KeepCase& c) { return out << c.what; }

constexpr const char* kChosenLine = "mode_1 = 1800|1169|3600|2338|HiDPI|";

class KeepOrRevertTest : public ::testing::TestWithParam<KeepCase> {
 protected:
  KeepOrRevertTest() : rig(Fixtures({"builtin_retina_panel", "external_144hz"})) {
    rig.displays().Find(1)->connector = "eDP-1";
    MakeDirectory(FolderOf(rig.state.paths.recent_modes_file));
    LoadModeSettings(rig.state);
  }

  std::string SavedFile() const { return ReadWholeFile(rig.state.paths.recent_modes_file); }

  DisplayRig rig;
};

TEST_P(KeepOrRevertTest, KeepsOrPutsThePreviousModeBack) {
  const KeepCase& c = GetParam();
  if (c.in_recent_list) rig.AddRecentMode(u"1", 1800, 1169, 3600, 2338, u"HiDPI", 0.0);
  BuildStatusMenu(rig.state);
  SaveRecentModes(rig.state);
  const std::string file_before = SavedFile();
  const FakeMode previous = *rig.displays().Find(1)->current;
  const FakeMode chosen{3600, 2338, 0.0, 2.0};
  rig.app().keep_mode_answers = {c.answer};
  if (c.switch_answer) rig.displays().AnswerNextChange(*c.switch_answer);

  std::optional<CommandReply> reply;
  if (c.chosen == Chosen::kMenu) {
    SwitchToMode(rig.state, 2001);
  } else {
    SetModeCommand(
        rig.state, "eDP-1", "1800x1169:HiDPI",
        c.chosen == Chosen::kSetConfirm ? KeepQuestion::kForNewModes : KeepQuestion::kNever,
        [&reply](CommandReply r) { reply = std::move(r); });
  }
  EventServices& events = rig.state.platform.events;
  switch (c.then) {
    case Then::kNothing:
      break;
    case Then::kRevertRefused:
      rig.displays().AnswerNextChange(ChangeAnswer::kRefused);
      ASSERT_TRUE(rig.app().AnswerKeepModeDialog(KeepModeAnswer::kRevert));
      break;
    case Then::kQuit:
      RunEventLoop(rig.state);  // nothing scripted: the fake's wait answers a quit request
      ShutDown(rig.state);
      break;
    case Then::kDisplayGone:
      rig.displays().RemoveDisplay(1);
      events.PostAppEvent(kDisplaysChangedEvent);
      RunEventLoop(rig.state);
      break;
    case Then::kPutBackByOthers:
      rig.displays().Find(1)->current = previous;
      events.PostAppEvent(kDisplaysChangedEvent);
      RunEventLoop(rig.state);
      break;
  }

  EXPECT_EQ(rig.app().KeepModeQuestions().size(), c.asks ? 1u : 0u);
  EXPECT_FALSE(rig.app().KeepModeDialogOpen());
  const std::string file_after = SavedFile();
  if (c.recorded) {
    EXPECT_NE(file_after.find(kChosenLine), std::string::npos) << file_after;
  } else {
    EXPECT_EQ(file_after, file_before);
  }
  const std::vector<FakeRequest>& requests = rig.displays().Requests();
  const bool asked_back = c.put_back || c.then == Then::kRevertRefused;
  ASSERT_EQ(requests.size(), asked_back ? 2u : 1u);
  if (c.put_back) {
    EXPECT_EQ(requests[1].switches,
              (std::vector<FakeSwitch>{{1, previous, ChangeAnswer::kApplied}}));
  }
  if (const FakeDisplay* panel = rig.displays().Find(1)) {
    const bool runs_chosen =
        c.switch_answer == std::nullopt && !c.put_back && c.then != Then::kPutBackByOthers;
    EXPECT_EQ(*panel->current, runs_chosen ? chosen : previous);
  }
  EXPECT_EQ(reply.has_value() ? std::optional(reply->status) : std::nullopt, c.reply)
      << (reply ? reply->text : "no reply");
  EXPECT_EQ(rig.app().MessageAlerts().size(), static_cast<std::size_t>(c.failure_alerts));
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayOut, KeepOrRevertTest,
    ::testing::Values(
        KeepCase{.what = "new mode kept", .answer = KeepModeAnswer::kKeep, .recorded = true},
        KeepCase{.what = "reverted", .answer = KeepModeAnswer::kRevert, .put_back = true},
        KeepCase{.what = "timed out", .answer = KeepModeAnswer::kTimedOut, .put_back = true},
        KeepCase{.what = "revert refused", .then = Then::kRevertRefused, .failure_alerts = 1},
        KeepCase{.what = "quit", .then = Then::kQuit, .put_back = true},
        KeepCase{.what = "display gone", .then = Then::kDisplayGone},
        KeepCase{.what = "put back by another program", .then = Then::kPutBackByOthers},
        KeepCase{.what = "recent mode", .in_recent_list = true, .asks = false, .recorded = true},
        KeepCase{.what = "failed switch",
                 .switch_answer = ChangeAnswer::kRefused,
                 .asks = false,
                 .failure_alerts = 1},
        KeepCase{.what = "set without --confirm",
                 .chosen = Chosen::kSet,
                 .asks = false,
                 .recorded = true,
                 .reply = CommandStatus::kDone},
        KeepCase{.what = "set --confirm, kept",
                 .chosen = Chosen::kSetConfirm,
                 .answer = KeepModeAnswer::kKeep,
                 .recorded = true,
                 .reply = CommandStatus::kDone},
        KeepCase{.what = "set --confirm, timed out",
                 .chosen = Chosen::kSetConfirm,
                 .answer = KeepModeAnswer::kTimedOut,
                 .put_back = true,
                 .reply = CommandStatus::kNotKept},
        KeepCase{.what = "set --confirm, display gone",
                 .chosen = Chosen::kSetConfirm,
                 .then = Then::kDisplayGone,
                 .reply = CommandStatus::kRefused}),
    [](const ::testing::TestParamInfo<KeepCase>& param_info) {
      std::string name;
      for (const char* p = param_info.param.what; *p != '\0'; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      }
      return name;
    });

class OpenQuestionTest : public KeepOrRevertTest {
 protected:
  OpenQuestionTest() {
    BuildStatusMenu(rig.state);
    previous = *rig.displays().Find(1)->current;
    rig.app().keep_mode_answers = {std::nullopt};
    SwitchToMode(rig.state, 2001);
  }

  FakeMode previous;
};

TEST_F(OpenQuestionTest, NamesTheDisplayAndTheModeAndCountsDownFromFifteenOnItsScreen) {
  ASSERT_EQ(rig.app().KeepModeQuestions().size(), 1u);
  const KeepModeQuestion& question = rig.app().KeepModeQuestions()[0];
  EXPECT_EQ(question.question, "Keep this display mode?");
  EXPECT_EQ(question.details, "Built-in Retina Display\n1800x1169 - HiDPI @ 60 Hz");
  EXPECT_EQ(question.countdown, "Reverting in %1 s");
  EXPECT_EQ(question.keep_button, "&Keep");
  EXPECT_EQ(question.revert_button, "&Revert");
  EXPECT_EQ(question.seconds, 15);
  EXPECT_EQ(question.connector, "eDP-1");
  EXPECT_EQ(question.width, 1800);
  EXPECT_EQ(question.height, 1169);
}

// A second choice would make the mode to go back to one nobody kept either: it is refused,
// with a beep for the menu, and the open dialog comes to the front; the first answer still
// puts back the mode from before the first choice.
TEST_F(OpenQuestionTest, ASecondChoiceIsRefusedAndTheOpenDialogRaised) {
  SwitchToMode(rig.state, 2003);
  std::optional<CommandReply> reply;
  SetModeCommand(rig.state, "eDP-1", "1512x982:HiDPI", KeepQuestion::kForNewModes,
                 [&reply](CommandReply r) { reply = std::move(r); });

  EXPECT_EQ(rig.displays().Requests().size(), 1u);
  EXPECT_EQ(rig.app().Beeps(), 1);
  EXPECT_EQ(rig.app().KeepModeDialogRaises(), 2);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, CommandStatus::kRefused);
  EXPECT_EQ(rig.app().KeepModeQuestions().size(), 1u);

  ASSERT_TRUE(rig.app().AnswerKeepModeDialog(KeepModeAnswer::kRevert));
  EXPECT_EQ(*rig.displays().Find(1)->current, previous);
}

}  // namespace
}  // namespace qozvar::testing
