// Alerts answer with the button the user chose.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "qt_test_environment.h"

namespace qozvar {
namespace {

using testing::Toolkit;

// Acts on the alert once it is shown, from inside its own modal loop.
void WhenAlertShows(std::function<void(QMessageBox&)> act) {
  // Must be called before the alert opens, because opening it blocks the caller. The zero timer
  // cannot fire until an event loop runs, which here is the alert's own, so the box is already the
  // active modal widget.
  QTimer::singleShot(0, [act = std::move(act)] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    act(*box);
  });
}

struct ButtonCase {
  const char* name;
  std::function<void(QMessageBox&)> act;
  int expected;
};

TEST(QtAlerts, RunAlertAnswersWithTheChosenButton) {
  const AlertRequest about{"Qoz-Var", "\n\rMotto", {"Ok", "Other apps"}};
  auto press = [](int index) {
    // The index counts in the order of the request's button titles, and at() checks its range.
    return [index](QMessageBox& box) { box.buttons().at(index)->click(); };
  };
  // Four ways to end the same alert. Only pressing the second button gives kFirstAlertButton + 1;
  // rejecting the box counts as the first button.
  const ButtonCase cases[] = {
      {"first button", press(0), kFirstAlertButton},
      {"second button", press(1), kFirstAlertButton + 1},
      {"Return takes the default", [](QMessageBox& box) { box.defaultButton()->click(); },
       kFirstAlertButton},
      {"closing takes the first", [](QMessageBox& box) { box.reject(); }, kFirstAlertButton},
  };
  for (const ButtonCase& c : cases) {
    // Capturing the case by reference works because RunAlert returns only after the box has
    // closed, within the same iteration.
    WhenAlertShows([&c](QMessageBox& box) {
      EXPECT_EQ(box.text().toStdString(), "Qoz-Var");
      EXPECT_EQ(box.informativeText().toStdString(), "\n\rMotto");
      EXPECT_EQ(box.defaultButton()->text().toStdString(), "Ok");
      c.act(box);
    });
    EXPECT_EQ(Toolkit().RunAlert(about), c.expected) << c.name;
  }
}

TEST(QtAlerts, StopAlertShowsTheCriticalIconAndOneOkButton) {
  WhenAlertShows([](QMessageBox& box) {
    EXPECT_EQ(box.icon(), QMessageBox::Critical);
    EXPECT_EQ(box.text().toStdString(), "Qoz-Var");
    EXPECT_EQ(box.informativeText().toStdString(), "The display mode could not be set.\n");
    // Stops before front() is called on an empty list.
    ASSERT_EQ(box.buttons().size(), 1);
    box.buttons().front()->click();
  });
  Toolkit().ShowMessageAlert("Qoz-Var", "The display mode could not be set.\n", kStopAlertStyle);
}

}  // namespace
}  // namespace qozvar
