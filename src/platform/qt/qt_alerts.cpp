/*
 * Shows modal message boxes that hold their caller in a nested event loop until they are answered.
 * Quitting sets a shared flag that makes later requests return at once, then closes the boxes on
 * screen so that their callers can finish. Nothing here clears the flag again.
 */
#include "platform/qt/qt_alerts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace qozvar {

namespace {

bool quitting = false;

// A tray program has no window of its own, so its alerts come to the front themselves.
int ExecRaised(QMessageBox& box) {
  // Modality must be set before the box is shown to take effect, and raising must come before
  // exec(), which blocks.
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  box.raise();
  box.activateWindow();
  return box.exec();
}

}  // namespace

int RunQtAlert(const AlertRequest& alert) {
  if (quitting) return kFirstAlertButton;
  QMessageBox box;
  box.setWindowTitle(QStringLiteral("Qoz-Var"));
  box.setText(QString::fromStdString(alert.message));
  box.setInformativeText(QString::fromStdString(alert.informative));
  std::vector<QPushButton*> buttons;
  for (const std::string& title : alert.buttons) {
    buttons.push_back(box.addButton(QString::fromStdString(title), QMessageBox::AcceptRole));
  }
  // Without titles an OK button stands in, so front() below has an element.
  if (buttons.empty()) buttons.push_back(box.addButton(QMessageBox::Ok));
  box.setDefaultButton(buttons.front());
  // Among several buttons of the accept role Qt finds no escape button by itself, so Escape and
  // closing the box are tied to the first.
  box.setEscapeButton(buttons.front());
  ExecRaised(box);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (box.clickedButton() == buttons[i]) return kFirstAlertButton + static_cast<int>(i);
  }
  // Reached when no button was clicked, as after done(0) at quit.
  return kFirstAlertButton;
}

void ShowQtMessageAlert(const std::string& title, const std::string& text, int style) {
  if (quitting) return;
  QMessageBox box;
  box.setWindowTitle(QStringLiteral("Qoz-Var"));
  box.setIcon(style == kStopAlertStyle ? QMessageBox::Critical : QMessageBox::NoIcon);
  box.setText(QString::fromStdString(title));
  box.setInformativeText(QString::fromStdString(text));
  box.setStandardButtons(QMessageBox::Ok);
  box.setDefaultButton(QMessageBox::Ok);
  ExecRaised(box);
}

void CloseQtAlertsForQuit() {
  // Set before the loop, so that an alert asked for while the boxes close does not open.
  quitting = true;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // The box's own loop ends; the command that opened it finishes before the loop quits.
    if (auto* box = qobject_cast<QMessageBox*>(window); box != nullptr && box->isVisible()) {
      box->done(0);
    }
  }
}

void RaiseQtWindows() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    window->raise();
    window->activateWindow();
  }
}

}  // namespace qozvar
