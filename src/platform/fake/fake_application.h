// The application side of the fake toolkit: status bar and item, images, sound, alerts,
// links, user defaults. Everything asked is recorded; failures are switched on by tests.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/fake/call_log.h"
#include "platform/fake/fake_images.h"
#include "platform/toolkit.h"

namespace qozvar {

// What became of one status item; kept after the item itself is gone.
struct FakeStatusItemRecord {
  double created_length = 0.0;
  bool has_image = false;
  std::string image_name;  // the image's name when it was set ("bitmap", "display")
  double image_width_points = 0.0;
  double image_height_points = 0.0;
  bool image_template = false;
  bool visible = false;
  std::optional<double> length;  // the last SetLength
  PlatformMenu* menu = nullptr;
  int menus_attached = 0;
  bool removed = false;
  bool destroyed = false;
};

class FakeUserDefaults final : public UserDefaults {
 public:
  explicit FakeUserDefaults(SharedCallLog log) : log_(std::move(log)) {}

  std::int64_t IntegerForKey(const std::string& key) override;
  void SetInteger(const std::string& key, std::int64_t value) override;
  void Synchronize() override;
  std::string FilePath() const override { return file_path; }
  std::optional<std::vector<std::optional<std::string>>> PreferredLanguages() override;

  std::map<std::string, std::int64_t> values;
  std::string file_path;
  std::optional<std::vector<std::optional<std::string>>> preferred_languages;
  int synchronizations = 0;

 private:
  SharedCallLog log_;
};

// What happened to sounds, in order: "load PATH", "loops 0", "play", "stop",
// "release".
using FakeSoundLog = std::vector<std::string>;

struct FakeMessageAlert {
  std::string title;
  std::string text;
  int style = 0;
  bool operator==(const FakeMessageAlert&) const = default;
};

struct FakeApplicationFailures {
  bool no_user_defaults = false;
  bool no_status_bar = false;
  bool no_status_item = false;
  bool bitmap_fails = false;          // CreateBitmap answers null
  bool drawing_fails = false;         // a bitmap's BeginDrawing answers false
  bool bitmap_without_image = false;  // a bitmap's NativeImage answers null
  bool symbol_copy_fails = false;     // a symbol's Copy answers null
  bool sound_fails = false;           // LoadSound answers null
  bool open_url_fails = false;
};

class FakeApplicationServices final : public ApplicationServices {
 public:
  explicit FakeApplicationServices(SharedCallLog log);
  ~FakeApplicationServices() override;

  // --- programming
  FakeApplicationFailures failures;
  FakeUserDefaults user_defaults;
  std::map<std::string, FakeImageFile> image_files;             // by path; other paths do not load
  std::vector<std::string> symbols = {"display", "display.2"};  // the system's symbols
  std::deque<int> alert_answers;  // RunAlert's answers; kFirstAlertButton when none is left
  // The keep-mode dialogs' answers in order, each given before ShowKeepModeDialog returns;
  // nullopt leaves that dialog open until AnswerKeepModeDialog. kKeep when none is left.
  std::deque<std::optional<KeepModeAnswer>> keep_mode_answers;

  // --- records
  const std::deque<FakeStatusItemRecord>& StatusItems() const { return status_items_; }
  const FakeStatusItemRecord* LastStatusItem() const;
  const std::deque<FakeBitmapRecord>& Bitmaps() const { return bitmaps_; }
  const std::vector<std::string>& SymbolsAsked() const { return symbols_asked_; }
  const std::vector<std::string>& ImagePathsAsked() const { return image_paths_asked_; }
  const FakeSoundLog& Sounds() const { return sound_log_; }
  const std::vector<AlertRequest>& Alerts() const { return alerts_; }
  const std::vector<FakeMessageAlert>& MessageAlerts() const { return message_alerts_; }
  const std::vector<std::string>& OpenedUrls() const { return opened_urls_; }
  const std::vector<KeepModeQuestion>& KeepModeQuestions() const { return keep_mode_questions_; }
  bool KeepModeDialogOpen() const { return static_cast<bool>(keep_mode_answered_); }
  int KeepModeDialogRaises() const { return keep_mode_raises_; }
  // The open dialog answered as its user would; false when none is open.
  bool AnswerKeepModeDialog(KeepModeAnswer answer);
  int Beeps() const { return beeps_; }
  int Activations() const { return activations_; }

  // --- ApplicationServices
  void Startup() override;
  void Cleanup() override;
  void SetAccessoryActivationPolicy() override;
  UserDefaults* StandardUserDefaults() override;
  StatusBar* SystemStatusBar() override;
  std::unique_ptr<ImageRep> LoadImageRep(const std::string& path) override;
  std::unique_ptr<Bitmap> CreateBitmap(std::int64_t pixel_width,
                                       std::int64_t pixel_height) override;
  std::unique_ptr<Image> SymbolImage(const std::string& name) override;
  std::unique_ptr<Sound> LoadSound(const std::string& path) override;
  int RunAlert(const AlertRequest& alert) override;
  void ShowMessageAlert(const std::string& title, const std::string& text, int style) override;
  void ShowKeepModeDialog(const KeepModeQuestion& question,
                          std::function<void(KeepModeAnswer)> answered) override;
  void RaiseKeepModeDialog() override;
  void CloseKeepModeDialog() override;
  void ActivateApplication() override;
  void Beep() override;
  bool OpenUrl(const std::string& url) override;

 private:
  class Bar;
  friend class Bar;

  SharedCallLog log_;
  std::unique_ptr<Bar> bar_;
  std::deque<FakeStatusItemRecord> status_items_;  // stable addresses for the items
  std::deque<FakeBitmapRecord> bitmaps_;
  std::vector<std::string> symbols_asked_;
  std::vector<std::string> image_paths_asked_;
  FakeSoundLog sound_log_;
  std::vector<AlertRequest> alerts_;
  std::vector<FakeMessageAlert> message_alerts_;
  std::vector<std::string> opened_urls_;
  std::vector<KeepModeQuestion> keep_mode_questions_;
  std::function<void(KeepModeAnswer)> keep_mode_answered_;  // while a dialog is open
  int keep_mode_raises_ = 0;
  int beeps_ = 0;
  int activations_ = 0;
};

}  // namespace qozvar
