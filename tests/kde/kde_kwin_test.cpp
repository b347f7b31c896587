// The KDE back end on a real KWin (virtual outputs Virtual-0 and Virtual-1, one mode each),
// checked against kscreen-doctor, which reads and changes the outputs on its own.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "kwin_rig.h"
#include "platform/kde/kde_output_devices.h"
#include "platform/wayland/wayland_display_services.h"
#include "support/event_pump.h"

namespace qozvar {
namespace {

using testing::KwinRig;
using testing::PumpUntil;

// One rig for the whole binary: KWin takes a quarter of a second to start.
KwinRig* rig = nullptr;

// Each test gets its own connection, but the outputs belong to the one shared KWin, so a test that
// changes a scale or disables an output puts it back before it ends.
class KdeKwinTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { rig = new KwinRig(2); }
  // The rig is a plain pointer, so it has to be deleted here: its destructor runs the script that
  // stops KWin.
  static void TearDownTestSuite() {
    delete rig;
    rig = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(rig->Started());
    services_ = wayland::CreateDisplayServices<kde::OutputDevices>(
        wayland::WaylandConnection::Open(rig->Socket().c_str()));
    ASSERT_NE(services_, nullptr);
    source_ = services_->EventSource();
    // Counts each call, whatever the display or flags, so the tests check for at least one or for
    // more than before, not for an exact number.
    services_->RegisterReconfigurationCallback(
        [this](DisplayId, std::uint32_t) { ++reconfigurations_; });
  }

  // kscreen-doctor's outputs by name.
  static std::map<std::string, QJsonObject> ScreenDoctorOutputs() {
    // A failed kscreen-doctor run gives "", which parses to an empty document and so to an empty
    // map; the tests then fail on a missing output.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(rig->ScreenDoctor("-j")));
    std::map<std::string, QJsonObject> outputs;
    for (const QJsonValue& output : document.object()["outputs"].toArray()) {
      outputs[output["name"].toString().toStdString()] = output.toObject();
    }
    return outputs;
  }

  std::vector<DisplayId> Displays() {
    std::vector<DisplayId> ids;
    EXPECT_EQ(services_->GetActiveDisplayList(8, ids), 0);
    return ids;
  }

  // The first mode at this scale, or nullptr. Scale alone is enough to pick one, because each
  // virtual output has a single mode, listed once at 1 and once at 2.
  ModeHandle ModeAt(DisplayId display, double scale) {
    const auto modes = services_->CopyAllDisplayModes(display, nullptr);
    for (const ModeHandle& mode : modes.value_or(ModeArray{})) {
      if (mode->Scale() == scale) return mode;
    }
    return nullptr;
  }

  std::optional<ChangeAnswer> Switch(DisplayId display, const ModeHandle& mode) {
    return testing::SwitchAndWait(*services_, source_, display, mode);
  }

  std::unique_ptr<DisplayServices> services_;
  DisplayEventSource source_;
  int reconfigurations_ = 0;
};

TEST_F(KdeKwinTest, TheCatalogueIsWhatKscreenDoctorReads) {
  const auto outputs = ScreenDoctorOutputs();
  ASSERT_EQ(outputs.size(), 2u);
  const auto ids = Displays();
  ASSERT_EQ(ids.size(), 2u);
  // The connector name is the key that joins the two readings, so the order in which each side
  // lists the outputs does not matter.
  for (const DisplayId id : ids) {
    const std::string connector = services_->ConnectorName(id);
    ASSERT_TRUE(outputs.contains(connector)) << connector;
    const QJsonObject& output = outputs.at(connector);
    // KWin's virtual outputs have no EDID, make or model: the connector is the name.
    EXPECT_EQ(services_->ScreenName(id), connector);
    EXPECT_FALSE(services_->IsBuiltin(id));
    const ModeHandle current = services_->CopyDisplayMode(id);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->PixelWidth(), output["size"]["width"].toInt());
    EXPECT_EQ(current->PixelHeight(), output["size"]["height"].toInt());
    EXPECT_DOUBLE_EQ(current->Scale(), output["scale"].toDouble());
    // The output has one mode, so entry 0 is the current one; the tolerance allows for rounding
    // between the two readings of the rate.
    EXPECT_NEAR(current->RefreshRate(), output["modes"][0]["refreshRate"].toDouble(), 0.01);
    const auto modes = services_->CopyAllDisplayModes(id, nullptr);
    ASSERT_TRUE(modes);
    // One mode, at Native and HiDPI.
    ASSERT_EQ(modes->size(), 2u);
    EXPECT_EQ((*modes)[0]->Scale(), 1);
    EXPECT_EQ((*modes)[1]->Scale(), 2);
    // Width is in scaled units: 1920 pixels at scale 2 make 960.
    EXPECT_EQ((*modes)[1]->Width(), output["size"]["width"].toInt() / 2);
  }
}

TEST_F(KdeKwinTest, HiDpiAndBackToNativeAsKscreenDoctorSeesIt) {
  const auto ids = Displays();
  ASSERT_EQ(services_->ConnectorName(ids[0]), "Virtual-0");
  EXPECT_EQ(Switch(ids[0], ModeAt(ids[0], 2)), ChangeAnswer::kApplied);
  auto outputs = ScreenDoctorOutputs();
  EXPECT_EQ(outputs["Virtual-0"].value("scale").toDouble(), 2);
  // Virtual-1 stood at Virtual-0's right edge and moved with it.
  EXPECT_EQ(outputs["Virtual-1"].value("pos")["x"].toInt(), 960);
  // kscreen-doctor has already seen the change; this waits until the back end's own reading has it
  // too, which takes pumping its events.
  ASSERT_TRUE(PumpUntil(source_, [&] { return services_->CopyDisplayMode(ids[0])->Scale() == 2; }));
  EXPECT_GE(reconfigurations_, 1);

  // Back at scale 1 the output is 1920 wide again, so its neighbour returns to x = 1920. This also
  // leaves the shared KWin as the test found it.
  EXPECT_EQ(Switch(ids[0], ModeAt(ids[0], 1)), ChangeAnswer::kApplied);
  outputs = ScreenDoctorOutputs();
  EXPECT_EQ(outputs["Virtual-0"].value("scale").toDouble(), 1);
  EXPECT_EQ(outputs["Virtual-1"].value("pos")["x"].toInt(), 1920);
}

TEST_F(KdeKwinTest, AnOutputDisabledAndEnabledByKscreenDoctorLeavesAndJoins) {
  const auto before = Displays();
  ASSERT_EQ(before.size(), 2u);
  rig->ScreenDoctor("output.Virtual-1.disable");
  // The change comes from another client, so the list shrinks only once its events have been
  // pumped.
  ASSERT_TRUE(PumpUntil(source_, [&] { return Displays().size() == 1; }));
  EXPECT_EQ(Displays(), std::vector{before[0]});
  // An id that has left gives no list at all, not an empty one.
  EXPECT_EQ(services_->CopyAllDisplayModes(before[1], nullptr), std::nullopt);
  // Kept so that enabling the output must add at least one call of its own.
  const int after_disable = reconfigurations_;
  EXPECT_GE(after_disable, 1);

  rig->ScreenDoctor("output.Virtual-1.enable");
  ASSERT_TRUE(PumpUntil(source_, [&] { return Displays().size() == 2; }));
  EXPECT_EQ(Displays(), before);  // the same id again
  EXPECT_GT(reconfigurations_, after_disable);
}

}  // namespace
}  // namespace qozvar
