/*
 * Starts the test compositor, connects the KDE display services to its socket and takes their
 * event source, stopping at the first failure, so source is set only on success.
 */
#include "compositor_session.h"

namespace qozvar::testing {

bool CompositorSession::Start(const std::vector<std::string>& lines) {
  compositor =
      std::make_unique<TestCompositorProcess>(QOZVAR_TEST_COMPOSITOR, folder.Path(), lines);
  if (!compositor->Started()) return false;
  services = wayland::CreateDisplayServices<kde::OutputDevices>(
      wayland::WaylandConnection::Open(compositor->Socket().c_str()));
  if (!services) return false;
  source = services->EventSource();
  return true;
}

}  // namespace qozvar::testing
