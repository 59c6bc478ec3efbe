/*
 * Loads a component library, creates one object from it and drives that object through the raw
 * slots of its interface vtables, with helpers that turn handed-out names and values into owned
 * C++ data. Library resolves the three required exports once, and each Component holds it through
 * a shared_ptr, so the library stays loaded while any component made from it is alive. Every raw
 * operation goes through call, which locates the interface subobject and the function in the given
 * slot. The helpers convert between Value and RawVariant and free component-allocated memory
 * through the host's MemoryManager. Anomalies in what the component returns are recorded in
 * problems_, and problems() merges them with memory-manager violations and any calls made on the
 * connection object.
 */
#include "abihost/component.h"

#include <cstring>
#include <deque>

#include "abihost/loader.h"
#include "abihost/text.h"

namespace abihost {

// ---- Library ----------------------------------------------------------------

Library::Library(const std::string& path) : path_(path) {
  std::string error;
  handle_ = loader::open(path, error);
  if (!handle_) throw HostError("cannot load " + path + ": " + error);
  getClassNames_ = reinterpret_cast<GetClassNamesFn>(loader::find(handle_, "GetClassNames"));
  getClassObject_ = reinterpret_cast<GetClassObjectFn>(loader::find(handle_, "GetClassObject"));
  destroyObject_ = reinterpret_cast<DestroyObjectFn>(loader::find(handle_, "DestroyObject"));
  // All three exports are needed, so a partial library is rejected. The handle is closed and
  // cleared first so the destructor will not close it a second time.
  if (!getClassNames_ || !getClassObject_ || !destroyObject_) {
    loader::close(handle_);
    handle_ = nullptr;
    throw HostError(path + " lacks one of GetClassNames, GetClassObject, DestroyObject");
  }
}

Library::~Library() {
  if (handle_) loader::close(handle_);
}

const char16_t* Library::getClassNames() const { return getClassNames_(); }
long Library::getClassObject(const char16_t* name, void** object) const { return getClassObject_(name, object); }
long Library::destroyObject(void** object) const { return destroyObject_(object); }
void* Library::symbol(const char* name) const { return loader::find(handle_, name); }

// ---- Component: raw operations -----------------------------------------------

Component::Component(std::shared_ptr<Library> library, Setup setup, const std::u16string& className)
    : library_(std::move(library)), memory_(new MemoryManager), connection_(new Connection) {
  if (!library_) throw HostError("no library");
  long answer = library_->getClassObject(className.c_str(), &object_);
  // A zero answer counts as failure even when an object pointer was written. object_ is cleared
  // because the constructor throws, so the destructor never runs and no DestroyObject call
  // follows.
  if (answer == 0 || object_ == nullptr) {
    object_ = nullptr;
    throw HostError("GetClassObject gave no object");
  }
  // Ready runs the usual start-up order: setMemManager before init, both with their default
  // arguments. Any other Setup leaves these calls to the caller.
  if (setup == Setup::Ready) {
    setMemManager();
    init();
  }
}

Component::~Component() {
  // Skipped after destroy(), which clears object_, so the object is never destroyed twice.
  if (object_) library_->destroyObject(&object_);
}

long Component::destroy() {
  if (!object_) throw HostError("component already destroyed");
  long answer = library_->destroyObject(&object_);
  object_ = nullptr;
  return answer;
}

void* Component::subobject(layout::Interface i) const {
  // Each interface is a subobject at a fixed byte offset from the object pointer that
  // GetClassObject returned.
  return static_cast<char*>(object_) + layout::subobjectOffset(i);
}

template <class R, class... A>
R Component::call(layout::Interface iface, int slot, A... args) {
  if (!object_) throw HostError("component already destroyed");
  void* self = subobject(iface);
  // The first word of the subobject is its vtable pointer. The function in the given slot is
  // called with the subobject itself as the first argument.
  void* const* vtable = *static_cast<void* const* const*>(self);
  using Fn = R(ABIHOST_CALL*)(void*, A...);
  Fn fn = reinterpret_cast<Fn>(vtable[slot]);
  return fn(self, args...);
}

using layout::Interface;
namespace id = layout::initdone;
namespace le = layout::langext;

bool Component::init(void* connection) { return call<bool>(Interface::InitDone, id::Init, connection); }
bool Component::setMemManager(void* mm) { return call<bool>(Interface::InitDone, id::SetMemManager, mm); }
long Component::getInfo() { return call<long>(Interface::InitDone, id::GetInfo); }
void Component::done() { call<void>(Interface::InitDone, id::Done); }
void Component::setLocale(const char16_t* name) { call<void>(Interface::Locale, layout::locale::SetLocale, name); }

bool Component::registerExtensionAs(char16_t** name) {
  return call<bool>(Interface::LanguageExtender, le::RegisterExtensionAs, name);
}
long Component::getNProps() { return call<long>(Interface::LanguageExtender, le::GetNProps); }
long Component::findProp(const char16_t* name) { return call<long>(Interface::LanguageExtender, le::FindProp, name); }
const char16_t* Component::getPropName(long number, long language) {
  return call<const char16_t*>(Interface::LanguageExtender, le::GetPropName, number, language);
}
bool Component::getPropVal(long number, RawVariant* value) {
  return call<bool>(Interface::LanguageExtender, le::GetPropVal, number, static_cast<void*>(value));
}
bool Component::setPropVal(long number, RawVariant* value) {
  return call<bool>(Interface::LanguageExtender, le::SetPropVal, number, static_cast<void*>(value));
}
bool Component::isPropReadable(long number) {
  return call<bool>(Interface::LanguageExtender, le::IsPropReadable, number);
}
bool Component::isPropWritable(long number) {
  return call<bool>(Interface::LanguageExtender, le::IsPropWritable, number);
}
long Component::getNMethods() { return call<long>(Interface::LanguageExtender, le::GetNMethods); }
long Component::findMethod(const char16_t* name) {
  return call<long>(Interface::LanguageExtender, le::FindMethod, name);
}
const char16_t* Component::getMethodName(long number, long language) {
  return call<const char16_t*>(Interface::LanguageExtender, le::GetMethodName, number, language);
}
long Component::getNParams(long method) { return call<long>(Interface::LanguageExtender, le::GetNParams, method); }
bool Component::getParamDefValue(long method, long param, RawVariant* value) {
  return call<bool>(Interface::LanguageExtender, le::GetParamDefValue, method, param, static_cast<void*>(value));
}
bool Component::hasRetVal(long method) { return call<bool>(Interface::LanguageExtender, le::HasRetVal, method); }
bool Component::callAsProc(long method, RawVariant* args, long count) {
  return call<bool>(Interface::LanguageExtender, le::CallAsProc, method, static_cast<void*>(args), count);
}
bool Component::callAsFunc(long method, RawVariant* result, RawVariant* args, long count) {
  return call<bool>(Interface::LanguageExtender, le::CallAsFunc, method, static_cast<void*>(result),
                    static_cast<void*>(args), count);
}

// ---- Component: helpers --------------------------------------------------------

std::optional<std::u16string> Component::takeText(const char16_t* p) {
  if (p == nullptr) return std::nullopt;
  // A size of zero means the block did not come from the memory manager, so it is neither read nor
  // released.
  std::size_t size = memory_->sizeOf(p);
  if (size == 0) {
    problems_.push_back("a name was handed out that the memory manager did not allocate");
    return std::nullopt;
  }
  // The scan stays inside the allocated block. For example, a 10-byte block allows 5 units, and
  // "abc" followed by NUL gives n = 3. If there is no NUL within the 5 units, n reaches max and
  // the text is rejected.
  std::size_t max = size / sizeof(char16_t);
  std::size_t n = 0;
  while (n < max && p[n] != u'\0') ++n;
  if (n == max) {
    problems_.push_back("a name handed out has no NUL inside its block");
    memory_->release(p);
    return std::nullopt;
  }
  std::u16string text(p, n);
  memory_->release(p);
  return text;
}

std::optional<std::u16string> Component::extensionName() {
  char16_t* name = nullptr;
  // When registration fails, a name that was still handed out is released only if the memory
  // manager owns it, so it does not leak.
  if (!registerExtensionAs(&name)) {
    if (name && memory_->owns(name)) memory_->release(name);
    return std::nullopt;
  }
  if (name == nullptr) {
    problems_.push_back("RegisterExtensionAs answered true and left the name unset");
    return std::nullopt;
  }
  return takeText(name);
}

std::optional<std::u16string> Component::propName(long number, long language) {
  return takeText(getPropName(number, language));
}

std::optional<std::u16string> Component::methodName(long number, long language) {
  return takeText(getMethodName(number, language));
}

namespace {
// Only string and blob variants carry pointers. They are released only when the memory manager
// owns them, so buffers the host filled through toRaw are left alone.
void releaseValue(MemoryManager& mm, const RawVariant& raw) {
  auto t = raw.type();
  if (t == layout::VT_PWSTR || t == layout::VT_PSTR || t == layout::VT_BLOB) {
    if (mm.owns(raw.pointer())) mm.release(raw.pointer());
  }
}
}  // namespace

std::optional<Value> Component::getProperty(long number) {
  RawVariant raw;
  if (!getPropVal(number, &raw)) return std::nullopt;
  Value v = Value::fromRaw(raw, memory_.get(), &problems_);
  releaseValue(*memory_, raw);
  return v;
}

std::optional<Value> Component::getProperty(const std::u16string& name) {
  long number = findProp(name);
  // A negative number from findProp means the name is unknown, and this throws instead of reading
  // slot -1.
  if (number < 0) throw HostError("no property " + toUtf8(name));
  return getProperty(number);
}

bool Component::setProperty(long number, const Value& value) {
  // storage is kept alive until setPropVal returns, so anything toRaw placed there is still in
  // scope while the component reads raw.
  std::deque<std::string> storage;
  RawVariant raw;
  value.toRaw(raw, storage);
  return setPropVal(number, &raw);
}

std::optional<Value> Component::paramDefault(long method, long param) {
  RawVariant raw;
  if (!getParamDefValue(method, param, &raw)) {
    // The component may have filled raw before reporting failure, so its memory is released on
    // this path too.
    releaseValue(*memory_, raw);
    return std::nullopt;
  }
  Value v = Value::fromRaw(raw, memory_.get(), &problems_);
  releaseValue(*memory_, raw);
  return v;
}

// Pads the arguments up to the method's parameter count. For example, with 3 parameters and 1
// argument given, the defaults for parameters 1 and 2 are appended. A parameter without a default
// gets Value::empty(). If enough arguments are already given, the list is returned unchanged.
std::vector<Value> Component::withDefaults(long method, std::vector<Value> args) {
  long n = getNParams(method);
  for (long i = static_cast<long>(args.size()); i < n; ++i) {
    std::optional<Value> d = paramDefault(method, i);
    args.push_back(d ? *d : Value::empty());
  }
  return args;
}

CallResult Component::invoke(bool function, long method, const std::vector<Value>& args) {
  CallResult out;
  std::deque<std::string> storage;
  std::vector<RawVariant> raw(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) args[i].toRaw(raw[i], storage);
  // sent is a byte-for-byte snapshot taken before the call. Comparing against it later shows which
  // variants the component rewrote.
  std::vector<RawVariant> sent = raw;
  RawVariant result;
  // An empty argument list is passed as a null pointer with count 0.
  RawVariant* argv = raw.empty() ? nullptr : raw.data();
  long count = static_cast<long>(raw.size());
  out.ok = function ? callAsFunc(method, &result, argv, count) : callAsProc(method, argv, count);

  if (function) {
    // The result is decoded whether or not the call reported success.
    out.result = Value::fromRaw(result, memory_.get(), &out.problems);
    releaseValue(*memory_, result);
  }
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // An unchanged variant returns the caller's original Value, so host-owned storage is neither
    // decoded nor released.
    if (std::memcmp(raw[i].bytes, sent[i].bytes, sizeof raw[i].bytes) == 0) {
      out.args.push_back(args[i]);
      continue;
    }
    // An output argument: the component wrote a new value into the variant.
    out.args.push_back(Value::fromRaw(raw[i], memory_.get(), &out.problems));
    releaseValue(*memory_, raw[i]);
  }
  // This call's problems stay in out.problems and are also added to the component's running list.
  problems_.insert(problems_.end(), out.problems.begin(), out.problems.end());
  return out;
}

CallResult Component::callProc(long method, const std::vector<Value>& args) { return invoke(false, method, args); }
CallResult Component::callFunc(long method, const std::vector<Value>& args) { return invoke(true, method, args); }

long Component::methodNumber(const std::u16string& name) {
  long number = findMethod(name);
  if (number < 0) throw HostError("no method " + toUtf8(name));
  return number;
}

CallResult Component::callProc(const std::u16string& name, const std::vector<Value>& args) {
  return invoke(false, methodNumber(name), args);
}
CallResult Component::callFunc(const std::u16string& name, const std::vector<Value>& args) {
  return invoke(true, methodNumber(name), args);
}

std::vector<std::string> Component::problems() const {
  std::vector<std::string> all = problems_;
  for (auto& v : memory_->violations()) all.push_back(v);
  // Each recorded call on the connection object is reported as a problem, one entry per call.
  for (int slot : connection_->calls()) all.push_back("connection object slot " + std::to_string(slot) + " was called");
  return all;
}

}  // namespace abihost
