// The platform's layout as both builds of the library answer it, on every
// target the tests build for: the exports, the slot numbers of the three
// interface tables, names through the extender's table, and variants read
// and written at the platform's size and stride. The Windows builds run
// these under wine (tests/windows), and the package check runs them on every
// library in the package.
#include <cstring>
#include <ostream>
#include <string>

#include "abi_fixture.h"

namespace abitest {
namespace {

// The slots the platform calls, counted from the start of each table: MSVC
// gives a virtual destructor one slot, GCC two.
TEST(LayoutSlots, AreThePlatforms) {
#if defined(_WIN32)
  const int getInfo = 3, callAsFunc = 16, setLocale = 1;
#else
  const int getInfo = 4, callAsFunc = 17, setLocale = 2;
#endif
  EXPECT_EQ(layout::initdone::GetInfo, getInfo);
  EXPECT_EQ(layout::langext::CallAsFunc, callAsFunc);
  EXPECT_EQ(layout::locale::SetLocale, setLocale);
}

// A build of the library: the product one or the one with short waits.
struct Build {
  const char* name;
  std::shared_ptr<Library> (*library)();
};

void PrintTo(const Build& build, std::ostream* os) { *os << build.name; }

class Layout : public ::testing::TestWithParam<Build> {
 protected:
  std::shared_ptr<Library> library() { return GetParam().library(); }
};

std::string shownText(const char16_t* p) { return p ? utf8(p) : std::string("<null>"); }

// The exports and an object's life through the first and third tables.
TEST_P(Layout, ExportsAndTheObjectsLife) {
  auto lib = library();
  for (const char* name : {"GetClassNames", "GetClassObject", "DestroyObject"})
    EXPECT_NE(lib->symbol(name), nullptr) << name;
  EXPECT_EQ(shownText(lib->getClassNames()), "CAddInNative");

  Component c(lib, Component::Setup::Created);
  EXPECT_EQ(c.getInfo(), 5030);
  EXPECT_TRUE(c.setMemManager());
  EXPECT_TRUE(c.init());
  EXPECT_EQ(shown(c.extensionName()), "OstrelX");
  c.setLocale(u"C");
  c.done();
  expectNoProblems(c);

  void* object = nullptr;
  ASSERT_NE(lib->getClassObject(u"CAddInNative", &object), 0);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(lib->destroyObject(&object), 0);
  EXPECT_EQ(object, nullptr) << "DestroyObject leaves the pointer set";
}

// Counts, names both ways, parameters and property access through the
// second table.
TEST_P(Layout, NamesThroughTheExtendersTable) {
  Component c(library());
  long methods = c.getNMethods();
  EXPECT_GT(methods, 0);
  for (long m = 0; m < methods; ++m) {
    std::optional<std::u16string> english = c.methodName(m, 0);
    EXPECT_TRUE(english && c.findMethod(*english) == m) << "method " << m << " " << shown(english);
  }
  long retItem = c.findMethod(u"RetItem");
  EXPECT_GE(retItem, 0);
  EXPECT_EQ(c.findMethod(u"Результат"), retItem);
  EXPECT_EQ(c.findMethod(u"NoSuchMethod"), -1);
  long directIo = c.findMethod(u"DirectIO");
  EXPECT_EQ(shown(c.methodName(directIo, 0)), "DirectIO");
  EXPECT_EQ(c.getNParams(directIo), 3);
  EXPECT_TRUE(c.hasRetVal(retItem));
  EXPECT_FALSE(c.hasRetVal(c.findMethod(u"ClosePort")));

  long props = c.getNProps();
  for (const char16_t* name : {u"ErrorCode", u"ReceiptStatus"}) {
    long n = c.findProp(name);
    EXPECT_TRUE(n >= 0 && n < props) << utf8(name) << " is " << n << " of " << props;
  }
  long errorCode = c.findProp(u"ErrorCode");
  EXPECT_EQ(shown(c.propName(errorCode, 1)), utf8(u"КодОшибки"));
  EXPECT_TRUE(c.isPropReadable(errorCode));
  EXPECT_FALSE(c.isPropWritable(errorCode));
  expectNoProblems(c);
}

// Variants as the platform lays them out: a default fills exactly one
// variant, a property goes both ways, a function reads its arguments at the
// variant's stride.
TEST_P(Layout, VariantsAtThePlatformsSizeAndStride) {
  Component c(library());
  RawVariant pair[2];
  pair[0].fill(0xA5);
  pair[1].fill(0xA5);
  const RawVariant untouched = pair[1];
  ASSERT_TRUE(c.getParamDefValue(c.findMethod(u"OpenPort"), 1, &pair[0]));
  EXPECT_EQ(Value::fromRaw(pair[0], nullptr, nullptr), Value::ui4(115200));
  EXPECT_EQ(std::memcmp(pair[1].bytes, untouched.bytes, sizeof untouched.bytes), 0) << "written past the variant";

  // Port takes a write and keeps its value.
  EXPECT_TRUE(c.setProperty(c.findProp(u"Port"), Value::i4(7)));
  EXPECT_EQ(c.getProperty(u"Port"), Value::ui2(1));
  EXPECT_EQ(c.getProperty(u"ErrorCode"), text(u"0000"));

  // RetItem reads its index from the second variant; with no answer yet
  // every item is the empty text. It is a function only.
  long retItem = c.findMethod(u"RetItem");
  CallResult item = c.callFunc(retItem, {text(u""), Value::i4(0)});
  EXPECT_TRUE(item.ok);
  EXPECT_EQ(item.result, text(u""));
  EXPECT_FALSE(c.callProc(retItem, {text(u""), Value::i4(0)}).ok);
  expectNoProblems(c);
}

INSTANTIATE_TEST_SUITE_P(Builds, Layout,
                         ::testing::Values(Build{"product", productLibrary}, Build{"shortWaits", testLibrary}),
                         [](const ::testing::TestParamInfo<Build>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace abitest
