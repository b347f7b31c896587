/*
 * Claims the session's name on a separate, named bus connection and exports the call handler
 * there; calls_ is set only after a successful claim, which the destructor then undoes.
 */
#include "app/command_bus_service.h"

#include <QDBusConnection>

#include "app/command_bus.h"
#include "app/command_bus_calls.h"

namespace qozvar {
namespace {

const QString kConnectionName = QStringLiteral("qoz-var commands");

}  // namespace

CommandBusService::CommandBusService(ProgramState& state) : state_(state) {}

CommandBusService::~CommandBusService() {
  if (!calls_) return;
  // The handler goes first, while the connection it was given is still open.
  calls_.reset();
  QDBusConnection::disconnectFromBus(kConnectionName);
}

bool CommandBusService::Claim() {
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName);
  if (!bus.isConnected()) return true;
  if (!bus.registerService(QLatin1String(kCommandBusService))) {
    // Closed here because the destructor does nothing while calls_ is null.
    QDBusConnection::disconnectFromBus(kConnectionName);
    return false;
  }
  calls_ = std::make_unique<CommandBusCalls>(state_, bus);
  bus.registerObject(QLatin1String(kCommandBusPath), calls_.get(), QDBusConnection::ExportAdaptors);
  return true;
}

}  // namespace qozvar
