/*
 * Holds the benchmarks' clocks and their two peer threads. A Responder reads request frames, from
 * 0x01 to 0x03, off its pty masters and writes back cached answer frames, at once or when a timer
 * falls due. A Line copies bytes between a pty master and a raw terminal, holding each byte until
 * its delivery time. Each start opens its descriptors and a wake pipe, then runs serve on a thread
 * that ppolls them until the nearest deadline. stop sets stopping_, writes to the wake pipe so
 * ppoll returns, joins the thread and only then closes the descriptors, so serve never touches a
 * closed one.
 */
#include "peers.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace bench {

int64_t nowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int64_t threadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A slack of 1 ns keeps ppoll from waking late on the default timer slack, which would stretch
// every delay and every paced byte.
void preciseTimers() { prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0); }

namespace {

// Writes all of `size` bytes to a non-blocking descriptor.
bool writeAll(int fd, const uint8_t* data, size_t size) {
  // EAGAIN, or a write of nothing, waits up to 100 ms for POLLOUT and then tries again, so a peer
  // that never drains keeps this looping; only an error other than EINTR or EAGAIN gives up.
  size_t done = 0;
  while (done < size) {
    ssize_t w = ::write(fd, data + done, size - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN) return false;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, 100);
  }
  return true;
}

// Waits on `fds` until `deadlineNs` (or without end when it is 0).
int waitUntil(pollfd* fds, nfds_t n, int64_t deadlineNs) {
  // A deadline already past clamps to a zero timeout, so ppoll only checks. With 1.5 ms left the
  // timespec is {0, 1500000}.
  if (deadlineNs == 0) return ::ppoll(fds, n, nullptr, nullptr);
  int64_t left = std::max<int64_t>(0, deadlineNs - nowNs());
  timespec ts{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
  return ::ppoll(fds, n, &ts, nullptr);
}

// Non-blocking, so wake never blocks on a full pipe; one byte is enough, because serve exits on
// stopping_ and never drains it.
bool openWakePipe(int fds[2]) { return pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0; }

void closeWakePipe(int fds[2]) {
  for (int i = 0; i < 2; ++i) {
    if (fds[i] >= 0) ::close(fds[i]);
    fds[i] = -1;
  }
}

void wake(int fd) {
  char c = 1;
  (void)!::write(fd, &c, 1);
}

}  // namespace

int openRawTerminal(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  pty::makeRaw(fd);
  tcflush(fd, TCIOFLUSH);
  return fd;
}

// ---- Responder ---------------------------------------------------------------

Responder::Responder(AnswerFor answerFor, int ptys) : answerFor_(std::move(answerFor)), answers_(256 * 256) {
  // One slot for each sequence and command pair, 256 × 256.
  for (int i = 0; i < ptys; ++i) ptys_.push_back(std::make_unique<Pty>());
}

bool Responder::start() {
  for (auto& p : ptys_)
    if (!p->open({/*holdSlave=*/true, /*slaveVmin=*/0, /*nonblockingMaster=*/true})) return false;
  if (!openWakePipe(wake_)) return false;
  stopping_ = false;
  thread_ = std::thread([this] { serve(); });
  return true;
}

void Responder::stop() {
  // joinable makes stop safe before start or a second time; stopping_ is set before the wake so
  // the woken thread sees it.
  if (thread_.joinable()) {
    stopping_ = true;
    wake(wake_[1]);
    thread_.join();
  }
  closeWakePipe(wake_);
  for (auto& p : ptys_) p->close();
}

const std::vector<uint8_t>& Responder::answer(uint8_t seq, uint8_t command) {
  // Sequence 0x21 with command 0x4A uses slot 33 × 256 + 74 = 8522. An empty answer is not cached
  // and is built again on each call.
  std::vector<uint8_t>& a = answers_[seq * 256u + command];
  if (a.empty()) a = answerFor_(seq, command);
  return a;
}

