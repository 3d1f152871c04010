// BoundedTaskQueue; see bounded_task_queue.h.
#include "service/bounded_task_queue.h"

#include <algorithm>
#include <utility>

namespace ledger_server {

// With 0, the room check in enqueue() could never hold and the accepting thread would wait
// forever.
BoundedTaskQueue::BoundedTaskQueue(size_t threads, size_t max_queued)
    : max_queued_(std::max<size_t>(max_queued, 1)) {
  threads = std::max<size_t>(threads, 1);
  workers_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

BoundedTaskQueue::~BoundedTaskQueue() { shutdown(); }

void BoundedTaskQueue::enqueue(std::function<void()> fn) {
  {
    std::unique_lock<std::mutex> lock(mu_);
    // Blocks the accepting thread while max_queued_ tasks wait; one worker's notify after a pop
    // lets it go on.
    not_full_.wait(lock, [this] { return stopping_ || tasks_.size() < max_queued_; });
    if (!stopping_) {
      tasks_.push_back(std::move(fn));
      not_empty_.notify_one();
      return;
    }
  }
  // After shutdown the task runs here, outside the lock, so the connection is still handled and
  // closed.
  fn();
}

void BoundedTaskQueue::shutdown() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // A second call must not join the workers again.
    if (stopping_) return;
    stopping_ = true;
  }
  not_empty_.notify_all();
  not_full_.notify_all();
  for (auto& t : workers_) t.join();
}

void BoundedTaskQueue::work() {
  for (;;) {
    std::function<void()> fn;
    {
      std::unique_lock<std::mutex> lock(mu_);
      not_empty_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // Workers keep taking tasks after stopping_ is set and leave only when the queue is empty.
      if (tasks_.empty()) return;  // stopping and drained
      fn = std::move(tasks_.front());
      tasks_.pop_front();
      not_full_.notify_one();
    }
    // Runs outside the lock so other workers and enqueue() proceed meanwhile.
    fn();
  }
}

}  // namespace ledger_server
