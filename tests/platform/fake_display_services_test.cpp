/*
 * Checks the in-memory display back end that other tests rely on: its mode handles, its answers to
 * change requests and its reconfiguration callback. Tests start from the same two displays, take a
 * mode handle from a display's list and pass it back in a request. The answer normally arrives
 * within the call; after AnswerLater(true) it waits for AnswerPendingChange(). Requests, and the
 * switches they ask for, are recorded along with their outcome.
 */
#include "platform/fake/fake_display_services.h"

#include <gtest/gtest.h>

#include <vector>

namespace qozvar {
namespace {

const FakeMode k1080p{1920, 1080, 60.0};
const FakeMode k720p{1280, 720, 60.0};
const FakeMode kRetina{2880, 1800, 60.0, 2.0};

// Tests pick display 1's modes by index: 0 is 1080p, 1 is a missing mode that becomes a null
// handle, 2 is 720p and 3 is the scaled one. Display 2 offers only 720p, equal in value to index 2
// of display 1.
FakeDisplayServices TwoDisplays() {
  return FakeDisplayServices({
      FakeDisplay{1, true, "Panel", k1080p, {k1080p, std::nullopt, k720p, kRetina}, false, "eDP-1"},
      FakeDisplay{2, false, "Monitor", k720p, {k720p}},
  });
}

// The display must exist and the index be in range, as neither is checked. The handle outlives the
// temporary list because it shares ownership.
ModeHandle ModeOf(FakeDisplayServices& displays, DisplayId display, std::size_t index) {
  return (*displays.CopyAllDisplayModes(display, nullptr))[index];
}

// Asks for one display's change and keeps every answer given.
void Request(FakeDisplayServices& displays, DisplayId display, ModeHandle mode,
             std::vector<ChangeAnswer>& answers) {
  displays.RequestChange({{{display, std::move(mode)}}, ChangePurpose::kUserChoice},
                         [&answers](ChangeAnswer answer) { answers.push_back(answer); });
}

TEST(FakeDisplayServices, CountsEveryModeHandleWhileItLives) {
  FakeDisplayServices displays = TwoDisplays();
  ModeHandle kept;
  {
    // The list holds three real handles and one null; with the current mode that makes four live
    // handles.
    std::optional<ModeArray> modes = displays.CopyAllDisplayModes(1, nullptr);
    ModeHandle current = displays.CopyDisplayMode(1);
    ASSERT_TRUE(modes.has_value());
    ASSERT_EQ(modes->size(), 4u);
    EXPECT_EQ((*modes)[1], nullptr);
    EXPECT_EQ(displays.LiveModeHandles(), 4);
    kept = (*modes)[2];
  }
  // The kept handle outlives its list.
  EXPECT_EQ(displays.LiveModeHandles(), 1);
  EXPECT_EQ(kept->Width(), 1280);
  kept.reset();
  EXPECT_EQ(displays.LiveModeHandles(), 0);
}

TEST(FakeDisplayServices, GivesModesAsPixelsAtTheirScale) {
  FakeDisplayServices displays = TwoDisplays();
  const ModeHandle retina = ModeOf(displays, 1, 3);
  EXPECT_EQ(retina->PixelWidth(), 2880);
  EXPECT_EQ(retina->Scale(), 2.0);
  EXPECT_EQ(retina->Width(), 1440);
  EXPECT_EQ(retina->Height(), 900);
  // Modes of one display must differ in key, since they are told apart by it.
  EXPECT_NE(retina->Key(), ModeOf(displays, 1, 0)->Key());
  EXPECT_EQ(displays.ConnectorName(1), "eDP-1");
  EXPECT_EQ(displays.ConnectorName(3), "");
}

TEST(FakeDisplayServices, AnAppliedChangeSetsTheCurrentModeAndIsRecorded) {
  FakeDisplayServices displays = TwoDisplays();
  std::vector<ChangeAnswer> answers;
  Request(displays, 1, ModeOf(displays, 1, 2), answers);
  EXPECT_EQ(answers, std::vector<ChangeAnswer>{ChangeAnswer::kApplied});
  EXPECT_EQ(displays.CopyDisplayMode(1)->Width(), 1280);
  // The record holds the display, the mode and the answer, so a test can check what was asked as
  // well as the result.
  EXPECT_EQ(displays.Switches(), (std::vector<FakeSwitch>{{1, k720p, ChangeAnswer::kApplied}}));
  ASSERT_EQ(displays.Requests().size(), 1u);
  EXPECT_EQ(displays.Requests()[0].purpose, ChangePurpose::kUserChoice);
}

TEST(FakeDisplayServices, AppliesEveryChangeOfOneRequestOrNone) {
  FakeDisplayServices displays = TwoDisplays();
  std::vector<ChangeAnswer> answers;
  const auto ask = [&](std::vector<DisplayChange> changes) {
    displays.RequestChange({std::move(changes), ChangePurpose::kRestore},
                           [&answers](ChangeAnswer answer) { answers.push_back(answer); });
  };
  // The second change names a mode of display 1 for display 2: nothing is applied.
  ask({{1, ModeOf(displays, 1, 3)}, {2, ModeOf(displays, 1, 0)}});
  // The first change was valid by itself, yet display 1 keeps its mode because the second was
  // refused.
  EXPECT_EQ(displays.Find(1)->current, k1080p);
  ask({{1, ModeOf(displays, 1, 3)}, {2, ModeOf(displays, 2, 0)}});
  EXPECT_EQ(answers, (std::vector<ChangeAnswer>{ChangeAnswer::kRefused, ChangeAnswer::kApplied}));
  EXPECT_EQ(displays.Find(1)->current, kRetina);
  ASSERT_EQ(displays.Requests().size(), 2u);
  EXPECT_EQ(displays.Requests()[1].purpose, ChangePurpose::kRestore);
  // Both requests held two changes, and those of the refused one are recorded too.
  EXPECT_EQ(displays.Switches().size(), 4u);
}

// One row of the table below: arrange prepares the fake, then the change is asked of target and
// must get this answer.
struct AnswerCase {
  const char* what;
  void (*arrange)(FakeDisplayServices&);
  DisplayId target;
  ChangeAnswer answer;
};

class FakeDisplayAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(FakeDisplayAnswers, AnswerAndKeepTheCurrentMode) {
  FakeDisplayServices displays = TwoDisplays();
  // Taken before arrange runs, because one case removes display 1 and another shortens its mode
  // list. The request then carries a handle that was valid when it was fetched.
  const ModeHandle mode = ModeOf(displays, 1, 2);
  GetParam().arrange(displays);
  std::vector<ChangeAnswer> answers;
  Request(displays, GetParam().target, mode, answers);
  EXPECT_EQ(answers, std::vector<ChangeAnswer>{GetParam().answer});
  ASSERT_EQ(displays.Switches().size(), 1u);
  EXPECT_EQ(displays.Switches()[0].answer, GetParam().answer);
  // Find() gives null once the display is removed, so that case has no current mode to compare.
  if (FakeDisplay* display = displays.Find(1)) {
    EXPECT_EQ(display->current, k1080p);
  }
}

// The 720p handle from display 1 is refused by display 2 although display 2 offers a mode with the
// same values: a handle belongs to its display. The what strings become test names, so they must
// be unique and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, FakeDisplayAnswers,
    testing::Values(
        AnswerCase{"refused_once",
                   [](FakeDisplayServices& d) { d.AnswerNextChange(ChangeAnswer::kRefused); }, 1,
                   ChangeAnswer::kRefused},
        AnswerCase{"try_again",
                   [](FakeDisplayServices& d) { d.AnswerNextChange(ChangeAnswer::kTryAgain); }, 1,
                   ChangeAnswer::kTryAgain},
        AnswerCase{"every_change_not_allowed",
                   [](FakeDisplayServices& d) { d.failures.changes = ChangeAnswer::kNotAllowed; },
                   1, ChangeAnswer::kNotAllowed},
        AnswerCase{"display_vanished", [](FakeDisplayServices& d) { d.RemoveDisplay(1); }, 1,
                   ChangeAnswer::kDisplayGone},
        AnswerCase{"mode_of_another_display", [](FakeDisplayServices&) {}, 2,
                   ChangeAnswer::kRefused},
        AnswerCase{"mode_no_longer_offered",
                   [](FakeDisplayServices& d) { d.Find(1)->modes = {k1080p}; }, 1,
                   ChangeAnswer::kRefused}),
    [](const testing::TestParamInfo<AnswerCase>& param) { return std::string(param.param.what); });

// The second, identical request is applied, so the programmed answer is used up by the first.
// failures.changes, in contrast, is a lasting setting.
TEST(FakeDisplayServices, AProgrammedAnswerIsForTheNextRequestOnly) {
  FakeDisplayServices displays = TwoDisplays();
  displays.AnswerNextChange(ChangeAnswer::kRefused);
  std::vector<ChangeAnswer> answers;
  Request(displays, 1, ModeOf(displays, 1, 2), answers);
  Request(displays, 1, ModeOf(displays, 1, 2), answers);
  EXPECT_EQ(answers, (std::vector<ChangeAnswer>{ChangeAnswer::kRefused, ChangeAnswer::kApplied}));
}

TEST(FakeDisplayServices, RefusesAModeOfAnotherBackEnd) {
  FakeDisplayServices displays = TwoDisplays();
  std::vector<ChangeAnswer> answers;
  // Size, rate and scale equal the 720p mode of display 1, so matching values are not enough to be
  // accepted.
  Request(displays, 1, std::make_shared<DisplayMode>(1280, 720, 60.0, 1.0, "foreign"), answers);
  EXPECT_EQ(answers, std::vector<ChangeAnswer>{ChangeAnswer::kRefused});
}

TEST(FakeDisplayServices, AnswersLaterWhenAskedToAndRefusesASecondChangeMeanwhile) {
  FakeDisplayServices displays = TwoDisplays();
  displays.AnswerLater(true);
  std::vector<ChangeAnswer> answers;
  Request(displays, 1, ModeOf(displays, 1, 2), answers);
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(displays.ChangePending());
  EXPECT_EQ(displays.Find(1)->current, k1080p);
  // The switch is recorded when asked for, with no answer until one is given.
  EXPECT_EQ(displays.Switches(), (std::vector<FakeSwitch>{{1, k720p, std::nullopt}}));

  // One pending change blocks the whole back end, not just its own display. The refusal comes at
  // once, even in later-answer mode, and leaves the first request waiting.
  Request(displays, 2, ModeOf(displays, 2, 0), answers);
  EXPECT_EQ(answers, std::vector<ChangeAnswer>{ChangeAnswer::kNotAllowed});

  EXPECT_TRUE(displays.AnswerPendingChange());
  EXPECT_EQ(answers,
            (std::vector<ChangeAnswer>{ChangeAnswer::kNotAllowed, ChangeAnswer::kApplied}));
  EXPECT_EQ(displays.Find(1)->current, k720p);
  EXPECT_FALSE(displays.ChangePending());
  // With nothing pending, the call reports false and gives no further answer.
  EXPECT_FALSE(displays.AnswerPendingChange());
}

TEST(FakeDisplayServices, ALaterAnswerSeesADisplayThatWentAwayMeanwhile) {
  FakeDisplayServices displays = TwoDisplays();
  displays.AnswerLater(true);
  std::vector<ChangeAnswer> answers;
  Request(displays, 1, ModeOf(displays, 1, 2), answers);
  displays.RemoveDisplay(1);
  // The request is judged when it is answered, not when it was made, so a display removed in
  // between changes the result.
  ASSERT_TRUE(displays.AnswerPendingChange());
  EXPECT_EQ(answers, std::vector<ChangeAnswer>{ChangeAnswer::kDisplayGone});
}

// The program may ask for another change from within an answer, so the pending state has to be
// cleared before the callback runs.
TEST(FakeDisplayServices, IsReadyForTheNextRequestWhenItAnswers) {
  FakeDisplayServices displays = TwoDisplays();
  displays.AnswerLater(true);
  std::vector<ChangeAnswer> answers;
  displays.RequestChange({{{1, ModeOf(displays, 1, 2)}}, ChangePurpose::kUserChoice},
                         [&](ChangeAnswer) {
                           EXPECT_FALSE(displays.ChangePending());
                           // Without this the inner request would itself be left waiting, and
                           // answers would stay empty.
                           displays.AnswerLater(false);
                           Request(displays, 2, ModeOf(displays, 2, 0), answers);
                         });
  ASSERT_TRUE(displays.AnswerPendingChange());
  // Only the inner request writes to answers; the outer callback ignores its own.
  EXPECT_EQ(answers, std::vector<ChangeAnswer>{ChangeAnswer::kApplied});
}

TEST(FakeDisplayServices, FiresTheCallbackWithTheChosenFlagsUntilRemoved) {
  FakeDisplayServices displays = TwoDisplays();
  std::vector<std::uint32_t> flags;
  // False means that no callback was there to receive the event.
  EXPECT_FALSE(displays.FireReconfiguration(1, 0));
  ASSERT_EQ(displays.RegisterReconfigurationCallback(
                [&](DisplayId, std::uint32_t f) { flags.push_back(f); }),
            0);
  EXPECT_TRUE(displays.FireReconfiguration(1, kBeginConfigurationFlag));
  EXPECT_TRUE(displays.FireReconfiguration(2, 0x10));
  displays.RemoveReconfigurationCallback();
  EXPECT_FALSE(displays.FireReconfiguration(1, 0));
  // The flags arrive unchanged and in order, and the call after the removal adds nothing.
  EXPECT_EQ(flags, (std::vector<std::uint32_t>{kBeginConfigurationFlag, 0x10}));
}

// The first argument limits the list: one id is given although two displays exist.
TEST(FakeDisplayServices, ListsAtMostTheDisplaysAskedFor) {
  FakeDisplayServices displays = TwoDisplays();
  std::vector<DisplayId> ids;
  ASSERT_EQ(displays.GetActiveDisplayList(1, ids), 0);
  EXPECT_EQ(ids, std::vector<DisplayId>{1});
  // A nonzero value here is returned as the call's error code, which lets tests of the callers
  // play a failed listing.
  displays.failures.active_display_list = 3;
  EXPECT_EQ(displays.GetActiveDisplayList(8, ids), 3);
}

}  // namespace
}  // namespace qozvar
