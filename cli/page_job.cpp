/*
 * Turns a page input into an extraction result: a URL is fetched, and anything else is read as a
 * file. Each reading or fetching failure, including running out of memory while reading, comes
 * back as a failed Extracted rather than an error or exception before the engine runs.
 */
#include "cli/page_job.h"

#include <new>

#include "cli/page_source.h"
#include "net/working_memory.h"

namespace cli {
namespace {

lucidra::Extracted failed(std::string url, const platform::Error& e) {
  lucidra::Extracted r;
  r.url = std::move(url);
  // A passed deadline maps to DeadlinePassed and every other error to InvalidInput, keeping the
  // message.
  r.error = lucidra::Error{e.is(platform::ErrorKind::DeadlineExceeded) ? lucidra::ErrorKind::DeadlinePassed
                                                                       : lucidra::ErrorKind::InvalidInput,
                           e.message};
  return r;
}

}  // namespace

lucidra::Extracted extractPage(const std::string& input, const std::string& url, lucidra::Options& options,
                               const platform::Deadline& deadline) {
  SourcePage page;
  try {
    if (isPageURL(input)) {
      auto fetched = fetchPageAt(input, deadline);
      // A failed fetch reports the input itself as its URL, while a failed file read reports the
      // given page URL.
      if (!fetched.ok()) return failed(input, fetched.error());
      page = std::move(fetched).value();
    } else {
      auto bytes = readPageFile(input);
      if (!bytes.ok()) return failed(url, bytes.error());
      page = SourcePage{std::move(bytes).value(), url};
    }
  } catch (const std::bad_alloc&) {
    return failed(url, platform::Error("out of memory"));
  }
  // The engine's working memory, mapped at once rather than a page fault at a time.
  net::reserveWorkingMemory(net::kReservePerPageByte * page.bytes.size());
  // The options object is reused across pages, so a deadline left from an earlier page must be
  // cleared when this one has none.
  if (deadline.isSet()) options.deadline = deadline.at();
  else options.deadline.reset();
  return lucidra::extract(std::move(page.bytes), page.url, options);
}

}  // namespace cli
