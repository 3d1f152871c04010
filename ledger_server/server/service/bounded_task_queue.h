// BoundedTaskQueue: a fixed pool of worker threads with a bounded queue, for
// httplib::Server::new_task_queue.
//
// httplib's own pool queues accepted connections without limit. Here the
// accepting thread waits in enqueue() while the queue is full, so pending
// connections stay in the kernel's listen backlog instead of piling up in
// memory; a flood of connections costs a bounded amount of memory and
// threads.
#ifndef LEDGER_SERVER_SERVICE_BOUNDED_TASK_QUEUE_H_
#define LEDGER_SERVER_SERVICE_BOUNDED_TASK_QUEUE_H_

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ledger_server {

class BoundedTaskQueue : public httplib::TaskQueue {
 public:
  // Starts `threads` workers (at least 1); at most `max_queued` tasks wait
  // (at least 1).
  BoundedTaskQueue(size_t threads, size_t max_queued);
  ~BoundedTaskQueue() override;

  // Queues `fn`, waiting while the queue is full. After shutdown() the task
  // runs on the calling thread, so a connection is always closed.
  void enqueue(std::function<void()> fn) override;
  // Runs every queued task, then stops and joins the workers. Later calls
  // return at once.
  void shutdown() override;

 private:
  void work();

  const size_t max_queued_;
  std::mutex mu_;
  std::condition_variable not_empty_;
  std::condition_variable not_full_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace ledger_server

#endif  // LEDGER_SERVER_SERVICE_BOUNDED_TASK_QUEUE_H_
