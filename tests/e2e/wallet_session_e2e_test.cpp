// The whole system at once: the real ledger_server on a free loopback port,
// the real wallet_app in a window on a private Xvfb, and a page that drives
// a session through window.api (pages/wallet_session.html): deposit through
// the sandbox checkout, a refused and an admitted transfer, a withdrawal and
// a cancelled deposit. The test stands in for the system browser: the page
// opens the checkout page with open_url, which starts "xdg-open"; a stub of
// that name on the program's PATH writes the link to a file, and the test
// reads it, loads the checkout page and presses Pay over HTTP.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "chain/json.h"
#include "chain/json_reader.h"
#include "chain/json_writer.h"
#include "server_process.h"
#include "window_test_support.h"

namespace {

using chain::Json;
using wallet_test::TempDir;

// RFC 8032's first test key and its address: the wallet's key.
constexpr const char* kKeyHex = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
constexpr const char* kAddress = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
// The page's recipient (RFC 8032's second test address).
constexpr const char* kRecipient =
    "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";

// The member at `path` below `v`; null when any step is missing.
Json at(const Json& v, std::initializer_list<const char*> path) {
  const Json* cur = &v;
  for (const char* key : path) {
    cur = cur->is_object() ? cur->find(key) : nullptr;
    if (cur == nullptr) return Json();
  }
  return *cur;
}

std::string text(const Json& v) {
  return v.is_string() ? std::string(v.as_string()) : chain::write_json(v);
}

double number(const Json& v) { return v.is_number() ? v.number_value() : -12345.0; }

bool is_txid(const Json& v) {
  return v.is_string() && v.as_string().size() == 64 &&
         v.as_string().find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A history line with its block number, which must be past the first
// block, shown as "b*".
std::string sealed_later(const Json& line) {
  static const std::regex block(" b([0-9]+) ");
  std::string s = text(line);
  std::smatch m;
  if (!std::regex_search(s, m, block) || std::stoi(m[1].str()) < 2) return s;
  return std::regex_replace(s, block, " b* ");
}

Json parse(const std::string& s) {
  chain::JsonReadResult r = chain::read_json(s);
  return r.ok() ? *r.value : Json();
}

// What the stand-in browser saw and did for the first link it was given.
struct Checkout {
  std::vector<std::string> links;  // every link handed to xdg-open
  int page_status = 0;             // GET of the checkout page
  bool page_has_pay = false;
  int pay_status = 0;  // POST of its Pay form
  Json pay_answer;
};

// Watches `opened` until `stop`, paying the first checkout link on the
// server at `port`.
Checkout play_browser(const std::string& opened, int port, const std::atomic<bool>& stop) {
  Checkout c;
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  while (!stop.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string all = wallet_test::read_file(opened).value_or("");
    std::vector<std::string> links;
    for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos;
         start = end + 1) {
      links.push_back(all.substr(start, end - start));
    }
    if (links.size() == c.links.size()) continue;
    bool first = c.links.empty();
    c.links = links;
    if (!first || links[0].rfind(base + "/", 0) != 0) continue;
    const std::string path = links[0].substr(base.size());
    httplib::Client cli("127.0.0.1", port);
    cli.set_connection_timeout(5, 0);
    cli.set_read_timeout(15, 0);
    if (httplib::Result page = cli.Get(path)) {
      c.page_status = page->status;
      c.page_has_pay = page->body.find(">Pay<") != std::string::npos;
    }
    // What a browser sends for the page's form: an empty url-encoded body.
    if (httplib::Result paid = cli.Post(path + "/pay", "", "application/x-www-form-urlencoded")) {
      c.pay_status = paid->status;
      c.pay_answer = parse(paid->body);
    }
  }
  return c;
}

class WalletSession : public testing::Test {
 protected:
  void SetUp() override {
    if (!wallet_test::find_program("Xvfb")) GTEST_SKIP() << "xvfb is not installed";
    for (const std::string& p :
         {wallet_test::built_app(), server_test::binary_path("ledger_server"),
          server_test::binary_path("ledger_tool")}) {
      ASSERT_TRUE(std::filesystem::exists(p)) << "build " << p << " first";
    }
  }
};

TEST_F(WalletSession, DepositSendWithdrawThroughThePageAgainstTheRealServer) {
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string data = dir / "ledger-data";
  server_test::ServerProcess server(
      {"--data", data, "--ticks", "20", "--block-interval", "0.2", "--sandbox-payments",
       "--latest-app-version", "1.2.0", "--download-url", "https://vorinth.example/download"},
      dir / "server.log");
  const int port = server.wait_listening();
  ASSERT_GT(port, 0) << wallet_test::read_file(dir / "server.log").value_or("");
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  // The program as an unpackaged copy whose page is the session page.
  const std::string app = dir / "app";
  fs::create_directories(app + "/web");
  fs::copy_file(wallet_test::built_app(), app + "/wallet_app");
  fs::copy_file(std::string(VORINTH_SOURCE_DIR) + "/tests/e2e/pages/wallet_session.html",
                app + "/web/index.html");
  wallet_test::write_file(dir / "config/Vorinth/wallet.key", kKeyHex);
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  // The stand-in for the system browser's opener.
  const std::string opened = dir / "opened.txt";
  wallet_test::write_file(dir / "bin/xdg-open",
                          "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
  fs::permissions(dir / "bin/xdg-open", fs::perms::owner_all);

  wallet_test::Xvfb x;
  ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
  std::atomic<bool> app_done{false};
  wallet_test::AppRun run;
  std::thread wallet([&] {
    run = wallet_test::run_app(app, x.display(),
                               {{"PATH", dir / "bin" + ":/usr/bin:/bin"},
                                {"VORINTH_SERVER", base},
                                {"HOME", dir.path()},
                                {"XDG_CONFIG_HOME", dir / "config"},
                                {"XDG_CACHE_HOME", dir / "cache"},
                                {"XDG_DATA_HOME", dir / "data"},
                                {"XDG_RUNTIME_DIR", dir / "runtime"}},
                               std::chrono::seconds(240));
    app_done.store(true);
  });
  Checkout browser = play_browser(opened, port, app_done);
  wallet.join();

  ASSERT_TRUE(run.finished) << "the window did not close in time; output: " << run.out
                            << "\nwallet stderr: "
                            << wallet_test::read_file(app + "/stderr.txt").value_or("");
  EXPECT_EQ(run.status, 0);
  const Json r = parse(run.out);
  ASSERT_TRUE(r.is_object()) << "no report: " << run.out;
  ASSERT_TRUE(at(r, {"error"}).is_null())
      << "the page stopped: " << text(at(r, {"error"})) << "\nreport: " << run.out;

  // Account and server as the page sees them.
  EXPECT_EQ(text(at(r, {"address"})), kAddress);
  EXPECT_EQ(text(at(r, {"server"})), base);
  EXPECT_EQ(text(at(r, {"before"})), "[true,0,true]");

  // Deposit: started, opened in the "browser", paid there, sealed.
  const Json start = at(r, {"start"});
  ASSERT_TRUE(start.is_array() && start.as_array().size() == 4) << text(start);
  EXPECT_EQ(text(start), "[true,\"pending\",10,\"" + text(start.as_array()[3]) + "\"]");
  const std::string checkout = base + "/sandbox/checkout/" + text(start.as_array()[3]);
  EXPECT_EQ(at(r, {"opened"}), Json(true));
  EXPECT_EQ(browser.links, std::vector<std::string>{checkout});
  EXPECT_EQ(browser.page_status, 200);
  EXPECT_TRUE(browser.page_has_pay);
  EXPECT_EQ(browser.pay_status, 200);
  EXPECT_EQ(text(at(browser.pay_answer, {"status"})), "paid");
  EXPECT_TRUE(is_txid(at(browser.pay_answer, {"txid"}))) << text(browser.pay_answer);
  const std::string mint = text(at(browser.pay_answer, {"txid"})).substr(0, 8);
  EXPECT_EQ(text(at(r, {"paid"})), "[true,\"paid\",\"" + mint + "\"]");
  EXPECT_EQ(text(at(r, {"funded"})), "[\"mint MINT>self 10 deposit b1 " + mint + "\"]");
  EXPECT_EQ(at(r, {"cancelPaid"}), Json(false));

  // The ledger's refusal reaches the page as the server words it.
  EXPECT_EQ(text(at(r, {"tooMuch"})), "[false,\"insufficient balance\"]");

  // The transfer and the burn, signed by the wallet, admitted and sealed.
  const Json send = at(r, {"send"});
  const Json withdraw = at(r, {"withdraw"});
  ASSERT_TRUE(send.is_array() && send.as_array().size() == 2) << text(send);
  ASSERT_TRUE(withdraw.is_array() && withdraw.as_array().size() == 3) << text(withdraw);
  EXPECT_EQ(send.as_array()[0], Json(true)) << text(send);
  EXPECT_EQ(text(withdraw.as_array()[0]) + " " + text(withdraw.as_array()[1]), "true queued")
      << text(withdraw);
  const std::string sent = text(send.as_array()[1]);
  const std::string burnt = text(withdraw.as_array()[2]);
  EXPECT_EQ(text(at(r, {"final"})), "[6,2]");
  const Json history = at(r, {"history"});
  ASSERT_TRUE(history.is_array() && history.as_array().size() == 3) << text(history);
  EXPECT_EQ(text(history.as_array()[0]), "mint MINT>self 10 deposit b1 " + mint);
  EXPECT_EQ(sealed_later(history.as_array()[1]),
            "transfer self>recipient 2.5 e2e lunch b* " + sent);
  EXPECT_EQ(sealed_later(history.as_array()[2]), "burn self>BURN 1.5 withdraw b* " + burnt);

  // A deposit cancelled before payment; the service operations.
  EXPECT_EQ(text(at(r, {"cancelled"})), "[true,\"cancelled\"]");
  EXPECT_EQ(text(at(r, {"health"})), "[true,\"sandbox\"]");
  EXPECT_EQ(text(at(r, {"version"})),
            "[\"1.1.1\",\"1.2.0\",true,\"https://vorinth.example/download\"]");

  // The server agrees: the recipient holds the transfer, the burn left
  // circulation.
  {
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(15, 0);
    httplib::Result to = cli.Get(std::string("/api/state/") + kRecipient);
    ASSERT_TRUE(to);
    EXPECT_EQ(number(at(parse(to->body), {"balance"})), 2.5) << to->body;
    httplib::Result info = cli.Get("/info");
    ASSERT_TRUE(info);
    EXPECT_EQ(number(at(parse(info->body), {"circulating"})), 8.5) << info->body;
  }

  // Stopped cleanly, the stored chain validates end to end.
  int status = server.signal_and_wait(SIGTERM);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string ledger = dir / "ledger.json";
  ASSERT_EQ(
      server_test::run_tool({server_test::binary_path("ledger_tool"), "export", data}, ledger), 0);
  EXPECT_EQ(server_test::run_tool({server_test::binary_path("ledger_tool"), "validate",
                                   data + "/operator.key", ledger},
                                  dir / "validate.txt"),
            0)
      << wallet_test::read_file(dir / "validate.txt").value_or("");
}

}  // namespace
