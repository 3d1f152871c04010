// The ledger_server command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "chain/proof_of_history.h"
#include "service/server_options.h"

namespace {

using ledger_server::ServerOptions;
using ::testing::HasSubstr;

// Parses `args` into fresh options and records a test failure with the parser's error text when it
// refuses; the options come back either way, so the caller's expectations still run.
ServerOptions parse_ok(const std::vector<std::string>& args) {
  ServerOptions o;
  std::string error;
  EXPECT_TRUE(ledger_server::parse_server_options(args, &o, &error)) << error;
  return o;
}

// Pins each default the parser fills in when no option is given; block_interval is compared
// exactly, so the default must be exactly 2.0.
TEST(ServerOptionsTest, Defaults) {
  ServerOptions o = parse_ok({});
  EXPECT_EQ(o.data_dir, "./ledger-data");
  EXPECT_EQ(o.listen_host, "127.0.0.1");
  EXPECT_EQ(o.listen_port, 8765);
  EXPECT_EQ(o.ticks, 5000);
  EXPECT_EQ(o.block_interval, 2.0);
  EXPECT_FALSE(o.sandbox_payments);
  EXPECT_TRUE(o.tls_cert.empty());
  EXPECT_FALSE(o.help);
}

TEST(ServerOptionsTest, EveryOptionInBothForms) {
  // Mixes the "--name value" and "--name=value" forms; the bracketed listen value checks that an
  // IPv6 host is stored without brackets and that port 0 is accepted.
  ServerOptions o =
      parse_ok({"--data", "d", "--listen=[::1]:0", "--ticks", "0", "--block-interval=0.25",
                "--latest-app-version", "1.2.3", "--download-url", "https://x.invalid/",
                "--sandbox-payments", "--tls-cert", "c.pem", "--tls-key=k.pem"});
  EXPECT_EQ(o.data_dir, "d");
  EXPECT_EQ(o.listen_host, "::1");
  EXPECT_EQ(o.listen_port, 0);
  EXPECT_EQ(o.ticks, 0);
  EXPECT_EQ(o.block_interval, 0.25);
  EXPECT_EQ(o.latest_app_version, "1.2.3");
  EXPECT_EQ(o.download_url, "https://x.invalid/");
  EXPECT_TRUE(o.sandbox_payments);
  EXPECT_EQ(o.tls_cert, "c.pem");
  EXPECT_EQ(o.tls_key, "k.pem");
  // format_authority puts the brackets back around an IPv6 host, so the stored "::1" turns into
  // "[::1]:80".
  EXPECT_EQ(ledger_server::format_authority(o.listen_host, 80), "[::1]:80");
  // --help on its own parses successfully and only sets the flag.
  EXPECT_TRUE(parse_ok({"--help"}).help);
}

// The ledger runs no ticks for zero or less; the upper end is the longest
// clock run that validation verifies.
TEST(ServerOptionsTest, TicksFromNegativeToTheVerifiedBound) {
  // "-0" parses to plain 0, and the last case is the largest accepted value, which must equal
  // chain::kMaxVerifiedTicks.
  const std::vector<std::pair<std::string, int64_t>> cases = {
      {"-7", -7}, {"-0", 0}, {"0", 0}, {"1", 1}, {"4294967296", chain::kMaxVerifiedTicks}};
  for (const auto& [text, ticks] : cases) {
    EXPECT_EQ(parse_ok({"--ticks", text}).ticks, ticks) << text;
  }
}

TEST(ServerOptionsTest, Refusals) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // Every case must be refused with an error containing the text. An unbracketed IPv6 host, a port
  // of 65536, a leading plus sign and exponent notation are all refused. A hugely negative number
  // gets the whole-number error, while a hugely positive one gets the bound error.
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--data"}, "--data needs a value"},
      {{"--listen", "8765"}, "--listen: expected HOST:PORT"},
      {{"--listen", "::1:80"}, "--listen: expected HOST:PORT"},
      {{"--listen", "localhost:65536"}, "--listen: expected HOST:PORT"},
      {{"--ticks", "5x"}, "--ticks: expected a whole number"},
      {{"--ticks", "-"}, "--ticks: expected a whole number"},
      {{"--ticks", "+5"}, "--ticks: expected a whole number"},
      {{"--ticks", "1e3"}, "--ticks: expected a whole number"},
      {{"--ticks", "-99999999999999999999"}, "--ticks: expected a whole number"},
      // One more than validation verifies: blocks the ledger could never load again.
      {{"--ticks", "4294967297"}, "--ticks: at most 4294967296 ticks per block"},
      {{"--ticks=99999999999999999999"}, "--ticks: at most 4294967296 ticks per block"},
      {{"--block-interval", "0"}, "--block-interval: expected seconds"},
      {{"--block-interval", "nan"}, "--block-interval: expected seconds"},
      {{"--sandbox-payments=yes"}, "--sandbox-payments takes no value"},
      {{"--tls-cert", "c.pem"}, "--tls-cert and --tls-key go together"},
  };
  for (const Case& c : cases) {
    ServerOptions o;
    std::string error;
    // The first argument labels the failing case in the test output.
    EXPECT_FALSE(ledger_server::parse_server_options(c.args, &o, &error)) << c.args[0];
    EXPECT_THAT(error, HasSubstr(c.error)) << c.args[0];
  }
}

// Checks only that each option name appears somewhere in the usage text, not what it says about
// it.
TEST(ServerOptionsTest, HelpDocumentsEveryOption) {
  const std::string usage = ledger_server::server_usage();
  for (const char* opt :
       {"--data", "--listen", "--ticks", "--block-interval", "--latest-app-version",
        "--download-url", "--sandbox-payments", "--tls-cert", "--tls-key", "--help"}) {
    EXPECT_THAT(usage, HasSubstr(opt));
  }
}

}  // namespace
