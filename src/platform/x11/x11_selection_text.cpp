/*
 * Opens a short-lived connection, finds the window that owns a selection and reads one text
 * property from it; a failure at any step ends in an empty string.
 */
#include "platform/x11/x11_selection_text.h"

#include <X11/Xatom.h>

#include <memory>

#include "platform/x11/x11_connection.h"

namespace qozvar {

std::string X11SelectionOwnerText(const std::string& selection, const std::string& property) {
  std::string why_not;
  const std::unique_ptr<X11Connection> connection = X11Connection::Open(nullptr, why_not);
  if (!connection) return {};
  Display* display = connection->display();
  // The owner may go away between the questions: its error is recorded, not fatal.
  X11RequestScope scope(*connection);
  // With True, XInternAtom only looks a name up; None means the server does not know it, so there
  // can be no owner or property to find.
  const Atom selection_atom = XInternAtom(display, selection.c_str(), True);
  const Atom property_atom = XInternAtom(display, property.c_str(), True);
  if (selection_atom == None || property_atom == None) return {};
  const Window owner = XGetSelectionOwner(display, selection_atom);
  if (owner == None) return {};
  // 1024 units are 4096 bytes; a longer text leaves `after` above 0 and is rejected whole, not cut
  // short.
  constexpr long kLongestText = 1024;  // in 32-bit units
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, owner, property_atom, 0, kLongestText, False,
                                        XA_STRING, &type, &format, &items, &after, &data);
  std::string text;
  if (status == Success && scope.Sync() == Success && type == XA_STRING && format == 8 &&
      after == 0 && data != nullptr) {
    text.assign(reinterpret_cast<const char*>(data), items);
  }
  if (data != nullptr) XFree(data);
  return text;
}

}  // namespace qozvar
