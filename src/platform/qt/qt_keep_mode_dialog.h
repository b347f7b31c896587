// The keep-or-revert question after a switch: a small dialog with a countdown of whole seconds,
// not modal, so that the program goes on listening while it waits.
#pragma once

#include <QPointer>
#include <functional>

#include "platform/toolkit.h"

class QDialog;

namespace qozvar {

class QtKeepModeDialog {
 public:
  QtKeepModeDialog() = default;
  ~QtKeepModeDialog();
  QtKeepModeDialog(const QtKeepModeDialog&) = delete;
  QtKeepModeDialog& operator=(const QtKeepModeDialog&) = delete;

  // Needs the Qt application. A dialog still open is closed first, unanswered.
  void Show(const KeepModeQuestion& question, std::function<void(KeepModeAnswer)> answered);
  void Raise();
  void Close();  // unanswered

 private:
  QPointer<QDialog> dialog_;
};

}  // namespace qozvar
