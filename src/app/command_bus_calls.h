// The members of com.tamo.QozVar1 (data/com.tamo.QozVar1.xml) as the adaptor generated from that
// file calls them. Each call is queued for the program's loop and answered once it has run
// there; the values returned here are never sent.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include "app/caller_budgets.h"
#include "app/freed_memory_return.h"
#include "commands/keep_or_revert.h"
#include "core/program_state.h"

namespace qozvar {

class CommandBusCalls final : public QObject, protected QDBusContext {
  Q_OBJECT

 public:
  // Answers on `bus`, the connection the object is served on.
  CommandBusCalls(ProgramState& state, const QDBusConnection& bus);

  QString List();
  int SetMode(const QString& display, const QString& mode, QString& message);
  int SetModeAndAsk(const QString& display, const QString& mode, QString& message);
  int Restore(QString& message);

 private:
  // Takes the current call for a later answer; false, with the call refused, when its caller
  // has spent its budget.
  bool Accept();
  int Set(const QString& display, const QString& mode, KeepQuestion ask);
  void Answer(const QDBusMessage& call, const QList<QVariant>& values);

  ProgramState& state_;
  QDBusConnection bus_;
  FreedMemoryReturn freed_memory_return_;
  CallerBudgets budgets_;
};

}  // namespace qozvar
