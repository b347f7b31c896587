// Looks at and acts on a private KWin (WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS), for the
// Plasma host tests.
//
// Usage: qozvar-plasma-input shot FILE.png      the whole workspace, from KWin's screenshot
//                                               interface (granted to this program by a
//                                               desktop file)
//        qozvar-plasma-input click X Y [BUTTON] move the pointer there, press and release a
//                                               button (1 left, 3 right)
//        qozvar-plasma-input move X Y           move the pointer there
//        qozvar-plasma-input key KEY...         press and release each key in turn (Down, Up,
//                                               Left, Right, Return, Escape)
// Exit status 0 on success, 1 on failure, 2 on wrong usage.

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QImage>
#include <QVariantMap>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake-input-client-protocol.h"

namespace {

using namespace std::chrono_literals;

int Usage() {
  std::fprintf(
      stderr,
      "usage: qozvar-plasma-input shot FILE.png | click X Y [BUTTON] | move X Y | key KEY...\n");
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "qozvar-plasma-input: %s\n", message.c_str());
  return 1;
}

// KWin answers first and then writes the raw image into the pipe from a thread of its own; an
// image larger than the pipe holds is read while the answer is awaited.
int Shot(const char* file) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return Fail("no pipe");
  QByteArray data;
  std::thread reader([&data, fd = fds[0]] {
    char buffer[65536];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) break;
      data.append(buffer, got);
    }
  });
  // The call and its pending answer each hold a copy of the pipe's writing end: the pipe ends
  // only once both are gone.
  const std::optional<QVariantMap> answer = [&]() -> std::optional<QVariantMap> {
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                                       "org.kde.KWin.ScreenShot2", "CaptureWorkspace");
    call << QVariantMap{{"native-resolution", true}}
         << QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]));
    close(fds[1]);
    QDBusPendingReply<QVariantMap> reply = QDBusConnection::sessionBus().asyncCall(call, 20000);
    reply.waitForFinished();
    if (!reply.isError()) return reply.value();
    std::fprintf(stderr, "qozvar-plasma-input: %s\n", qPrintable(reply.error().message()));
    return std::nullopt;
  }();
  if (!answer) std::_Exit(1);  // the reader may wait on a pipe the compositor never closes
  reader.join();
  close(fds[0]);
  const QVariantMap& info = *answer;
  const int width = info.value("width").toInt();
  const int height = info.value("height").toInt();
  const int stride = info.value("stride").toInt();
  const auto format = static_cast<QImage::Format>(info.value("format").toInt());
  if (width <= 0 || height <= 0 || data.size() < qsizetype(stride) * height) {
    return Fail("a short image: " + std::to_string(data.size()) + " bytes");
  }
  const QImage image(reinterpret_cast<const uchar*>(data.constData()), width, height, stride,
                     format);
  return image.save(QString::fromLocal8Bit(file), "PNG") ? 0 : Fail("cannot write the image");
}

struct FakeInput {
  wl_display* display = nullptr;
  org_kde_kwin_fake_input* input = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  auto* fake = static_cast<FakeInput*>(data);
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
    fake->input = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(
        registry, name, &org_kde_kwin_fake_input_interface, std::min(version, 4u)));
  }
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// Plasma takes a press that follows the move too closely, or a release that follows the press
// too closely, for no click: each step is delivered, then given time.
void Settle(FakeInput& fake, std::chrono::milliseconds pause) {
  wl_display_roundtrip(fake.display);
  std::this_thread::sleep_for(pause);
}

int Act(const std::vector<std::string>& args) {
  FakeInput fake;
  fake.display = wl_display_connect(nullptr);
  if (!fake.display) return Fail("no Wayland display");
  wl_registry* registry = wl_display_get_registry(fake.display);
  wl_registry_add_listener(registry, &kRegistryListener, &fake);
  wl_display_roundtrip(fake.display);
  int status = 0;
  if (!fake.input) {
    status = Fail("the compositor offers no fake input");
  } else {
    org_kde_kwin_fake_input_authenticate(fake.input, "qoz-var tests", "clicks like a person");
    if (args[0] == "move") {
      org_kde_kwin_fake_input_pointer_motion_absolute(
          fake.input, wl_fixed_from_int(std::stoi(args[1])), wl_fixed_from_int(std::stoi(args[2])));
      Settle(fake, 200ms);
    } else if (args[0] == "click") {
      const int button = args.size() == 4 ? std::stoi(args[3]) : 1;
      const uint32_t code = button == 3 ? BTN_RIGHT : button == 2 ? BTN_MIDDLE : BTN_LEFT;
      org_kde_kwin_fake_input_pointer_motion_absolute(
          fake.input, wl_fixed_from_int(std::stoi(args[1])), wl_fixed_from_int(std::stoi(args[2])));
      Settle(fake, 200ms);
      org_kde_kwin_fake_input_button(fake.input, code, WL_POINTER_BUTTON_STATE_PRESSED);
      Settle(fake, 100ms);
      org_kde_kwin_fake_input_button(fake.input, code, WL_POINTER_BUTTON_STATE_RELEASED);
      Settle(fake, 0ms);
    } else if (org_kde_kwin_fake_input_get_version(fake.input) < 4) {
      status = Fail("the compositor's fake input has no keys");
    } else {
      static const std::map<std::string, uint32_t> kKeys = {
          {"Down", KEY_DOWN},   {"Up", KEY_UP},        {"Left", KEY_LEFT},
          {"Right", KEY_RIGHT}, {"Return", KEY_ENTER}, {"Escape", KEY_ESC}};
      for (std::size_t i = 1; i < args.size() && status == 0; ++i) {
        const auto key = kKeys.find(args[i]);
        if (key == kKeys.end()) {
          status = Fail("unknown key " + args[i]);
          break;
        }
        org_kde_kwin_fake_input_keyboard_key(fake.input, key->second,
                                             WL_KEYBOARD_KEY_STATE_PRESSED);
        Settle(fake, 50ms);
        org_kde_kwin_fake_input_keyboard_key(fake.input, key->second,
                                             WL_KEYBOARD_KEY_STATE_RELEASED);
        Settle(fake, 150ms);
      }
    }
    org_kde_kwin_fake_input_destroy(fake.input);
  }
  wl_registry_destroy(registry);
  wl_display_disconnect(fake.display);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  if (args[0] == "shot" && args.size() == 2) return Shot(argv[2]);
  if (args[0] == "click" && (args.size() == 3 || args.size() == 4)) return Act(args);
  if (args[0] == "move" && args.size() == 3) return Act(args);
  if (args[0] == "key" && args.size() >= 2) return Act(args);
  return Usage();
}
