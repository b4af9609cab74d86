// libcurl, loaded when the first request needs it.
//
// Most runs never touch the network (the caller supplies the page's HTML), yet linking
// libcurl makes the dynamic loader map and relocate it and its dependency tree (TLS,
// Kerberos, LDAP, SSH, IDN: about 30 libraries) at every start, which cost about three
// quarters of the program's start-up work. The program therefore calls libcurl through
// this table, filled by dlopen on first use. The header's types and constants are used
// as they are; only the calls go through here.
#pragma once

#include <curl/curl.h>

#include <string>

namespace net::curl {

// Loads libcurl and runs its global initialisation, once per process. False, with the
// reason in *why, when the library cannot be loaded or initialised.
bool load(std::string* why);

struct Api {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  CURLcode (*easy_perform)(CURL*);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
};

// The loaded table; only valid after load() returned true.
const Api& api();

template <class T>
CURLcode easy_setopt(CURL* e, CURLoption o, T value) {
  return api().easy_setopt(e, o, value);
}
template <class T>
CURLcode easy_getinfo(CURL* e, CURLINFO i, T out) {
  return api().easy_getinfo(e, i, out);
}
inline CURL* easy_init() { return api().easy_init(); }
inline void easy_cleanup(CURL* e) { api().easy_cleanup(e); }
inline CURLcode easy_perform(CURL* e) { return api().easy_perform(e); }
inline const char* easy_strerror(CURLcode rc) { return api().easy_strerror(rc); }
inline curl_slist* slist_append(curl_slist* l, const char* s) { return api().slist_append(l, s); }
inline void slist_free_all(curl_slist* l) { api().slist_free_all(l); }

}  // namespace net::curl
