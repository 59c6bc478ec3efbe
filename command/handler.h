// A method with logic of its own is a handler: a function of the command
// context and of its arguments, each declared by the type it takes, that
// returns an outcome. Bind<handler> is what a row names: it reads the
// call's arguments by those types (a missing argument, or one that does not
// read as its type, fails the call and nothing runs) and writes the
// outcome's result back, so no handler reads an argument by position or
// writes a result by hand.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "command/call.h"

namespace ostrel {

class CommandContext;

// The function form's result: none (left as the host passed it), a Boolean,
// a number or a text.
using Result = std::variant<std::monostate, bool, int32_t, uint8_t, uint32_t, double, std::u16string>;

// What a call comes to. A call that is not answered fails in the platform
// (an exception the script's Попытка catches); its result is still written.
struct Outcome {
  bool answered = true;
  Result result;

  static Outcome Answer(Result result = {}) { return {true, std::move(result)}; }
  static Outcome Refused(Result result = {}) { return {false, std::move(result)}; }
};

// Which form the host called: a handler that answers both forms differently
// declares it first; it takes no argument.
struct CallForm {
  bool function = false;
};

// An argument the handler reads itself, because what it does depends on what
// the argument holds (a number or a text, present or not).
class Arg {
 public:
  Arg() = default;
  Arg(const Call* call, int index) : call_(call), index_(index) {}
  Call::Kind kind() const { return call_->kind(index_); }
  bool present() const { return call_->has(index_); }
  bool text(std::u16string& out) const { return call_->text(index_, out); }
  bool integer(int32_t& out) const { return call_->integer(index_, out); }
  bool real(double& out) const { return call_->real(index_, out); }

 private:
  const Call* call_ = nullptr;
  int index_ = 0;
};

// An output argument: the handler writes into it; false when the caller did
// not pass it or the text cannot be handed over.
class Out {
 public:
  Out() = default;
  Out(Call* call, int index) : call_(call), index_(index) {}
  bool present() const { return call_->has(index_); }
  // The value the caller passed in, read as text; empty when it is not one.
  std::u16string incomingText() const {
    std::u16string text;
    if (!call_->text(index_, text)) text.clear();
    return text;
  }
  bool text(std::u16string_view value) { return call_->outText(index_, value); }
  bool i4(int32_t value) { return call_->outI4(index_, value); }
  bool boolean(bool value) { return call_->outBool(index_, value); }

 private:
  Call* call_ = nullptr;
  int index_ = 0;
};

namespace binding {

// Reads argument `i` as the handler's parameter type.
inline bool read(Call& call, int i, std::u16string& out) { return call.text(i, out); }
inline bool read(Call& call, int i, int32_t& out) { return call.integer(i, out); }
inline bool read(Call& call, int i, uint8_t& out) { return call.byte(i, out); }
inline bool read(Call& call, int i, double& out) { return call.real(i, out); }
inline bool read(Call& call, int i, CalendarDate& out) { return call.date(i, out); }
inline bool read(Call& call, int i, bool& out) {
  int32_t value = 0;
  if (!call.integer(i, value)) return false;
  out = value != 0;
  return true;
}
inline bool read(Call& call, int, CallForm& out) {
  out.function = call.isFunction();
  return true;
}
inline bool read(Call& call, int i, Arg& out) {
  out = Arg(&call, i);
  return true;
}
inline bool read(Call& call, int i, Out& out) {
  out = Out(&call, i);
  return true;
}

// Writes the outcome's result; false when a text cannot be handed over.
bool writeResult(Call& call, const Result& result);

template <typename F>
struct Signature;
template <typename... Args>
struct Signature<Outcome (*)(CommandContext&, Args...)> {
  using Values = std::tuple<std::decay_t<Args>...>;
  // The argument each parameter reads: parameters in order, the call form
  // taking none.
  static constexpr std::array<int, sizeof...(Args) + 1> indexes() {
    constexpr bool form[] = {std::is_same_v<std::decay_t<Args>, CallForm>..., false};
    std::array<int, sizeof...(Args) + 1> out{};
    int next = 0;
    for (size_t p = 0; p < sizeof...(Args); ++p) out[p] = form[p] ? -1 : next++;
    return out;
  }
};

template <auto F, size_t... I>
Outcome invoke(CommandContext& context, Call& call, std::index_sequence<I...>) {
  using S = Signature<decltype(F)>;
  [[maybe_unused]] constexpr auto index = S::indexes();  // unused by a handler of no arguments
  typename S::Values values;
  if (!(read(call, index[I], std::get<I>(values)) && ...)) return Outcome::Refused();
  return F(context, std::get<I>(values)...);
}

}  // namespace binding

// The function a row names for handler F.
template <auto F>
bool Bind(CommandContext& context, Call& call) {
  constexpr size_t count = std::tuple_size_v<typename binding::Signature<decltype(F)>::Values>;
  Outcome outcome = binding::invoke<F>(context, call, std::make_index_sequence<count>{});
  return binding::writeResult(call, outcome.result) && outcome.answered;
}

}  // namespace ostrel
