#include "commands/open_link.h"

#include <cstdio>

#include "commands/url_syntax.h"

namespace qozvar {

std::string DonationUrl() { return QOZVAR_DONATION_URL; }

std::string OtherAppsUrl() { return QOZVAR_OTHER_APPS_URL; }

void OpenLink(ProgramState& state, const std::string& address) {
  std::string url = address;
  UrlForm form = ClassifyUrl(url);
  if (form == UrlForm::kInvalid) {
    url = PercentEncodeForQuery(address);
    form = ClassifyUrl(url);
  }
  // Only a complete address is handed on: a relative one would be resolved against whatever
  // the desktop takes as its base, such as the current folder.
  if (form != UrlForm::kAbsolute) return;
  // The desktop refuses only when it has nothing to start a browser with; the menu item would
  // then do nothing visible, so the one trace of why goes to standard error.
  if (!state.platform.app.OpenUrl(url)) {
    std::fprintf(stderr,
                 "qoz-var: no web browser could be opened for %s: install xdg-utils (xdg-open) "
                 "or set BROWSER\n",
                 url.c_str());
  }
}

}  // namespace qozvar
