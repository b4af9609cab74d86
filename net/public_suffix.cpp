#include "net/public_suffix.h"

#include <dlfcn.h>
#include <libpsl.h>

namespace net {
namespace {

// The soname of the libpsl the program was built against (Debian: libpsl5).
constexpr const char* kLibrary = "libpsl.so.5";

struct List {
  decltype(&psl_is_public_suffix) isPublicSuffix = nullptr;
  const psl_ctx_t* ctx = nullptr;
};

template <class F>
F symbol(void* lib, const char* name) {
  return reinterpret_cast<F>(dlsym(lib, name));
}

// The list installed on the system (kept current by its package), else the one built into
// the library. Loaded once; the library stays until the process ends.
List loadOnce() {
  void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!lib) return {};
  auto latest = symbol<decltype(&psl_latest)>(lib, "psl_latest");
  auto builtin = symbol<decltype(&psl_builtin)>(lib, "psl_builtin");
  auto isPublic = symbol<decltype(&psl_is_public_suffix)>(lib, "psl_is_public_suffix");
  if (!latest || !builtin || !isPublic) return {};
  const psl_ctx_t* ctx = latest(nullptr);
  if (!ctx) ctx = builtin();
  if (!ctx) return {};
  return List{isPublic, ctx};
}

}  // namespace

bool isPublicSuffix(const std::string& domain) {
  static const List list = loadOnce();
  if (!list.ctx) return true;
  return list.isPublicSuffix(list.ctx, domain.c_str()) != 0;
}

}  // namespace net
