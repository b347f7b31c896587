/*
 * Checks that the login item writes a desktop entry from which a desktop would read back the exact
 * program path, and that it refuses paths and folders it cannot use. The tests call TurnOn against
 * a scratch home, read the entry file as text, cut out single values with EntryValue and undo
 * their escapes with the parsers below. ParseExecValue starts with ParseStringValue, because an
 * Exec value carries two layers of escaping and TryExec only one. The fixture makes its folder and
 * item anew for each test, so entries do not leak between tests.
 */
#include "commands/xdg_autostart_login_item.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace qozvar {
namespace {

using testing::Exists;
using testing::PermissionBits;
using testing::ReadWholeFile;
using testing::ScratchFolder;
using testing::WriteWholeFile;

// Reads a string value back the way a desktop does, undoing its escapes. Fails the test on an
// escape a desktop would reject.
std::string ParseStringValue(const std::string& value) {
  std::string unescaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      unescaped += value[i];
      continue;
    }
    // A backslash at the very end gives '\0' here, which no case accepts, so it fails the test
    // instead of reading past the end.
    const char next = ++i < value.size() ? value[i] : '\0';
    switch (next) {
      case 's':
        unescaped += ' ';
        break;
      case 'n':
        unescaped += '\n';
        break;
      case 't':
        unescaped += '\t';
        break;
      case 'r':
        unescaped += '\r';
        break;
      case '\\':
        unescaped += '\\';
        break;
      default:
        ADD_FAILURE() << "bad string escape in " << value;
        return {};
    }
  }
  return unescaped;
}

// Reads an Exec value back into its arguments the way a desktop does: first the escapes of a
// string value, then the quoting of arguments, then "%%" as a literal "%". Fails the test on
// anything a desktop would reject.
std::vector<std::string> ParseExecValue(const std::string& value) {
  // The order of the layers matters: one backslash in a path is two inside the quotes and four in
  // the file. This call turns the four into two, and the quote loop below turns the two into one.
  const std::string unescaped = ParseStringValue(value);
  std::vector<std::string> arguments;
  for (std::size_t i = 0; i < unescaped.size();) {
    if (unescaped[i] == ' ') {
      ++i;
      continue;
    }
    std::string argument;
    if (unescaped[i] == '"') {
      // An escaped quote is stepped over inside the loop, so only a bare one ends the argument.
      for (++i; i < unescaped.size() && unescaped[i] != '"'; ++i) {
        if (unescaped[i] == '\\') {
          const char next = ++i < unescaped.size() ? unescaped[i] : '\0';
          // Inside quotes a backslash may stand only before these four characters. The '\0' of a
          // cut-off value is not among them and fails too.
          if (std::string_view("\"`$\\").find(next) == std::string_view::npos) {
            ADD_FAILURE() << "bad quoted escape in " << value;
            return {};
          }
        }
        argument += unescaped[i];
      }
      // The loop ran out of text without meeting a closing quote.
      if (i == unescaped.size()) {
        ADD_FAILURE() << "unterminated quote in " << value;
        return {};
      }
      ++i;
    } else {
      for (; i < unescaped.size() && unescaped[i] != ' '; ++i) argument += unescaped[i];
    }
    std::string literal;
    // Runs on the unquoted text: "100%%" becomes "100%", while a single "%f" would be filled in by
    // the desktop and so must not appear.
    for (std::size_t k = 0; k < argument.size(); ++k) {
      if (argument[k] == '%') {
        if (k + 1 == argument.size() || argument[k + 1] != '%') {
          ADD_FAILURE() << "field code in " << value;
          return {};
        }
        ++k;
      }
      literal += argument[k];
    }
    arguments.push_back(literal);
  }
  return arguments;
}

// The value of the first "key=" line of a desktop entry.
std::string EntryValue(const std::string& entry, const std::string& key) {
  // The leading newline ties the key to the start of a line, so asking for "Exec" does not hit the
  // end of "TryExec=".
  const std::string prefix = "\n" + key + "=";
  const std::size_t start = entry.find(prefix);
  if (start == std::string::npos) return "<missing>";
  const std::size_t value_start = start + prefix.size();
  // Without a closing newline the count is far larger than the rest, and substr then stops at the
  // end of the text.
  return entry.substr(value_start, entry.find('\n', value_start) - value_start);
}

class XdgAutostartTest : public ::testing::Test {
 protected:
  std::string ConfigHome() const { return home_.Path() + ".config/"; }
  std::string AutostartFolder() const { return ConfigHome() + "autostart/"; }
  std::string EntryFile() const { return AutostartFolder() + "com.tamo.Qoz-Var.desktop"; }

  // Must stay above item_, whose initializer reads this folder's path through ConfigHome().
  ScratchFolder home_{"home"};
  XdgAutostartLoginItem item_{ConfigHome()};
};

// A missing final slash is added to either folder, a relative variable counts as unset, and with
// neither value the result is empty rather than a relative ".config/".
TEST(XdgConfigHome, IsTheVariableWhenAbsoluteElseDotConfigUnderHome) {
  struct Case {
    std::string variable, home, expected;
  } const cases[] = {
      {"/cfg", "/home/u/", "/cfg/"},        {"/cfg/", "/home/u/", "/cfg/"},
      {"", "/home/u/", "/home/u/.config/"}, {"relative/cfg", "/home/u/", "/home/u/.config/"},
      {"", "/home/u", "/home/u/.config/"},  {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XdgConfigHomeFolder(c.variable, c.home), c.expected) << c.variable << " " << c.home;
  }
}