// Bytes read from one pty: each complete request frame is answered at once
// or scheduled, unless the responder is silent.
void Responder::take(int fd, const uint8_t* bytes, ssize_t count, Pending& p, int64_t now) {
  for (ssize_t k = 0; k < count; ++k) {
    // A 0x01 starts the frame over and drops any partial one; a run of more than 1024 bytes
    // without a 0x03 is dropped too, so noise cannot grow the buffer.
    if (bytes[k] == 0x01 || p.frame.size() > 1024) p.frame.clear();
    p.frame.push_back(bytes[k]);
    if (bytes[k] != 0x03) continue;
    // A 0x03 closes a frame, which counts only if it began with 0x01 and holds at least four
    // bytes, with the sequence at [2] and the command at [3].
    const bool whole = p.frame.size() >= 4 && p.frame[0] == 0x01;
    const uint8_t seq = whole ? p.frame[2] : 0, command = whole ? p.frame[3] : 0;
    p.frame.clear();
    if (!whole) continue;
    ++frames_;
    // Frames are counted even when silent. A resend of the awaited sequence leaves the timer
    // alone; a new sequence while waiting replaces the pending one, whose answer is never sent.
    if (silent_ || (p.waiting && seq == p.seq)) continue;
    const int delay = delayMs_;
    // Read once, so that a setDelay from another thread cannot change the value between the test
    // and its use.
    if (delay == 0) {
      const auto& a = answer(seq, command);
      writeAll(fd, a.data(), a.size());
      continue;
    }
    p.waiting = true;
    p.seq = seq;
    p.command = command;
    // A delay of 300 ms with SYN every 50 ms answers at now + 300 ms and sends SYN at +50, +100
    // and so on.
    p.answerAt = now + static_cast<int64_t>(delay) * 1000000;
    p.synEvery = static_cast<int64_t>(synEveryMs_) * 1000000;
    p.synAt = now + p.synEvery;
  }
}

void Responder::serve() {
  preciseTimers();
  const size_t n = ptys_.size();
  std::vector<Pending> pending(n);
  std::vector<pollfd> fds(n + 1);
  uint8_t buf[4096];
  static const uint8_t kSynByte = 0x16;
  while (!stopping_) {
    int64_t deadline = 0;
    for (const Pending& p : pending) {
      if (!p.waiting) continue;
      // The earliest timer of any pending pty; 0 means none, and ppoll waits only for bytes or the
      // wake.
      int64_t next = p.synEvery ? std::min(p.answerAt, p.synAt) : p.answerAt;
      if (deadline == 0 || next < deadline) deadline = next;
    }
    for (size_t i = 0; i < n; ++i) fds[i] = {ptys_[i]->master(), POLLIN, 0};
    fds[n] = {wake_[0], POLLIN, 0};
    int r = waitUntil(fds.data(), fds.size(), deadline);
    if (r < 0 && errno != EINTR) break;
    if (stopping_) break;
    const int64_t now = nowNs();
    for (size_t i = 0; i < n; ++i) {
      Pending& p = pending[i];
      // A read that returns 0 or -1 passes a count that takes nothing.
      if (fds[i].revents & POLLIN) take(fds[i].fd, buf, ::read(fds[i].fd, buf, sizeof buf), p, now);
      if (!p.waiting) continue;
      // SYN only before the answer is due. The loop moves synAt past now, so a late wake sends one
      // SYN, not a burst.
      if (p.synEvery && now >= p.synAt && p.synAt < p.answerAt) {
        writeAll(fds[i].fd, &kSynByte, 1);
        while (p.synAt <= now) p.synAt += p.synEvery;
      }
      // The answer is sent once; waiting is cleared and the timers stop.
      if (now >= p.answerAt) {
        const auto& a = answer(p.seq, p.command);
        writeAll(fds[i].fd, a.data(), a.size());
        p.waiting = false;
      }
    }
  }
}

// ---- Line --------------------------------------------------------------------

Line::Line(std::string farPath, uint32_t baud, bool paceOut, bool paceIn)
    : farPath_(std::move(farPath)), baud_(baud), paceOut_(paceOut), paceIn_(paceIn) {}

