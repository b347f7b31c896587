// The tray's menu as a desktop shell reads it over D-Bus, while the program rebuilds it.
#include <gtest/gtest.h>

#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDomDocument>
#include <QImage>
#include <QMenu>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "contrast.h"
#include "dbus_menu.h"
#include "platform/qt/qt_dbus_types.h"
#include "platform/qt/qt_images.h"
#include "platform/qt/qt_sni_item.h"
#include "platform/qt/qt_status_bar.h"
#include "qt_test_environment.h"

namespace qozvar {
namespace {

using testing::ProcessQtEvents;
using testing::Toolkit;
using testing::TrayHostOfTest;

constexpr int kMenu = 0;
constexpr int kRebuilds = 1000;

void BuildMenu(int round) {
  MenuServices& menus = Toolkit();
  menus.NewPopupMenu(kMenu);
  menus.BeginSubmenu("DUMMY0");
  menus.AppendMenuItem(2000 + round, "1280x720 @ 60 Hz");
  menus.EndSubmenu();
  menus.AppendMenuSeparator();
  menus.AppendMenuItem(4, "Round " + std::to_string(round));
}

// A status item shown with the first round's menu; null when none could be made.
std::unique_ptr<StatusItem> ShownItemWithMenu() {
  auto item = Toolkit().SystemStatusBar()->NewStatusItem(kSquareStatusItemLength);
  if (item == nullptr) return item;
  BuildMenu(0);
  item->SetMenu(Toolkit().NativeMenu(kMenu));
  item->SetVisible(true);
  return item;
}

// On a connection of its own, in a thread of its own (the tray answers from the main thread):
// finds the tray's menu, then reads it whole again and again until told to stop, and keeps the
// last reading.
class Shell {
 public:
  Shell() : thread_([this] { Run(); }) {}
  ~Shell() {
    Stop();
    thread_.join();
  }

  bool found() const { return found_; }
  // Valid once stopped.
  const std::optional<desktop::MenuNode>& last_reading() const { return last_; }
  void Stop() {
    stop_ = true;
    // The tray answers the shell's last calls only while the main thread dispatches.
    while (!done_) ProcessQtEvents();
  }

 private:
  void Run() {
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("shell"));
    std::optional<desktop::MenuAddress> address;
    while (!stop_ && !address) address = desktop::FindRegisteredMenu(bus);
    found_ = address.has_value();
    while (!stop_ && address) {
      desktop::FetchMenu(bus, *address);
    }
    if (address) last_ = desktop::FetchMenu(bus, *address);
    done_ = true;
  }

