// The document mode a doctype selects (quirks, limited quirks or no quirks).
#include <string_view>

#include "platform/html/tree_builder.h"
#include "platform/html/tree_builder_util.h"

namespace platform::html {
namespace {

// A public identifier that starts with any of these, ignoring ASCII case, selects quirks mode.
constexpr std::string_view kQuirksPublicPrefixes[] = {
    "+//Silmaril//dtd html Pro v0r11 19970101//",
    "-//AS//DTD HTML 3.0 asWedit + extensions//",
    "-//AdvaSoft Ltd//DTD HTML 3.0 asWedit + extensions//",
    "-//IETF//DTD HTML 2.0 Level 1//",
    "-//IETF//DTD HTML 2.0 Level 2//",
    "-//IETF//DTD HTML 2.0 Strict Level 1//",
    "-//IETF//DTD HTML 2.0 Strict Level 2//",
    "-//IETF//DTD HTML 2.0 Strict//",
    "-//IETF//DTD HTML 2.0//",
    "-//IETF//DTD HTML 2.1E//",
    "-//IETF//DTD HTML 3.0//",
    "-//IETF//DTD HTML 3.2 Final//",
    "-//IETF//DTD HTML 3.2//",
    "-//IETF//DTD HTML 3//",
    "-//IETF//DTD HTML Level 0//",
    "-//IETF//DTD HTML Level 1//",
    "-//IETF//DTD HTML Level 2//",
    "-//IETF//DTD HTML Level 3//",
    "-//IETF//DTD HTML Strict Level 0//",
    "-//IETF//DTD HTML Strict Level 1//",
    "-//IETF//DTD HTML Strict Level 2//",
    "-//IETF//DTD HTML Strict Level 3//",
    "-//IETF//DTD HTML Strict//",
    "-//IETF//DTD HTML//",
    "-//Metrius//DTD Metrius Presentational//",
    "-//Microsoft//DTD Internet Explorer 2.0 HTML Strict//",
    "-//Microsoft//DTD Internet Explorer 2.0 HTML//",
    "-//Microsoft//DTD Internet Explorer 2.0 Tables//",
    "-//Microsoft//DTD Internet Explorer 3.0 HTML Strict//",
    "-//Microsoft//DTD Internet Explorer 3.0 HTML//",
    "-//Microsoft//DTD Internet Explorer 3.0 Tables//",
    "-//Netscape Comm. Corp.//DTD HTML//",
    "-//Netscape Comm. Corp.//DTD Strict HTML//",
    "-//O'Reilly and Associates//DTD HTML 2.0//",
    "-//O'Reilly and Associates//DTD HTML Extended 1.0//",
    "-//O'Reilly and Associates//DTD HTML Extended Relaxed 1.0//",
    "-//SQ//DTD HTML 2.0 HoTMetaL + extensions//",
    "-//SoftQuad Software//DTD HoTMetaL PRO 6.0::19990601::extensions to HTML 4.0//",
    "-//SoftQuad//DTD HoTMetaL PRO 4.0::19971010::extensions to HTML 4.0//",
    "-//Spyglass//DTD HTML 2.0 Extended//",
    "-//Sun Microsystems Corp.//DTD HotJava HTML//",
    "-//Sun Microsystems Corp.//DTD HotJava Strict HTML//",
    "-//W3C//DTD HTML 3 1995-03-24//",
    "-//W3C//DTD HTML 3.2 Draft//",
    "-//W3C//DTD HTML 3.2 Final//",
    "-//W3C//DTD HTML 3.2//",
    "-//W3C//DTD HTML 3.2S Draft//",
    "-//W3C//DTD HTML 4.0 Frameset//",
    "-//W3C//DTD HTML 4.0 Transitional//",
    "-//W3C//DTD HTML Experimental 19960712//",
    "-//W3C//DTD HTML Experimental 970421//",
    "-//W3C//DTD W3 HTML//",
    "-//W3O//DTD W3 HTML 3.0//",
    "-//WebTechs//DTD Mozilla HTML 2.0//",
    "-//WebTechs//DTD Mozilla HTML//",
};

// True when s starts with any of the prefixes, ignoring ASCII case.
bool startsWithAny(std::string_view s, std::initializer_list<std::string_view> prefixes) {
  for (std::string_view p : prefixes)
    if (startsWithAsciiIgnoreCase(s, p)) return true;
  return false;
}

}  // namespace

// The checks run in order and the first match decides, so every quirks rule outranks the
// limited-quirks ones.
DocumentMode documentModeFor(const Token& d) {
  // A missing identifier reads as empty here. The Missing flags are still tested wherever missing
  // and present differ in outcome.
  std::string_view pub = d.publicIdMissing ? std::string_view() : std::string_view(d.publicId);
  std::string_view sys = d.systemIdMissing ? std::string_view() : std::string_view(d.systemId);
  // The doctype selects quirks when it is flagged force-quirks, has no name, or has a name other
  // than exactly "html".
  if (d.forceQuirks || d.nameMissing || d.name != "html") return DocumentMode::Quirks;
  if (!d.publicIdMissing) {
    // These three public identifiers select quirks only on an exact match ignoring case, not as
    // prefixes.
    if (equalsAsciiIgnoreCase(pub, "-//W3O//DTD W3 HTML Strict 3.0//EN//") ||
        equalsAsciiIgnoreCase(pub, "-/W3C/DTD HTML 4.0 Transitional/EN") || equalsAsciiIgnoreCase(pub, "HTML"))
      return DocumentMode::Quirks;
    for (std::string_view p : kQuirksPublicPrefixes)
      if (startsWithAsciiIgnoreCase(pub, p)) return DocumentMode::Quirks;
  }
  // This one system identifier selects quirks whatever the public identifier is.
  if (!d.systemIdMissing && equalsAsciiIgnoreCase(sys, "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd"))
    return DocumentMode::Quirks;
  bool html401 = startsWithAny(pub, {"-//W3C//DTD HTML 4.01 Frameset//", "-//W3C//DTD HTML 4.01 Transitional//"});
  // HTML 4.01 Frameset or Transitional with no system identifier is quirks; with one it becomes
  // limited quirks further down.
  if (d.systemIdMissing && html401) return DocumentMode::Quirks;
  // XHTML 1.0 Frameset or Transitional is limited quirks whether or not a system identifier is
  // present.
  if (startsWithAny(pub, {"-//W3C//DTD XHTML 1.0 Frameset//", "-//W3C//DTD XHTML 1.0 Transitional//"}))
    return DocumentMode::LimitedQuirks;
  // For example, public "-//W3C//DTD HTML 4.01 Transitional//EN" together with a system identifier
  // ends here.
  if (!d.systemIdMissing && html401) return DocumentMode::LimitedQuirks;
  // Anything else, such as a plain <!DOCTYPE html> with neither identifier, is no quirks.
  return DocumentMode::NoQuirks;
}

}  // namespace platform::html
