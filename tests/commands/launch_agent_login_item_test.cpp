#include "commands/launch_agent_login_item.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "stand_in_launchctl.h"
#include "support/scratch_folder.h"

namespace qozvar {
namespace {

using testing::Exists;
using testing::PermissionBits;
using testing::ReadWholeFile;
using testing::ScratchFolder;
using testing::StandInLaunchctl;
using testing::WriteWholeFile;

// The text before the app path; with the path and kExpectedAgentEnd it makes up the whole file.
const std::string kExpectedAgentStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "\t<key>Label</key>\n"
    "\t<string>com.tamo.Qoz-Var</string>\n"
    "\t<key>ProgramArguments</key>\n"
    "\t<array>\n"
    "\t\t<string>/usr/bin/open</string>\n"
    "\t\t<string>";
// The closing dict tag shares a line with the last string and no line break follows the plist tag;
// both count in the comparison.
const std::string kExpectedAgentEnd =
    "</string>\n"
    "\t</array>\n"
    "\t<key>RunAtLoad</key>\n"
    "\t<true/>\n"
    "\t<key>KeepAlive</key>\n"
    "\t<false/>\n"
    "\t<key>LimitLoadToSessionType</key>\n"
    "\t<string>Aqua</string></dict>\n"
    "</plist>";

class LaunchAgentTest : public ::testing::Test {
 protected:
  // A home folder whose name holds blanks, quotes, XML's special characters and non-ASCII.
  LaunchAgentTest() : home_("home sp\"ace & <x> %20 \xC3\xBC") {
    // LaunchAgents itself is left out, so TurnOn has to create it unless a test has made it.
    mkdir(LibraryFolder().c_str(), 0700);
  }

  // An agent that was written has had a load started, which may end before its
  // stand-in goes away.
  void TearDown() override {
    // Called for its waiting alone. Without an agent file it is skipped, since waiting for a load
    // that never started would last until ArgumentsOf gives up.
    if (Exists(AgentFile())) launchctl_.ArgumentsOf("load");
  }

  std::string LibraryFolder() const { return home_.Path() + "Library/"; }
  std::string AgentsFolder() const { return LibraryFolder() + "LaunchAgents/"; }
  std::string AgentFile() const { return AgentsFolder() + "com.tamo.Qoz-Var.plist"; }

