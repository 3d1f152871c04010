// CallPool: a fixed set of worker threads that run page calls off the GUI
// thread, so several calls may be in flight while the page stays live.
#ifndef WALLET_SHELL_CALL_POOL_H_
#define WALLET_SHELL_CALL_POOL_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace wallet {

class CallPool {
 public:
  // Starts `workers` threads (at least one).
  explicit CallPool(size_t workers);
  CallPool(const CallPool&) = delete;
  CallPool& operator=(const CallPool&) = delete;
  // Stops the pool as stop_if_idle does; if a task is still running, the
  // workers are detached and end once their task returns (they share the
  // pool's state, so nothing they touch is freed before they finish).
  ~CallPool();

  // Queues `task`; tasks run in the order queued, up to `workers` at once.
  // Tasks queued after a stop never run.
  void submit(std::function<void()> task);

  // Drops queued tasks and, when no task is running, stops and joins every
  // worker and returns true. Returns false, leaving the workers busy, when a
  // task is still running.
  bool stop_if_idle();

 private:
  struct State {
    std::mutex mu;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    size_t running = 0;
    bool stopping = false;
  };
  static void work(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::vector<std::thread> threads_;
};

}  // namespace wallet

#endif  // WALLET_SHELL_CALL_POOL_H_
