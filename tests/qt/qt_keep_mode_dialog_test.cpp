// The keep-or-revert dialog: Revert is the default, every way to close it but Keep reverts, the
// countdown is written each second and its end answers once, and a closed dialog answers nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <optional>

#include "qt_test_environment.h"

namespace qozvar {
namespace {

using testing::ProcessQtEvents;
using testing::Toolkit;

// Fields are filled by position, so their order must match KeepModeQuestion's. The %1 takes the
// seconds left: Question(15) is expected to show "Reverting in 15 s" at first.
KeepModeQuestion Question(int seconds) {
  return {"Keep this display mode?",
          "DUMMY0\n1280x720 - Native @ 60 Hz",
          "Reverting in %1 s",
          "&Keep",
          "&Revert",
          seconds,
          "DUMMY0",
          1280,
          720};
}

// Finds the dialog from outside, since showing it hands back no pointer. Only visible dialogs
// count, so one that is hidden but not yet deleted reads as closed, and null means that none is on
// screen.
QDialog* OpenDialog() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog != nullptr && dialog->isVisible()) {
      return dialog;
    }
  }
  return nullptr;
}

// The text is compared whole, with its mnemonic mark: "&Keep" matches and "Keep" does not. Returns
// null when nothing matches, which a caller has to rule out before it clicks.
QPushButton* Button(QDialog& dialog, const QString& text) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

// A label must hold exactly this text. "Reverting in 1 s" therefore does not match a label that
// reads "Reverting in 15 s".
bool ShowsText(QDialog& dialog, const QString& text) {
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->text() == text) return true;
  }
  return false;
}

// Runs Qt's loop until `done` holds or `limit_ms` has passed.
bool SpinUntil(const std::function<bool()>& done, int limit_ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < limit_ms) {
    // Without WaitForMoreEvents this returns as soon as nothing is pending, so the loop polls and
    // notices the time limit even when no event arrives.
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // Asked once more, so that a condition met during the last pass still counts after the limit has
  // run out.
  return done();
}

// One way to close the dialog, with the answer it must give; `what` names it in a failure.
struct WayOut {
  const char* what;
  std::function<void(QDialog&)> act;
  KeepModeAnswer expected;
};

TEST(QtKeepModeDialog, RevertIsTheDefaultAndOnlyKeepKeeps) {
  const WayOut ways[] = {
      {"Keep", [](QDialog& d) { Button(d, "&Keep")->click(); }, KeepModeAnswer::kKeep},
      {"Revert", [](QDialog& d) { Button(d, "&Revert")->click(); }, KeepModeAnswer::kRevert},
      {"Escape or the close box", [](QDialog& d) { d.reject(); }, KeepModeAnswer::kRevert},
      {"Return, the default button",
       [](QDialog& d) {
         // Looks for whichever button is the default instead of naming Revert, so making Keep the
         // default would change the answer and fail here.
         for (QPushButton* button : d.findChildren<QPushButton*>()) {
           if (button->isDefault()) button->click();
         }
       },
       KeepModeAnswer::kRevert},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.what);
    // Declared inside the loop so that each way starts from zero. The callback holds references to
    // both, so the dialog must be finished with it before the iteration ends.
    int answers = 0;
    std::optional<KeepModeAnswer> answer;
    Toolkit().ShowKeepModeDialog(Question(15), [&](KeepModeAnswer a) {
      ++answers;
      answer = a;
    });
    QDialog* dialog = OpenDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(ShowsText(*dialog, "Keep this display mode?"));
    EXPECT_TRUE(ShowsText(*dialog, "Reverting in 15 s"));
    ASSERT_NE(Button(*dialog, "&Revert"), nullptr);
    EXPECT_TRUE(Button(*dialog, "&Revert")->isDefault());
    way.act(*dialog);
    // Gives queued work a chance to run before counting, so that a second answer sent on closing
    // would show up as 2.
    ProcessQtEvents();
    EXPECT_EQ(answers, 1);
    // An optional without a value equals no answer, so this also fails when the callback never
    // ran.
    EXPECT_EQ(answer, way.expected);
    EXPECT_EQ(OpenDialog(), nullptr);
  }
}

TEST(QtKeepModeDialog, CountsDownEachSecondAndAnswersOnceAtTheEnd) {
  int answers = 0;
  std::optional<KeepModeAnswer> answer;
  Toolkit().ShowKeepModeDialog(Question(2), [&](KeepModeAnswer a) {
    ++answers;
    answer = a;
  });
  QDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  // The limit ends before the two seconds do, so the text has to change while the dialog is still
  // open and `dialog` can still be read.
  EXPECT_TRUE(SpinUntil([&] { return ShowsText(*dialog, "Reverting in 1 s"); }, 1800));
  // Watches only the answer, because the dialog may be gone once the countdown has ended.
  EXPECT_TRUE(SpinUntil([&] { return answer.has_value(); }, 1800));
  EXPECT_EQ(answer, KeepModeAnswer::kTimedOut);
  // The condition never holds, so this simply runs the loop for 200 ms, in which a repeated answer
  // would be counted.
  SpinUntil([] { return false; }, 200);
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(OpenDialog(), nullptr);
}

TEST(QtKeepModeDialog, AClosedOrReplacedDialogAnswersNothing) {
  int answers = 0;
  Toolkit().ShowKeepModeDialog(Question(1), [&](KeepModeAnswer) { ++answers; });
  Toolkit().RaiseKeepModeDialog();
  Toolkit().CloseKeepModeDialog();
  EXPECT_EQ(OpenDialog(), nullptr);
  Toolkit().ShowKeepModeDialog(Question(1), [&](KeepModeAnswer) { ++answers; });
  // Replaces an open dialog instead of closing it first. Its answer adds 10 where the others add
  // 1, so a wrong total tells which one spoke: 1 is a dialog that was closed or replaced, 10 the
  // last one.
  Toolkit().ShowKeepModeDialog(Question(15), [&](KeepModeAnswer) { answers += 10; });
  // Longer than the one-second countdowns of the first two dialogs and far shorter than the 15
  // seconds of the third, so no answer at all is due.
  SpinUntil([] { return false; }, 1300);
  EXPECT_EQ(answers, 0);
  Toolkit().CloseKeepModeDialog();
  ProcessQtEvents();
  EXPECT_EQ(OpenDialog(), nullptr);
}

}  // namespace
}  // namespace qozvar
