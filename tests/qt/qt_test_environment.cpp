#include "qt_test_environment.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>

#include "qt_tray_host.h"
#include "support/shell_quoted.h"

namespace qozvar::testing {

namespace {

class QtEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    char folder_template[] = "/tmp/qozvar-qt-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    folder_ = folder_template;
    resources_ = folder_ + "/share/qoz-var/";
    std::filesystem::create_directories(resources_);

    // The script stops the server should this program end before TearDown (a crash).
    const std::string start = "XORG_DUMMY_OWNER_PID=" + std::to_string(getpid()) + " " +
                              ShellQuoted(QOZVAR_XORG_DUMMY_SCRIPT) + " start " +
                              ShellQuoted(folder_ + "/xorg");
    ASSERT_EQ(std::system(start.c_str()), 0) << "could not start the private Xorg";
    std::string display;
    std::ifstream(folder_ + "/xorg/display") >> display;
    ASSERT_FALSE(display.empty());

    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    // dbus-launch, which starts the bus these tests do not name, notes its address under HOME.
    setenv("HOME", folder_.c_str(), 1);
    // Without one Qt makes /tmp/runtime-USER, which would outlive the tests.
    const std::string runtime = folder_ + "/runtime";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Keep the tests off the session bus of whoever runs them.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("SESSION_MANAGER");
    // The language the user-defaults test expects to read back.
    unsetenv("LANGUAGE");
    setenv("LC_ALL", kTestLocale, 1);

    // The D-Bus tray tests get a bus of their own with a tray host on it.
    if (!std::string_view(QOZVAR_TRAY_WATCHER).empty()) {
      tray_host_ = std::make_unique<TrayHost>(folder_, QOZVAR_TRAY_WATCHER);
    }

    toolkit_ = std::make_unique<QtToolkit>(argc_, argv_, resources_, QOZVAR_QT_MODULE_DIR);
    toolkit_->Startup();
    // Qt looks for the watcher once, when the first tray icon is made.
    if (tray_host_) {
      ASSERT_TRUE(tray_host_->WaitForWatcher()) << "no StatusNotifierItem watcher on the test bus";
    }
  }

  void TearDown() override {
    if (toolkit_) toolkit_->Cleanup();
    toolkit_.reset();
    tray_host_.reset();
    const std::string stop =
        ShellQuoted(QOZVAR_XORG_DUMMY_SCRIPT) + " stop " + ShellQuoted(folder_ + "/xorg");
    EXPECT_EQ(std::system(stop.c_str()), 0);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  QtToolkit& Toolkit() { return *toolkit_; }
  TrayHost* Host() { return tray_host_.get(); }
  const std::string& Resources() const { return resources_; }

 private:
  int argc_ = 1;
  char program_name_[16] = "qozvar-qt-test";
  char* argv_[2] = {program_name_, nullptr};
  std::string folder_;
  std::string resources_;
  std::unique_ptr<TrayHost> tray_host_;
  std::unique_ptr<QtToolkit> toolkit_;
};

// Owned by GoogleTest once registered.
QtEnvironment* const environment =
    static_cast<QtEnvironment*>(::testing::AddGlobalTestEnvironment(new QtEnvironment));

}  // namespace

QtToolkit& Toolkit() { return environment->Toolkit(); }
const std::string& ResourceFolder() { return environment->Resources(); }
TrayHost* TrayHostOfTest() { return environment->Host(); }

QtImage BlackTemplateIcon() {
  QImage pixels(32, 32, QImage::Format_RGBA8888);
  pixels.fill(QColor(0, 0, 0, 255));
  QtImage icon(pixels, 16, 16);
  icon.SetTemplate(true);
  return icon;
}

void ProcessQtEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace qozvar::testing
