/*
 * Checks the about box through ShowAboutBox: the alert's texts and buttons, the sound played
 * around it, and the page opened by its second button. The fixture puts a forwarding wrapper
 * between the program state and the fake application, so a test can see the sound log both as it
 * stood when the alert opened and as it ended. Everything else is read from the records the fake
 * keeps.
 */
#include "commands/about_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/open_link.h"
#include "core/texts.h"
#include "platform/fake/fake_platform.h"
#include "services/files.h"

namespace qozvar {
namespace {

// The fake application, seen through a wrapper that notes what the sound had done by the time
// the alert was shown.
class AlertWatchingApp final : public ApplicationServices {
 public:
  // Holds only a reference, so the fake must outlive the wrapper.
  explicit AlertWatchingApp(FakeApplicationServices& app) : app_(app) {}

  // Replaced at each RunAlert, so it shows the state at the latest alert.
  FakeSoundLog sounds_when_alert_shown;

  void Startup() override { app_.Startup(); }
  void Cleanup() override { app_.Cleanup(); }
  void SetAccessoryActivationPolicy() override { app_.SetAccessoryActivationPolicy(); }
  UserDefaults* StandardUserDefaults() override { return app_.StandardUserDefaults(); }
  StatusBar* SystemStatusBar() override { return app_.SystemStatusBar(); }
  std::unique_ptr<ImageRep> LoadImageRep(const std::string& path) override {
    return app_.LoadImageRep(path);
  }
  std::unique_ptr<Bitmap> CreateBitmap(std::int64_t width, std::int64_t height) override {
    return app_.CreateBitmap(width, height);
  }
  std::unique_ptr<Image> SymbolImage(const std::string& name) override {
    return app_.SymbolImage(name);
  }
  std::unique_ptr<Sound> LoadSound(const std::string& path) override {
    return app_.LoadSound(path);
  }
  int RunAlert(const AlertRequest& alert) override {
    // Copied before the call is passed on; afterwards the log could no longer tell what came
    // before the alert from what came after it.
    sounds_when_alert_shown = app_.Sounds();
    return app_.RunAlert(alert);
  }
  void ShowMessageAlert(const std::string& title, const std::string& text, int style) override {
    app_.ShowMessageAlert(title, text, style);
  }
  void ShowKeepModeDialog(const KeepModeQuestion& question,
                          std::function<void(KeepModeAnswer)> answered) override {
    // The callback is taken by value and moved on, so it must not be used here after this call.
    app_.ShowKeepModeDialog(question, std::move(answered));
  }
  void RaiseKeepModeDialog() override { app_.RaiseKeepModeDialog(); }
  void CloseKeepModeDialog() override { app_.CloseKeepModeDialog(); }
  void ActivateApplication() override { app_.ActivateApplication(); }
  void Beep() override { app_.Beep(); }
  bool OpenUrl(const std::string& url) override { return app_.OpenUrl(url); }

 private:
  FakeApplicationServices& app_;
};

class AboutBoxTest : public ::testing::Test {
 protected:
  AboutBoxTest() {
    // Set before any test body runs, and the same text SoundPath() appends, so the expected log
    // lines name the file that is really asked for.
    state_.paths.sound_relative_path = "../Resources/qoz.aiff";
    // English is the starting language; a test that needs another loads its table over this one.
    LoadLanguageTable(state_, LanguageTableFor(u"en"));
  }

  FakeApplicationServices& App() { return platform_.toolkit.app; }
  std::string SoundPath() const {
    return FolderOf(ExecutablePath(state_.paths.argv0)) + "../Resources/qoz.aiff";
  }

