/*
 * Stands in for a desktop toolkit by writing each request to a shared log and keeping its details
 * in records that can be read afterwards. Requests are logged before the failure switches are
 * consulted, so a refused one still shows in the log. Status items and sounds write into storage
 * owned by the services object, which therefore has to outlive them. The keep-mode dialog is just
 * a stored callback: it counts as open while that callback is set.
 */
#include "platform/fake/fake_application.h"

#include <algorithm>
#include <sstream>

namespace qozvar {
namespace {

// Default stream formatting drops trailing zeros and keeps six significant digits, so 24.0 is
// logged as "24" and 22.5 as "22.5". Log entries are compared as whole strings, so this format is
// part of what they match.
std::string NumberText(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// Holds a reference to a record it does not own, which is how the record can still be read once
// the item is gone. The destructor writes to that record too, so the record must still exist then.
class FakeStatusItem final : public StatusItem {
 public:
  FakeStatusItem(FakeStatusItemRecord& record, SharedCallLog log)
      : record_(record), log_(std::move(log)) {}
  ~FakeStatusItem() override {
    record_.destroyed = true;
    log_->Add("item.Release");
  }
  FakeStatusItem(const FakeStatusItem&) = delete;
  FakeStatusItem& operator=(const FakeStatusItem&) = delete;

  // The item keeps its own reference: what it shows is taken at the time it is given.
  void SetImage(const Image* image) override {
    // The cast yields null both for a null image and for one that is not a FakeImage. Either way
    // the fields below are reset, so nothing of an earlier image lingers.
    const auto* fake = dynamic_cast<const FakeImage*>(image);
    record_.has_image = fake != nullptr;
    record_.image_name = fake != nullptr ? fake->Name() : "";
    record_.image_width_points = fake != nullptr ? fake->WidthPoints() : 0.0;
    record_.image_height_points = fake != nullptr ? fake->HeightPoints() : 0.0;
    record_.image_template = fake != nullptr && fake->IsTemplate();
    log_->Add("item.SetImage " + record_.image_name);
  }
  void SetVisible(bool visible) override {
    record_.visible = visible;
    log_->Add(std::string("item.SetVisible ") + (visible ? "1" : "0"));
  }
  void SetLength(double length) override {
    record_.length = length;
    log_->Add("item.SetLength " + NumberText(length));
  }
  void SetMenu(PlatformMenu* menu) override {
    // Only the pointer is kept, without ownership, and the count rises on each call, even for null
    // or the same menu again.
    record_.menu = menu;
    ++record_.menus_attached;
    log_->Add("item.SetMenu");
  }

  FakeStatusItemRecord& Record() { return record_; }

 private:
  FakeStatusItemRecord& record_;
  SharedCallLog log_;
};

class FakeSound final : public Sound {
 public:
  FakeSound(FakeSoundLog& sounds, SharedCallLog log) : sounds_(sounds), log_(std::move(log)) {}
  ~FakeSound() override { Record("release"); }
  FakeSound(const FakeSound&) = delete;
  FakeSound& operator=(const FakeSound&) = delete;

  void SetLoops(bool loops) override { Record(loops ? "loops 1" : "loops 0"); }
  void Play() override { Record("play"); }
  void Stop() override { Record("stop"); }

 private:
  // The two lists differ in form: playing adds "play" to the sound list and "sound.play" to the
  // shared log.
  void Record(const std::string& what) {
    sounds_.push_back(what);
    log_->Add("sound." + what);
  }

  FakeSoundLog& sounds_;
  SharedCallLog log_;
};

}  // namespace

// ---------------------------------------------------------------------------------------

class FakeApplicationServices::Bar final : public StatusBar {
 public:
  explicit Bar(FakeApplicationServices& app) : app_(app) {}

