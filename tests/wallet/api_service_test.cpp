// The service operations: health, version, qr and open_url.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "api.h"
#include "api_test_util.h"
#include "chain/json_writer.h"
#include "loopback_server.h"
#include "qr_svg.h"
#include "raw_server.h"
#include "test_ca.h"
#include "url_opener.h"
#include "wallet_build_settings.h"

namespace wallet {
namespace {

using chain::Json;
using chain::JsonArray;
using chain::JsonObject;
using wallet_test::LoopbackServer;
using wallet_test::parse;

// server_ is declared before api_, so it is constructed first and its base_url exists when api_ is
// built. The fast settings keep failing exchanges short.
class ServiceOps : public ::testing::Test {
 protected:
  ServiceOps()
      : api_(wallet_test::test_wallet(), Json(server_.base_url()), wallet_test::fast_settings()) {}
  LoopbackServer server_;
  Api api_;
};

// The same body is served under both 200 and 503. health hands the server's JSON back whatever the
// status, and no error answer is made from a 503.
TEST_F(ServiceOps, HealthPassesTheAnswerOnWhateverTheStatus) {
  for (int status : {200, 503}) {
    server_.answer("GET", "/api/stripe/health", status, "{\"stripe\": \"down\", \"t\": 1.0}");
    Json arg("ignored");
    EXPECT_TRUE(chain::identical(api_.health(&arg), parse("{\"stripe\": \"down\", \"t\": 1.0}")));
  }
  // The recorded requests show the last call really went to the health path.
  EXPECT_EQ(server_.requests().back().path, "/api/stripe/health");
}

// With an empty server address, health answers the unreachable error. version still answers,
// reporting the built-in version as the latest, with no update and the built-in download link.
TEST(ServiceOpsOffline, HealthAndVersionWhenTheServerIsUnreachable) {
  Api api(wallet_test::test_wallet(), Json(""), wallet_test::fast_settings());
  EXPECT_EQ(api.health(nullptr), Json(JsonObject{{"ok", false}, {"error", "server unreachable"}}));
  Json expected(JsonObject{{"current", APP_VERSION},
                           {"latest", APP_VERSION},
                           {"update_available", false},
                           {"download_url", DOWNLOAD_URL}});
  EXPECT_TRUE(chain::identical(api.version(nullptr), expected));
}

TEST_F(ServiceOps, VersionReadsTheInfoAnswer) {
  const std::string builtin = DOWNLOAD_URL;
  struct Case {
    const char* info;
    const char* latest;
    bool update;
    Json download_url;
  } cases[] = {
      {"{}", "1.1.1", false, Json(builtin)},
      {"{\"latest_app_version\": \"\"}", "1.1.1", false, Json(builtin)},
      {"{\"latest_app_version\": null, \"download_url\": null}", "1.1.1", false, Json(builtin)},
      {"{\"latest_app_version\": 0, \"download_url\": \"\"}", "1.1.1", false, Json(builtin)},
      {"{\"latest_app_version\": \"1.1.2\", \"download_url\": \"https://dl\"}", "1.1.2", true,
       Json("https://dl")},
      {"{\"latest_app_version\": \"1.1.1\"}", "1.1.1", false, Json(builtin)},
      {"{\"latest_app_version\": \"1.1\"}", "1.1", false, Json(builtin)},
      {"{\"latest_app_version\": \"1.1.1.0\"}", "1.1.1.0", true, Json(builtin)},
      {"{\"latest_app_version\": \"beta\"}", "beta", false, Json(builtin)},
      {"{\"latest_app_version\": \"2.0-beta\"}", "2.0-beta", true, Json(builtin)},
      {"{\"latest_app_version\": 2}", "2", true, Json(builtin)},
      {"{\"latest_app_version\": 1.5}", "1.5", true, Json(builtin)},
      {"{\"latest_app_version\": 2.0}", "2.0", true, Json(builtin)},
      {"{\"latest_app_version\": true}", "true", false, Json(builtin)},
      {"{\"latest_app_version\": [1, 2]}", "[1,2]", false, Json(builtin)},
      {"{\"latest_app_version\": {\"v\": 3}}", "{\"v\":3}", false, Json(builtin)},
      {"{\"download_url\": 5}", "1.1.1", false, Json(5)},
      {"{\"download_url\": {\"win\": \"x\"}}", "1.1.1", false, Json(JsonObject{{"win", "x"}})},
  };
  for (const Case& c : cases) {
    // The stub's answer is replaced each round, so each version call reads that row's body.
    server_.answer("GET", "/info", 200, c.info);
    Json answer = api_.version(nullptr);
    Json expected(JsonObject{{"current", APP_VERSION},
                             {"latest", c.latest},
                             {"update_available", c.update},
                             {"download_url", c.download_url}});
    EXPECT_TRUE(chain::identical(answer, expected))
        << c.info << " -> " << chain::write_json(answer);
  }
}

// A body that is valid JSON but not an object makes version throw CallFailed instead of falling
// back to the built-in values.
TEST_F(ServiceOps, VersionInfoThatIsNoObjectFailsTheCall) {
  for (const char* body : {"[]", "\"1.2.0\"", "2", "null"}) {
    server_.answer("GET", "/info", 200, body);
    EXPECT_THROW(api_.version(nullptr), CallFailed) << body;
  }
}

// The status of /info is not checked. An object body under 500 is still read, and 9 orders above
// the current version.
TEST_F(ServiceOps, VersionTakesAnErrorStatusObjectAsTheInfo) {
  server_.answer("GET", "/info", 500, "{\"latest_app_version\": \"9\"}");
  EXPECT_EQ(*api_.version(nullptr).find("update_available"), Json(true));
}

// The dark modules that an SVG's single path draws, as a grid of
// `modules` x `modules`, read back from its "M x,y h w v 11 h -w z" runs.
std::vector<std::vector<bool>> modules_of(const std::string& svg, int* size) {
  // The side length comes from the viewBox: divide it by the box size and drop the border on both
  // sides to get the module count. Each run's x and y are mapped back to module coordinates the
  // same way, and its width to a count of modules. grid.at throws on a run outside the grid, which
  // fails the test.
  std::smatch m;
  EXPECT_TRUE(std::regex_search(svg, m, std::regex("viewBox=\"0 0 (\\d+) (\\d+)\"")));
  int extent = std::stoi(m[1]);
  EXPECT_EQ(extent % kQrBoxSize, 0);
  *size = extent / kQrBoxSize - 2 * kQrBorder;
  std::vector<std::vector<bool>> grid(*size, std::vector<bool>(*size, false));
  std::regex run("M(\\d+),(\\d+)h(\\d+)v11h-(\\d+)z");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), run); it != std::sregex_iterator();
       ++it) {
    int x = std::stoi((*it)[1]) / kQrBoxSize - kQrBorder;
    int y = std::stoi((*it)[2]) / kQrBoxSize - kQrBorder;
    int w = std::stoi((*it)[3]) / kQrBoxSize;
    for (int i = 0; i < w; ++i) grid.at(y).at(x + i) = true;
  }
  return grid;
}