bool Line::start() {
  if (!near_.open({/*holdSlave=*/true, /*slaveVmin=*/0, /*nonblockingMaster=*/true})) return false;
  far_ = openRawTerminal(farPath_);
  if (far_ < 0 || !openWakePipe(wake_)) return false;
  stopping_ = false;
  thread_ = std::thread([this] { serve(); });
  return true;
}

void Line::stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    wake(wake_[1]);
    thread_.join();
  }
  closeWakePipe(wake_);
  if (far_ >= 0) ::close(far_);
  far_ = -1;
  near_.close();
}

bool Line::pump(Direction& d, std::atomic<uint64_t>& counter) {
  uint8_t buf[4096];
  ssize_t got = ::read(d.from, buf, sizeof buf);
  // A read of nothing, EAGAIN, EINTR and EIO (a pty master reads EIO while its slave is closed)
  // count as success; any other error answers false.
  if (got <= 0) return got == 0 || errno == EAGAIN || errno == EINTR || errno == EIO;
  counter += static_cast<uint64_t>(got);
  const int64_t now = nowNs();
  // Ten bits a byte in integer nanoseconds: at 9600 baud, 10e9 / 9600 = 1041666 ns.
  const int64_t byteNs = 10LL * 1000000000 / baud_;
  for (ssize_t i = 0; i < got; ++i) {
    int64_t at = now;
    if (d.paced) {
      // Each byte is due one byte time after the later of now and the previous byte's end. Three
      // bytes read at once on an idle line at 9600 baud fall due at +1.04, +2.08 and +3.13 ms.
      at = std::max(now, d.lineFreeNs) + byteNs;
      d.lineFreeNs = at;
    }
    d.queue.emplace_back(buf[i], at);
  }
  return true;
}

bool Line::deliver(Direction& d, int64_t now) {
  uint8_t out[4096];
  size_t n = 0;
  // Only bytes already due, at most 4096 a pass; the rest waits for the next deadline.
  while (!d.queue.empty() && d.queue.front().second <= now && n < sizeof out) {
    out[n++] = d.queue.front().first;
    d.queue.pop_front();
  }
  return n == 0 || writeAll(d.to, out, n);
}

void Line::serve() {
  preciseTimers();
  sched_param priority{};
  priority.sched_priority = 10;
  // SCHED_FIFO usually needs privilege; on failure the thread keeps normal scheduling, and
  // realtime_ records which one it got.
  realtime_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
  Direction out, in;
  out.from = near_.master();
  out.to = far_;
  out.paced = paceOut_;
  in.from = far_;
  in.to = near_.master();
  in.paced = paceIn_;
  while (!stopping_) {
    int64_t deadline = 0;
    for (const Direction* d : {&out, &in}) {
      if (d->queue.empty()) continue;
      int64_t next = d->queue.front().second;
      if (deadline == 0 || next < deadline) deadline = next;
    }
    pollfd fds[3] = {{out.from, POLLIN, 0}, {in.from, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int r = waitUntil(fds, 3, deadline);
    if (r < 0 && errno != EINTR) break;
    if (stopping_) break;
    // An end that hung up without bytes behind it: the line is gone.
    const short dead = POLLHUP | POLLERR | POLLNVAL;
    // A hang-up with bytes still readable is read first; the loop ends only once an end is dead
    // with nothing left to read.
    if (((fds[0].revents & dead) && !(fds[0].revents & POLLIN)) ||
        ((fds[1].revents & dead) && !(fds[1].revents & POLLIN)))
      break;
    if (fds[0].revents & POLLIN) pump(out, bytesOut_);
    if (fds[1].revents & POLLIN) pump(in, bytesIn_);
    const int64_t now = nowNs();
    // Due bytes go out on every wake, whether bytes arrived or a deadline passed.
    deliver(out, now);
    deliver(in, now);
  }
}

}  // namespace bench
