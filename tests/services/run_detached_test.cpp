#include "services/run_detached.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "services/files.h"
#include "services/test_support.h"
#include "support/scoped_variable.h"

namespace qozvar {
namespace {

using namespace std::chrono_literals;
using testing::ScopedVariable;
using testing::ScratchFolder;
using testing::WriteBytes;

// Guards against a program that never starts; no test depends on how long anything takes.
constexpr int kHangGuardMs = 30000;

using Arguments = std::vector<std::string>;

TEST(SplitParameters, SplitsAtBlanksAndKeepsQuotedTextWhole) {
  const struct {
    std::string_view parameters;
    Arguments arguments;
  } cases[] = {
      {"", {}},
      {" \t\n ", {}},
      {"load \"/Users/a b/Library/LaunchAgents/com.tamo.Qoz-Var.plist\"",
       {"load", "/Users/a b/Library/LaunchAgents/com.tamo.Qoz-Var.plist"}},
      {"  a\t\tb\nc  ", {"a", "b", "c"}},
      {"a\rb", {"a\rb"}},
      {"\"one\"\"two\"", {"one", "two"}},
      {"\"one\"two", {"one", "two"}},
      {"\"\"", {""}},
      {"a \"\" b", {"a", "", "b"}},
      {"ab\"cd ef\"", {"ab\"cd", "ef\""}},
      {"\"open\nend", {"open", "end"}},
      {"\"spans\nlines\"", {"spans\nlines"}},
      {"\"unterminated", {"unterminated"}},
      {"C:\\dir\\ \"x\\\"", {"C:\\dir\\", "x\\"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitParameters(c.parameters), c.arguments) << c.parameters;
}

// Programs in a scratch folder's "bin/" (on PATH for the test) run with the scratch folder as
// working directory and talk to the test through FIFOs there.
class RunDetachedTest : public ::testing::Test {
 protected:
  RunDetachedTest() {
    MakeDirectory(folder_ / "bin");
    // Each argument followed by a NUL, so that blanks, quotes and line breaks show.
    AddProgram("recorder", "printf '%s\\0' \"$@\" > record\n");
    // Waits until the test opens the gate, then reports that it ends.
    AddProgram("blocker", "read line < gate\nprintf ended > done\n");
    AddProgram("toucher", ": > touched\n");
    for (const char* fifo : {"record", "gate", "done"}) mkfifo((folder_ / fifo).c_str(), 0600);
  }

  void AddProgram(const std::string& name, const std::string& body) {
    const std::string path = folder_ / ("bin/" + name);
    WriteBytes(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
  }

  // What a program wrote into the FIFO until it closed it.
  std::string ReadFifo(const std::string& name) {
    const int fd = open((folder_ / name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    std::string bytes;
    for (;;) {
      pollfd watched{fd, POLLIN, 0};
      if (poll(&watched, 1, kHangGuardMs) <= 0) {
        ADD_FAILURE() << "nothing came through " << name;
        break;
      }
      char buffer[512];
      const ssize_t count = read(fd, buffer, sizeof buffer);
      if (count <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
    close(fd);
    return bytes;
  }

  Arguments RecordedArguments() {
    Arguments arguments;
    const std::string record = ReadFifo("record");
    for (std::size_t start = 0; start < record.size();) {
      const std::size_t end = record.find('\0', start);
      arguments.push_back(record.substr(start, end - start));
      start = end + 1;
    }
    return arguments;
  }

  ScratchFolder folder_;
  ScopedVariable path_{"PATH", (":/nowhere::" + folder_ / "bin/" + ":/usr/bin:/bin").c_str()};
};

TEST_F(RunDetachedTest, PassesAQuotedPathWithBlanksAsOneArgument) {
  ASSERT_TRUE(
      RunDetached("recorder", "load \"/Users/a b/com.tamo.Qoz-Var.plist\"", folder_.Path()));
  EXPECT_EQ(RecordedArguments(), (Arguments{"load", "/Users/a b/com.tamo.Qoz-Var.plist"}));
}

TEST_F(RunDetachedTest, PassesAnArgumentVectorIntact) {
  const Arguments arguments{"unload", "/a \"b\" c/x.plist", "", "two\nlines", "\\", "$HOME"};
  ASSERT_TRUE(RunDetachedArgs("recorder", arguments, folder_.Path()));
  EXPECT_EQ(RecordedArguments(), arguments);
}

TEST_F(RunDetachedTest, FindsAPathWithASlashWithoutSearchingPath) {
  ScopedVariable no_path("PATH", nullptr);
  EXPECT_FALSE(RunDetachedArgs("recorder", {"x"}, folder_.Path()));
  ASSERT_TRUE(RunDetachedArgs(folder_ / "bin/recorder", {"x"}, folder_.Path()));
  EXPECT_EQ(RecordedArguments(), Arguments{"x"});
}

// The blocker cannot end before the test writes into its gate, so a call that returns first
// did not wait for the program's end; one that waits past its bound never returns.
TEST_F(RunDetachedTest, ReturnsWhileTheProgramStillRuns) {
  for (const auto wait : {0ms, 50ms}) {
    const int gate = open((folder_ / "gate").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(gate, 0);
    auto started = std::async(std::launch::async,
                              [&] { return RunDetachedArgs("blocker", {}, folder_.Path(), wait); });
    const bool returned_first =
        started.wait_for(std::chrono::milliseconds(kHangGuardMs)) == std::future_status::ready;
    EXPECT_EQ(write(gate, "go\n", 3), 3);
    EXPECT_TRUE(returned_first) << "waited " << wait.count() << " ms";
    EXPECT_TRUE(started.get());
    EXPECT_EQ(ReadFifo("done"), "ended");
    close(gate);  // only now: the program may open the gate after the line was written
  }
}

TEST_F(RunDetachedTest, WaitsForTheProgramToEndWhenAsked) {
  ASSERT_TRUE(RunDetachedArgs("toucher", {}, folder_.Path(), 30s));
  EXPECT_EQ(FileSizeOf(folder_ / "touched"), 0);
}

TEST_F(RunDetachedTest, RefusesProgramsThatCannotBeStarted) {
  WriteBytes(folder_ / "bin/empty", "");
  chmod((folder_ / "bin/empty").c_str(), 0755);
  WriteBytes(folder_ / "bin/not-executable", "#!/bin/sh\n");
  chmod((folder_ / "bin/not-executable").c_str(), 0644);
  MakeDirectory(folder_ / "bin/folder");
  for (const std::string& program :
       {std::string("found-nowhere"), std::string("/nonexistent/recorder"),
        std::string("/recorder"), std::string("./recorder"), std::string("empty"),
        std::string("not-executable"), std::string("folder"), folder_ / "bin/empty",
        std::string()}) {
    EXPECT_FALSE(RunDetached(program, "", folder_.Path())) << program;
  }
}

}  // namespace
}  // namespace qozvar
