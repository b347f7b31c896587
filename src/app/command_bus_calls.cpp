/*
 * Bus methods pass through Accept, which delays the reply and charges the caller's budget, then
 * queue a command that carries its own copy of the call's message. Once the command has a result,
 * Answer frees the caller's waiting slot and replies to that message. The queued lambdas hold a
 * plain pointer to this object, so it must outlive them.
 */
#include "app/command_bus_calls.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include "app/program.h"
#include "command_bus_adaptor.h"
#include "commands/display_commands.h"

namespace qozvar {
namespace {

// Status first, then text: the order in which ReadAnswer of the command line unpacks them.
QList<QVariant> StatusAndMessage(const CommandReply& reply) {
  return {static_cast<int>(reply.status), QString::fromStdString(reply.text)};
}

}  // namespace

CommandBusCalls::CommandBusCalls(ProgramState& state, const QDBusConnection& bus)
    : state_(state), bus_(bus) {
  new CommandBusAdaptor(this);  // owned by this object, as Qt's adaptors are
}

QString CommandBusCalls::List() {
  if (!Accept()) return {};
  // Copied now, since QDBusContext offers the message only while the call is being dispatched.
  QueueCommand(state_, [this, call = message()] {
    Answer(call, {QString::fromStdString(ListDisplaysCommand(state_, true).text)});
  });
  return {};
}

int CommandBusCalls::SetMode(const QString& display, const QString& mode, QString& /*message*/) {
  return Set(display, mode, KeepQuestion::kNever);
}

int CommandBusCalls::SetModeAndAsk(const QString& display, const QString& mode,
                                   QString& /*message*/) {
  return Set(display, mode, KeepQuestion::kForNewModes);
}

int CommandBusCalls::Set(const QString& display, const QString& mode, KeepQuestion ask) {
  if (!Accept()) return 0;
  QueueCommand(state_, [this, call = message(), display = display.toStdString(),
                        mode = mode.toStdString(), ask] {
    SetModeCommand(state_, display, mode, ask, [this, call](const CommandReply& reply) {
      Answer(call, StatusAndMessage(reply));
    });
  });
  return 0;
}

int CommandBusCalls::Restore(QString& /*message*/) {
  if (!Accept()) return 0;
  QueueCommand(state_, [this, call = message()] {
    RestoreCommand(
        state_, [this, call](const CommandReply& reply) { Answer(call, StatusAndMessage(reply)); });
  });
  return 0;
}

bool CommandBusCalls::Accept() {
  // Set before the budget check, so that a refused call gets just the error and not the method's
  // return value as well.
  setDelayedReply(true);
  if (!budgets_.Take(message().service().toStdString(), CallerBudgets::Clock::now())) {
    // Sent without Answer: a refused call took no waiting slot, and Answered would release one
    // held by an earlier call.
    bus_.send(message().createErrorReply(
        QDBusError::LimitsExceeded,
        QStringLiteral("this caller's earlier calls come too fast or still wait for answers")));
    freed_memory_return_.NoteRefusal();
    return false;
  }
  return true;
}

void CommandBusCalls::Answer(const QDBusMessage& call, const QList<QVariant>& values) {
  budgets_.Answered(call.service().toStdString());
  bus_.send(call.createReply(values));
}

}  // namespace qozvar
