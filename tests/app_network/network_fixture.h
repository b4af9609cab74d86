// Shared helpers of the network suites: one fetch through a fresh client, request logs.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "net/http_client.h"
#include "net/page_fetch.h"
#include "tests/support/peers.h"

namespace qae_test {

struct FetchOutcome {
  bool ok = false;
  std::string body;
  std::string finalURL;
  std::string error;
};

// Builds a client as a run does and fetches the page under a deadline.
inline FetchOutcome fetchWith(const std::string& url, const net::InputConfig& cfg = {}, int deadlineMs = 10000) {
  FetchOutcome out;
  auto client = net::newClient(cfg, url);
  if (!client.ok()) {
    out.error = client.error().message;
    return out;
  }
  auto deadline = platform::Deadline::after(std::chrono::milliseconds(deadlineMs));
  auto page = net::fetchPage(deadline, url, cfg, *client.value());
  client.value()->closeIdleConnections();
  if (!page.ok()) {
    out.error = page.error().message;
    return out;
  }
  out.ok = true;
  out.body = page->body;
  out.finalURL = page->finalURL;
  return out;
}

inline nlohmann::json request(const HttpTestServer& srv, size_t i) {
  auto lines = srv.requests();
  if (i >= lines.size()) return nlohmann::json::object();
  return nlohmann::json::parse(lines[i]);
}

// The first value of a request header in a logged request ("" when absent).
inline std::string header(const nlohmann::json& req, const std::string& name) {
  if (!req.contains("headers")) return "";
  for (auto it = req["headers"].begin(); it != req["headers"].end(); ++it) {
    std::string k = it.key();
    if (k.size() == name.size() && strncasecmp(k.c_str(), name.c_str(), k.size()) == 0) return it.value()[0];
  }
  return "";
}

inline bool hasHeader(const nlohmann::json& req, const std::string& name) {
  if (!req.contains("headers")) return false;
  for (auto it = req["headers"].begin(); it != req["headers"].end(); ++it)
    if (strcasecmp(it.key().c_str(), name.c_str()) == 0) return true;
  return false;
}

// Percent-encodes a text for a query parameter.
inline std::string q(const std::string& s) {
  std::string out;
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : s) {
    if (isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
    else out += '%', out += hex[c >> 4], out += hex[c & 15];
  }
  return out;
}

}  // namespace qae_test