  std::unique_ptr<StatusItem> NewStatusItem(double length) override {
    app_.log_->Add("statusbar.NewStatusItem " + NumberText(length));
    if (app_.failures.no_status_item) return nullptr;
    // Growing a deque at its end leaves references to its elements valid, so items handed out
    // earlier keep their records. A vector could move them.
    FakeStatusItemRecord& record = app_.status_items_.emplace_back();
    record.created_length = length;
    return std::make_unique<FakeStatusItem>(record, app_.log_);
  }

  void RemoveStatusItem(StatusItem& item) override {
    app_.log_->Add("statusbar.RemoveStatusItem");
    // Removal only marks the record. The item lives on until its owner drops it, and that sets the
    // separate destroyed flag.
    if (auto* fake = dynamic_cast<FakeStatusItem*>(&item)) fake->Record().removed = true;
  }

 private:
  FakeApplicationServices& app_;
};

// Members are initialised in the order the class declares them, so user_defaults copies the log
// pointer before log_ takes it by move. Declaring log_ first would leave user_defaults with a null
// log.
FakeApplicationServices::FakeApplicationServices(SharedCallLog log)
    : user_defaults(log), log_(std::move(log)), bar_(std::make_unique<Bar>(*this)) {}

// Defined here because deleting bar_ needs the complete Bar class, which the header only declares.
FakeApplicationServices::~FakeApplicationServices() = default;

const FakeStatusItemRecord* FakeApplicationServices::LastStatusItem() const {
  return status_items_.empty() ? nullptr : &status_items_.back();
}

void FakeApplicationServices::Startup() { log_->Add("app.Startup"); }

void FakeApplicationServices::Cleanup() { log_->Add("app.Cleanup"); }

void FakeApplicationServices::SetAccessoryActivationPolicy() {
  log_->Add("app.SetAccessoryActivationPolicy");
}

UserDefaults* FakeApplicationServices::StandardUserDefaults() {
  log_->Add("app.StandardUserDefaults");
  return failures.no_user_defaults ? nullptr : &user_defaults;
}

StatusBar* FakeApplicationServices::SystemStatusBar() {
  log_->Add("app.SystemStatusBar");
  return failures.no_status_bar ? nullptr : bar_.get();
}

std::unique_ptr<ImageRep> FakeApplicationServices::LoadImageRep(const std::string& path) {
  log_->Add("app.LoadImageRep " + path);
  // Noted before the lookup, so paths that fail to load are listed as well.
  image_paths_asked_.push_back(path);
  const auto found = image_files.find(path);
  if (found == image_files.end()) return nullptr;
  return std::make_unique<FakeImageRep>(found->second);
}

std::unique_ptr<Bitmap> FakeApplicationServices::CreateBitmap(std::int64_t pixel_width,
                                                              std::int64_t pixel_height) {
  log_->Add("app.CreateBitmap " + std::to_string(pixel_width) + "x" + std::to_string(pixel_height));
  // A size below 1 fails like the switch does, and neither case leaves a bitmap record.
  if (failures.bitmap_fails || pixel_width < 1 || pixel_height < 1) return nullptr;
  FakeBitmapRecord& record = bitmaps_.emplace_back();
  record.pixel_width = pixel_width;
  record.pixel_height = pixel_height;
  return std::make_unique<FakeBitmap>(record, log_, failures.drawing_fails,
                                      !failures.bitmap_without_image);
}

std::unique_ptr<Image> FakeApplicationServices::SymbolImage(const std::string& name) {
  log_->Add("app.SymbolImage " + name);
  symbols_asked_.push_back(name);
  if (std::find(symbols.begin(), symbols.end(), name) == symbols.end()) return nullptr;
  return std::make_unique<FakeImage>(name, log_, failures.symbol_copy_fails);
}

std::unique_ptr<Sound> FakeApplicationServices::LoadSound(const std::string& path) {
  log_->Add("app.LoadSound " + path);
  if (failures.sound_fails) return nullptr;
  // The sound list gets its "load" entry only on success, while the shared log has the attempt
  // either way.
  sound_log_.push_back("load " + path);
  return std::make_unique<FakeSound>(sound_log_, log_);
}

int FakeApplicationServices::RunAlert(const AlertRequest& alert) {
  log_->Add("app.RunAlert");
  alerts_.push_back(alert);
  if (alert_answers.empty()) return kFirstAlertButton;
  const int answer = alert_answers.front();
  alert_answers.pop_front();
  return answer;
}

void FakeApplicationServices::ShowMessageAlert(const std::string& title, const std::string& text,
                                               int style) {
  log_->Add("app.ShowMessageAlert");
  message_alerts_.push_back({title, text, style});
}

void FakeApplicationServices::ActivateApplication() {
  log_->Add("app.ActivateApplication");
  ++activations_;
}

void FakeApplicationServices::ShowKeepModeDialog(const KeepModeQuestion& question,
                                                 std::function<void(KeepModeAnswer)> answered) {
  log_->Add("app.ShowKeepModeDialog " + question.details);
  keep_mode_questions_.push_back(question);
  // Stored before any answer is taken from the queue, since AnswerKeepModeDialog does nothing
  // without it. If a dialog was still open, its callback is replaced here and goes uncalled.
  keep_mode_answered_ = std::move(answered);
  // kKeep stands only when the queue is empty. A queued nullopt overwrites it, so with {nullopt,
  // kKeep} the first dialog stays open and the second is answered before this returns.
  std::optional<KeepModeAnswer> answer = KeepModeAnswer::kKeep;
  if (!keep_mode_answers.empty()) {
    answer = keep_mode_answers.front();
    keep_mode_answers.pop_front();
  }
  if (answer) AnswerKeepModeDialog(*answer);
}

bool FakeApplicationServices::AnswerKeepModeDialog(KeepModeAnswer answer) {
  if (!keep_mode_answered_) return false;
  // Gone before its answer is heard, as a real dialog is.
  const std::function<void(KeepModeAnswer)> answered = std::move(keep_mode_answered_);
  // A moved-from std::function is not guaranteed to be empty, so it is cleared explicitly. Doing
  // this before the call lets the callback open another dialog without having it wiped afterwards.
  keep_mode_answered_ = nullptr;
  answered(answer);
  return true;
}

void FakeApplicationServices::RaiseKeepModeDialog() {
  log_->Add("app.RaiseKeepModeDialog");
  // The log shows each attempt, but the counter rises only while a dialog is open.
  if (keep_mode_answered_) ++keep_mode_raises_;
}

void FakeApplicationServices::CloseKeepModeDialog() {
  log_->Add("app.CloseKeepModeDialog");
  // The callback is dropped without being called, so a later AnswerKeepModeDialog returns false.
  keep_mode_answered_ = nullptr;
}

void FakeApplicationServices::Beep() {
  log_->Add("app.Beep");
  ++beeps_;
}

bool FakeApplicationServices::OpenUrl(const std::string& url) {
  log_->Add("app.OpenUrl " + url);
  // Recorded even when the call is about to report failure.
  opened_urls_.push_back(url);
  return !failures.open_url_fails;
}

// ---------------------------------------------------------------------------------------

std::int64_t FakeUserDefaults::IntegerForKey(const std::string& key) {
  log_->Add("defaults.IntegerForKey " + key);
  // Looked up with find because operator[] would add the missing key to values. An absent key
  // reads as 0, the same as a stored 0.
  const auto found = values.find(key);
  return found == values.end() ? 0 : found->second;
}

void FakeUserDefaults::SetInteger(const std::string& key, std::int64_t value) {
  log_->Add("defaults.SetInteger " + key + " " + std::to_string(value));
  values[key] = value;
}

void FakeUserDefaults::Synchronize() {
  log_->Add("defaults.Synchronize");
  // SetInteger has already changed values, so this only counts the calls.
  ++synchronizations;
}

std::optional<std::vector<std::optional<std::string>>> FakeUserDefaults::PreferredLanguages() {
  log_->Add("defaults.PreferredLanguages");
  return preferred_languages;
}

}  // namespace qozvar
