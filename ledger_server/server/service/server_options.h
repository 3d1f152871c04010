// The command line of ledger_server.
#ifndef LEDGER_SERVER_SERVICE_SERVER_OPTIONS_H_
#define LEDGER_SERVER_SERVICE_SERVER_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace ledger_server {

struct ServerOptions {
  std::string data_dir = "./ledger-data";
  std::string listen_host = "127.0.0.1";  // without brackets for IPv6
  int listen_port = 8765;                 // 0: any free port
  int64_t ticks = 5000;
  double block_interval = 2.0;  // seconds
  std::string latest_app_version;
  std::string download_url;
  bool sandbox_payments = false;
  std::string tls_cert;  // both set, or both empty
  std::string tls_key;
  bool help = false;
};

// Parses the arguments after the program name. Options take their value as
// the next argument or after "=" ("--ticks 0", "--ticks=0"). Returns false
// with `*error` naming the faulty option when an option is unknown, lacks
// its value or has a bad one:
//   --listen HOST:PORT   HOST a name or IPv4 address, or [IPv6]; PORT 0..65535
//   --ticks N            a whole number, at most chain::kMaxVerifiedTicks (a
//                        longer clock run would seal blocks that validation
//                        refuses); zero or less runs no ticks, as the ledger
//                        allows
//   --block-interval S   a number of seconds, 0.01 to 86400
//   --tls-cert/--tls-key only together
bool parse_server_options(const std::vector<std::string>& args, ServerOptions* out,
                          std::string* error);

// The --help text.
std::string server_usage();

// HOST:PORT with an IPv6 host in brackets.
std::string format_authority(const std::string& host, int port);

}  // namespace ledger_server

#endif  // LEDGER_SERVER_SERVICE_SERVER_OPTIONS_H_