TEST_F(XdgAutostartTest, WritesAnAutostartEntryThatStartsTheApp) {
  ASSERT_TRUE(item_.TurnOn("/usr/bin/qoz-var"));

  const std::string entry = ReadWholeFile(EntryFile());
  // Searching backwards from position 0 can match only there, so this is a test for how the text
  // starts.
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_EQ(EntryValue(entry, "Type"), "Application");
  EXPECT_EQ(EntryValue(entry, "Name"), "Qoz-Var");
  EXPECT_EQ(EntryValue(entry, "X-GNOME-Autostart-enabled"), "true");
  EXPECT_EQ(ParseExecValue(EntryValue(entry, "Exec")),
            std::vector<std::string>{"/usr/bin/qoz-var"});
  // A desktop skips the entry once this file is gone.
  EXPECT_EQ(EntryValue(entry, "TryExec"), "/usr/bin/qoz-var");
  EXPECT_EQ(entry.back(), '\n');
  EXPECT_EQ(item_.FilePath(), EntryFile());
}

class XdgHostilePathTest : public XdgAutostartTest,
                           public ::testing::WithParamInterface<std::string> {};

// TryExec holds one plain string without argument quoting, so it passes through the string parser
// alone.
TEST_P(XdgHostilePathTest, ExecAndTryExecReadBackAsThePath) {
  ASSERT_TRUE(item_.TurnOn(GetParam()));
  const std::string entry = ReadWholeFile(EntryFile());
  EXPECT_EQ(ParseExecValue(EntryValue(entry, "Exec")), std::vector<std::string>{GetParam()});
  EXPECT_EQ(ParseStringValue(EntryValue(entry, "TryExec")), GetParam());
}

// The literal is split before "ber" because b and e are hex digits and would be read as part of
// the \x9C escape.
INSTANTIATE_TEST_SUITE_P(Paths, XdgHostilePathTest,
                         ::testing::Values("/opt/My Apps/qoz var", "/opt/say \"hi\"/qoz",
                                           "/opt/back\\slash/\\\\qoz", "/opt/$HOME/`id`/qoz",
                                           "/opt/100%/%f %%u", "/opt/a&b<c>;|*?#~'(x)/qoz",
                                           "/opt/\xC3\x9C"
                                           "ber/\xE2\x9C\x93",
                                           "/opt/s\\ q"));

TEST_F(XdgAutostartTest, CreatesMissingFoldersForTheOwnerOnly) {
  ASSERT_TRUE(item_.TurnOn("/usr/bin/qoz-var"));
  EXPECT_EQ(PermissionBits(ConfigHome()), 0700);
  EXPECT_EQ(PermissionBits(AutostartFolder()), 0700);
}

// The parent of the config home does not exist here, and TurnOn must fail rather than build the
// whole chain.
TEST(XdgAutostart, CreatesNothingAboveTheConfigHome) {
  ScratchFolder home("home");
  XdgAutostartLoginItem item(home.Path() + "missing/.config/");
  EXPECT_FALSE(item.TurnOn("/usr/bin/qoz-var"));
  EXPECT_FALSE(Exists(home.Path() + "missing"));
}

TEST(XdgAutostart, ChangesNoFileWhenAFolderIsARegularFile) {
  for (const std::string in_the_way : {".config", ".config/autostart"}) {
    ScratchFolder home("home");
    // For the second case .config has to be a real folder, or the file standing in for autostart
    // could not be written.
    if (in_the_way != ".config") mkdir((home.Path() + ".config").c_str(), 0700);
    WriteWholeFile(home.Path() + in_the_way, "a file");

    XdgAutostartLoginItem item(home.Path() + ".config/");
    EXPECT_FALSE(item.TurnOn("/usr/bin/qoz-var")) << in_the_way;
    EXPECT_EQ(ReadWholeFile(home.Path() + in_the_way), "a file") << in_the_way;
  }
}

// The second TurnOff finds no entry and still reports success, so turning off can be repeated.
TEST_F(XdgAutostartTest, TurningOffRemovesTheEntry) {
  ASSERT_TRUE(item_.TurnOn("/usr/bin/qoz-var"));
  EXPECT_TRUE(item_.TurnOff());
  EXPECT_FALSE(Exists(EntryFile()));
  EXPECT_TRUE(item_.TurnOff());
}

// In turn: empty, relative, not UTF-8, and two with control characters. Each must leave no file
// behind.
TEST_F(XdgAutostartTest, RefusesAPathTheEntryCannotHoldOrStart) {
  for (const std::string path : {"", "qoz-var", "/bad/\xFF", "/line\nbreak", "/tab\there"}) {
    EXPECT_FALSE(item_.TurnOn(path)) << path;
    EXPECT_FALSE(Exists(EntryFile())) << path;
  }
}

// Joined to an empty config home, the folder name would be relative and land in the working
// directory, which the last check rules out.
TEST(XdgAutostart, DoesNothingWithoutAnAbsoluteConfigHome) {
  XdgAutostartLoginItem item("");
  EXPECT_FALSE(item.TurnOn("/usr/bin/qoz-var"));
  EXPECT_FALSE(Exists("autostart"));
}

}  // namespace
}  // namespace qozvar