// The 7x7 finder pattern with its top-left corner at (x, y).
bool finder_at(const std::vector<std::vector<bool>>& g, int x, int y) {
  // A finder is dark exactly where dx or dy is 0 or 6 (the outer ring) or where both lie in 2..4
  // (the core). Every other module in the 7x7 square must be light.
  for (int dy = 0; dy < 7; ++dy) {
    for (int dx = 0; dx < 7; ++dx) {
      bool ring = dx == 0 || dy == 0 || dx == 6 || dy == 6;
      bool core = dx >= 2 && dx <= 4 && dy >= 2 && dy <= 4;
      if (g[y + dy][x + dx] != (ring || core)) return false;
    }
  }
  return true;
}

// The search restarts one past each match, so overlapping occurrences are counted too.
size_t count(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// A missing argument, a null argument and data that is empty text or null all draw the wallet's
// own address.
TEST_F(ServiceOps, QrDrawsTheAddressByDefaultAsOnePathOfBoxes) {
  const std::string of_address = qr_svg(api_.wallet().address());
  const Json empty_data(JsonObject{{"data", ""}});
  const Json null_data(JsonObject{{"data", Json()}});
  const Json null_arg;
  for (const Json* arg : {static_cast<const Json*>(nullptr), &null_arg, &empty_data, &null_data}) {
    Json answer = api_.qr(arg);
    ASSERT_EQ(*answer.find("ok"), Json(true));
    EXPECT_EQ(answer.find("svg")->as_string(), of_address);
  }
  // Exactly one path element holds every dark module.
  EXPECT_EQ(count(of_address, "<path"), 1u);
  int size = 0;
  auto grid = modules_of(of_address, &size);
  // QR sizes are 17 + 4 × version, starting at 21. Finders sit in three corners but not the
  // bottom-right one, and the dark module sits at column 8, row size − 8.
  ASSERT_GE(size, 21);
  EXPECT_EQ((size - 17) % 4, 0);
  EXPECT_TRUE(finder_at(grid, 0, 0));
  EXPECT_TRUE(finder_at(grid, size - 7, 0));
  EXPECT_TRUE(finder_at(grid, 0, size - 7));
  EXPECT_FALSE(finder_at(grid, size - 7, size - 7));
  EXPECT_TRUE(grid[size - 8][8]);  // the dark module every QR code has
}

// Text is drawn as its raw bytes, including UTF-8 and an embedded NUL. Other values are drawn as
// their compact JSON text.
TEST_F(ServiceOps, QrDrawsTheGivenDataOrItsJsonForm) {
  struct Case {
    Json data;
    std::string drawn;
  } cases[] = {
      {Json("hello"), "hello"},
      {Json("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xC3\xA9 \xE2\x82\xAC"},
      {Json(std::string("a\0b", 3)), std::string("a\0b", 3)},
      {Json(5), "5"},
      {Json(2.5), "2.5"},
      {Json(true), "true"},
      {Json(JsonArray{Json(1), Json("x")}), "[1,\"x\"]"},
  };
  for (const Case& c : cases) {
    Json arg(JsonObject{{"data", c.data}});
    Json answer = api_.qr(&arg);
    ASSERT_EQ(*answer.find("ok"), Json(true));
    EXPECT_EQ(answer.find("svg")->as_string(), qr_svg(c.drawn)) << c.drawn;
  }
  // Different inputs must give different pictures. A one-character change counts, and so do the
  // bytes after a NUL.
  EXPECT_NE(qr_svg("hello"), qr_svg("hellp"));
  EXPECT_NE(qr_svg(std::string("a\0b", 3)), qr_svg("a"));
}

// 8000 bytes is more than the generator accepts. The call still answers, with ok false and the
// generator's own exception message, and that message must mention the data length.
TEST_F(ServiceOps, QrOfDataTooLongAnswersTheGeneratorsMessage) {
  Json arg(JsonObject{{"data", std::string(8000, 'x')}});
  Json answer = api_.qr(&arg);
  ASSERT_EQ(*answer.find("ok"), Json(false));
  std::string message(answer.find("error")->as_string());
  try {
    qr_svg(std::string(8000, 'x'));
    ADD_FAILURE() << "the generator accepted too much data";
  } catch (const std::exception& e) {
    EXPECT_EQ(message, e.what());
  }
  EXPECT_NE(message.find("Data length"), std::string::npos) << message;
}

// Unlike empty or null data, an argument that is not an object makes qr throw CallFailed.
TEST_F(ServiceOps, QrWithANonObjectArgumentFailsTheCall) {
  for (const Json& arg : {Json("data"), Json(1), Json(JsonArray{Json("x")})}) {
    EXPECT_THROW(api_.qr(&arg), CallFailed);
  }
}

// Records every URL handed to the launcher. It is guarded by a mutex because the launcher may be
// called from threads other than the test's.
std::mutex g_opened_mu;
std::vector<std::string> g_opened;

void record_launch(const std::string& url) {
  std::lock_guard<std::mutex> lock(g_opened_mu);
  g_opened.push_back(url);
}

// record_launch replaces the launcher for each test and the previous one is put back afterwards,
// so no browser starts. The record is cleared at each SetUp.
class OpenUrl : public ServiceOps {
 protected:
  void SetUp() override {
    previous_ = set_url_launcher(&record_launch);
    g_opened.clear();
  }
  void TearDown() override { set_url_launcher(previous_); }
  UrlLauncher previous_ = nullptr;
};

// open_url answers ok true whether or not it opens anything. Only text that starts with http or
// https in any letter case, followed by :// and a host, and that holds no space or newline,
// reaches the launcher. Leading spaces, other schemes, scheme-relative links and non-text values
// are dropped quietly.
TEST_F(OpenUrl, OpensOnlyAbsoluteWebLinksAndAlwaysAnswersOk) {
  struct Case {
    Json url;
    bool opened;
  } cases[] = {
      {Json("https://vorinth.example/download"), true},
      {Json("http://127.0.0.1:8080/x?y=1#z"), true},
      {Json("HTTPS://Example.COM"), true},
      {Json("hTtP://a"), true},
      {Json("https://user@host/path with%20escape"), false},  // a raw space
      {Json("https://host/\nsecond"), false},
      {Json(" https://host"), false},
      {Json("https://"), false},
      {Json("https:///etc/passwd"), false},
      {Json("https:/host"), false},
      {Json("https:host"), false},
      {Json("//host/path"), false},
      {Json("file:///etc/passwd"), false},
      {Json("javascript:alert(1)"), false},
      {Json("mailto:a@b.example"), false},
      {Json("smb://host/share"), false},
      {Json("vorinth://pay"), false},
      {Json("httpx://host"), false},
      {Json("-https://host"), false},
      {Json(""), false},
      {Json(), false},
      {Json(5), false},
      {Json(true), false},
      {Json(JsonArray{Json("https://a")}), false},
      {Json(JsonObject{{"href", "https://a"}}), false},
  };
  for (const Case& c : cases) {
    g_opened.clear();
    Json arg(JsonObject{{"url", c.url}});
    EXPECT_EQ(api_.open_url(&arg), Json(JsonObject{{"ok", true}}));
    if (c.opened) {
      // The launcher gets the URL exactly as given, with its letter case kept.
      EXPECT_EQ(g_opened, std::vector<std::string>{std::string(c.url.as_string())});
    } else {
      EXPECT_TRUE(g_opened.empty()) << chain::write_json(c.url);
    }
  }
}

// Null, {}, false and empty text open nothing and answer ok. A missing argument or a bare string
// throws CallFailed before anything is opened.
TEST_F(OpenUrl, EmptyArgumentsOpenNothingAndOthersFailTheCall) {
  for (const Json& arg : {Json(), Json(JsonObject{}), Json(false), Json("")}) {
    EXPECT_EQ(api_.open_url(&arg), Json(JsonObject{{"ok", true}}));
  }
  EXPECT_TRUE(g_opened.empty());
  EXPECT_THROW(api_.open_url(nullptr), CallFailed);
  Json text("https://vorinth.example");
  EXPECT_THROW(api_.open_url(&text), CallFailed);
  EXPECT_TRUE(g_opened.empty());
}

// The real launcher runs the opener found on PATH with the link as its one
// argument, through no shell, and reaps it.
TEST(SystemBrowser, TheOpenerGetsTheLinkAsOneArgumentAndIsReaped) {
  // A fake xdg-open is written into a temporary directory placed first on PATH. It records its
  // argument count and its first argument, then renames the file into place, so the poll below
  // never reads a half-written file.
  wallet_test::TempDir dir;
  const std::string out = dir.path() + "/args.txt";
  const std::string opener = dir.path() + "/xdg-open";
  {
    std::ofstream f(opener);
    f << "#!/bin/sh\n{ echo \"$#\"; printf '%s' \"$1\"; } > \"" << out << ".tmp\"\n"
      << "mv \"" << out << ".tmp\" \"" << out << "\"\n";
  }
  ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
  const char* old_path = std::getenv("PATH");
  const std::string saved = old_path != nullptr ? old_path : "";
  setenv("PATH", (dir.path() + ":" + saved).c_str(), 1);

  // The URL holds shell metacharacters. Through a shell, the opener would see a different argument
  // count or altered text. Getting exactly "1\n" plus the URL shows it was passed as one argument.
  const std::string url = "https://vorinth.example/a?b=1&c=$(touch pwned);`id`|x";
  launch_system_browser(url);
  std::string contents;
  // The opener runs apart from this thread, so the file is polled for up to 2 seconds (200 × 10
  // ms).
  for (int i = 0; i < 200 && contents.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    contents = ss.str();
  }
  // PATH is restored before the expectation below, so a failure does not leave the fake opener
  // first on PATH.
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(contents, "1\n" + url);

  // The waiter thread reaps the child: soon no child is left to wait for.
  bool reaped = false;
  // waitpid(-1, WNOHANG) fails with ECHILD only once this process has no children left. That means
  // the opener was reaped without this test waiting for it.
  for (int i = 0; i < 200 && !reaped; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    reaped = waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
  }
  EXPECT_TRUE(reaped);
}

}  // namespace
}  // namespace wallet
