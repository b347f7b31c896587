/*
 * Turns the server's RandR lists into plain structures that hold no Xlib memory: replies sit in
 * smart pointers whose deleters call the matching Xlib free, and what is needed is copied out
 * before they go. ReadConfiguration takes the modes first, then walks the outputs, reads a CRTC
 * when an output first refers to it, and gives out the ids last, over the whole list. A caller
 * gets the resources from ReadScreenResources and checks them for null before passing them on by
 * reference. FindFreeCrtc asks the server anew instead of relying on such a reading.
 */
#include "platform/x11/x11_configuration.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <span>

#include "platform/display_rules/connector_names.h"
#include "platform/display_rules/display_identity.h"
#include "platform/display_rules/edid.h"
#include "platform/x11/mode_timing.h"

namespace qozvar {

namespace {

struct OutputInfoDeleter {
  void operator()(XRROutputInfo* info) const { XRRFreeOutputInfo(info); }
};
struct CrtcInfoDeleter {
  void operator()(XRRCrtcInfo* info) const { XRRFreeCrtcInfo(info); }
};
struct XFreeDeleter {
  void operator()(unsigned char* data) const { XFree(data); }
};
using OutputInfo = std::unique_ptr<XRROutputInfo, OutputInfoDeleter>;
using CrtcInfo = std::unique_ptr<XRRCrtcInfo, CrtcInfoDeleter>;
using PropertyData = std::unique_ptr<unsigned char, XFreeDeleter>;

// Long enough for the base block and three extension blocks, in 32-bit units.
constexpr long kEdidPropertyLength = 128;

struct OutputProperty {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  PropertyData data;
};

// A failed request and the atom None both give an empty result. A property the output lacks is no
// failure to Xlib: it comes back with format 0 and no items, so callers test the format before
// they touch the data.
OutputProperty ReadOutputProperty(const X11Connection& connection, RROutput output, Atom property) {
  OutputProperty result;
  if (property == None) return result;
  unsigned long bytes_after = 0;
  unsigned char* data = nullptr;
  if (XRRGetOutputProperty(connection.display(), output, property, 0, kEdidPropertyLength, False,
                           False, AnyPropertyType, &result.type, &result.format, &result.items,
                           &bytes_after, &data) != Success) {
    return OutputProperty{};
  }
  result.data.reset(data);
  return result;
}

// Format 8 means that items counts bytes, which is what makes the end pointer right. With no such
// property the result is an empty vector, and DescribeOutput passes that on like any other.
std::vector<std::uint8_t> ReadEdid(const X11Connection& connection, RROutput output) {
  const OutputProperty property = ReadOutputProperty(connection, output, connection.edid_atom());
  if (property.format != 8 || property.data == nullptr) return {};
  return {property.data.get(), property.data.get() + property.items};
}

bool HasPanelConnectorType(const X11Connection& connection, RROutput output) {
  const OutputProperty property =
      ReadOutputProperty(connection, output, connection.connector_type_atom());
  // The type, the width and the count are all checked before the cast below, since only a 32-bit
  // property with at least one item has a long to read there.
  if (property.type != XA_ATOM || property.format != 32 || property.items < 1) return false;
  // Xlib hands 32-bit property items out as longs.
  const Atom value = reinterpret_cast<const unsigned long*>(property.data.get())[0];
  return value == connection.panel_atom();
}

X11ModeInfo ModeInfoOf(const XRRModeInfo& mode) {
  ModeTiming timing;
  timing.dot_clock_hz = mode.dotClock;
  timing.h_total = mode.hTotal;
  timing.v_total = mode.vTotal;
  timing.double_scan = (mode.modeFlags & RR_DoubleScan) != 0;
  timing.interlace = (mode.modeFlags & RR_Interlace) != 0;
  return X11ModeInfo{mode.id, mode.width, mode.height, RefreshRateOf(timing)};
}

// A Rotation can carry reflection bits beside the angle, so the quarter turns are tested as a mask
// and not by equality. A 1920 x 1080 mode under RR_Rotate_90 is thus 1080 wide and 1920 high on
// screen.
bool SwapsWidthAndHeight(Rotation rotation) {
  return (rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
}

std::optional<X11Crtc> ReadCrtc(const X11Connection& connection,
                                const XRRScreenResources& resources, RRCrtc id) {
  const CrtcInfo info(
      XRRGetCrtcInfo(connection.display(), const_cast<XRRScreenResources*>(&resources), id));
  // A CRTC without a mode is switched off, and to the caller that is the same as one that could
  // not be read.
  if (info == nullptr || info->mode == None) return std::nullopt;
  X11Crtc crtc;
  crtc.id = id;
  crtc.rect = ScreenRect{info->x, info->y, info->width, info->height};
  crtc.mode = info->mode;
  crtc.rotation = info->rotation;
  crtc.outputs.assign(info->outputs, info->outputs + info->noutput);
  return crtc;
}

// Fills in what identifies the output to the user and to the recent-modes store.
void DescribeOutput(const X11Connection& connection, X11Output& output,
                    std::optional<EdidIdentity>& identity) {
  // The output's id and connector name must be set before this call: the properties are read
  // through the one, and the other stands in for a missing monitor name and is tested for a
  // built-in panel.
  const std::vector<std::uint8_t> edid = ReadEdid(connection, output.output);
  identity = EdidIdentityOf(edid);
  output.screen_name = EdidMonitorName(edid);
  if (output.screen_name.empty()) output.screen_name = output.connector;
  output.builtin =
      HasPanelConnectorType(connection, output.output) || IsBuiltinConnectorName(output.connector);
}

}  // namespace

std::int64_t OnScreenWidth(const X11ModeInfo& mode, Rotation rotation) {
  return SwapsWidthAndHeight(rotation) ? mode.height : mode.width;
}

std::int64_t OnScreenHeight(const X11ModeInfo& mode, Rotation rotation) {
  return SwapsWidthAndHeight(rotation) ? mode.width : mode.height;
}

// The pointer leads into the outputs vector, so it lasts only as long as this configuration is
// neither changed nor destroyed. Null means that no output has the id.
const X11Output* X11Configuration::FindOutput(DisplayId id) const {
  const auto found = std::find_if(outputs.begin(), outputs.end(),
                                  [id](const X11Output& output) { return output.id == id; });
  return found != outputs.end() ? &*found : nullptr;
}

const X11ModeInfo* X11Configuration::FindMode(RRMode id) const {
  const auto found = modes.find(id);
  return found != modes.end() ? &found->second : nullptr;
}

ScreenResources ReadScreenResources(const X11Connection& connection) {
  return ScreenResources(XRRGetScreenResourcesCurrent(connection.display(), connection.root()));
}

X11Configuration ReadConfiguration(const X11Connection& connection,
                                   const XRRScreenResources& resources) {
  X11Configuration configuration;
  for (const XRRModeInfo& mode : std::span(resources.modes, resources.nmode)) {
    configuration.modes.emplace(mode.id, ModeInfoOf(mode));
  }

  auto* const mutable_resources = const_cast<XRRScreenResources*>(&resources);
  // Runs in step with configuration.outputs: an output that is skipped leaves the loop body before
  // either list grows, so index i means the same output in both when the ids are handed out below.
  std::vector<DisplayIdentity> identities;
  for (const RROutput id : std::span(resources.outputs, resources.noutput)) {
    const OutputInfo info(XRRGetOutputInfo(connection.display(), mutable_resources, id));
    if (info == nullptr) continue;
    X11Output output;
    output.output = id;
    // Drawable is what counts: the status is what the server last saw, and without probing an
    // output it drives can still read as disconnected. One that no CRTC drives counts when it
    // is connected (or may be): a switch cut short leaves a monitor so.
    if (info->crtc != None) {
      // Outputs that mirror each other share a CRTC, which is read and listed once. The pointer
      // may dangle after the next push_back into crtcs, so it is used up within this turn of the
      // loop.
      const X11Crtc* crtc = nullptr;
      for (const X11Crtc& known : configuration.crtcs) {
        if (known.id == info->crtc) crtc = &known;
      }
      if (crtc == nullptr) {
        std::optional<X11Crtc> read = ReadCrtc(connection, resources, info->crtc);
        // The CRTC can be switched off between the output's reply and its own. The output is then
        // dropped, rather than listed as lit with nothing to show.
        if (!read) continue;
        configuration.crtcs.push_back(std::move(*read));
        crtc = &configuration.crtcs.back();
      }
      output.crtc = crtc->id;
      output.current_mode = crtc->mode;
    } else if (info->connection == RR_Disconnected) {
      continue;
    }
    output.possible_crtcs.assign(info->crtcs, info->crtcs + info->ncrtc);
    output.connector.assign(info->name, static_cast<std::size_t>(info->nameLen));
    // `xrandr --addmode` of a mode the output has lists its id twice; it is one mode.
    for (const RRMode mode : std::span(info->modes, info->nmode)) {
      if (std::ranges::find(output.modes, mode) == output.modes.end()) output.modes.push_back(mode);
    }
    std::optional<EdidIdentity> edid;
    DescribeOutput(connection, output, edid);
    identities.push_back(IdentityFromEdid(edid, output.connector));
    configuration.outputs.push_back(std::move(output));
  }

  // The ids are worked out over the complete list because keeping them distinct needs every
  // identity at once.
  const std::vector<DisplayId> ids = DistinctDisplayIds(identities);
  for (std::size_t i = 0; i < ids.size(); ++i) configuration.outputs[i].id = ids[i];
  return configuration;
}

// Tries the CRTCs in the order the output lists them. One is free only with neither a mode nor an
// output attached, and one that cannot be read is passed over.
RRCrtc FindFreeCrtc(const X11Connection& connection, const XRRScreenResources& resources,
                    const X11Output& output) {
  for (const RRCrtc id : output.possible_crtcs) {
    const CrtcInfo info(
        XRRGetCrtcInfo(connection.display(), const_cast<XRRScreenResources*>(&resources), id));
    if (info != nullptr && info->mode == None && info->noutput == 0) return id;
  }
  return None;
}

}  // namespace qozvar
