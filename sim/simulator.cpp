/*
 * Runs a simulated fiscal printer on the master end of a pseudo-terminal. start() opens the pair
 * and a wake pipe, then launches serve() on its own thread; serve() polls the master, decodes
 * incoming bytes into frames and passes each good request to handle(). handle() calls admit() to
 * log the request and settle its faults, then answerFor() to build the answer from the model or
 * from memory. It then sends SYNs while the printer is busy and hands the answer to deliver(),
 * which applies delivery faults before sendBytes() writes it. mutex_ guards the model, logs,
 * faults and remembered answers, and it is released before any waiting or writing. stop() wakes
 * the thread through the pipe and joins it before closing the descriptors it uses.
 */
#include "sim/simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace datecs_sim {

namespace {

using Clock = std::chrono::steady_clock;

// A partial request left this long without its next byte is dropped.
constexpr int kInterByteTimeoutMs = 500;

}  // namespace

// Each field is one letter repeated, field i taking 'A' + i % 26, so fields 0 and 26 both hold
// 'A's. A negative fieldLength gives empty fields.
std::vector<uint8_t> hostileAnswer(uint8_t seq, uint8_t command, int fields, int fieldLength, bool strayBytes,
                                   const Status& status) {
  std::vector<std::string> f;
  for (int i = 0; i < fields; ++i) {
    std::string text(static_cast<size_t>(fieldLength > 0 ? fieldLength : 0), static_cast<char>('A' + i % 26));
    f.push_back(text);
  }
  // The explicit length 6 keeps the embedded NUL and the bytes after it in the field.
  if (strayBytes) f.push_back(std::string("X\x04Y\0Z\x04", 6));
  return encodeAnswer(seq, command, "0000", f, status);
}

// printer_ is built from options_.serial, which works only because options_ is declared before
// printer_ and is therefore initialised first.
Simulator::Simulator(Options options) : options_(std::move(options)), printer_(options_.serial) {
  printer_.setInstant(options_.instant);
  printer_.setDefaultCode(options_.defaultCode);
  if (options_.onTape) printer_.setTapeSink(options_.onTape);
  unreliable_ = options_.unreliable;
  random_.seed(unreliable_.seed);
  // Preloads the memory that answerFor() checks. For example, with rememberSeq 0x25, a first frame
  // with sequence 0x25 gets the stored "0000" answer instead of being run.
  if (options_.rememberSeq >= 0x20 && options_.rememberSeq <= 0x7E) {
    remember(static_cast<uint8_t>(options_.rememberSeq),
             encodeAnswer(static_cast<uint8_t>(options_.rememberSeq), options_.rememberCommand, "0000", {},
                          printer_.status()));
  }
}

Simulator::~Simulator() { stop(); }

bool Simulator::start() {
  if (running_) return true;
  // The slave is held raw (a read waits for a byte) so the master never
  // reads end-of-file while the host has the port closed.
  if (!line_.open({/*holdSlave=*/true, /*slaveVmin=*/1, /*nonblockingMaster=*/true})) return false;
  slavePath_ = line_.slavePath();
  // The pipe lets stop() interrupt the poll() and ppoll() waits of the serving thread. It is
  // non-blocking so that writing the wake byte never stalls stop().
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    hangup();
    return false;
  }
  if (!options_.link.empty()) {
    ::unlink(options_.link.c_str());
    if (::symlink(slavePath_.c_str(), options_.link.c_str()) != 0) {
      // A missing link is not fatal: the slave path is still printed.
    }
  }
  stopping_ = false;
  running_ = true;
  thread_ = std::thread([this] { serve(); });
  return true;
}

