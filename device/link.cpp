#include "device/link.h"

#include <algorithm>

#include "device/frame.h"

namespace ostrel {

namespace {

// SYN bytes in a row that show a printer at work even on a noisy line: a
// busy printer sends nothing else, and noise holds such a run about once in
// sixteen million bytes.
constexpr uint32_t kSynRunOverNoise = 3;

// One request from its first write to its answer or the time-out state.
//
// What counts is the printer's sign of life: a SYN, a NAK, a whole frame,
// and the bytes of a frame in progress. The resend timer and the silence
// limit run from the last of them; bytes that belong to no frame (noise) do
// not restart them. A printer shows life for certain with a SYN, a NAK, a
// whole frame or a frame of our sequence; until it does, the exchange ends
// once the first write and every resend have had their interval of quiet
// (the dead-printer bound), and after that the silence limit runs from the
// last sign. Noise makes the line noisy: until a whole frame or a run of SYN
// comes, nothing else counts (random bytes hold SYN, NAK and 0x01 too), and
// the exchange ends at the latest one dead-printer bound after the noise
// began.
class Exchange {
 public:
  Exchange(SerialPort& port, Clock& clock, const Timings& timings, frame::AnswerReader& reader, const uint8_t* request,
           size_t size, bool anyCommand)
      : port_(port),
        clock_(clock),
        timings_(timings),
        reader_(reader),
        request_(request),
        size_(size),
        anyCommand_(anyCommand) {}

  // Writes the request and reads until the answer is in the reader (true)
  // or the exchange ends without one (false).
  bool run();

 private:
  enum class Turn { Wait, Answered, Dead };

  bool send();
  Turn take(const uint8_t* piece, size_t size);
  void note(uint32_t synsBefore, uint32_t noiseBefore);
  uint64_t deadline() const;

