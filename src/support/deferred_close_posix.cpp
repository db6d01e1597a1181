// The helper thread behind CloseLater: started at the first call, with
// every signal blocked, so that the run's own handlers keep running on the
// main thread.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "support/deferred_close.h"

namespace {

class Closer {
 public:
  void Add(int fd) {
    std::unique_lock lock(mutex_);
    if (!started_ && !Start()) {
      lock.unlock();
      close(fd);
      return;
    }
    waiting_.push_back(fd);
    work_.notify_one();
  }

  void Finish() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return waiting_.empty() && !closing_; });
  }

 private:
  // Under mutex_.
  bool Start() {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
      // Never joined: the process may end while it waits for work.
      std::thread([this] { Run(); }).detach();
      started_ = true;
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started_;
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return !waiting_.empty(); });
      const int fd = waiting_.back();
      waiting_.pop_back();
      closing_ = true;
      lock.unlock();
      close(fd);
      lock.lock();
      closing_ = false;
      if (waiting_.empty()) done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::vector<int> waiting_;
  bool started_ = false;
  bool closing_ = false;
};

// Never destroyed, as its thread may outlive every static object.
Closer& TheCloser() {
  static Closer* closer = new Closer;
  return *closer;
}

}  // namespace

void CloseLater(FileHandle held) {
  if (!held.IsOpen()) return;
  TheCloser().Add(held.Release());
}

void FinishClosing() { TheCloser().Finish(); }
