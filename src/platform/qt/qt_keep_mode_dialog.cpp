#include "platform/qt/qt_keep_mode_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace qozvar {
namespace {

// QDialog's own codes are Rejected 0 (Escape, the window closed) and Accepted 1.
constexpr int kKeptCode = QDialog::Accepted;
constexpr int kTimedOutCode = 2;

KeepModeAnswer AnswerOf(int code) {
  if (code == kKeptCode) return KeepModeAnswer::kKeep;
  return code == kTimedOutCode ? KeepModeAnswer::kTimedOut : KeepModeAnswer::kRevert;
}

// The screen whose name is the display's connector (Qt names screens so on X11 and Wayland);
// the primary one when there is none.
QScreen* ScreenOf(const std::string& connector) {
  const QString name = QString::fromStdString(connector);
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->name() == name) return screen;
  }
  return QGuiApplication::primaryScreen();
}

QDialog* MakeDialog(const KeepModeQuestion& question) {
  auto* dialog = new QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
  dialog->setWindowTitle(QStringLiteral("Qoz-Var"));
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);

  auto* layout = new QVBoxLayout(dialog);
  auto* asked = new QLabel(QString::fromStdString(question.question), dialog);
  QFont bold = asked->font();
  bold.setBold(true);
  asked->setFont(bold);
  layout->addWidget(asked);
  layout->addWidget(new QLabel(QString::fromStdString(question.details), dialog));
  auto* countdown = new QLabel(dialog);
  layout->addWidget(countdown);

  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* keep = buttons->addButton(QString::fromStdString(question.keep_button),
                                         QDialogButtonBox::AcceptRole);
  QPushButton* revert = buttons->addButton(QString::fromStdString(question.revert_button),
                                           QDialogButtonBox::RejectRole);
  // Return reverts: a person who sees nothing must not keep the mode by accident.
  keep->setAutoDefault(false);
  revert->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  layout->addWidget(buttons);

  const QString text = QString::fromStdString(question.countdown);
  auto left = std::make_shared<int>(question.seconds);
  countdown->setText(text.arg(*left));
  auto* timer = new QTimer(dialog);
  timer->setInterval(1000);
  QObject::connect(timer, &QTimer::timeout, dialog, [dialog, countdown, text, left] {
    if (--*left <= 0) {
      dialog->done(kTimedOutCode);
      return;
    }
    countdown->setText(text.arg(*left));
  });
  QObject::connect(dialog, &QDialog::finished, timer, &QTimer::stop);
  timer->start();
  revert->setFocus();
  return dialog;
}

// Centred on the screen in its new size: Qt may hear of the switch only after the dialog is up,
// and the switched screen keeps its top-left corner.
void ShowCentred(QDialog& dialog, QScreen* screen, const KeepModeQuestion& question) {
  dialog.adjustSize();
  if (screen != nullptr) {
    dialog.setScreen(screen);
    QRect area = screen->geometry();
    if (question.width > 0 && question.height > 0) {
      area.setSize(QSize(static_cast<int>(question.width), static_cast<int>(question.height)));
    }
    QRect frame = dialog.frameGeometry();
    frame.moveCenter(area.center());
    dialog.move(frame.topLeft());
  }
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
}

}  // namespace

QtKeepModeDialog::~QtKeepModeDialog() { Close(); }

void QtKeepModeDialog::Show(const KeepModeQuestion& question,
                            std::function<void(KeepModeAnswer)> answered) {
  Close();
  QDialog* dialog = MakeDialog(question);
  dialog_ = dialog;
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [this, dialog, answered = std::move(answered)](int code) {
                     // Gone before the answer is heard: the answer may show the next dialog.
                     if (dialog_ == dialog) dialog_ = nullptr;
                     dialog->hide();
                     dialog->deleteLater();
                     const std::function<void(KeepModeAnswer)> hear = answered;
                     hear(AnswerOf(code));
                   });
  ShowCentred(*dialog, ScreenOf(question.connector), question);
}

void QtKeepModeDialog::Raise() {
  if (!dialog_) return;
  dialog_->show();
  dialog_->raise();
  dialog_->activateWindow();
}

void QtKeepModeDialog::Close() {
  if (!dialog_) return;
  QDialog* dialog = dialog_;
  dialog_ = nullptr;
  // Unanswered: its finished signal reaches nobody any more.
  QObject::disconnect(dialog, &QDialog::finished, nullptr, nullptr);
  dialog->hide();
  delete dialog;
}

}  // namespace qozvar
