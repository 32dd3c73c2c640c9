#include "log/log_writer.h"

#include <memory>
#include <utility>

#include "config/paths.h"
#include "log/ensure_directory.h"
#include "log/log_line.h"
#include "log/start_thread.h"
#include "sys/file_system.h"
#include "sys/signal_safe.h"
#include "sys/thread_name.h"

namespace orvane {
namespace {

constexpr std::size_t kFileBufferSize = 64 * 1024;

bool sameMinute(const LocalTime& a, const LocalTime& b) {
  return sameDay(a, b) && a.hour == b.hour && a.minute == b.minute;
}

}  // namespace

LogWriter::LogWriter() : LogWriter(LogWriterOptions{}) {}

LogWriter::LogWriter(LogWriterOptions options) : options_(std::move(options)) {}

LogWriter::~LogWriter() {
  close();
  std::lock_guard<std::mutex> state(stateMutex_);
  if (writerThread_.joinable()) writerThread_.join();
}

std::string LogWriter::folder() const {
  std::lock_guard<std::mutex> state(stateMutex_);
  return folder_;
}

bool LogWriter::open(std::string_view appName, std::string_view baseDirectory) {
  std::lock_guard<std::mutex> state(stateMutex_);
  if (closingFlag_.load()) return false;
  if (appName_.empty()) {
    appName_ = std::string(appName);
    folder_ = withTrailingSeparator(std::string(baseDirectory)) + "log" + kPathSeparator +
              appName_ + "_log" + kPathSeparator;
    ensureDirectory(folder_);  // a failure shows when the file will not open
  }
  {
    std::lock_guard<std::mutex> file(fileMutex_);
    closeFile();
    if (!openDayFile(options_.clock())) return false;
  }
  if (!writerThread_.joinable()) {
    if (!startThread([this] { writerLoop(); }, &writerThread_)) {
      std::lock_guard<std::mutex> file(fileMutex_);
      closeFile();
      return false;
    }
  }
  std::lock_guard<std::mutex> queue(queueLock_);
  open_ = true;
  accepting_.store(true);
  return true;
}

void LogWriter::write(std::string_view category, std::string_view message) {
  if (!accepting_.load(std::memory_order_relaxed)) return;
  std::string line = formatLogLine(options_.clock(), category, message);
  {
    std::lock_guard<std::mutex> queue(queueLock_);
    if (!open_ || closing_) return;
    if (pendingLines_ >= options_.maxQueuedLines ||
        pendingBytes_ + line.size() > options_.maxQueuedBytes) {
      ++droppedSinceNote_;
      droppedTotal_.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    ++pendingLines_;
    pendingBytes_ += line.size();
    lineQueue_.push_back(std::move(line));
    queuedSerial_.fetch_add(1, std::memory_order_release);
  }
  wakeEvent_.set();
}

bool LogWriter::awaitWrittenThrough(std::chrono::milliseconds limit) const noexcept {
  // Only atomics, a monotonic clock, a short sleep and the thread's id: all
  // of it may run inside a signal handler.
  const long writer = writerTid_.load(std::memory_order_acquire);
  if (writer == 0 || writer == signal_safe::currentThreadId()) return false;
  const std::uint64_t target = queuedSerial_.load(std::memory_order_acquire);
  const std::int64_t start = signal_safe::monotonicNanoseconds();
  const std::int64_t limitNs = static_cast<std::int64_t>(limit.count()) * 1'000'000;
  for (;;) {
    if (writtenThrough_.load(std::memory_order_acquire) >= target) return true;
    if (signal_safe::monotonicNanoseconds() - start >= limitNs) return false;
    signal_safe::pauseOneMillisecond();
  }
}

bool LogWriter::close() {
  if (writerId_.load() == std::this_thread::get_id()) return false;  // would wait on itself
  std::lock_guard<std::mutex> state(stateMutex_);
  {
    std::lock_guard<std::mutex> queue(queueLock_);
    if (!open_ || closing_) return false;
    closing_ = true;
    accepting_.store(false);
    closingFlag_.store(true);
  }
  wakeEvent_.set();
  if (writerThread_.joinable()) writerThread_.join();  // it writes the whole queue first
  {
    std::lock_guard<std::mutex> file(fileMutex_);
    closeFile();
  }
  appName_.clear();
  folder_.clear();
  std::lock_guard<std::mutex> queue(queueLock_);
  lineQueue_.clear();
  pendingLines_ = 0;
  pendingBytes_ = 0;
  writtenThrough_.store(queuedSerial_.load());
  droppedSinceNote_ = 0;
  open_ = false;
  closing_ = false;
  closingFlag_.store(false);
  return true;
}

void LogWriter::writerLoop() {
  writerId_.store(std::this_thread::get_id());
  writerTid_.store(signal_safe::currentThreadId(), std::memory_order_release);
  nameCurrentThread("orvane-log");
  std::deque<std::string> batch;
  for (;;) {
    wakeEvent_.wait();
    bool closing = false;
    for (;;) {
      std::uint64_t dropped = 0;
      std::uint64_t through = 0;
      std::size_t bytes = 0;
      {
        std::lock_guard<std::mutex> queue(queueLock_);
        batch.swap(lineQueue_);
        dropped = std::exchange(droppedSinceNote_, 0);
        through = queuedSerial_.load(std::memory_order_relaxed);
        closing = closing_;
      }
      // Once closing, no line can be added: an empty take ends the drain.
      if (batch.empty() && dropped == 0) break;
      for (const std::string& line : batch) {
        writeLine(line);
        bytes += line.size();
      }
      if (dropped > 0) {
        writeLine(formatLogLine(options_.clock(), "日志",
                                "队列已满，丢弃 " + std::to_string(dropped) + " 行"));
      }
      // Through to the system before the next batch: what a crash handler
      // appends after this follows these lines, and none of them is lost.
      writeThrough();
      writtenThrough_.store(through, std::memory_order_release);
      {
        std::lock_guard<std::mutex> queue(queueLock_);
        pendingLines_ -= batch.size();
        pendingBytes_ -= bytes;
      }
      batch.clear();
    }
    if (closing) break;
  }
  writerTid_.store(0, std::memory_order_release);
  writerId_.store(std::thread::id());
}

void LogWriter::writeLine(const std::string& line) {
  // The date decides the file when the writer handles a line, so a line
  // stamped 23:59:59 and handled after midnight opens the new day's file.
  const LocalTime now = options_.clock();
  std::lock_guard<std::mutex> file(fileMutex_);
  if (logFile_ != nullptr && !sameDay(now, fileDate_)) {
    closeFile();
    openDayFile(now);
  } else if (logFile_ == nullptr && !(haveFailedOpen_ && sameMinute(now, failedOpenAt_))) {
    openDayFile(now);
  }
  if (logFile_ == nullptr) return;
  // A full disk fails the write; the line is lost, the next one tries again.
  if (std::fwrite(line.data(), 1, line.size(), logFile_) != line.size()) std::clearerr(logFile_);
}

void LogWriter::writeThrough() {
  std::lock_guard<std::mutex> file(fileMutex_);
  if (logFile_ != nullptr && std::fflush(logFile_) != 0) std::clearerr(logFile_);
}

bool LogWriter::openDayFile(const LocalTime& today) {
  fileDate_ = today;
  if (folder_.empty()) return false;
  // Append mode: created when missing, never truncated, always written at
  // the end; other programs may read it meanwhile.
  logFile_ = files::openForAppend(folder_ + dayFileName(today));
  if (logFile_ == nullptr) {
    haveFailedOpen_ = true;
    failedOpenAt_ = today;
    return false;
  }
  haveFailedOpen_ = false;
  std::setvbuf(logFile_, nullptr, _IOFBF, kFileBufferSize);
  return true;
}

void LogWriter::closeFile() {
  if (logFile_ == nullptr) return;
  std::fclose(logFile_);
  logFile_ = nullptr;
}

void LogWriter::purge() {
  if (closingFlag_.load()) return;
  const std::string logFolder = folder();
  if (logFolder.empty()) return;
  if (purged_.exchange(true)) return;

  const int month = options_.clock().month;
  const int previousMonth = month == 1 ? 12 : month - 1;
  for (const std::string& name : files::fileNamesIn(logFolder)) {
    if (closingFlag_.load()) return;
    if (!isDayFileName(name)) continue;  // only files this log wrote
    const int fileMonth = (name[4] - '0') * 10 + (name[5] - '0');
    if (fileMonth != month && fileMonth != previousMonth) files::removeFile(logFolder + name);
  }
}

LogWriter& appLog() {
  static LogWriter* const log = new LogWriter();
  return *log;
}

}  // namespace orvane