void Simulator::stop() {
  if (!running_ && !thread_.joinable()) return;
  // stopping_ is set before the wake byte is written, so the woken thread sees it and leaves its
  // loop.
  stopping_ = true;
  if (wake_[1] >= 0) {
    char c = 1;
    (void)!::write(wake_[1], &c, 1);
  }
  // Joining before closing the line and the pipe keeps the serving thread from touching
  // descriptors that are already closed.
  if (thread_.joinable()) thread_.join();
  line_.close();
  for (int& fd : wake_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  if (!options_.link.empty()) ::unlink(options_.link.c_str());
  running_ = false;
}

std::string Simulator::slavePath() const { return slavePath_; }

std::vector<Request> Simulator::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void Simulator::clearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

std::vector<std::string> Simulator::tape() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return printer_.tape();
}

void Simulator::inject(const Fault& fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back(fault);
}

void Simulator::setErrorFor(uint8_t command, const std::string& code) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& e : errorFor_) {
    if (e.first == command) {
      e.second = code;
      return;
    }
  }
  errorFor_.emplace_back(command, code);
}

void Simulator::clearFaults() {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.clear();
  errorFor_.clear();
}

void Simulator::setBusyMs(uint8_t command, int ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  printer_.setBusyMs(command, ms);
}

PrinterState Simulator::state() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return printer_.state();
}

Status Simulator::status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return printer_.status();
}

bool Simulator::article(uint32_t code, Article& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return printer_.article(code, out);
}

void Simulator::withPrinter(const std::function<void(Printer&)>& fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  fn(printer_);
}

bool Simulator::pauseUs(int64_t us) {
  // The wake byte is never read back, so after stop() every pause returns at once.
  if (us <= 0) return !stopping_;
  // For example, 1500000 µs gives 1 s and 500000000 ns. The wait is on the wake pipe, so a write
  // by stop() ends it early.
  timespec ts{static_cast<time_t>(us / 1000000), static_cast<long>((us % 1000000) * 1000)};
  pollfd p{wake_[0], POLLIN, 0};
  ppoll(&p, 1, &ts, nullptr);
  return !stopping_;
}

bool Simulator::sendBytes(const uint8_t* bytes, size_t count) {
  if (line_.master() < 0) return false;
  const uint32_t baud = options_.baud;
  // Paced in chunks of about 5 ms of line time, against an absolute clock so
  // that sleeping overheads do not add up.
  size_t chunk = baud ? std::max<size_t>(1, baud / 10 / 200) : count;
  auto t0 = Clock::now();
  size_t sent = 0;
  while (sent < count) {
    size_t n = std::min(chunk, count - sent);
    size_t done = 0;
    while (done < n) {
      ssize_t w = ::write(line_.master(), bytes + sent + done, n - done);
      if (w > 0) {
        done += static_cast<size_t>(w);
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && errno != EAGAIN) return false;
      // The master is non-blocking, so on EAGAIN this waits up to 100 ms for room or for the wake
      // pipe. stopping_ is then checked, so a full buffer cannot hold stop() up.
      pollfd p[2] = {{line_.master(), POLLOUT, 0}, {wake_[0], POLLIN, 0}};
      ::poll(p, 2, 100);
      if (stopping_) return false;
    }
    sent += n;
    bytesSent_ += n;
    if (baud) {
      // Due times count from t0 at 10 bits per byte: after 4 bytes at 9600 baud, 4 * 10 * 1000000
      // / 9600 = 4166 µs. A negative wait when running behind skips the pause.
      auto due = t0 + std::chrono::microseconds(static_cast<int64_t>(sent) * 10 * 1000000 / baud);
      auto wait = std::chrono::duration_cast<std::chrono::microseconds>(due - Clock::now()).count();
      if (!pauseUs(wait)) return false;
    }
  }
  return true;
}

