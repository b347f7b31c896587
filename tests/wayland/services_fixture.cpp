/*
 * Puts display services on their slice of an event loop for the tests. Connect takes the services
 * over and keeps their event source, which the pumping methods then turn; lookups ask the services
 * afresh on each call, so they can serve as pump conditions. Connect has to come before the rest,
 * since they all use what it stores.
 */
#include "wayland/services_fixture.h"

#include <cmath>

#include "support/event_pump.h"

namespace qozvar::testing {

void WaylandServicesFixture::Connect(std::unique_ptr<DisplayServices> services) {
  services_ = std::move(services);
  ASSERT_NE(services_, nullptr);
  events_ = services_->EventSource();
  ASSERT_GE(events_.fd, 0);
  ASSERT_EQ(services_->RegisterReconfigurationCallback(
                [this](DisplayId, std::uint32_t) { ++reconfigurations_; }),
            0);
}

bool WaylandServicesFixture::PumpUntil(const std::function<bool()>& done) {
  return testing::PumpUntil(events_, done, 2000);
}

void WaylandServicesFixture::PumpFor(int duration_ms) { testing::PumpFor(events_, duration_ms); }

std::vector<DisplayId> WaylandServicesFixture::Ids() {
  std::vector<DisplayId> ids;
  // A failed listing is recorded as a test failure, yet the test runs on with the ids read so far.
  EXPECT_EQ(services_->GetActiveDisplayList(8, ids), 0);
  return ids;
}

std::optional<DisplayId> WaylandServicesFixture::IdOf(const std::string& connector) {
  for (const DisplayId id : Ids()) {
    if (services_->ConnectorName(id) == connector) return id;
  }
  return std::nullopt;
}

ModeHandle WaylandServicesFixture::FindMode(DisplayId display, std::int64_t pixel_width,
                                            double refresh_hz, double scale) {
  const std::optional<ModeArray> modes = services_->CopyAllDisplayModes(display, nullptr);
  // A display without a mode list counts as one with an empty list, so the answer is null.
  for (const ModeHandle& mode : modes.value_or(ModeArray{})) {
    if (mode && mode->PixelWidth() == pixel_width &&
        std::abs(mode->RefreshRate() - refresh_hz) < 0.01 && mode->Scale() == scale) {
      return mode;
    }
  }
  return nullptr;
}

std::optional<ChangeAnswer> WaylandServicesFixture::Change(std::vector<DisplayChange> changes) {
  std::optional<ChangeAnswer> answer;
  services_->RequestChange(ChangeRequest{std::move(changes), ChangePurpose::kUserChoice},
                           [&answer](ChangeAnswer given) { answer = given; });
  // A timeout leaves the answer empty, which differs from every ChangeAnswer a test expects.
  PumpUntil([&] { return answer.has_value(); });
  return answer;
}

}  // namespace qozvar::testing
