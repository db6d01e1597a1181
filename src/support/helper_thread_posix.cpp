// The helper thread: started at the first task, with every signal blocked,
// so that the run's own handlers keep running on the main thread.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/vfs.h>
#endif

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "support/helper_thread.h"

namespace {

// A descriptor of the helper's own to close, its data written back first
// when size is not 0.
struct Task {
  int fd;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

void Do(const Task& task) {
#if defined(__linux__)
  if (task.size != 0) {
    sync_file_range(task.fd, static_cast<off_t>(task.offset),
                    static_cast<off_t>(task.size), SYNC_FILE_RANGE_WRITE);
  }
#endif
  close(task.fd);
}

class Helper {
 public:
  void Add(const Task& task) {
    std::unique_lock lock(mutex_);
    if (!started_ && !Start()) {
      lock.unlock();
      Do(task);
      return;
    }
    tasks_.push_back(task);
    work_.notify_one();
  }

  void Finish() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return tasks_.empty() && !busy_; });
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
    } catch (...) {
      // No thread (no resources, no memory): the work is done in place,
      // and the mask below must come back all the same.
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started_;
  }

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return !tasks_.empty(); });
      const Task task = tasks_.front();
      tasks_.pop_front();
      busy_ = true;
      lock.unlock();
      Do(task);
      lock.lock();
      busy_ = false;
      if (tasks_.empty()) done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<Task> tasks_;
  bool started_ = false;
  bool busy_ = false;
};

// The local file systems that free a removed file at its last close and
// let its name be taken again at once.
bool FreesAtLastClose(int fd) {
#if defined(__linux__)
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // XFS
    case 0x9123683E:  // Btrfs
    case 0x01021994:  // tmpfs
    case 0xF2F52010:  // F2FS
    case 0x2FC12FC1:  // ZFS
      return true;
    default:
      return false;
  }
#else
  (void)fd;
  return false;
#endif
}

// Never destroyed, as its thread may outlive every static object.
Helper& TheHelper() {
  static Helper* helper = new Helper;
  return *helper;
}

}  // namespace

FileHandle HoldOpen(int fd) {
  FileHandle held;
  if (FreesAtLastClose(fd)) held.Reset(fcntl(fd, F_DUPFD_CLOEXEC, 0));
  return held;
}

FileHandle HoldOpen(int dir, const char* name) {
  FileHandle held;
  if (FreesAtLastClose(dir)) {
    held.Reset(openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  }
  return held;
}

void CloseLater(FileHandle held) {
  if (!held.IsOpen()) return;
  TheHelper().Add({held.Release()});
}

void WriteBackLater(int fd, std::uint64_t offset, std::uint64_t size) {
#if defined(__linux__)
  // Its own descriptor: the caller may close fd, and the number be reused,
  // before the helper gets to it.
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own >= 0) TheHelper().Add({own, offset, size});
#else
  (void)fd;
  (void)offset;
  (void)size;
#endif
}

void FinishHelperWork() { TheHelper().Finish(); }