// Takes at most one fault of each kind, in injection order; a fault for command 0 matches any
// command. A positive count is spent by one per take, and the fault is erased at zero, so count 2
// serves two requests. A count of 0 or less is never used up. The caller holds the lock.
std::vector<Fault> Simulator::takeFaults(uint8_t command) {
  std::vector<Fault> taken;
  for (size_t i = 0; i < faults_.size();) {
    Fault& f = faults_[i];
    bool kindTaken = false;
    for (const Fault& t : taken) kindTaken = kindTaken || t.kind == f.kind;
    // A FlipRequest acts on the bytes before they are decoded, not here.
    if (kindTaken || f.kind == Fault::FlipRequest || (f.command != 0 && f.command != command)) {
      ++i;
      continue;
    }
    taken.push_back(f);
    if (f.count > 0 && --f.count == 0) {
      faults_.erase(faults_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  return taken;
}

void Simulator::hangup() { line_.close(); }

uint8_t clockSequenceByte(int64_t seconds) {
  // Maps seconds onto the 95 values 0x20 to 0x7E. For example, 100 seconds gives 100 % 95 = 5,
  // which is 0x25.
  return static_cast<uint8_t>(static_cast<uint32_t>(seconds) % 95u + 0x20u);
}

Unreliable Unreliable::everyFault(double percent, uint32_t seed, int delayMs) {
  Unreliable u;
  u.seed = seed;
  // corruptIncoming() draws flipRequest and drawFaults() draws the rest, all with this same
  // chance.
  u.flipRequest = u.flipAnswer = u.dropRequest = u.dropAnswer = u.nak = u.delay = u.garbage = u.stale = percent;
  u.delayMs = delayMs;
  return u;
}

void Simulator::setUnreliable(const Unreliable& line) {
  std::lock_guard<std::mutex> lock(mutex_);
  unreliable_ = line;
  // Reseeding restarts the draws, so the same settings give the same faults from here on.
  random_.seed(line.seed);
}

void Simulator::setNoise(const Noise& noise) {
  std::lock_guard<std::mutex> lock(mutex_);
  noise_ = noise;
}

// Works on a copy of noise_, so sendBytes() runs without mutex_. Returns the milliseconds until
// the next burst plus one, or 100 when there is no noise.
int Simulator::talk(Clock::time_point& next) {
  Noise noise;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    noise = noise_;
  }
  if (noise.kind == Noise::None) return 100;
  const auto now = Clock::now();
  if (now >= next) {
    static const char kLine[] = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    uint8_t bytes[sizeof kLine];
    // Random noise comes from noiseRandom_, kept apart from random_ so that noise does not shift
    // the fault draws.
    size_t count = 16;
    if (noise.kind == Noise::NmeaLines) {
      count = sizeof kLine - 1;
      std::memcpy(bytes, kLine, count);
    } else {
      for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(noiseRandom_());
    }
    sendBytes(bytes, count);
    // everyMs is raised to at least 1, so a zero or negative interval cannot send on every poll.
    next = now + std::chrono::milliseconds(std::max(1, noise.everyMs));
  }
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()) + 1;
}

uint64_t Simulator::injected(Fault::Kind kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return kind >= 0 && kind < Fault::kKinds ? injected_[kind] : 0;
}

void Simulator::remember(uint8_t seq, const std::vector<uint8_t>& answer) {
  // Keeps exactly the last two answers, the older one for a Stale fault. The first call leaves
  // earlierAnswer_ empty.
  if (haveLast_) earlierAnswer_ = lastAnswer_;
  haveLast_ = true;
  lastSeq_ = seq;
  lastAnswer_ = answer;
}

namespace {

// Flips one bit of `bytes`: bit b of byte i for 8 * i + b, taken modulo the
// size; a negative bit is one in the middle.
void flipBit(uint8_t* bytes, size_t count, int bit) {
  if (count == 0) return;
  // With count 10, bit -1 gives 10 / 2 * 8 + 3 = 43, which is bit 3 of byte 5. Bit 100 gives 100 %
  // 80 = 20, which is bit 4 of byte 2.
  const size_t at = bit < 0 ? count / 2 * 8 + 3 : static_cast<size_t>(bit) % (count * 8);
  bytes[at / 8] ^= static_cast<uint8_t>(1u << (at % 8));
}

const Fault* findKind(const std::vector<Fault>& faults, Fault::Kind kind) {
  for (const Fault& f : faults)
    if (f.kind == kind) return &f;
  return nullptr;
}

}  // namespace

// Adds the faults the unreliable line draws for one frame. Under the lock.
void Simulator::drawFaults(std::vector<Fault>& faults) {
  // FlipRequest is drawn before decoding, in corruptIncoming(). The kinds not listed here are only
  // ever injected.
  const std::pair<Fault::Kind, double> chances[] = {
      {Fault::DropRequest, unreliable_.dropRequest},
      {Fault::Nak, unreliable_.nak},
      {Fault::DropAnswer, unreliable_.dropAnswer},
      {Fault::FlipAnswer, unreliable_.flipAnswer},
      {Fault::Delay, unreliable_.delay},
      {Fault::JunkBefore, unreliable_.garbage},
      {Fault::Stale, unreliable_.stale},
  };
  std::uniform_real_distribution<double> percent(0.0, 100.0);
  for (const auto& [kind, chance] : chances) {
    // A kind already present from an injected fault is not drawn again. Every draw consumes
    // random_, so the order of this table fixes the sequence.
    if (chance <= 0 || percent(random_) >= chance || findKind(faults, kind)) continue;
    Fault f(kind);
    f.delayMs = unreliable_.delayMs;
    f.bit = static_cast<int>(random_() % 4096);
    faults.push_back(f);
  }
}

// A bit flipped in a frame on its way in: an injected FlipRequest, or one
// the unreliable line draws for a read that holds a frame's start.
void Simulator::corruptIncoming(uint8_t* bytes, size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only a read that holds kStart is touched. The command is the byte three past the start, or 0
  // when the read ends first, in which case only faults for any command match.
  const uint8_t* start = std::find(bytes, bytes + count, kStart);
  if (start == bytes + count) return;
  const uint8_t command = start + 3 < bytes + count ? start[3] : 0;
  for (size_t i = 0; i < faults_.size(); ++i) {
    Fault& f = faults_[i];
    if (f.kind != Fault::FlipRequest || (f.command != 0 && f.command != command)) continue;
    flipBit(bytes, count, f.bit);
    ++injected_[Fault::FlipRequest];
    // At most one injected flip applies per read, and when one does the random flip is skipped.
    if (f.count > 0 && --f.count == 0) faults_.erase(faults_.begin() + static_cast<long>(i));
    return;
  }
  std::uniform_real_distribution<double> percent(0.0, 100.0);
  if (unreliable_.flipRequest > 0 && percent(random_) < unreliable_.flipRequest) {
    // count is at least 1 here because kStart was found, so the modulo is never by zero.
    flipBit(bytes, count, static_cast<int>(random_() % (count * 8)));
    ++injected_[Fault::FlipRequest];
  }
}

// Logs the request and settles the faults it meets; false when it gets no
// answer at all. Under the lock.
bool Simulator::admit(const Request& request, std::vector<Fault>& faults) {
  if (noise_.kind != Noise::None) return false;  // no printer on the line
  // A repeat matches the last logged request in sequence byte, command and data, which is the
  // shape of a host resend.
  const bool repeat = !requests_.empty() && requests_.back().seq == request.seq &&
                      requests_.back().command == request.command && requests_.back().data == request.data;
  if (repeat)
    ++repeats_;
  else
    requests_.push_back(request);
  // A resend of the silenced frame stays unanswered; any other frame lifts the silence.
  if (silenced_ && repeat) return false;
  silenced_ = false;
  faults = takeFaults(request.command);
  drawFaults(faults);
  // Faults are counted before the checks below, so a fault counts as taken even when another one
  // ends the exchange.
  for (const Fault& f : faults) ++injected_[f.kind];
  if (findKind(faults, Fault::Hangup)) {
    hangup();
    return false;
  }
  if (findKind(faults, Fault::Silence)) {
    silenced_ = true;
    return false;
  }
  return !findKind(faults, Fault::DropRequest);
}

// The printer's answer: a NAK, a forced answer, a repeat from memory, or the
// command run on the model. Under the lock.
std::vector<uint8_t> Simulator::answerFor(const Request& request, const std::vector<Fault>& faults, int& busyMs) {
  std::string persistent;
  for (const auto& e : errorFor_)
    if (e.first == request.command || e.first == 0) persistent = e.second;
  auto errorAnswer = [&](const std::string& code) {
    printer_.noteAnswerCode(code);
    remember(request.seq, encodeAnswer(request.seq, request.command, code, {}, printer_.status()));
    return lastAnswer_;
  };
  // The checks run in this order: NAK, oversized, injected error, repeat from memory, persistent
  // error, then the model. NAK and oversized answers do not pass through remember().
  if (findKind(faults, Fault::Nak)) return {kNak};
  if (const Fault* f = findKind(faults, Fault::Oversized)) {
    return !f->bytes.empty() ? f->bytes
                             : hostileAnswer(request.seq, request.command, f->fields, f->fieldLength, f->strayBytes,
                                             printer_.status());
  }
  if (const Fault* f = findKind(faults, Fault::ErrorCode)) return errorAnswer(f->errorCode);
  // Only the sequence byte is compared, so a different command that reuses the last sequence byte
  // also gets the stored answer.
  if (haveLast_ && request.seq == lastSeq_) return lastAnswer_;  // a repeat: the same answer, not a second run
  if (!persistent.empty()) return errorAnswer(persistent);
  // Only this path runs the model and sets busyMs, so error and repeated answers come back without
  // SYNs.
  Outcome o = printer_.execute(request.command, request.data);
  busyMs = o.busyMs;
  remember(request.seq, encodeAnswer(request.seq, request.command, o.code, o.fields, printer_.status()));
  return lastAnswer_;
}

void Simulator::handle(const Request& request) {
  std::vector<uint8_t> answer;
  std::vector<uint8_t> stale;
  std::vector<Fault> faults;
  int busyMs = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!admit(request, faults)) return;
    answer = answerFor(request, faults, busyMs);
    if (findKind(faults, Fault::Stale)) {
      // The sequence byte before 0x20 wraps to 0x7E, staying within 0x20 to 0x7E.
      const uint8_t earlier = static_cast<uint8_t>(request.seq == 0x20 ? 0x7E : request.seq - 1);
      // With no earlier answer, or one equal to the answer about to be sent, a "0000" answer under
      // the preceding sequence byte is built instead.
      stale = !earlierAnswer_.empty() && earlierAnswer_ != answer
                  ? earlierAnswer_
                  : encodeAnswer(earlier, request.command, "0000", {}, printer_.status());
    }
  }
  // The printer works: a SYN every interval until the work is done.
  if (busyMs > 0) {
    auto t0 = Clock::now();
    const int step = options_.synIntervalMs > 0 ? options_.synIntervalMs : 60;
    // With busyMs 200 and a 60 ms step, SYNs go at 60, 120 and 180 ms, then the wait runs to 200
    // ms. All times count from t0, so slow writes do not stretch the total.
    for (int at = step; at < busyMs; at += step) {
      auto wait =
          std::chrono::duration_cast<std::chrono::microseconds>(t0 + std::chrono::milliseconds(at) - Clock::now())
              .count();
      if (!pauseUs(wait) || !sendBytes(&kSyn, 1)) return;
    }
    auto wait =
        std::chrono::duration_cast<std::chrono::microseconds>(t0 + std::chrono::milliseconds(busyMs) - Clock::now())
            .count();
    if (!pauseUs(wait)) return;
  }
  // The model has already run and the answer is remembered, so the host's resend gets the same
  // answer from memory.
  if (findKind(faults, Fault::DropAnswer)) return;
  if (!stale.empty() && !sendBytes(stale.data(), stale.size())) return;
  // answer is this function's own copy, so the flip never reaches the remembered answer that a
  // resend receives.
  if (const Fault* flip = findKind(faults, Fault::FlipAnswer)) flipBit(answer.data(), answer.size(), flip->bit);
  deliver(answer, faults);
}

