// The component's vocabulary as the platform sees it through the vtables:
// every property and method name in both languages, parameter counts, return
// flags, every declared default, and the name lookup rules.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "abi_fixture.h"

namespace abitest {
namespace {

// The vocabulary in words, one line a property, one line a method and one
// per parameter position (including the one past the last): names, flags,
// counts and each declared default as GetParamDefValue hands it out. The
// variant comes in holding garbage so that a default that sets only its type,
// and a missing default that must still clear the type, both show.
std::string defaultText(Component& c, long method, long param) {
  RawVariant raw;
  raw.fill(0x5A);
  RawVariant before = raw;
  if (!c.getParamDefValue(method, param, &raw))
    return raw.type() == layout::VT_EMPTY ? "no default"
                                          : std::string("no default, type left ") + layout::typeName(raw.type());
  std::vector<std::string> problems;
  Value got = Value::fromRaw(raw, &c.memory(), &problems);
  for (const std::string& p : problems) ADD_FAILURE() << p;
  if (raw.type() == layout::VT_PWSTR) c.memory().release(raw.pointer());
  // Only the type is set when the value bytes stay as the host passed them.
  if (std::memcmp(raw.bytes, before.bytes, layout::kCbElementsOffset) == 0)
    return std::string(layout::typeName(raw.type())) + " only";
  return got.toString();
}

std::string vocabulary(Component& c) {
  std::string out;
  for (long i = 0; i < c.getNProps(); ++i)
    out += "property " + std::to_string(i) + " " + shown(c.propName(i, 0)) + " / " + shown(c.propName(i, 1)) +
           (c.isPropReadable(i) ? ", readable" : "") + (c.isPropWritable(i) ? ", writable" : "") + "\n";
  for (long i = 0; i < c.getNMethods(); ++i) {
    long params = c.getNParams(i);
    out += "method " + std::to_string(i) + " " + shown(c.methodName(i, 0)) + " / " + shown(c.methodName(i, 1)) + ", " +
           std::to_string(params) + " parameters" + (c.hasRetVal(i) ? ", returns a value" : "") + "\n";
    for (long p = 0; p <= params; ++p) out += "  " + std::to_string(p) + ": " + defaultText(c, i, p) + "\n";
  }
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names the component hands out, by number, in one language.
std::vector<std::u16string> names(Component& c, bool property, long language) {
  std::vector<std::u16string> out;
  long n = property ? c.getNProps() : c.getNMethods();
  for (long i = 0; i < n; ++i)
    out.push_back((property ? c.propName(i, language) : c.methodName(i, language)).value_or(u""));
  return out;
}

// The lookup rule: English names first, then Russian, each in table order,
// exact comparison, first match.
long expectedLookup(Component& c, bool property, const std::u16string& name) {
  for (long language = 0; language < 2; ++language) {
    auto list = names(c, property, language);
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == name) return static_cast<long>(i);
  }
  return -1;
}

using RegistryTest = AbiTest;

// The checked-in vocabulary, tests/golden/vocabulary.txt. With
// OSTREL_UPDATE_GOLDEN set in the environment the test writes it instead.
TEST_F(RegistryTest, VocabularyIsTheGoldenOne) {
  const std::string path = OSTREL_GOLDEN_DIR "/vocabulary.txt";
  const std::string seen = vocabulary(*c);
  if (std::getenv("OSTREL_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << seen;
  EXPECT_EQ(seen, readFile(path)) << "the vocabulary differs from " << path;
}

TEST_F(RegistryTest, EveryNameIsFoundByTheLookupRule) {
  for (bool property : {true, false})
    for (long language = 0; language < 2; ++language)
      for (const auto& name : names(*c, property, language)) {
        SCOPED_TRACE(utf8(name));
        EXPECT_EQ(property ? c->findProp(name) : c->findMethod(name), expectedLookup(*c, property, name));
      }
}

// Numeric defaults fill their whole member: no garbage left in the bytes the
// type covers (a UI4 written as one byte would read 0x5A5A5A00 and so on).
TEST_F(RegistryTest, NumericDefaultsAreReadAtTheirFullWidth) {
  struct Case {
    long method, param;
    Value expected;
  } cases[] = {
      {0, 0, Value::ui1(1)},           {0, 1, Value::ui4(115200)},     {43, 4, Value::ui4(0)},
      {44, 2, Value::r8(1.0)},         {44, 6, Value::r8(0.0)},        {53, 1, Value::i4(0)},
      {43, 1, Value::boolean_(false)}, {54, 3, Value::boolean_(true)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.method) + "/" + std::to_string(k.param));
    RawVariant raw;
    raw.fill(0x5A);
    ASSERT_TRUE(c->getParamDefValue(k.method, k.param, &raw));
    EXPECT_EQ(Value::fromRaw(raw, nullptr, nullptr), k.expected);
  }
}

TEST_F(RegistryTest, LookupsAreExactAndEnglishComesFirst) {
  struct Case {
    bool property;
    std::u16string name;
    long expected;
  } cases[] = {
      {false, u"ЗакрытьЧек", 13},
      {false, u"CloseCheck", 47},
      {false, u"ПолучитьПараметры", 63},
      {false, u"GetCommandParams", 70},
      {true, u"Команда", 3},
      {false, u"Команда", 2},
      {true, u"port", -1},
      {true, u"PORT", -1},
      {false, u"openport", -1},
      {false, u"OpenPort ", -1},
      {false, u" OpenPort", -1},
      {false, u"OpenPor", -1},
      {false, u"OpenPortX", -1},
      {false, u"", -1},
      {true, u"", -1},
      {true, u"OpenPort", -1},
      {false, u"Port", -1},
      {false, u"закрытьЧек", -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(utf8(k.name));
    EXPECT_EQ(k.property ? c->findProp(k.name) : c->findMethod(k.name), k.expected);
  }
}

TEST_F(RegistryTest, NamesOutOfRangeOrInAnUnknownLanguageAreNull) {
  EXPECT_EQ(shown(c->methodName(81, 1)), utf8(u"ДанныеQrКод"));
  EXPECT_EQ(c->getMethodName(82, 0), nullptr);
  EXPECT_EQ(c->getMethodName(-1, 0), nullptr);
  EXPECT_EQ(c->getMethodName(0, 2), nullptr);
  EXPECT_EQ(c->getMethodName(0, -1), nullptr);
  EXPECT_EQ(c->getPropName(16, 0), nullptr);
  EXPECT_EQ(c->getPropName(-1, 1), nullptr);
  EXPECT_EQ(c->getPropName(0, 2), nullptr);
  EXPECT_EQ(c->memory().liveCount(), 0u);
}

TEST_F(RegistryTest, NumbersOutOfRangeHaveNoParametersValueOrAccess) {
  for (long n : {c->getNMethods(), 1000L, -1L}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(c->getNParams(n), 0);
    EXPECT_FALSE(c->hasRetVal(n));
    RawVariant raw;
    EXPECT_FALSE(c->getParamDefValue(n, 0, &raw));
  }
  for (long n : {c->getNProps(), 100L, -1L}) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(c->isPropReadable(n));
    EXPECT_FALSE(c->isPropWritable(n));
    RawVariant raw;
    EXPECT_FALSE(c->getPropVal(n, &raw));
  }
}

TEST(RegistryWithoutMemory, NamesAndTextDefaultsAreNotHandedOut) {
  Component c(productLibrary(), Component::Setup::Created);
  ASSERT_TRUE(c.init());
  EXPECT_EQ(c.getMethodName(0, 0), nullptr);
  EXPECT_EQ(c.getPropName(0, 1), nullptr);
  // Lookups need no memory.
  EXPECT_EQ(c.findMethod(u"OpenPort"), 0);
  EXPECT_EQ(c.findProp(u"Порт"), 0);
  expectNoProblems(c);
}

TEST(RegistryWithFailingMemory, NamesAreNullAndNothingLeaks) {
  Component c(productLibrary());
  c.memory().failAll(true);
  EXPECT_EQ(c.getMethodName(5, 0), nullptr);
  EXPECT_EQ(c.getPropName(5, 1), nullptr);
  EXPECT_EQ(c.memory().liveCount(), 0u);
  expectNoProblems(c);
}

}  // namespace
}  // namespace abitest
