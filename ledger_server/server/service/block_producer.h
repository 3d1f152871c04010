// BlockProducer: a background thread that seals the mempool into a block at
// a fixed interval whenever it is not empty.
//
// Each round calls LedgerHost::produce_block, which stores the block and the
// removal of the sealed transactions in one database transaction and rolls
// memory back when that fails; the next round then tries again. Sealed
// blocks and failures are reported on standard error.
#ifndef LEDGER_SERVER_SERVICE_BLOCK_PRODUCER_H_
#define LEDGER_SERVER_SERVICE_BLOCK_PRODUCER_H_

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "service/ledger_host.h"

namespace ledger_server {

class BlockProducer {
 public:
  // Starts the thread; the first round runs one `interval` after the start.
  // `host` must outlive the producer. `quiet` silences the per-block line.
  BlockProducer(LedgerHost& host, std::chrono::milliseconds interval, bool quiet = false);
  // Stops the thread (see stop()).
  ~BlockProducer();
  BlockProducer(const BlockProducer&) = delete;
  BlockProducer& operator=(const BlockProducer&) = delete;

  // Ends the thread after the round in progress, if any, and joins it.
  // Idempotent.
  void stop();

 private:
  void run();

  LedgerHost& host_;
  const std::chrono::milliseconds interval_;
  const bool quiet_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace ledger_server

#endif  // LEDGER_SERVER_SERVICE_BLOCK_PRODUCER_H_
