// The real wallet_app in a window: window.api as the page sees it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "chain/json_reader.h"
#include "chain/json_writer.h"
#include "chain/wallet.h"
#include "window_test_support.h"

namespace wallet {
namespace {

using chain::Json;
using wallet_test::TempDir;

constexpr const char* kKeyHex = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
constexpr const char* kAddress = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";

// The configured "server" is taken unchanged whatever it is, and address
// reports it: an object here, to see every awkward value reach the page.
constexpr const char* kConfig = R"({"server": {
  "__proto__": {"polluted": true}, "nan": NaN, "inf": Infinity, "ninf": -Infinity,
  "negzero": -0.0, "big": 1e300, "text": "\ud800x", "unicode": "\u00e9\u2028\ud83d\ude00",
  "nested": [1, 2.5, {"a": null}, [true, false]]}})";

// Starts the copied program with a key and that configuration and gives the
// page's report, or fails the test.
Json run_page(const std::string& page) {
  if (!wallet_test::find_program("Xvfb")) {
    ADD_FAILURE() << "Xvfb missing";
    return Json();
  }
  TempDir dir;
  wallet_test::lay_out_app(dir.path(), {page});
  wallet_test::write_file(dir / "config/Vorinth/wallet.key", kKeyHex);
  wallet_test::write_file(dir / "config/Vorinth/wallet_config.json", kConfig);
  std::filesystem::create_directories(dir / "runtime");
  std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);

  wallet_test::Xvfb x;
  if (x.display().empty()) {
    ADD_FAILURE() << "Xvfb did not start";
    return Json();
  }
  wallet_test::AppRun run = wallet_test::run_app(dir.path(), x.display(),
                                                 {{"HOME", dir.path()},
                                                  {"XDG_CONFIG_HOME", dir / "config"},
                                                  {"XDG_CACHE_HOME", dir / "cache"},
                                                  {"XDG_DATA_HOME", dir / "data"},
                                                  {"XDG_RUNTIME_DIR", dir / "runtime"}});
  EXPECT_TRUE(run.finished) << "the window did not close in time; output: " << run.out;
  EXPECT_EQ(run.status, 0);
  chain::JsonReadResult report = chain::read_json(run.out);
  if (!report.ok()) {
    ADD_FAILURE() << "no report: " << run.out;
    return Json();
  }
  return *report.value;
}

class WindowBridge : public testing::Test {
 protected:
  void SetUp() override {
    if (!wallet_test::find_program("xvfb-run") && !wallet_test::find_program("Xvfb")) {
      GTEST_SKIP() << "xvfb is not installed";
    }
    ASSERT_TRUE(std::filesystem::exists(wallet_test::built_app())) << "build wallet_app first";
  }
};

const Json& at(const Json& v, const char* key) {
  static const Json missing("(missing)");
  const Json* m = v.find(key);
  return m != nullptr ? *m : missing;
}

std::string show(const Json& v) { return chain::write_json(v); }

TEST_F(WindowBridge, CallsTheOperationsByTheConvention) {
  Json r = run_page("bridge_calls.html");
  SCOPED_TRACE(show(r));

  EXPECT_EQ(show(at(r, "apiType")), R"("object")");
  EXPECT_EQ(show(at(r, "names")),
            R"("address state send deposit_start deposit_status deposit_cancel withdraw health )"
            R"(version qr open_url")");
  EXPECT_EQ(show(at(r, "frozen")), "true");
  EXPECT_EQ(show(at(r, "stillThere")), "true");
  EXPECT_EQ(show(at(r, "functionsOnly")), "true");

  const std::string quoted_address = std::string("\"") + kAddress + "\"";
  EXPECT_EQ(show(at(r, "address")), quoted_address);
  EXPECT_EQ(show(at(r, "addressWithText")), quoted_address);
  EXPECT_EQ(show(at(r, "sendNull")), R"("ok {\"ok\":false,\"error\":\"invalid amount\"}")");
  // A non-text server cannot be reached: state still runs and answers.
  EXPECT_EQ(show(at(r, "stateText")), R"("ok {\"ok\":false,\"offline\":true}")");
  for (const char* failed : {"addressTwoArgs", "sendNoArg", "sendText", "qrTwoArgs", "cyclic",
                             "openUrlNoArg", "forged"}) {
    SCOPED_TRACE(failed);
    const Json& o = at(r, failed);
    ASSERT_TRUE(o.is_string());
    EXPECT_EQ(o.as_string().rfind("Error ", 0), 0u) << o.as_string();
    EXPECT_GT(o.as_string().size(), 6u);
  }
  EXPECT_EQ(show(at(r, "concurrent")), "true");

  // NaN, the infinities, -0, a lone surrogate, a "__proto__" key: all as
  // they were (the page lists the checks that failed).
  EXPECT_EQ(show(at(r, "unfaithful")), "[]");
}

}  // namespace
}  // namespace wallet