  std::atomic<bool> stop_{false};
  std::atomic<bool> found_{false};
  std::atomic<bool> done_{false};
  std::optional<desktop::MenuNode> last_;
  std::thread thread_;
};

TEST(QtDBusTray, ShellsReadTheMenuSafelyWhileItIsRebuilt) {
  auto item = ShownItemWithMenu();
  ASSERT_NE(item, nullptr);

  Shell shell;
  for (int waited = 0; !shell.found() && waited < 10000; ++waited) {
    ProcessQtEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(shell.found()) << "the tray never registered with the watcher";
  for (int round = 1; round <= kRebuilds; ++round) {
    // The shell's next call arrives and waits for the main thread while the menu is rebuilt.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    BuildMenu(round);
    item->SetMenu(Toolkit().NativeMenu(kMenu));
    ProcessQtEvents();
  }
  shell.Stop();

  ASSERT_TRUE(shell.last_reading().has_value());
  const desktop::MenuNode& menu = *shell.last_reading();
  EXPECT_NE(desktop::FindByLabelPath(menu, {"DUMMY0", "1280x720 @ 60 Hz"}), nullptr)
      << desktop::MenuToText(menu).toStdString();
  EXPECT_NE(desktop::FindByLabelPath(menu, {"Round " + QString::number(kRebuilds)}), nullptr)
      << desktop::MenuToText(menu).toStdString();

  Toolkit().SystemStatusBar()->RemoveStatusItem(*item);
  Toolkit().ReleaseMenu(kMenu);
  ProcessQtEvents();
}

// Asks as a host would: on a connection of its own in a thread of its own, while the main thread
// dispatches (the item answers from there), waits up to 10 s for the watcher to list the item's
// menu and then runs `ask` with it. A default Answer when the item never registers.
template <typename Answer>
Answer AskAsAHost(const std::function<Answer(QDBusConnection&, const desktop::MenuAddress&)>& ask) {
  std::atomic<bool> done{false};
  Answer answer{};
  std::thread host([&] {
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("host"));
    std::optional<desktop::MenuAddress> address = desktop::FindRegisteredMenu(bus);
    for (int waited = 0; !address && waited < 10000; waited += 20) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      address = desktop::FindRegisteredMenu(bus);
    }
    if (address) answer = ask(bus, *address);
    done = true;
  });
  while (!done) {
    ProcessQtEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  host.join();
  QDBusConnection::disconnectFromBus(QStringLiteral("host"));
  return answer;
}

// Every property the introspection data lists for `interface`, each with whether Get answers it.
std::map<QString, bool> ReadEveryListedProperty(QDBusConnection& bus, const QString& service,
                                                const QString& path, const QString& interface) {
  std::map<QString, bool> answered;
  const QDBusMessage xml = desktop::CallMethod(
      bus, service, path, "org.freedesktop.DBus.Introspectable", "Introspect", {});
  QDomDocument document;
  if (xml.arguments().isEmpty() || !document.setContent(xml.arguments().first().toString())) {
    return answered;
  }
  const QDomNodeList interfaces = document.elementsByTagName("interface");
  for (int i = 0; i < interfaces.size(); ++i) {
    const QDomElement element = interfaces.at(i).toElement();
    if (element.attribute("name") != interface) continue;
    const QDomNodeList properties = element.elementsByTagName("property");
    for (int j = 0; j < properties.size(); ++j) {
      const QString name = properties.at(j).toElement().attribute("name");
      answered[name] = desktop::ReadProperty(bus, service, path, interface, name).has_value();
    }
  }
  return answered;
}

bool WaitUntilRegistered() {
  return AskAsAHost<bool>([](QDBusConnection&, const desktop::MenuAddress&) { return true; });
}

TEST(QtDBusTray, AnswersEveryPropertyThatTheItemAndItsMenuList) {
  auto item = ShownItemWithMenu();
  ASSERT_TRUE(WaitUntilRegistered());

  using Answers = std::pair<std::map<QString, bool>, std::map<QString, bool>>;
  const Answers answers =
      AskAsAHost<Answers>([](QDBusConnection& bus, const desktop::MenuAddress& address) {
        return Answers{
            ReadEveryListedProperty(bus, address.service, "/StatusNotifierItem",
                                    "org.kde.StatusNotifierItem"),
            ReadEveryListedProperty(bus, address.service, address.path, "com.canonical.dbusmenu")};
      });
  for (const char* name : {"WindowId", "IconThemePath", "IconPixmap", "ToolTip", "ItemIsMenu",
                           "Menu", "Status", "AttentionIconPixmap"}) {
    EXPECT_TRUE(answers.first.contains(name)) << name << " is not listed";
  }
  EXPECT_TRUE(answers.second.contains("IconThemePath"));
  for (const auto& [name, answered] : answers.first)
    EXPECT_TRUE(answered) << "item " << name.toStdString();
  for (const auto& [name, answered] : answers.second)
    EXPECT_TRUE(answered) << "menu " << name.toStdString();

  Toolkit().SystemStatusBar()->RemoveStatusItem(*item);
  Toolkit().ReleaseMenu(kMenu);
  ProcessQtEvents();
}

// A host that finds no icon by the item's name shows its pixmap on whatever background it has.
TEST(QtDBusTray, SendsAFallbackPixmapThatReadsOnDarkAndLightPanels) {
  auto item = Toolkit().SystemStatusBar()->NewStatusItem(kSquareStatusItemLength);
  QtImage icon = testing::BlackTemplateIcon();
  item->SetImage(&icon);
  item->SetVisible(true);
  ASSERT_TRUE(WaitUntilRegistered());

  const SniPixmaps pixmaps =
      AskAsAHost<SniPixmaps>([](QDBusConnection& bus, const desktop::MenuAddress& address) {
        const std::optional<QVariant> property =
            desktop::ReadProperty(bus, address.service, "/StatusNotifierItem",
                                  "org.kde.StatusNotifierItem", "IconPixmap");
        if (!property) return SniPixmaps{};
        SniPixmaps read;
        property->value<QDBusArgument>() >> read;
        return read;
      });
  ASSERT_FALSE(pixmaps.isEmpty());
  for (const SniPixmap& pixmap : pixmaps) {
    ASSERT_EQ(pixmap.argb_bytes.size(), pixmap.width * pixmap.height * 4);
    // Network order: alpha, red, green, blue. The drawing's silhouette reads on any panel: on
    // every row, from either end, the outline (a pixel wide per 16) or the ink just inside it
    // stands out.
    const auto* argb = reinterpret_cast<const uchar*>(pixmap.argb_bytes.constData());
    const size_t rim = static_cast<size_t>(pixmap.width + 15) / 16 + 1;
    std::vector<std::vector<double>> rims;
    for (int y = 0; y < pixmap.height; ++y) {
      std::vector<double> row;
      for (int x = 0; x < pixmap.width; ++x) {
        const uchar* pixel = argb + (y * pixmap.width + x) * 4;
        if (pixel[0] == 255) row.push_back(desktop::Luminance(qRgb(pixel[1], pixel[2], pixel[3])));
      }
      // A row of outline only (above or below the ink) is the rim of the columns.
      if (row.size() < 2 * rim || std::ranges::count(row, row.front()) == std::ssize(row)) continue;
      rims.emplace_back(row.begin(), row.begin() + rim);
      rims.emplace_back(row.end() - rim, row.end());
    }
    ASSERT_FALSE(rims.empty());
    // Black, GNOME's bar, XFCE's dark panel, LXQt's and XFCE's light panels, white.
    for (const QRgb panel :
         {0xff000000u, 0xff232323u, 0xff353535u, 0xffe4e4e4u, 0xfff6f5f4u, 0xffffffffu}) {
      const double background = desktop::Luminance(panel);
      for (const std::vector<double>& edge : rims) {
        double best = 0;
        for (const double ink : edge) best = std::max(best, desktop::Contrast(ink, background));
        EXPECT_GE(best, 3.0) << pixmap.width << " px on #" << std::hex << (panel & 0xffffff);
      }
    }
  }
  Toolkit().SystemStatusBar()->RemoveStatusItem(*item);
}

// After a rebuild hosts hear of a new revision; what they still ask about the old items gets
// inert answers: an empty submenu, no properties, and a click that chooses nothing.
TEST(QtDBusTray, AnnouncesARebuildWithANewRevisionAndAnswersOldIdsAsInertItems) {
  auto owned = ShownItemWithMenu();
  auto& item = static_cast<QtStatusItem&>(*owned);
  ASSERT_TRUE(WaitUntilRegistered());
  std::vector<uint> announced;
  QObject::connect(&item.Sni().DBusMenu(), &QtDBusMenu::LayoutUpdated, &item.TrayMenu(),
                   [&](uint revision, int parent) {
                     EXPECT_EQ(parent, 0);
                     announced.push_back(revision);
                   });

  struct Reading {
    uint revision = 0;
    int submenu_id = 0;
    int round_id = 0;
  };
  const auto read = [] {
    return AskAsAHost<Reading>([](QDBusConnection& bus, const desktop::MenuAddress& address) {
      const QDBusMessage reply =
          desktop::CallMethod(bus, address.service, address.path, "com.canonical.dbusmenu",
                              "GetLayout", {0, -1, QStringList()});
      const auto menu = desktop::FetchMenu(bus, address);
      if (reply.arguments().isEmpty() || !menu) return Reading{};
      const desktop::MenuNode* submenu = desktop::FindByLabelPath(*menu, {"DUMMY0"});
      const desktop::MenuNode* round = desktop::FindByLabelPath(*menu, {"Round 0"});
      return Reading{reply.arguments().first().toUInt(), submenu ? submenu->id : 0,
                     round ? round->id : 0};
    });
  };
  const Reading before = read();
  ASSERT_NE(before.submenu_id, 0);
  ASSERT_NE(before.round_id, 0);

  BuildMenu(1);
  item.SetMenu(Toolkit().NativeMenu(kMenu));
  ProcessQtEvents();
  ASSERT_FALSE(announced.empty());
  const Reading after = read();
  EXPECT_GT(announced.back(), before.revision);
  EXPECT_EQ(after.revision, announced.back());
  EXPECT_NE(after.submenu_id, before.submenu_id) << "ids are never handed to new items";

  struct OldIds {
    bool layout_answered = false;
    int layout_id = -1;
    int children = -1;
    int properties_found = -1;
    bool click_answered = false;
  };
  const OldIds old =
      AskAsAHost<OldIds>([&](QDBusConnection& bus, const desktop::MenuAddress& address) {
        OldIds answer;
        const QDBusMessage layout =
            desktop::CallMethod(bus, address.service, address.path, "com.canonical.dbusmenu",
                                "GetLayout", {before.submenu_id, -1, QStringList()});
        answer.layout_answered = layout.type() == QDBusMessage::ReplyMessage;
        if (answer.layout_answered && layout.arguments().size() == 2) {
          DBusMenuLayout node;
          layout.arguments().at(1).value<QDBusArgument>() >> node;
          answer.layout_id = node.id;
          answer.children = static_cast<int>(node.children.size());
        }
        const QDBusMessage properties = desktop::CallMethod(
            bus, address.service, address.path, "com.canonical.dbusmenu", "GetGroupProperties",
            {QVariant::fromValue(QList<int>{before.round_id}), QStringList()});
        if (!properties.arguments().isEmpty()) {
          DBusMenuItemPropertiesList found;
          properties.arguments().first().value<QDBusArgument>() >> found;
          answer.properties_found = static_cast<int>(found.size());
        }
        answer.click_answered = desktop::ClickItem(bus, address, before.round_id);
        return answer;
      });
  EXPECT_TRUE(old.layout_answered);
  EXPECT_EQ(old.layout_id, before.submenu_id);
  EXPECT_EQ(old.children, 0);
  EXPECT_EQ(old.properties_found, 0);
  EXPECT_TRUE(old.click_answered);
  constexpr int kMarker = 31337;
  Toolkit().PostAppEvent(kMarker);
  EXPECT_EQ(Toolkit().WaitForEvent(), kMarker) << "a click on a removed item chose something";

  Toolkit().SystemStatusBar()->RemoveStatusItem(item);
  Toolkit().ReleaseMenu(kMenu);
  ProcessQtEvents();
}

// A host that asks the item to show its menu names a point of its own choosing: MATE names
// (0, 25) wherever its panel and the icon are. The menu opens where the pointer clicked.
TEST(QtDBusTray, OpensItsOwnMenuAtThePointerWhenTheHostNamesAPointFarFromIt) {
  auto owned = ShownItemWithMenu();
  auto& item = static_cast<QtStatusItem&>(*owned);
  ASSERT_TRUE(WaitUntilRegistered());
  const QPoint pointer(700, 300);
  QCursor::setPos(pointer);
  ProcessQtEvents();

  const QString error =
      AskAsAHost<QString>([](QDBusConnection& bus, const desktop::MenuAddress& address) {
        return desktop::CallMethod(bus, address.service, "/StatusNotifierItem",
                                   "org.kde.StatusNotifierItem", "Activate", {0, 25})
            .errorName();
      });
  EXPECT_EQ(error, QString());
  ProcessQtEvents();
  ASSERT_TRUE(item.TrayMenu().isVisible());
  const QRect menu = item.TrayMenu().geometry();
  EXPECT_LE(std::abs(menu.left() - pointer.x()), 2) << menu.left();
  EXPECT_LE(std::abs(menu.top() - pointer.y()), 4) << menu.top();
  item.TrayMenu().hide();

  Toolkit().SystemStatusBar()->RemoveStatusItem(item);
  Toolkit().ReleaseMenu(kMenu);
  ProcessQtEvents();
}

// Where the program cannot place a menu (a Wayland client), either click fails, so that a host
// such as Plasma draws the item's menu instead; the call still reaches the program.
TEST(QtDBusTray, FailsAClickItCannotOpenItsOwnMenuForSoThatTheHostDrawsTheMenu) {
  QMenu menu;
  std::vector<QPoint> asked;
  QtSniItem item(menu, [&](QPoint point) {
    asked.push_back(point);
    return false;
  });
  item.RegisterWithWatcher();

  const QStringList errors =
      AskAsAHost<QStringList>([](QDBusConnection& bus, const desktop::MenuAddress& address) {
        QStringList names;
        for (const char* method : {"Activate", "ContextMenu"}) {
          names << desktop::CallMethod(bus, address.service, "/StatusNotifierItem",
                                       "org.kde.StatusNotifierItem", method, {5, 6})
                       .errorName();
        }
        return names;
      });
  EXPECT_EQ(errors, QStringList({"org.freedesktop.DBus.Error.NotSupported",
                                 "org.freedesktop.DBus.Error.NotSupported"}));
  EXPECT_EQ(asked, std::vector<QPoint>({QPoint(5, 6), QPoint(5, 6)}));
}

// A panel started after the program (at login), or restarted: the item registers with each
// new watcher and leaves the XEmbed tray it waited in meanwhile.
TEST(QtDBusTray, RegistersWithEveryWatcherThatAppearsAndLeavesTheXEmbedTrayForIt) {
  testing::TrayHost* host = TrayHostOfTest();
  ASSERT_NE(host, nullptr);
  host->StopWatcher();
  auto owned = ShownItemWithMenu();
  auto& item = static_cast<QtStatusItem&>(*owned);
  ProcessQtEvents();
  EXPECT_NE(item.XEmbedIcon(), nullptr) << "without a watcher the icon waits in the XEmbed tray";

  for (int start = 0; start < 2; ++start) {
    host->StartWatcher();
    EXPECT_TRUE(WaitUntilRegistered()) << "start " << start;
    EXPECT_EQ(item.XEmbedIcon(), nullptr);
    host->StopWatcher();
  }
  host->StartWatcher();
  EXPECT_TRUE(WaitUntilRegistered());

  Toolkit().SystemStatusBar()->RemoveStatusItem(item);
  Toolkit().ReleaseMenu(kMenu);
  ProcessQtEvents();
}

}  // namespace
}  // namespace qozvar
