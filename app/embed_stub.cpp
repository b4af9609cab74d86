// Placeholder until image embedding lands; it fails clearly.
#include "app/embed_images.h"

namespace app {

platform::Result<std::string> embedImages(const platform::Deadline&, std::string_view, HttpClient&,
                                          const InputConfig&, const std::string&) {
  return platform::Error("image embedding not available in this build");
}

}  // namespace app