  // Declaration order matters in these three members: the wrapper refers to the platform's fake
  // application, and the state is built from both.
  FakePlatform platform_;
  AlertWatchingApp watching_app_{platform_.toolkit.app};
  // The platform is put together part by part, rather than with Services(), so that the wrapper
  // takes the place of the fake application.
  ProgramState state_{Platform{platform_.displays, platform_.toolkit.menus,
                               platform_.toolkit.events, watching_app_, platform_.login_item}};
};

TEST_F(AboutBoxTest, ShowsTheProductPlatformCreditsAndMotto) {
  ShowAboutBox(state_);

  ASSERT_EQ(App().Alerts().size(), 1u);
  const AlertRequest& alert = App().Alerts().front();
  // Only the start is fixed, since the text in brackets depends on the system the test is built
  // for.
  const std::string message_start = "Qoz-Var v2.00\n(";
  EXPECT_EQ(alert.message.substr(0, message_start.size()), message_start);
  EXPECT_EQ(alert.message.back(), ')');
  // Searching from the end of the known start shows that the bracketed part stays on one line.
  EXPECT_EQ(alert.message.find('\n', message_start.size()), std::string::npos);
#if defined(__linux__) && defined(__x86_64__)
  EXPECT_EQ(alert.message, "Qoz-Var v2.00\n(Linux x86_64)");
#endif
  EXPECT_EQ(alert.informative,
            "\n\r\u00A9 the Qoz-Var developers, 2026\nqoz-var@users.noreply.github.com\n\r"
            "\"Ne nimium queror, liber est!\"");
  EXPECT_EQ(App().Activations(), 1);
}

TEST_F(AboutBoxTest, NamesTheSecondButtonInTheChosenLanguage) {
  struct Case {
    std::u16string language;
    std::string second_button;
  } const cases[] = {{u"en", "See My Other Apps"}, {u"de", "Weitere Apps ansehen"}};
  for (const Case& c : cases) {
    LoadLanguageTable(state_, LanguageTableFor(c.language));
    ShowAboutBox(state_);
    // Alerts pile up in the one fake, so back() is the alert of this round. The first button is
    // "Ok" in both languages.
    EXPECT_EQ(App().Alerts().back().buttons, (std::vector<std::string>{"Ok", c.second_button}));
  }
}

TEST_F(AboutBoxTest, PlaysTheSoundWhileTheAlertIsOpen) {
  ShowAboutBox(state_);

  // The loop count is set before play, and nothing has stopped the sound when the alert opens.
  const FakeSoundLog started = {"load " + SoundPath(), "loops 0", "play"};
  EXPECT_EQ(watching_app_.sounds_when_alert_shown, started);
  FakeSoundLog ended = started;
  // The full log must be the earlier one plus these two entries, so the sound is ended once and
  // not loaded again.
  ended.insert(ended.end(), {"stop", "release"});
  EXPECT_EQ(App().Sounds(), ended);
  EXPECT_EQ(state_.current_sound, nullptr);
  const auto activated = platform_.log->IndexOf("app.ActivateApplication");
  ASSERT_TRUE(activated.has_value());
  // The search begins at the activation's position, so this fails if the sound is loaded before
  // the application is activated.
  EXPECT_TRUE(platform_.log->IndexOf("app.LoadSound " + SoundPath(), *activated).has_value());
}

TEST_F(AboutBoxTest, StopsASoundLeftFromEarlierFirst) {
  // Loaded straight from the fake, which writes to the same log, so "load earlier" is its first
  // entry. The old sound must be stopped and released before the new one is loaded.
  state_.current_sound = App().LoadSound("earlier");

  ShowAboutBox(state_);

  const FakeSoundLog expected = {"load earlier", "stop", "release", "load " + SoundPath(),
                                 "loops 0",      "play", "stop",    "release"};
  EXPECT_EQ(App().Sounds(), expected);
}

// A sound that cannot be loaded must not cost the user the alert or either of its buttons.
TEST_F(AboutBoxTest, ShowsTheSameAlertSilentlyWithoutTheSound) {
  App().failures.sound_fails = true;

  ShowAboutBox(state_);

  EXPECT_TRUE(App().Sounds().empty());
  ASSERT_EQ(App().Alerts().size(), 1u);
  EXPECT_EQ(App().Alerts().front().buttons.size(), 2u);
}

TEST_F(AboutBoxTest, OnlyTheSecondButtonOpensTheOtherAppsPage) {
  struct Case {
    int response;
    std::vector<std::string> opened;
  } const cases[] = {
      {kFirstAlertButton, {}},
      {kFirstAlertButton + 1, {OtherAppsUrl()}},
  };
  for (const Case& c : cases) {
    // A new platform for each case keeps the opened addresses of one answer out of the next.
    FakePlatform platform;
    ProgramState state{platform.Services()};
    // Scripts the answer the fake alert gives; kFirstAlertButton + 1 stands for the second button.
    platform.toolkit.app.alert_answers = {c.response};

    ShowAboutBox(state);

    EXPECT_EQ(platform.toolkit.app.OpenedUrls(), c.opened) << c.response;
    // The sound has ended before the page is handed on.
    EXPECT_EQ(platform.toolkit.app.Sounds().back(), "release");
  }
}

}  // namespace
}  // namespace qozvar
