#include "app/command_bus_service.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include "app/command_bus.h"
#include "app/program.h"
#include "commands/display_commands.h"

namespace qozvar {
namespace {

// The members of kCommandBusInterface, as introspection lists them.
constexpr const char* kMembers =
    "    <method name=\"List\">\n"
    "      <arg name=\"displays\" type=\"s\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"SetMode\">\n"
    "      <arg name=\"display\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"mode\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"status\" type=\"i\" direction=\"out\"/>\n"
    "      <arg name=\"message\" type=\"s\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"SetModeAndAsk\">\n"
    "      <arg name=\"display\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"mode\" type=\"s\" direction=\"in\"/>\n"
    "      <arg name=\"status\" type=\"i\" direction=\"out\"/>\n"
    "      <arg name=\"message\" type=\"s\" direction=\"out\"/>\n"
    "    </method>\n"
    "    <method name=\"Restore\">\n"
    "      <arg name=\"status\" type=\"i\" direction=\"out\"/>\n"
    "      <arg name=\"message\" type=\"s\" direction=\"out\"/>\n"
    "    </method>\n";

QString Introspection() {
  return QStringLiteral("  <interface name=\"%1\">\n%2  </interface>\n")
      .arg(QLatin1String(kCommandBusInterface), QLatin1String(kMembers));
}

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

QList<QVariant> StatusAndMessage(const CommandReply& reply) {
  return {static_cast<int>(reply.status), ToQString(reply.text)};
}

}  // namespace

class CommandBusService::Object final : public QDBusVirtualObject {
 public:
  explicit Object(ProgramState& state) : state_(state) {}

  QString introspect(const QString& /*path*/) const override { return Introspection(); }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString interface = message.interface();
    if (!interface.isEmpty() && interface != QLatin1String(kCommandBusInterface)) return false;
    const QString member = message.member();
    const QString signature = message.signature();
    if (member == QLatin1String("List")) {
      if (!signature.isEmpty()) return Refuse(message, connection, "List takes no arguments");
      QueueCommand(state_, [this, message, connection] {
        Reply(message, connection, {ToQString(ListDisplaysCommand(state_, true).text)});
      });
    } else if (member == QLatin1String("SetMode") || member == QLatin1String("SetModeAndAsk")) {
      if (signature != QLatin1String("ss")) {
        return Answer(
            message, connection,
            {CommandStatus::kUsage, member.toStdString() + " takes two strings: display and mode"});
      }
      const std::string display = message.arguments().at(0).toString().toStdString();
      const std::string mode = message.arguments().at(1).toString().toStdString();
      const KeepQuestion ask = member == QLatin1String("SetModeAndAsk") ? KeepQuestion::kForNewModes
                                                                        : KeepQuestion::kNever;
      QueueCommand(state_, [this, message, connection, display, mode, ask] {
        SetModeCommand(state_, display, mode, ask,
                       [message, connection](const CommandReply& reply) {
                         Reply(message, connection, StatusAndMessage(reply));
                       });
      });
    } else if (member == QLatin1String("Restore")) {
      if (!signature.isEmpty()) {
        return Answer(message, connection, {CommandStatus::kUsage, "Restore takes no arguments"});
      }
      QueueCommand(state_, [this, message, connection] {
        RestoreCommand(state_, [message, connection](const CommandReply& reply) {
          Reply(message, connection, StatusAndMessage(reply));
        });
      });
    } else {
      return false;
    }
    return true;
  }

 private:
  static void Reply(const QDBusMessage& message, const QDBusConnection& connection,
                    const QList<QVariant>& values) {
    QDBusConnection(connection).send(message.createReply(values));
  }

  static bool Answer(const QDBusMessage& message, const QDBusConnection& connection,
                     const CommandReply& reply) {
    Reply(message, connection, StatusAndMessage(reply));
    return true;
  }

  static bool Refuse(const QDBusMessage& message, const QDBusConnection& connection,
                     const char* why) {
    QDBusConnection(connection)
        .send(message.createErrorReply(QDBusError::InvalidArgs, QString::fromUtf8(why)));
    return true;
  }

  ProgramState& state_;
};

CommandBusService::CommandBusService(ProgramState& state)
    : object_(std::make_unique<Object>(state)) {}

CommandBusService::~CommandBusService() {
  if (!registered_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(QLatin1String(kCommandBusPath));
  bus.unregisterService(QLatin1String(kCommandBusService));
}

bool CommandBusService::Claim() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return true;
  if (!bus.registerService(QLatin1String(kCommandBusService))) return false;
  registered_ = bus.registerVirtualObject(QLatin1String(kCommandBusPath), object_.get());
  return true;
}

}  // namespace qozvar
