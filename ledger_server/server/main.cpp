// ledger_server: hosts one VRN ledger over HTTP(S).
//
// Start-up: parse the options, open the data folder (LedgerHost::open), bind
// the listening socket, print "ledger_server listening on URL" on standard
// output, then serve until SIGTERM or SIGINT, sealing blocks in the
// background. Failures before serving are printed on standard error with a
// non-zero exit: 2 for a bad command line, 1 for everything else.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "service/block_producer.h"
#include "service/ledger_host.h"
#include "service/server_options.h"
#include "service/service_app.h"

namespace {

using ledger_server::ServerOptions;

// The address to put in URLs when the server listens on every interface.
std::string reachable_host(const std::string& host) {
  if (host == "0.0.0.0" || host.empty()) return "127.0.0.1";
  if (host == "::") return "::1";
  return host;
}

// Why binding the listening socket failed, from the errno it left. Only the
// codes bind itself gives are trusted; anything else may be left over from
// the name lookup before it.
std::string bind_failure(int err) {
  switch (err) {
    case EADDRINUSE:
      return "the address is already in use (is another server running on that port?)";
    case EACCES:
      return "permission denied (ports below 1024 need privileges)";
    case EADDRNOTAVAIL:
      return "no such address on this machine";
    default:
      return "the address cannot be bound (is the host name right?)";
  }
}

int serve(const ServerOptions& opt) {
  std::unique_ptr<ledger_server::LedgerHost> host;
  ledger_server::Status s = ledger_server::LedgerHost::open(opt.data_dir, opt.ticks, &host);
  if (!s.ok()) {
    std::fprintf(stderr, "ledger_server: %s\n", s.message().c_str());
    return 1;
  }

  ledger_server::ServiceConfig config;
  config.latest_app_version = opt.latest_app_version;
  config.download_url = opt.download_url;
  config.sandbox_payments = opt.sandbox_payments;
  config.tls = !opt.tls_cert.empty();

  std::unique_ptr<httplib::Server> server;
  if (config.tls) {
    server = std::make_unique<httplib::SSLServer>(opt.tls_cert.c_str(), opt.tls_key.c_str());
  } else {
    server = std::make_unique<httplib::Server>();
  }
  if (!server->is_valid()) {
    std::fprintf(stderr, "ledger_server: cannot load the TLS certificate %s or key %s\n",
                 opt.tls_cert.c_str(), opt.tls_key.c_str());
    return 1;
  }
  ledger_server::ServiceApp app(*host, config);
  app.install(*server);

  int port = opt.listen_port;
  errno = 0;
  if (port == 0) {
    port = server->bind_to_any_port(opt.listen_host);
  } else if (!server->bind_to_port(opt.listen_host, port)) {
    port = -1;
  }
  if (port <= 0) {
    std::fprintf(stderr, "ledger_server: cannot listen on %s: %s\n",
                 ledger_server::format_authority(opt.listen_host, opt.listen_port).c_str(),
                 bind_failure(errno).c_str());
    return 1;
  }
  const std::string authority =
      ledger_server::format_authority(reachable_host(opt.listen_host), port);
  app.set_listen_authority(authority);

  // SIGTERM and SIGINT were blocked in every thread by main; this thread
  // takes them and stops the server. SIGUSR1 only wakes it at the end.
  // httplib's stop() does nothing until listening has begun, so it is
  // repeated until the serving loop has returned.
  std::atomic<bool> served_out{false};
  std::thread signals([&] {
    sigset_t waited;
    sigemptyset(&waited);
    sigaddset(&waited, SIGTERM);
    sigaddset(&waited, SIGINT);
    sigaddset(&waited, SIGUSR1);
    int sig = 0;
    sigwait(&waited, &sig);
    if (sig == SIGUSR1) return;
    while (!served_out.load()) {
      server->stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });

  ledger_server::BlockProducer producer(
      *host, std::chrono::milliseconds(std::lround(opt.block_interval * 1000)));
  std::printf("ledger_server listening on %s://%s\n", config.tls ? "https" : "http",
              authority.c_str());
  std::fflush(stdout);

  bool served = server->listen_after_bind();
  served_out.store(true);
  pthread_kill(signals.native_handle(), SIGUSR1);
  signals.join();
  producer.stop();
  std::fprintf(stderr, "ledger_server: stopped\n");
  return served ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  ServerOptions opt;
  std::string error;
  if (!ledger_server::parse_server_options(std::vector<std::string>(argv + 1, argv + argc), &opt,
                                           &error)) {
    std::fprintf(stderr, "ledger_server: %s\n\n%s", error.c_str(),
                 ledger_server::server_usage().c_str());
    return 2;
  }
  if (opt.help) {
    std::fputs(ledger_server::server_usage().c_str(), stdout);
    return 0;
  }
  // Block the stop signals before any thread starts, so every thread
  // inherits the mask and only the signal thread receives them.
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return serve(opt);
}
