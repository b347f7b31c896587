#include "app/command_bus_client.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/command_bus.h"
#include "app/texts.h"
#include "commands/mode_pattern.h"
#include "display/display_catalogue.h"
#include "services/text_conversions.h"

namespace qozvar {
namespace {

// A switch may wait for a modal alert of the tray that someone has to close.
constexpr int kCallTimeoutMs = 120'000;

QDBusMessage CallFor(const CommandLine& line) {
  const char* member = line.kind == CommandKind::kList  ? "List"
                       : line.kind == CommandKind::kSet ? "SetMode"
                                                        : "Restore";
  QDBusMessage call = QDBusMessage::createMethodCall(
      QLatin1String(kCommandBusService), QLatin1String(kCommandBusPath),
      QLatin1String(kCommandBusInterface), QLatin1String(member));
  // No tray running must not start one through D-Bus activation.
  call.setAutoStartService(false);
  if (line.kind == CommandKind::kSet) {
    call << QString::fromStdString(line.display) << QString::fromStdString(line.mode);
  }
  return call;
}

// A recent mode's title as the menu shows it, in this program's language.
std::string LocalTitle(const ProgramState& state, const ListedMode& mode) {
  const std::optional<ModeKind> kind = KindFromEnglishName(mode.label);
  const Text label = kind ? Localized(state, ModeKindTextId(*kind)) : FromUtf8(mode.label);
  return ToUtf8(FormatModeTitle(mode.width, mode.height, label, mode.refresh_hz));
}

// A connection of its own, closed before the answer is read: Qt's shared session connection
// would outlive the core application and complain at exit.
QDBusMessage CallRunningTray(const CommandLine& line) {
  const QString name = QStringLiteral("qoz-var-command");
  QDBusMessage reply;
  {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    reply =
        bus.isConnected() ? bus.call(CallFor(line), QDBus::Block, kCallTimeoutMs) : QDBusMessage();
  }
  QDBusConnection::disconnectFromBus(name);
  return reply;
}

}  // namespace

std::optional<CommandReply> AskRunningTray(const CommandLine& line) {
  const QDBusMessage reply = CallRunningTray(line);
  if (reply.type() == QDBusMessage::InvalidMessage) return std::nullopt;
  if (reply.type() == QDBusMessage::ErrorMessage) {
    const QString name = reply.errorName();
    if (name == QDBusError::errorString(QDBusError::ServiceUnknown) ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
      return std::nullopt;
    }
    return CommandReply{CommandStatus::kRefused, "the running qoz-var did not answer: " +
                                                     reply.errorMessage().toStdString()};
  }
  const QList<QVariant> values = reply.arguments();
  if (line.kind == CommandKind::kList && values.size() == 1) {
    return CommandReply{CommandStatus::kDone, values[0].toString().toStdString()};
  }
  if (values.size() == 2) {
    return CommandReply{static_cast<CommandStatus>(values[0].toInt()),
                        values[1].toString().toStdString()};
  }
  return CommandReply{CommandStatus::kRefused,
                      "the running qoz-var gave an answer of another form"};
}

std::vector<ListedDisplay> ListingFromJson(const ProgramState& state, const std::string& json) {
  std::vector<ListedDisplay> displays;
  const QJsonArray listed =
      QJsonDocument::fromJson(QByteArray::fromStdString(json)).object()[u"displays"].toArray();
  const auto read_modes = [&state](const QJsonArray& modes) {
    std::vector<ListedMode> out;
    for (const QJsonValue& value : modes) {
      const QJsonObject mode = value.toObject();
      ListedMode& entry = out.emplace_back();
      entry.width = mode[u"width"].toInteger();
      entry.height = mode[u"height"].toInteger();
      entry.pixel_width = mode[u"pixel_width"].toInteger();
      entry.pixel_height = mode[u"pixel_height"].toInteger();
      entry.refresh_hz = mode[u"refresh_hz"].toDouble();
      entry.label = mode[u"label"].toString().toStdString();
      entry.current = mode[u"current"].toBool();
      entry.title = mode[u"title"].toString().toStdString();
      if (entry.title.empty()) entry.title = LocalTitle(state, entry);
    }
    return out;
  };
  for (const QJsonValue& value : listed) {
    const QJsonObject display = value.toObject();
    ListedDisplay& entry = displays.emplace_back();
    entry.id = display[u"id"].toInt();
    entry.name = display[u"name"].toString().toStdString();
    entry.connector = display[u"connector"].toString().toStdString();
    entry.builtin = display[u"builtin"].toBool();
    entry.modes = read_modes(display[u"modes"].toArray());
    entry.recent = read_modes(display[u"recent"].toArray());
  }
  return displays;
}

}  // namespace qozvar