  SerialPort& port_;
  Clock& clock_;
  const Timings& timings_;
  frame::AnswerReader& reader_;
  const uint8_t* request_;
  size_t size_;
  int resends_ = -1;         // the first write is not a resend
  uint64_t firstWrite_ = 0;  // when the first write began
  uint64_t deadBound_ = 0;   // how long a printer that shows no life is given
  uint64_t lastSend_ = 0;    // when the last write had left the port
  uint64_t lastSign_ = 0;    // the last sign of life, 0 before any
  uint64_t noiseFrom_ = 0;   // when the line became noisy
  bool alive_ = false;       // the printer has shown life for certain
  bool noisy_ = false;
  bool anyCommand_;
};

// A frame in progress is kept across a resend: its rest may still come, and
// if it never does, the repeat's bytes spoil it and a further resend follows.
bool Exchange::send() {
  const bool midFrame = reader_.state() == frame::AnswerReader::State::NeedMore && reader_.frameLength() > 0;
  if (!midFrame) reader_.reset();
  ++resends_;
  if (!port_.writeAll(request_, size_)) return false;
  lastSend_ = clock_.monotonicMs();
  return true;
}

// Weighs what the reader has just read (since it had `synsBefore` SYN and
// `noiseBefore` noise bytes).
void Exchange::note(uint32_t synsBefore, uint32_t noiseBefore) {
  const uint64_t now = clock_.monotonicMs();
  const auto state = reader_.state();
  const bool wholeFrame = state == frame::AnswerReader::State::Frame && reader_.whole();
  if (reader_.noiseCount() != noiseBefore && !noisy_) {
    noisy_ = true;
    noiseFrom_ = now;
  }
  if (wholeFrame || reader_.synRun() >= kSynRunOverNoise) noisy_ = false;
  if (noisy_) return;
  // A frame counts from its 0x01; it is ours once its sequence byte is.
  const size_t length = reader_.frameLength();
  const bool inFrame = length > 0 && length <= frame::AnswerReader::kCapacity;
  const bool ours = inFrame && length > 2 && reader_.sequence() == request_[2];
  const bool signal = reader_.synCount() != synsBefore || state == frame::AnswerReader::State::Nak;
  if (signal || wholeFrame || inFrame) lastSign_ = now;
  if (signal || wholeFrame || ours) alive_ = true;
}

uint64_t Exchange::deadline() const {
  uint64_t end = alive_ ? lastSign_ + timings_.silenceLimitMs : firstWrite_ + deadBound_;
  if (noisy_) end = std::min(end, noiseFrom_ + deadBound_);
  return end;
}

// Judges every frame and NAK in the piece. Frames of another sequence are
// dropped; a NAK or a spoiled frame of ours sends the request again, and
// the rest of the piece may still hold the answer.
Exchange::Turn Exchange::take(const uint8_t* piece, size_t size) {
  const uint8_t sequence = request_[2];
  const uint8_t command = request_[3];
  size_t at = 0;
  while (at < size) {
    const uint32_t syns = reader_.synCount();
    const uint32_t noise = reader_.noiseCount();
    at += reader_.feed(piece + at, size - at);
    note(syns, noise);
    const auto state = reader_.state();
    if (state == frame::AnswerReader::State::NeedMore) break;
    if (state == frame::AnswerReader::State::Frame && reader_.sequence() != sequence) {
      reader_.next();
      continue;
    }
    if (state == frame::AnswerReader::State::Frame && reader_.whole() && (anyCommand_ || reader_.command() == command))
      return Turn::Answered;
    // A NAK or a spoiled frame of ours: send the same frame again. Once the
    // resends are spent, it is dropped and the wait goes on: an answer to an
    // earlier try may still be on its way, and the silence limit ends the
    // wait for a printer that has stopped.
    if (resends_ >= Link::kMaxResends) {
      reader_.next();
      continue;
    }
    if (!send()) return Turn::Dead;
  }
  return Turn::Wait;
}

// The first write and each resend get the resend interval of quiet after
// the request has left the port; a printer silent through all of them is
// not there.
bool Exchange::run() {
  firstWrite_ = clock_.monotonicMs();
  if (!send()) return false;
  const uint64_t lineTime = lastSend_ - firstWrite_;
  const uint64_t interval = timings_.resendIntervalMs;
  deadBound_ = std::min<uint64_t>(timings_.silenceLimitMs, (Link::kMaxResends + 1) * (interval + lineTime));
  uint8_t piece[1024];
  for (;;) {
    const uint64_t now = clock_.monotonicMs();
    const uint64_t end = deadline();
    if (now >= end) return false;
    const bool mayResend = resends_ < Link::kMaxResends;
    const uint64_t resendAt = std::max(lastSend_, lastSign_) + interval;
    if (mayResend && now >= resendAt) {
      if (!send()) return false;
      continue;
    }
    const uint64_t until = mayResend ? std::min(end, resendAt) : end;
    const int got = port_.readSome(piece, sizeof piece, static_cast<uint32_t>(until - now));
    if (got < 0) return false;  // hang-up or I/O error: this port will not deliver
    if (got == 0) continue;
    const Turn turn = take(piece, static_cast<size_t>(got));
    if (turn != Turn::Wait) return turn == Turn::Answered;
  }
}

}  // namespace

void Link::reset() {
  sequenceCounter_ = 255;
  answer_.reset();
}

void Link::advanceSequence() {
  if (sequenceCounter_ == 255)
    sequenceCounter_ = clock_.calendarSeconds();
  else
    ++sequenceCounter_;
}

bool Link::exchange(SerialPort* port, uint8_t command, std::string_view data, Accept accept) {
  uint8_t request[frame::kMaxFrameData + frame::kRequestOverhead];
  const size_t requestSize = frame::buildRequest(command, sequenceCounter_, data, request, sizeof request);
  if (requestSize == 0) return false;

  // A port that is gone cannot answer: end at once instead of waiting out
  // the silence limit.
  answer_.timedOut = false;
  if (port != nullptr && port->isOpen()) {
    Exchange exchange(*port, clock_, timings_, reader_, request, requestSize, accept == Accept::AnyCommand);
    if (exchange.run()) {
      frame::parseAnswer(reader_.frame(), reader_.dataSize(), reader_.frameStart(), answer_);
      return true;
    }
  }
  answer_.setTimedOut();
  return true;
}

}  // namespace ostrel
