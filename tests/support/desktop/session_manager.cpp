// qozvar-session-manager: a stand-in X session manager (XSMP over ICE) for one client, driven
// line by line on standard input, so a test can play the desktop session's part.
//   first output line: the address to put in the client's SESSION_MANAGER
//   "registered"       printed once the client has registered
//   checkpoint         asks the client to save, the session going on (shutdown false)
//   shutdown           asks the client to save for the session's end, then tells it to die
//   "saved"            printed when the client has answered a save request
//   "closed"           printed when the client has closed its connection
// End of input (or "drop") ends the manager at once, as a crash would: the client's connection
// is simply gone.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Last: X11 headers define macros that other headers must not see.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

namespace {

SmsConn client = nullptr;
IceConn client_ice = nullptr;
bool die_after_save = false;
int listener_count = 0;
IceListenObj* listeners = nullptr;

// Ends the manager at once, as a crash would for its client, but closes the listening sockets
// first: closing removes their files, which would otherwise stay in /tmp/.ICE-unix.
[[noreturn]] void End(int status) {
  if (listeners != nullptr) IceFreeListenObjs(listener_count, listeners);
  std::_Exit(status);
}

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

Status OnRegisterClient(SmsConn connection, SmPointer, char* previous_id) {
  std::free(previous_id);
  char* id = SmsGenerateClientID(connection);
  SmsRegisterClientReply(connection, id);
  std::free(id);
  // A new client is asked to save its state right away, as the protocol wants.
  SmsSaveYourself(connection, SmSaveLocal, False, SmInteractStyleNone, False);
  Say("registered");
  return 1;
}

void OnInteractRequest(SmsConn connection, SmPointer, int) { SmsInteract(connection); }
void OnInteractDone(SmsConn, SmPointer, Bool) {}
void OnSaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void OnSaveYourselfPhase2Request(SmsConn connection, SmPointer) {
  SmsSaveYourselfPhase2(connection);
}

void OnSaveYourselfDone(SmsConn connection, SmPointer, Bool) {
  Say("saved");
  if (die_after_save) {
    die_after_save = false;
    SmsDie(connection);
  }
}

void OnCloseConnection(SmsConn connection, SmPointer, int count, char** reasons) {
  SmFreeReasons(count, reasons);
  IceConn ice = SmsGetIceConnection(connection);
  SmsCleanUp(connection);
  IceSetShutdownNegotiation(ice, False);
  IceCloseConnection(ice);
  client = nullptr;
  client_ice = nullptr;
  Say("closed");
}

void OnSetProperties(SmsConn, SmPointer, int count, SmProp** properties) {
  for (int i = 0; i < count; ++i) SmFreeProperty(properties[i]);
  std::free(properties);
}

void OnDeleteProperties(SmsConn, SmPointer, int count, char** names) {
  for (int i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
}

void OnGetProperties(SmsConn connection, SmPointer) { SmsReturnProperties(connection, 0, nullptr); }

Status OnNewClient(SmsConn connection, SmPointer, unsigned long* mask, SmsCallbacks* callbacks,
                   char**) {
  client = connection;
  client_ice = SmsGetIceConnection(connection);
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
          SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
          SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
  callbacks->register_client.callback = OnRegisterClient;
  callbacks->interact_request.callback = OnInteractRequest;
  callbacks->interact_done.callback = OnInteractDone;
  callbacks->save_yourself_request.callback = OnSaveYourselfRequest;
  callbacks->save_yourself_phase2_request.callback = OnSaveYourselfPhase2Request;
  callbacks->save_yourself_done.callback = OnSaveYourselfDone;
  callbacks->close_connection.callback = OnCloseConnection;
  callbacks->set_properties.callback = OnSetProperties;
  callbacks->delete_properties.callback = OnDeleteProperties;
  callbacks->get_properties.callback = OnGetProperties;
  return 1;
}

// Any client that reaches the socket may connect: the socket is the test's own.
Bool AcceptAnyHost(char* /*host*/) { return True; }

void Command(const std::string& line) {
  if (line == "drop") End(0);
  if (client == nullptr) return;
  if (line == "checkpoint") {
    SmsSaveYourself(client, SmSaveLocal, False, SmInteractStyleNone, False);
  } else if (line == "shutdown") {
    die_after_save = true;
    SmsSaveYourself(client, SmSaveLocal, True, SmInteractStyleNone, False);
  }
  IceFlush(client_ice);
}

}  // namespace

int main() {
  char error[256] = {};
  if (!SmsInitialize("qozvar", "1.0", OnNewClient, nullptr, AcceptAnyHost, sizeof error, error)) {
    std::fprintf(stderr, "qozvar-session-manager: %s\n", error);
    return 1;
  }
  if (!IceListenForConnections(&listener_count, &listeners, sizeof error, error)) {
    std::fprintf(stderr, "qozvar-session-manager: %s\n", error);
    return 1;
  }
  // The local socket only: the address the client is given names nothing else.
  IceListenObj local = nullptr;
  for (int i = 0; i < listener_count; ++i) {
    IceSetHostBasedAuthProc(listeners[i], AcceptAnyHost);
    char* address = IceGetListenConnectionString(listeners[i]);
    if (local == nullptr && std::strncmp(address, "local/", 6) == 0) {
      local = listeners[i];
      Say(address);
    }
    std::free(address);
  }
  if (local == nullptr) End(1);

  std::string input;
  for (;;) {
    std::vector<pollfd> watched = {{STDIN_FILENO, POLLIN, 0},
                                   {IceGetListenConnectionNumber(local), POLLIN, 0}};
    if (client_ice != nullptr) watched.push_back({IceConnectionNumber(client_ice), POLLIN, 0});
    if (poll(watched.data(), watched.size(), -1) < 0) End(1);
    if (watched[0].revents != 0) {
      char buffer[256];
      const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
      if (count <= 0) End(0);
      input.append(buffer, static_cast<std::size_t>(count));
      for (auto end = input.find('\n'); end != std::string::npos; end = input.find('\n')) {
        Command(input.substr(0, end));
        input.erase(0, end + 1);
      }
    }
    if (watched[1].revents != 0) {
      IceAcceptStatus status = IceAcceptSuccess;
      IceConn accepted = IceAcceptConnection(local, &status);
      client_ice = accepted;
      // The connection setup needs a few messages before the client is the manager's.
      while (accepted != nullptr && IceConnectionStatus(accepted) == IceConnectPending) {
        if (IceProcessMessages(accepted, nullptr, nullptr) == IceProcessMessagesIOError) break;
      }
    }
    if (watched.size() > 2 && watched[2].revents != 0 && client_ice != nullptr) {
      if (IceProcessMessages(client_ice, nullptr, nullptr) == IceProcessMessagesIOError) {
        client = nullptr;
        client_ice = nullptr;
        Say("closed");
      }
    }
  }
}