void Simulator::deliver(const std::vector<uint8_t>& answer, const std::vector<Fault>& faults) {
  // Delays and SYN storms run in list order, before any junk; each JunkBefore then sends its bytes
  // ahead of the answer.
  const Fault* split = nullptr;
  for (const Fault& f : faults) {
    switch (f.kind) {
      case Fault::Delay:
        if (!pauseUs(static_cast<int64_t>(f.delayMs) * 1000)) return;
        break;
      case Fault::SynStorm: {
        auto end = Clock::now() + std::chrono::milliseconds(f.delayMs);
        std::vector<uint8_t> syns(16, kSyn);
        while (Clock::now() < end) {
          if (!sendBytes(syns.data(), syns.size()) || !pauseUs(1000)) return;
        }
        break;
      }
      case Fault::Split: split = &f; break;
      default: break;
    }
  }
  for (const Fault& f : faults) {
    if (f.kind != Fault::JunkBefore) continue;
    static const uint8_t junk[] = {0xFF, 0x00, 'j', 'u', 'n', 'k', 0x03};
    if (!f.bytes.empty()) {
      if (!sendBytes(f.bytes.data(), f.bytes.size())) return;
    } else if (!sendBytes(junk, sizeof junk)) {
      return;
    }
  }
  if (split && answer.size() > 1) {
    // Pieces end at size * (i + 1) / pieces, so a 10-byte answer in 3 pieces goes as bytes 0-2,
    // 3-5 and 6-9. The piece count is capped at the answer size.
    size_t pieces = static_cast<size_t>(split->pieces > 1 ? split->pieces : 2);
    if (pieces > answer.size()) pieces = answer.size();
    int gap = split->delayMs > 0 ? split->delayMs : 30;
    size_t at = 0;
    for (size_t i = 0; i < pieces; ++i) {
      size_t end = (i + 1 == pieces) ? answer.size() : answer.size() * (i + 1) / pieces;
      if (i > 0 && !pauseUs(static_cast<int64_t>(gap) * 1000)) return;
      if (!sendBytes(answer.data() + at, end - at)) return;
      at = end;
    }
    return;
  }
  sendBytes(answer.data(), answer.size());
}

