/*
 * Opens libcurl with dlopen on first demand, binds the nine entry points the program calls into a
 * file-wide Api table, and runs curl_global_init. load() keeps the outcome in a function-local
 * static, so the attempt happens once per process and a failure, with its reason, is reported
 * again to each later caller. api() hands out the table whether or not loading succeeded, so
 * callers check load() first.
 */
#include "net/curl_lazy.h"

#include <dlfcn.h>

namespace net::curl {
namespace {

// Zero-initialised, so every slot is null until loadOnce binds it; a failed load can leave some
// slots bound and others null.
Api table{};

// The soname of the libcurl the program was built against (Debian: libcurl4).
constexpr const char* kLibrary = "libcurl.so.4";

template <class F>
bool bind(void* lib, const char* name, F& slot, std::string& missing) {
  // The slot is written even when the lookup fails, and missing then records the name that was not
  // found.
  slot = reinterpret_cast<F>(dlsym(lib, name));
  if (!slot) missing = name;
  return slot != nullptr;
}

struct Loaded {
  bool ok = false;
  std::string why;
};

Loaded loadOnce() {
  Loaded r;
  // The library stays loaded until the process ends (it is never dlclose'd).
  void* lib = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* e = dlerror();
    r.why = "loading libcurl: " + std::string(e ? e : kLibrary);
    return r;
  }
  std::string missing;
  // The && chain stops at the first absent symbol, so missing names that one and the slots after
  // it stay null.
  bool all = bind(lib, "curl_global_init", table.global_init, missing) &&
             bind(lib, "curl_easy_init", table.easy_init, missing) &&
             bind(lib, "curl_easy_cleanup", table.easy_cleanup, missing) &&
             bind(lib, "curl_easy_setopt", table.easy_setopt, missing) &&
             bind(lib, "curl_easy_getinfo", table.easy_getinfo, missing) &&
             bind(lib, "curl_easy_perform", table.easy_perform, missing) &&
             bind(lib, "curl_easy_strerror", table.easy_strerror, missing) &&
             bind(lib, "curl_slist_append", table.slist_append, missing) &&
             bind(lib, "curl_slist_free_all", table.slist_free_all, missing);
  if (!all) {
    r.why = "loading libcurl: no symbol " + missing;
    return r;
  }
  if (table.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    r.why = "initialising libcurl failed";
    return r;
  }
  r.ok = true;
  return r;
}

}  // namespace

bool load(std::string* why) {
  // Static initialisation runs loadOnce once, even under concurrent first calls, and a failed load
  // is never retried.
  static const Loaded loaded = loadOnce();
  if (!loaded.ok && why) *why = loaded.why;
  return loaded.ok;
}

const Api& api() { return table; }

}  // namespace net::curl
