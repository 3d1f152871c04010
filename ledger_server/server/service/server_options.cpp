// The command line of ledger_server; see server_options.h.
#include "service/server_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "chain/proof_of_history.h"

namespace ledger_server {

namespace {

// The assertion ties the message below to the constant, so changing kMaxVerifiedTicks stops the
// build until the text is changed too.
static_assert(chain::kMaxVerifiedTicks == 4294967296, "the texts on --ticks name this bound");
constexpr const char* kTicksTooMany =
    "at most 4294967296 ticks per block; validation refuses longer clock runs, so blocks sealed "
    "with more could never be loaded again";

bool parse_int(const std::string& s, int64_t lo, int64_t hi, int64_t* out) {
  // Eighteen characters hold at most 18 digits, below the int64 maximum of about 9.22e18, so
  // strtoll cannot overflow. A lone "-" is refused because a minus needs at least one character
  // after it.
  if (s.empty() || s.size() > 18) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (!(s[i] >= '0' && s[i] <= '9') && !(i == 0 && s[i] == '-' && s.size() > 1)) return false;
  }
  // The string is already known to be an optional leading minus followed by digits, so no end or
  // errno check is needed.
  int64_t v = std::strtoll(s.c_str(), nullptr, 10);
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// strtod must consume the whole string, so "2s" is refused. "inf" and "nan" parse but fail
// isfinite. "0.5" is accepted, while "0" falls below the 0.01 floor.
bool parse_seconds(const std::string& s, double* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s.c_str(), &end);
  if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  if (v < 0.01 || v > 86400) return false;
  *out = v;
  return true;
}

bool parse_listen(const std::string& s, std::string* host, int* port) {
  // The last colon splits off the port: "[::1]:8765" gives host "[::1]" and port "8765". A leading
  // colon leaves no host.
  size_t colon = s.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  std::string h = s.substr(0, colon);
  // The host is non-empty here because colon > 0. "[::1]" becomes "::1", while "[]" is refused for
  // being shorter than 3 characters.
  if (h.front() == '[') {
    if (h.size() < 3 || h.back() != ']') return false;
    h = h.substr(1, h.size() - 2);
  } else if (h.find(':') != std::string::npos) {
    return false;  // an IPv6 address needs brackets
  }
  int64_t p = 0;
  // Port 0 passes the range check and is stored as is.
  if (!parse_int(s.substr(colon + 1), 0, 65535, &p)) return false;
  *host = h;
  *port = static_cast<int>(p);
  return true;
}

}  // namespace

std::string format_authority(const std::string& host, int port) {
  if (host.find(':') != std::string::npos) return "[" + host + "]:" + std::to_string(port);
  return host + ":" + std::to_string(port);
}

std::string server_usage() {
  return "usage: ledger_server [OPTIONS]\n"
         "\n"
         "Hosts one VRN ledger over HTTP(S) and seals waiting transactions into blocks.\n"
         "\n"
         "options:\n"
         "  --data DIR              data folder: operator.key and ledger.db, created on\n"
         "                          first start (default ./ledger-data)\n"
         "  --listen HOST:PORT      address to listen on; PORT 0 picks a free port\n"
         "                          (default 127.0.0.1:8765; IPv6 as [::1]:8765)\n"
         "  --ticks N               proof-of-history ticks before each block's events\n"
         "                          (default 5000, at most 4294967296; 0 or less: none)\n"
         "  --block-interval SECS   seal waiting transactions every SECS seconds, when\n"
         "                          there are any (default 2)\n"
         "  --latest-app-version V  newest wallet version offered, reported by /info\n"
         "  --download-url URL      where that version is downloaded, reported by /info\n"
         "  --sandbox-payments      take deposits through a test checkout page that\n"
         "                          moves no money\n"
         "  --tls-cert FILE         serve HTTPS with this PEM certificate (chain)...\n"
         "  --tls-key FILE          ...and this PEM private key (both or neither)\n"
         "  --help                  show this text\n"
         "\n"
         "Once listening it prints one line, \"ledger_server listening on URL\", on\n"
         "standard output. SIGTERM or SIGINT stops it cleanly; every acknowledged\n"
         "transaction is already on disk, so even a kill loses nothing acknowledged.\n";
}

