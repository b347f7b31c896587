// A hostile bus peer: it writes method calls to a service as fast as the bus takes them and never
// reads a byte of what comes back, so that every answer stays queued somewhere on the way.
#pragma once

#include <dbus/dbus.h>

#include <string>

namespace qozvar::e2e {

struct BusCall {
  std::string service;
  std::string path;
  std::string interface;
  std::string member;
};

class UnreadCallFlood {
 public:
  // Connects to the bus at `address` and takes a unique name (the only reading it ever does);
  // connected() says whether that worked.
  explicit UnreadCallFlood(const std::string& address);
  ~UnreadCallFlood();
  UnreadCallFlood(const UnreadCallFlood&) = delete;
  UnreadCallFlood& operator=(const UnreadCallFlood&) = delete;

  bool connected() const { return connection_ != nullptr; }
  // Writes `count` calls without arguments straight to the socket; the number written, which is
  // less when the bus stops taking them for ten seconds.
  int Send(const BusCall& call, int count);
  // Closes the connection: the peer leaves the bus.
  void Leave();

 private:
  bool WriteAll(const char* bytes, int length);

  DBusConnection* connection_ = nullptr;
  int fd_ = -1;
};

}  // namespace qozvar::e2e
