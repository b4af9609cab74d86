// HTTPS with HTTP/2 (nginx), the HTTP proxy (tinyproxy, Basic auth) and SOCKS5 proxies
// (microsocks), all on loopback, started and stopped here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "net/origin_policy.h"
#include "network_fixture.h"

namespace {

using qae_test::ChildProcess;
using qae_test::fetchWith;
using qae_test::header;
using qae_test::hasHeader;
using qae_test::HttpTestServer;
using qae_test::q;
using qae_test::request;
using qae_test::TempDir;

// Sets an environment variable for one scope.
class EnvVar {
 public:
  EnvVar(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~EnvVar() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

void run(const std::string& cmd) {
  if (std::system((cmd + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + cmd);
}

std::string port(int p) { return std::to_string(p); }

net::ProxyConfig proxy(const char* type, int p, const std::string& user = "", const std::string& pass = "") {
  return net::ProxyConfig{type, "127.0.0.1:" + port(p), user, pass};
}

class Peers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    const std::string& d = dir_->path();
    chmod(d.c_str(), 0755);  // tinyproxy reads its configuration before it drops privileges
    std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    run("cd " + d + " && openssl req -x509 " + ec + " -keyout ca.key -out ca.crt -days 2 -subj /CN=qae-test-ca");
    run("cd " + d + " && openssl req " + ec + " -keyout good.key -out good.csr -subj /CN=localhost");
    alias_ = qae_test::loopbackAlias();
    std::string san = "subjectAltName=IP:127.0.0.1,DNS:localhost" + (alias_.empty() ? "" : ",DNS:" + alias_);
    dir_->write("ext.cnf", san + "\n");
    run("cd " + d + " && openssl x509 -req -in good.csr -CA ca.crt -CAkey ca.key -CAcreateserial -out good.crt -days 2 -extfile ext.cnf");
    run("cd " + d + " && openssl req -x509 " + ec +
        " -keyout bad.key -out bad.crt -days 2 -subj /CN=localhost -addext " + san);

    origin_ = new HttpTestServer();
    tlsPort_ = qae_test::freePort();
    untrustedPort_ = qae_test::freePort();
    run("mkdir -p " + d + "/nginx");
    dir_->write("nginx.conf",
                "daemon off; master_process off; worker_processes 1;\n"
                "error_log " + d + "/nginx/error.log; pid " + d + "/nginx/nginx.pid;\n"
                "events { worker_connections 64; }\n"
                "http {\n access_log off;\n"
                " client_body_temp_path " + d + "/nginx/body; proxy_temp_path " + d + "/nginx/proxy;\n"
                " fastcgi_temp_path " + d + "/nginx/fcgi; uwsgi_temp_path " + d + "/nginx/uwsgi; scgi_temp_path " + d + "/nginx/scgi;\n"
                " server {\n  listen 127.0.0.1:" + port(tlsPort_) + " ssl http2;\n"
                "  ssl_certificate " + d + "/good.crt; ssl_certificate_key " + d + "/good.key;\n"
                "  location / { proxy_pass http://127.0.0.1:" + port(origin_->port()) + "; proxy_http_version 1.1; proxy_redirect off;\n"
                "   proxy_set_header X-Served-Protocol $server_protocol; proxy_buffering off; }\n }\n"
                " server {\n  listen 127.0.0.1:" + port(untrustedPort_) + " ssl;\n"
                "  ssl_certificate " + d + "/bad.crt; ssl_certificate_key " + d + "/bad.key;\n"
                "  location / { return 200 \"untrusted\"; }\n }\n}\n");
    nginx_ = new ChildProcess({"nginx", "-e", d + "/nginx/startup.log", "-c", d + "/nginx.conf", "-p", d + "/nginx"},
                              true, false);

    tinyproxyPort_ = qae_test::freePort();
    dir_->write("tinyproxy.conf", "Port " + port(tinyproxyPort_) +
                                      "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\nAllow 127.0.0.1\n"
                                      "BasicAuth puser Pr0xyPass\nLogLevel Critical\nUser nobody\nGroup nogroup\n");
    tinyproxy_ = new ChildProcess({"tinyproxy", "-d", "-c", d + "/tinyproxy.conf"}, true, false);

    socksPort_ = qae_test::freePort();
    socks_ = new ChildProcess({"microsocks", "-i", "127.0.0.1", "-p", port(socksPort_)}, true, false);
    socksAuthPort_ = qae_test::freePort();
    socksAuth_ = new ChildProcess(
        {"microsocks", "-i", "127.0.0.1", "-p", port(socksAuthPort_), "-u", "suser", "-P", "S0cksPass"}, true, false);

    for (int p : {tlsPort_, untrustedPort_, tinyproxyPort_, socksPort_, socksAuthPort_})
      if (!qae_test::waitForPort(p)) throw std::runtime_error("peer did not start on port " + port(p));
  }

  static void TearDownTestSuite() {
    delete socksAuth_;
    delete socks_;
    delete tinyproxy_;
    delete nginx_;
    delete origin_;
    delete dir_;
  }

  void SetUp() override { origin_->clearLog(); }

  static std::string caFile() { return dir_->file("ca.crt"); }
  static std::string tlsURL(const std::string& path, const char* host = "127.0.0.1") {
    return std::string("https://") + host + ":" + port(tlsPort_) + path;
  }
  static std::string httpURL(const std::string& path, const char* host = "127.0.0.1") {
    return std::string("http://") + host + ":" + port(origin_->port()) + path;
  }

  // A name for 127.0.0.1 that is not loopback by name (see loopbackAlias).
  static const char* alias() { return alias_.c_str(); }
  static std::string alias_;
  static TempDir* dir_;
  static HttpTestServer* origin_;
  static ChildProcess *nginx_, *tinyproxy_, *socks_, *socksAuth_;
  static int tlsPort_, untrustedPort_, tinyproxyPort_, socksPort_, socksAuthPort_;
};
std::string Peers::alias_;
TempDir* Peers::dir_ = nullptr;
HttpTestServer* Peers::origin_ = nullptr;
ChildProcess *Peers::nginx_ = nullptr, *Peers::tinyproxy_ = nullptr, *Peers::socks_ = nullptr,
             *Peers::socksAuth_ = nullptr;
int Peers::tlsPort_ = 0, Peers::untrustedPort_ = 0, Peers::tinyproxyPort_ = 0, Peers::socksPort_ = 0,
    Peers::socksAuthPort_ = 0;

TEST_F(Peers, HttpsWithHttp2AndTheTrustStoreNamedBySSLCertFile) {
  {
    EnvVar ca("SSL_CERT_FILE", caFile());
    auto r = fetchWith(tlsURL("/x?echo=1"));
    ASSERT_TRUE(r.ok) << r.error;
    auto echoed = nlohmann::json::parse(r.body);
    EXPECT_EQ(header(echoed, "X-Served-Protocol"), "HTTP/2.0");
    EXPECT_EQ(header(echoed, "User-Agent"), net::kBrowserIdentity);

    // A certificate from another issuer fails, whatever the page.
    auto untrusted = fetchWith("https://127.0.0.1:" + port(untrustedPort_) + "/");
    ASSERT_FALSE(untrusted.ok);
    EXPECT_EQ(untrusted.error.rfind("fetching page: Get \"https://127.0.0.1:" + port(untrustedPort_) + "/\": ", 0), 0u)
        << untrusted.error;

    // https -> http: no Referer, and the https origin's cookies stay behind.
    net::InputConfig cfg;
    cfg.Headers = {{"Cookie", "conf=1"}, {"Authorization", "Basic eDp5"}};
    origin_->clearLog();
    auto down = fetchWith(tlsURL("/r?status=302&location=" + q(httpURL("/plain?echo=1"))), cfg);
    ASSERT_TRUE(down.ok) << down.error;
    auto hop = nlohmann::json::parse(down.body);
    EXPECT_FALSE(hasHeader(hop, "Referer"));
    EXPECT_FALSE(hasHeader(hop, "Cookie"));
    EXPECT_FALSE(hasHeader(hop, "Authorization"));
    EXPECT_EQ(header(request(*origin_, 0), "Cookie"), "conf=1");  // the https request, through nginx
  }
  // Our throw-away CA is not in the system store.
  auto unnamed = fetchWith(tlsURL("/x"));
  EXPECT_FALSE(unnamed.ok);
}

TEST_F(Peers, ConfiguredHttpProxyWithBasicCredentials) {
  net::InputConfig cfg;
  cfg.Proxy = proxy("http", tinyproxyPort_, "puser", "Pr0xyPass");
  // Loopback targets go through a configured proxy too.
  auto plain = fetchWith(httpURL("/x?echo=1"), cfg);
  ASSERT_TRUE(plain.ok) << plain.error;
  EXPECT_TRUE(hasHeader(nlohmann::json::parse(plain.body), "Via"));

  // https through CONNECT: the credentials go to the proxy, never into the tunnel.
  EnvVar ca("SSL_CERT_FILE", caFile());
  auto tunnel = fetchWith(tlsURL("/x?echo=1"), cfg);
  ASSERT_TRUE(tunnel.ok) << tunnel.error;
  auto echoed = nlohmann::json::parse(tunnel.body);
  EXPECT_FALSE(hasHeader(echoed, "Proxy-Authorization"));
  EXPECT_FALSE(hasHeader(echoed, "Via"));
  EXPECT_EQ(header(echoed, "X-Served-Protocol"), "HTTP/2.0");

  // Wrong credentials: a 407 on plain requests, a failed CONNECT for https; the password
  // is never shown.
  cfg.Proxy = proxy("Http", tinyproxyPort_, "puser", "WrongSecretPass");
  origin_->clearLog();
  auto refused = fetchWith(httpURL("/x"), cfg);
  // tinyproxy answers plain requests with 401 rather than 407; either way the status rule.
  EXPECT_TRUE(refused.error == "fetching page: Unauthorized" ||
              refused.error == "fetching page: Proxy Authentication Required")
      << refused.error;
  EXPECT_TRUE(origin_->requests().empty());
  auto refusedTunnel = fetchWith(tlsURL("/x"), cfg);
  ASSERT_FALSE(refusedTunnel.ok);
  EXPECT_EQ(refusedTunnel.error.rfind("fetching page: Get \"" + tlsURL("/x") + "\": ", 0), 0u) << refusedTunnel.error;
  EXPECT_EQ(refusedTunnel.error.find("WrongSecretPass"), std::string::npos);
}

TEST_F(Peers, ProxyCredentialsWithAnEmptyPassword) {
  // The test server stands in as the proxy: it logs the request it is asked to forward.
  net::InputConfig cfg;
  cfg.Proxy = proxy("http", origin_->port(), "only-user", "");
  auto r = fetchWith("http://page.example/x?body=hi", cfg);
  ASSERT_TRUE(r.ok) << r.error;
  auto seen = request(*origin_, 0);
  EXPECT_EQ(header(seen, "Proxy-Authorization"), "Basic b25seS11c2VyOg==");  // "only-user:"
  EXPECT_EQ(seen["path"], "http://page.example/x?body=hi");
}

TEST_F(Peers, EnvironmentProxies) {
  if (alias_.empty()) GTEST_SKIP() << "no host name other than localhost for 127.0.0.1 in /etc/hosts";
  std::string viaProxy = "http://puser:Pr0xyPass@127.0.0.1:" + port(tinyproxyPort_);
  {
    EnvVar http("HTTP_PROXY", viaProxy);
    auto proxied = fetchWith(httpURL("/x?echo=1", alias()));
    ASSERT_TRUE(proxied.ok) << proxied.error;
    EXPECT_TRUE(hasHeader(nlohmann::json::parse(proxied.body), "Via"));
    // Loopback is never proxied from the environment.
    auto direct = fetchWith(httpURL("/x?echo=1"));
    ASSERT_TRUE(direct.ok) << direct.error;
    EXPECT_FALSE(hasHeader(nlohmann::json::parse(direct.body), "Via"));
    {
      std::string upper = alias_;
      for (char& c : upper) c = static_cast<char>(toupper(c));
      EnvVar none("NO_PROXY", "example.org, " + upper);
      auto excepted = fetchWith(httpURL("/x?echo=1", alias()));
      EXPECT_FALSE(hasHeader(nlohmann::json::parse(excepted.body), "Via"));
      // A configured proxy replaces the environment, NO_PROXY included.
      net::InputConfig cfg;
      cfg.Proxy = proxy("http", tinyproxyPort_, "puser", "Pr0xyPass");
      auto configured = fetchWith(httpURL("/x?echo=1", alias()), cfg);
      EXPECT_TRUE(hasHeader(nlohmann::json::parse(configured.body), "Via"));
    }
  }
  {
    // https requests take HTTPS_PROXY: a dead one fails them, a live one carries them.
    EnvVar ca("SSL_CERT_FILE", caFile());
    int dead = qae_test::freePort();
    {
      EnvVar https("HTTPS_PROXY", "http://user:EnvSecretPass@127.0.0.1:" + port(dead));
      auto failed = fetchWith(tlsURL("/x", alias()));
      ASSERT_FALSE(failed.ok);
      EXPECT_EQ(failed.error.find("EnvSecretPass"), std::string::npos) << failed.error;
    }
    EnvVar https("https_proxy", viaProxy);
    auto carried = fetchWith(tlsURL("/x?body=tunnelled", alias()));
    EXPECT_EQ(carried.body, "tunnelled") << carried.error;
  }
}

TEST_F(Peers, Socks5Proxies) {
  const char* host = alias_.empty() ? "localhost" : alias();
  int dead = qae_test::freePort();
  EnvVar envProxy("HTTP_PROXY", "http://127.0.0.1:" + port(dead));  // ignored with a socks5 proxy
  net::InputConfig cfg;
  cfg.Proxy = proxy("SOCKS5", socksPort_);
  // The host name reaches the proxy unresolved; it resolves it itself.
  auto r = fetchWith(httpURL("/x?body=socks", host), cfg);
  EXPECT_EQ(r.body, "socks") << r.error;
  {
    EnvVar ca("SSL_CERT_FILE", caFile());
    auto tls = fetchWith(tlsURL("/x?body=socks-tls", host), cfg);
    EXPECT_EQ(tls.body, "socks-tls") << tls.error;
  }

  cfg.Proxy = proxy("socks5", socksAuthPort_, "suser", "S0cksPass");
  auto authed = fetchWith(httpURL("/x?body=authed", host), cfg);
  EXPECT_EQ(authed.body, "authed") << authed.error;
  cfg.Proxy = proxy("socks5", socksAuthPort_, "suser", "WrongSocksPass");
  auto wrong = fetchWith(httpURL("/x"), cfg);
  ASSERT_FALSE(wrong.ok);
  EXPECT_EQ(wrong.error.rfind("fetching page: Get \"" + httpURL("/x") + "\": ", 0), 0u) << wrong.error;
  EXPECT_EQ(wrong.error.find("WrongSocksPass"), std::string::npos);
  cfg.Proxy = proxy("socks5", socksAuthPort_);  // no-auth only: the proxy refuses
  EXPECT_FALSE(fetchWith(httpURL("/x"), cfg).ok);
  cfg.Proxy = proxy("socks5", socksAuthPort_, "suser", std::string(256, 'p'));
  EXPECT_FALSE(fetchWith(httpURL("/x"), cfg).ok);
  cfg.Proxy = proxy("socks5", dead);
  EXPECT_FALSE(fetchWith(httpURL("/x"), cfg).ok);
}

TEST_F(Peers, ProxyConfigurationErrorsComeFromNewClient) {
  net::InputConfig cfg;
  cfg.Proxy = net::ProxyConfig{};
  EXPECT_EQ(fetchWith(httpURL("/x"), cfg).error, "invalid proxy address: expected host:port");
  cfg.Proxy = net::ProxyConfig{"socks4", "127.0.0.1:1080", "", ""};
  EXPECT_EQ(fetchWith(httpURL("/x"), cfg).error, "unsupported proxy type: expected http or socks5");
}

}  // namespace