  // home_ has to come before item_, whose initializer calls AgentsFolder() and so reads home_.
  ScratchFolder home_;
  StandInLaunchctl launchctl_;
  LaunchAgentLoginItem item_{AgentsFolder()};
};

TEST_F(LaunchAgentTest, WritesTheAgentByteForByteOverAnOlderOne) {
  const std::string app_path = "/Applications/Qoz-Var.app";
  mkdir(AgentsFolder().c_str(), 0700);
  // Longer than the new file, which has 461 + 25 = 486 bytes here, so a write that did not cut the
  // old file off would leave a tail of x.
  WriteWholeFile(AgentFile(), std::string(2000, 'x'));

  ASSERT_TRUE(item_.TurnOn(app_path));

  const std::string agent = ReadWholeFile(AgentFile());
  EXPECT_EQ(agent, kExpectedAgentStart + app_path + kExpectedAgentEnd);
  EXPECT_EQ(agent.size(), 461 + app_path.size());
  EXPECT_EQ(item_.FilePath(), AgentFile());
}

TEST_F(LaunchAgentTest, GivesLaunchctlTheWordAndTheAgentPathAsTwoArguments) {
  ASSERT_TRUE(item_.TurnOn("/Applications/Qoz-Var.app"));
  // The home folder's name holds blanks and a quote, so a command line split by a shell would not
  // arrive as these two arguments.
  EXPECT_EQ(launchctl_.ArgumentsOf("load"), (std::vector<std::string>{"load", AgentFile()}));

  ASSERT_TRUE(item_.TurnOff());
  EXPECT_EQ(launchctl_.ArgumentsOf("unload"), (std::vector<std::string>{"unload", AgentFile()}));
}

TEST_F(LaunchAgentTest, DeletesTheAgentOnlyAfterTheUnloadHasReadIt) {
  ASSERT_TRUE(item_.TurnOn("/Applications/Qoz-Var.app"));
  // Lets the load finish first, so that it cannot overlap with the unload.
  launchctl_.ArgumentsOf("load");

  ASSERT_TRUE(item_.TurnOff());

  // HasRun does not wait, so this holds only if TurnOff itself waited for the unload, which
  // lingers 0.2 seconds before looking at the file.
  EXPECT_TRUE(launchctl_.HasRun("unload"));
  EXPECT_EQ(launchctl_.FileSeenByUnload(), "present");
  EXPECT_FALSE(Exists(AgentFile()));
}

TEST_F(LaunchAgentTest, TurningOffWithoutAnAgentRunsNothing) {
  // No agent file means the item is off already, which counts as success.
  EXPECT_TRUE(item_.TurnOff());
  EXPECT_FALSE(launchctl_.HasRun("unload"));
}

TEST_F(LaunchAgentTest, CreatesTheAgentsFolderForTheOwnerOnly) {
  ASSERT_TRUE(item_.TurnOn("/Applications/Qoz-Var.app"));
  EXPECT_EQ(PermissionBits(AgentsFolder()), 0700);
  EXPECT_TRUE(Exists(AgentFile()));
}

TEST_F(LaunchAgentTest, WritesNothingWhenTheAgentsFolderIsARegularFile) {
  // Written without the closing slash, because here the name belongs to a file.
  WriteWholeFile(home_.Path() + "Library/LaunchAgents", "not a folder");

  EXPECT_FALSE(item_.TurnOn("/Applications/Qoz-Var.app"));
  EXPECT_EQ(ReadWholeFile(home_.Path() + "Library/LaunchAgents"), "not a folder");
}

struct HostilePath {
  std::string path;
  std::string as_xml;
};

class LaunchAgentHostilePathTest : public LaunchAgentTest,
                                   public ::testing::WithParamInterface<HostilePath> {};

TEST_P(LaunchAgentHostilePathTest, KeepsTheAppPathIntactAsXml) {
  ASSERT_TRUE(item_.TurnOn(GetParam().path));
  EXPECT_EQ(ReadWholeFile(AgentFile()),
            kExpectedAgentStart + GetParam().as_xml + kExpectedAgentEnd);
}

// In element text &, < and > have to be escaped while quotes may stay. "&amp;" turns into
// "&amp;amp;", as a path is taken literally even if it looks escaped, and words in braces are not
// filled in. The non-ASCII strings are split before "ber" because a hex escape takes in each hex
// digit that follows, here the b and the e.
INSTANTIATE_TEST_SUITE_P(
    Paths, LaunchAgentHostilePathTest,
    ::testing::Values(HostilePath{"/Applications/My Apps/Qoz Var.app",
                                  "/Applications/My Apps/Qoz Var.app"},
                      HostilePath{"/A & B/<Qoz>.app", "/A &amp; B/&lt;Qoz&gt;.app"},
                      HostilePath{"/a/&amp;.app", "/a/&amp;amp;.app"},
                      HostilePath{"/say \"hi\" 100%/x.app", "/say \"hi\" 100%/x.app"},
                      HostilePath{"/\xC3\x9C"
                                  "ber/\xE2\x9C\x93.app",
                                  "/\xC3\x9C"
                                  "ber/\xE2\x9C\x93.app"},
                      HostilePath{"/a/{appid}/{apppath}.app", "/a/{appid}/{apppath}.app"}));

// Only a path that the agent's text can hold unchanged is written.
TEST_F(LaunchAgentTest, RefusesAPathThatXmlCannotHold) {
  // In turn: an empty path, a byte that is never valid in UTF-8, a line break, and a control
  // character that XML 1.0 forbids.
  for (const std::string path : {"", "/bad/\xFF.app", "/line\nbreak.app", "/bell\x07.app"}) {
    EXPECT_FALSE(item_.TurnOn(path)) << path;
    EXPECT_FALSE(Exists(AgentFile())) << path;
  }
}

}  // namespace
}  // namespace qozvar
