// The desktop session's manager (XSMP): a checkpoint and the manager's loss leave the program
// running; the session's end ends it with its usual shutdown.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e_fixture.h"

namespace qozvar::e2e {
namespace {

using namespace std::chrono_literals;

// The stand-in session manager, talked to through its standard input and output.
class SessionManager {
 public:
  // The close-on-exec flag matters: dup2 clears it on the copies, so the helper keeps only its
  // standard input and output. Had it inherited the write end of its own input too, closing input_
  // would never bring it end of file. When a pipe cannot be made, pid_, input_ and output_ stay at
  // -1.
  SessionManager() {
    int to_child[2];
    int from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], STDIN_FILENO);
      dup2(from_child[1], STDOUT_FILENO);
      execl(QOZVAR_DESKTOP_TOOLS_DIR "/qozvar-session-manager", "qozvar-session-manager", nullptr);
      _exit(127);
    }
    close(to_child[0]);
    // With the parent's copy of this end closed, the helper's exit shows as end of file, and
    // ReadLine returns at once instead of waiting out its limit.
    close(from_child[1]);
    input_ = to_child[1];
    output_ = from_child[0];
  }
  ~SessionManager() {
    // Closing comes before waiting: waitpid has no time limit, and end of file on its input is the
    // helper's cue to leave.
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  SessionManager(const SessionManager&) = delete;
  SessionManager& operator=(const SessionManager&) = delete;

  void Send(const std::string& line) const {
    const std::string text = line + "\n";
    ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // The next line it prints, or "" when none comes within the limit.
  std::string ReadLine(std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // One read may bring several lines; those after the first stay in buffer_ for the next
      // calls, as does a half line when the limit passes.
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd watched{output_, POLLIN, 0};
      if (left.count() <= 0 || poll(&watched, 1, static_cast<int>(left.count())) <= 0) return "";
      char bytes[256];
      const ssize_t count = read(output_, bytes, sizeof bytes);
      if (count <= 0) return "";
      buffer_.append(bytes, static_cast<std::size_t>(count));
    }
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
};

// Processor time the process has used, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  if (text.find(')') == std::string::npos) return 0;  // the process has gone
  // The command name, in parentheses, may itself hold spaces or a ')', so the split starts after
  // the last one. The first field then read is number 3, the state; 14 and 15 are the user and
  // system time.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long user = 0;
  long system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::stol(field);
    if (i == 15) system = std::stol(field);
  }
  return user + system;
}

class EndToEndSession : public EndToEnd {
 protected:
  // The manager prints its address first, and the program needs that in its environment at launch.
  // The first "saved" is read here so that the next one a test reads answers the test's own
  // command.
  void LaunchInSession() {
    const std::string address = manager_.ReadLine();
    ASSERT_FALSE(address.empty()) << "the session manager did not start";
    Launch({{"SESSION_MANAGER", address}});
    ASSERT_EQ(manager_.ReadLine(), "registered") << program_->Log();
    ASSERT_EQ(manager_.ReadLine(), "saved") << "the first save of a new client";
  }
  bool StillRunningAfterASecond() { return !program_->WaitForExit(1s).has_value(); }

  SessionManager manager_;
};

TEST_F(EndToEndSession, ACheckpointAndTheManagersLossLeaveTheProgramRunning) {
  StartDesktop();
  LaunchInSession();

  manager_.Send("checkpoint");
  EXPECT_EQ(manager_.ReadLine(), "saved");
  EXPECT_TRUE(StillRunningAfterASecond()) << program_->Ending().value_or("");

  manager_.Send("drop");
  EXPECT_TRUE(StillRunningAfterASecond()) << program_->Ending().value_or("");
  const long before = CpuTicks(program_->pid());
  std::this_thread::sleep_for(1s);
  // With 100 ticks a second the bound is 20; a program spinning on the lost connection would use
  // close to 100 in the second slept.
  EXPECT_LT(CpuTicks(program_->pid()) - before, sysconf(_SC_CLK_TCK) / 5) << "busy after the loss";
  EXPECT_EQ(QuitByMenu(), 0);
}

TEST_F(EndToEndSession, TheSessionsEndEndsTheProgramWithItsUsualShutdown) {
  StartDesktop();
  LaunchInSession();
  manager_.Send("shutdown");
  EXPECT_EQ(manager_.ReadLine(), "saved");
  // A program still running gives an empty optional, which does not equal 0 either.
  EXPECT_EQ(program_->WaitForExit(1s), 0) << program_->Ending().value_or("running");
  EXPECT_TRUE(std::filesystem::exists(RecentModesFile()));
}

}  // namespace
}  // namespace qozvar::e2e
