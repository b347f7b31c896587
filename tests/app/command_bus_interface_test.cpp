// The command line's calls against the interface as data/com.tamo.QozVar1.xml declares it: on
// a private bus, a stand-in tray answers only what the file declares, with the values of the
// file's out arguments, and the qoz-var program must read every answer.
#include <dbus/dbus.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QXmlStreamReader>
#include <atomic>
#include <map>
#include <thread>

#include "app/command_bus.h"
#include "support/scratch_folder.h"

// Handed to dbus-daemon, which so runs in the environment of the test itself; RunProgram passes
// its own short list instead.
extern char** environ;

namespace qozvar::testing {
namespace {

// Both strings are the D-Bus type codes joined in order, so two in arguments of type `s` give
// "ss", the form in which libdbus reports the signature of a call.
struct Method {
  std::string in;   // the signature of its in arguments
  std::string out;  // and of its out arguments
};

// The methods of kCommandBusInterface in the file, by name.
std::map<std::string, Method> DeclaredMethods() {
  QFile file(QStringLiteral(QOZVAR_COMMAND_BUS_XML));
  std::map<std::string, Method> methods;
  if (!file.open(QIODevice::ReadOnly)) return methods;
  QXmlStreamReader xml(&file);
  bool in_interface = false;
  // Points into the map. Inserting into a std::map leaves its other entries where they are, so the
  // pointer holds while more methods are added.
  Method* method = nullptr;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const auto name = xml.name();
    const QXmlStreamAttributes attributes = xml.attributes();
    if (name == u"interface") {
      // Set anew at each interface element, so the methods of another interface in the same file
      // are left out without watching for end tags.
      in_interface = attributes.value(QLatin1String("name")) == QLatin1String(kCommandBusInterface);
    } else if (name == u"method" && in_interface) {
      // The subscript creates the entry at once, so a method without arguments is still declared,
      // with two empty signatures.
      method = &methods[attributes.value(QLatin1String("name")).toString().toStdString()];
    } else if (name == u"arg" && in_interface && method != nullptr) {
      const std::string type = attributes.value(QLatin1String("type")).toString().toStdString();
      (attributes.value(QLatin1String("direction")) == u"in" ? method->in : method->out) += type;
    }
  }
  return methods;
}

// dbus-daemon with the session's rules on a socket in a scratch folder.
class PrivateBus {
 public:
  // --nofork keeps the daemon the direct child whose id is pid_; if it forked away, the destructor
  // would signal and reap the wrong process.
  explicit PrivateBus(const ScratchFolder& folder) : address_("unix:path=" + folder / "bus") {
    const std::string address_option = "--address=" + address_;
    const char* argv[] = {"dbus-daemon", "--session", "--nofork", address_option.c_str(), nullptr};
    if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      // A failed spawn leaves the id unspecified, so it is set back to the value that the wait
      // below and the destructor take as no daemon.
      pid_ = -1;
    }
    for (int i = 0; i < 200 && pid_ > 0 && !Exists(folder / "bus"); ++i) usleep(10'000);
  }
  // Reaps the daemon after the signal, so no zombie stays behind and the scratch folder is removed
  // only once the process has ended.
  ~PrivateBus() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& address() const { return address_; }

 private:
  std::string address_;
  pid_t pid_ = -1;
};

// Owns the tray's name and answers each call the file declares with an empty string for each
// `s` and 0 for each `i` of its out arguments; any other call gets UnknownMethod.
class StandInTray {
 public:
  // Registers and asks for the name before the thread starts, so owns_name_ is settled when the
  // constructor returns and the connection has one user at a time. The connection is private
  // because libdbus forbids closing a shared one, as the destructor does.
  StandInTray(const std::string& address, std::map<std::string, Method> methods)
      : methods_(std::move(methods)) {
    connection_ = dbus_connection_open_private(address.c_str(), nullptr);
    if (connection_ == nullptr) return;
    owns_name_ = dbus_bus_register(connection_, nullptr) &&
                 dbus_bus_request_name(connection_, kCommandBusService, DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                       nullptr) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    thread_ = std::thread([this] { Serve(); });
  }
  // The order matters: the thread uses the connection until it is joined, so closing comes last.
  // Serve looks at stop_ after each wait of at most 50 ms, which keeps the join short.
  ~StandInTray() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (connection_ == nullptr) return;
    dbus_connection_close(connection_);
    dbus_connection_unref(connection_);
  }
  StandInTray(const StandInTray&) = delete;
  StandInTray& operator=(const StandInTray&) = delete;

  bool owns_name() const { return owns_name_; }
  // The calls answered as the file declares them.
  int answered() const { return answered_; }

