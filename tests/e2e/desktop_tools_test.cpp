// The desktop's own tools against the plainest Qt tray program, so that a failure of the
// program's tests can be told apart from a failure of the harness.

#include "e2e_fixture.h"

namespace qozvar::e2e {
namespace {

TEST(DesktopTools, ReadAndDriveTheMenuOfAPlainQtTrayIcon) {
  if (std::string(QOZVAR_MINIMAL_TRAY).empty()) GTEST_SKIP() << "built without the benchmarks";
  VirtualDesktop desktop;
  QDBusConnection bus = QDBusConnection::connectToBus(
      QString::fromStdString(desktop.environment().at("DBUS_SESSION_BUS_ADDRESS")), "tools");
  TrayProgram tray(QOZVAR_MINIMAL_TRAY, desktop);

  std::optional<desktop::MenuAddress> address;
  ASSERT_TRUE(WaitUntil([&] { return (address = desktop::FindRegisteredMenu(bus)).has_value(); }))
      << tray.Log();
  const std::optional<desktop::MenuNode> menu = desktop::FetchMenu(bus, *address);
  ASSERT_TRUE(menu.has_value());
  EXPECT_EQ(desktop::MenuToText(*menu).toStdString(), "Quit\n");
  ASSERT_TRUE(desktop::ClickItem(bus, *address, desktop::FindByLabelPath(*menu, {"Quit"})->id));
  EXPECT_EQ(tray.WaitForExit(), 0);
  QDBusConnection::disconnectFromBus("tools");
}

}  // namespace
}  // namespace qozvar::e2e
