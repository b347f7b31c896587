#include "commands/launch_agent_login_item.h"

#include <utility>

#include "services/files.h"
#include "services/run_detached.h"
#include "services/text_conversions.h"

namespace qozvar {

namespace {

// The agent's property list; "{appid}" and "{apppath}" are filled in by LaunchAgentText.
constexpr std::u16string_view LaunchAgentTemplate =
    u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    u"<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    u"\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    u"<plist version=\"1.0\">\n"
    u"<dict>\n"
    u"\t<key>Label</key>\n"
    u"\t<string>{appid}</string>\n"
    u"\t<key>ProgramArguments</key>\n"
    u"\t<array>\n"
    u"\t\t<string>/usr/bin/open</string>\n"
    u"\t\t<string>{apppath}</string>\n"
    u"\t</array>\n"
    u"\t<key>RunAtLoad</key>\n"
    u"\t<true/>\n"
    u"\t<key>KeepAlive</key>\n"
    u"\t<false/>\n"
    u"\t<key>LimitLoadToSessionType</key>\n"
    u"\t<string>Aqua</string></dict>\n"
    u"</plist>";

// "&" first, so the entities written for "<" and ">" are not escaped again.
Text XmlEscaped(std::string_view value) {
  Text text = FromUtf8(value);
  text = TextReplace(text, u"&", u"&amp;");
  text = TextReplace(text, u"<", u"&lt;");
  return TextReplace(text, u">", u"&gt;");
}

// The template with both placeholders replaced, each value XML-escaped.
Text LaunchAgentText(std::string_view app_id, std::string_view app_path) {
  // The id goes in first: a path that happens to hold "{appid}" is then left as it is.
  const Text with_id = TextReplace(LaunchAgentTemplate, u"{appid}", XmlEscaped(app_id));
  return TextReplace(with_id, u"{apppath}", XmlEscaped(app_path));
}

}  // namespace

LaunchAgentLoginItem::LaunchAgentLoginItem(std::string agents_folder)
    : agents_folder_(std::move(agents_folder)),
      agent_file_(agents_folder_ + std::string(kAppId) + ".plist") {}

bool LaunchAgentLoginItem::TurnOn(const std::string& app_path) {
  if (app_path.empty() || !IsPortablePathText(app_path)) return false;
  if (FileSizeOf(agents_folder_) != -2 && !MakeDirectory(agents_folder_)) return false;
  // Written whole or not at all, so launchctl never loads a half-written agent.
  if (!ReplaceFileAtomically(agent_file_, ToUtf8(LaunchAgentText(kAppId, app_path)))) {
    return false;
  }
  // launchctl's own result is not looked at: a failed load leaves nothing to undo here.
  RunDetachedArgs("launchctl", {"load", agent_file_}, "");
  return true;
}

bool LaunchAgentLoginItem::TurnOff() {
  if (FileSizeOf(agent_file_) == -1) return true;
  // launchctl reads the file to learn which job to unload, so the file stays until it is done.
  RunDetachedArgs("launchctl", {"unload", agent_file_}, "", kUnloadWait);
  return RemoveFile(agent_file_);
}

}  // namespace qozvar