 private:
  void Serve() {
    // Returns false once the bus has dropped the connection, which ends the loop without stop_.
    while (!stop_ && dbus_connection_read_write(connection_, 50)) {
      // Reading only fills the queue, so it is emptied here before the next wait. Messages that
      // are not calls, such as the bus's own signals, are dropped, and each popped message is ours
      // to release.
      while (DBusMessage* call = dbus_connection_pop_message(connection_)) {
        if (dbus_message_get_type(call) == DBUS_MESSAGE_TYPE_METHOD_CALL) Answer(call);
        dbus_message_unref(call);
      }
    }
  }

  void Answer(DBusMessage* call) {
    // The interface is an optional header of a method call, so it can be null; as an empty string
    // it fails the comparison below.
    const char* named_interface = dbus_message_get_interface(call);
    const std::string interface = named_interface != nullptr ? named_interface : "";
    const std::string member = dbus_message_get_member(call);
    const std::string signature = dbus_message_get_signature(call);
    const auto method = methods_.find(member);
    DBusMessage* reply = nullptr;
    // The whole signature must match: a call with "s" to a method declared with "ss" is refused
    // just like an unknown name.
    if (interface != kCommandBusInterface || method == methods_.end() ||
        method->second.in != signature) {
      // Checked before the count goes up, so answered_ grows only for calls that get a full reply.
      // An out signature such as "as" ends here, because `a` is neither `s` nor `i`.
      reply = dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_METHOD,
                                     (member + "(" + signature + ") is not in the file").c_str());
    } else if (method->second.out.find_first_not_of("si") != std::string::npos) {
      reply = dbus_message_new_error(call, DBUS_ERROR_FAILED, "the stand-in answers s and i only");
    } else {
      ++answered_;
      reply = dbus_message_new_method_return(call);
      // libdbus takes the address of each value, for a string the address of the pointer, hence
      // the two variables. An out signature "is" is answered with 0 and then "".
      const char* empty = "";
      const dbus_int32_t zero = 0;
      for (const char type : method->second.out) {
        if (type == 's')
          dbus_message_append_args(reply, DBUS_TYPE_STRING, &empty, DBUS_TYPE_INVALID);
        if (type == 'i') dbus_message_append_args(reply, DBUS_TYPE_INT32, &zero, DBUS_TYPE_INVALID);
      }
    }
    // The connection keeps its own reference to the reply while it is queued, so ours can go at
    // once.
    dbus_connection_send(connection_, reply, nullptr);
    dbus_message_unref(reply);
  }

  std::map<std::string, Method> methods_;
  DBusConnection* connection_ = nullptr;
  bool owns_name_ = false;
  // Atomic because two threads share them: the destructor sets stop_ for the serving thread, and
  // the serving thread raises answered_ for the test to read.
  std::atomic<bool> stop_ = false;
  std::atomic<int> answered_ = 0;
  std::thread thread_;
};

// Runs the qoz-var program with only this environment (no display: a command the stand-in does
// not answer fails instead of running in this process); its exit status, -1 for a death.
int RunProgram(const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment, const std::string& output) {
  // posix_spawn wants pointers to non-const characters but doesn't change the strings. They belong
  // to the caller's vectors, which outlive the call, and both lists must end in a null pointer.
  std::vector<char*> argv{const_cast<char*>(QOZVAR_PROGRAM)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& variable : environment)
    envp.push_back(const_cast<char*>(variable.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Appends without truncating, so the file collects the output of the commands run so far, and a
  // failure message shows the earlier ones too. Standard error is then made a copy of this
  // descriptor.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CommandBusInterface, EveryCommandAsksForADeclaredMethodAndReadsItsAnswer) {
  const ScratchFolder folder("command-bus");
  const PrivateBus bus(folder);
  const std::map<std::string, Method> methods = DeclaredMethods();
  ASSERT_FALSE(methods.empty()) << "no methods read from " << QOZVAR_COMMAND_BUS_XML;
  StandInTray tray(bus.address(), methods);
  ASSERT_TRUE(tray.owns_name()) << "no private bus at " << bus.address();

  const std::vector<std::string> environment = {
      "DBUS_SESSION_BUS_ADDRESS=" + bus.address(), "HOME=" + folder.Path(),
      "XDG_CONFIG_HOME=" + folder.Path(), "XDG_RUNTIME_DIR=" + folder.Path(), "PATH=/usr/bin:/bin"};
  const std::vector<std::string> commands[] = {
      {"list", "--json"}, {"set", "DP-1", "1280x720"}, {"restore"}};
  for (const std::vector<std::string>& command : commands) {
    EXPECT_EQ(RunProgram(command, environment, folder / "output"), 0)
        << command[0] << ":\n"
        << ReadWholeFile(folder / "output");
  }
  EXPECT_EQ(tray.answered(), 3);
}

}  // namespace
}  // namespace qozvar::testing
