/*
 * Workers share one State: submit queues under the mutex and wakes one worker. That worker counts
 * itself in running and runs the task with the lock released. Stopping clears the queue and sets
 * stopping, so waiting workers exit while running tasks finish.
 */
#include "call_pool.h"

#include <utility>

namespace wallet {

CallPool::CallPool(size_t workers) {
  if (workers == 0) workers = 1;
  threads_.reserve(workers);
  for (size_t i = 0; i < workers; ++i) {
    // Each thread holds its own copy of the shared_ptr, so State outlives a detached pool.
    threads_.emplace_back([state = state_] { work(state); });
  }
}

CallPool::~CallPool() {
  if (!stop_if_idle()) {
    for (std::thread& t : threads_) t.detach();
  }
}

void CallPool::submit(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (state_->stopping) return;
    state_->queue.push_back(std::move(task));
  }
  state_->wake.notify_one();
}

bool CallPool::stop_if_idle() {
  bool busy;
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->queue.clear();
    state_->stopping = true;
    busy = state_->running > 0;
  }
  state_->wake.notify_all();
  if (busy) return false;
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
  return true;
}

void CallPool::work(const std::shared_ptr<State>& state) {
  std::unique_lock<std::mutex> lock(state->mu);
  for (;;) {
    state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
    if (state->stopping) return;
    std::function<void()> task = std::move(state->queue.front());
    state->queue.pop_front();
    ++state->running;
    lock.unlock();
    task();
    // Destroys the task's captures before the lock is retaken, keeping their destructors outside
    // the mutex.
    task = nullptr;
    lock.lock();
    --state->running;
  }
}

}  // namespace wallet
