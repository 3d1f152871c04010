// BlockProducer; see block_producer.h.
#include "service/block_producer.h"

#include <cstdio>
#include <exception>

namespace ledger_server {

// thread_ is declared last, so the thread starts only after every other member, mu_ and stopping_
// included, has been constructed; moving it up would let run() touch uninitialised state.
BlockProducer::BlockProducer(LedgerHost& host, std::chrono::milliseconds interval, bool quiet)
    : host_(host), interval_(interval), quiet_(quiet), thread_([this] { run(); }) {}

BlockProducer::~BlockProducer() { stop(); }

void BlockProducer::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BlockProducer::run() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    // The predicate form returns true as soon as stopping_ is set, even mid-wait, so stop() ends
    // the loop at once; it returns false only when the interval passed with stopping_ still false,
    // which starts a round.
    if (wake_.wait_for(lock, interval_, [this] { return stopping_; })) return;
    // The round runs without mu_, so stop() can set stopping_ meanwhile; it takes effect at the
    // next wait.
    lock.unlock();
    try {
      Production p = host_.produce_block();
      if (!p.status.ok()) {
        std::fprintf(stderr, "ledger_server: block not stored, will retry: %s\n",
                     p.status.message().c_str());
      } else if (p.sealed && !quiet_) {
        std::fprintf(stderr, "ledger_server: sealed block %lld with %zu transaction(s)\n",
                     static_cast<long long>(p.position), p.count);
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "ledger_server: block production failed: %s\n", e.what());
    }
    lock.lock();
  }
}

}  // namespace ledger_server