bool parse_server_options(const std::vector<std::string>& args, ServerOptions* out,
                          std::string* error) {
  // Starts from the struct's defaults. A repeated option overwrites the earlier value, so the last
  // one wins.
  ServerOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool has_value = false;
    // Only arguments starting with "--" are split, and only at their first "=". "-h=x" is not
    // split and ends up as an unknown option.
    if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    }
    // A flag given as "--help=yes" is refused rather than ignoring its value.
    auto flag = [&](bool* target) {
      if (has_value) {
        *error = name + " takes no value";
        return false;
      }
      *target = true;
      return true;
    };
    auto take = [&]() {
      if (has_value) return true;
      if (i + 1 >= args.size()) {
        *error = name + " needs a value";
        return false;
      }
      // The next argument is taken verbatim, even if it starts with "--": "--data --listen" makes
      // data_dir "--listen". Advancing `i` keeps it from being read as an option.
      value = args[++i];
      return true;
    };
    auto bad = [&](const char* what) {
      *error = name + ": " + what + " (got '" + value + "')";
      return false;
    };
    if (name == "--help" || name == "-h") {
      if (!flag(&o.help)) return false;
    } else if (name == "--sandbox-payments") {
      if (!flag(&o.sandbox_payments)) return false;
    } else if (name == "--data") {
      if (!take()) return false;
      // "--data=" yields an empty value, which is refused here.
      if (value.empty()) return bad("needs a folder");
      o.data_dir = value;
    } else if (name == "--listen") {
      if (!take()) return false;
      if (!parse_listen(value, &o.listen_host, &o.listen_port)) {
        return bad("expected HOST:PORT with PORT 0 to 65535");
      }
    } else if (name == "--ticks") {
      if (!take()) return false;
      // Blocks sealed with a longer clock run than validation verifies
      // could never be loaded again, so such counts are refused here.
      const bool negative = value.size() > 1 && value[0] == '-';
      // Checking the characters first lets "12a", and a lone "-", get the whole-number message
      // instead of the too-many one.
      if (value.empty() ||
          value.find_first_not_of("0123456789", negative ? 1 : 0) != std::string::npos) {
        return bad("expected a whole number");
      }
      // The lower bound is the int64 minimum, so every negative count is allowed. 4294967296
      // passes, while 4294967297 fails and gets kTicksTooMany.
      if (!parse_int(value, std::numeric_limits<int64_t>::min(), chain::kMaxVerifiedTicks,
                     &o.ticks)) {
        // A failed parse of a negative value can only come from the 18-character limit, which is
        // reported as not a whole number.
        if (negative) return bad("expected a whole number");
        return bad(kTicksTooMany);
      }
    } else if (name == "--block-interval") {
      if (!take()) return false;
      if (!parse_seconds(value, &o.block_interval)) {
        return bad("expected seconds from 0.01 to 86400");
      }
    } else if (name == "--latest-app-version") {
      if (!take()) return false;
      // Free text, stored even when empty.
      o.latest_app_version = value;
    } else if (name == "--download-url") {
      if (!take()) return false;
      o.download_url = value;
    } else if (name == "--tls-cert") {
      if (!take()) return false;
      // The certificate and key paths are not opened or checked here.
      o.tls_cert = value;
    } else if (name == "--tls-key") {
      if (!take()) return false;
      o.tls_key = value;
    } else {
      *error = "unknown option '" + name + "'";
      return false;
    }
  }
  // Checked after every argument is read, so the two options may come in any order. Giving only
  // one of them fails.
  if (o.tls_cert.empty() != o.tls_key.empty()) {
    *error = "--tls-cert and --tls-key go together";
    return false;
  }
  *out = std::move(o);
  return true;
}

}  // namespace ledger_server