void Simulator::serve() {
  FrameDecoder decoder;
  std::vector<FrameDecoder::Event> events;
  uint8_t buf[4096];
  auto lastByte = Clock::now();
  auto nextNoise = Clock::now();
  while (!stopping_ && line_.master() >= 0) {
    const int waitMs = std::min(100, talk(nextNoise));
    pollfd p[2] = {{line_.master(), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int r = ::poll(p, 2, waitMs);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Activity on the wake pipe means stop() was called.
    if (p[1].revents) break;
    // A partial frame with no byte for over 500 ms is dropped, so the next start byte begins a
    // fresh frame.
    if (r == 0 || !(p[0].revents & POLLIN)) {
      if (decoder.midFrame() && Clock::now() - lastByte > std::chrono::milliseconds(kInterByteTimeoutMs))
        decoder.reset();
      // Without a pause, a hung-up master would make poll() return at once and the loop would
      // spin.
      if (p[0].revents & (POLLHUP | POLLERR)) pauseUs(20000);
      continue;
    }
    ssize_t n = ::read(line_.master(), buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      pauseUs(20000);  // no slave open at the moment
      continue;
    }
    lastByte = Clock::now();
    bytesReceived_ += static_cast<uint64_t>(n);
    events.clear();
    // The flip happens before decoding, so the decoder may reject the frame and answer it with a
    // NAK.
    corruptIncoming(buf, static_cast<size_t>(n));
    decoder.feed(buf, static_cast<size_t>(n), events);
    for (const auto& ev : events) {
      if (ev.bad) {
        ++badFrames_;
        // A bad frame never reaches admit(), so it is neither logged nor matched against faults.
        sendBytes(&kNak, 1);
      } else {
        handle(ev.request);
      }
      // Once a Hangup has closed the master or stop() was called, the remaining frames of this
      // read are left unhandled.
      if (line_.master() < 0 || stopping_) break;
    }
  }
}

}  // namespace datecs_sim
