/*
 * Tests the device error table: it must match a checked-in golden file row for row, each code
 * lookup must give its row index or a negative result, and message lookup falls back to the
 * unknown-error text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "abihost/text.h"
#include "device/errors.h"
#include "tests/support/texts.h"

namespace ostrel {
namespace {

std::u16string utf16(std::string_view s) { return abihost::fromUtf8(s); }

// The checked-in table, tests/golden/device_errors.txt: one row a line, the
// code and the message (UTF-8) with a tab between, in the table's order.
std::vector<std::pair<std::u16string, std::u16string>> goldenRows() {
  // OSTREL_GOLDEN_DIR is a string literal joined to the file name; if the file can't be opened no
  // rows are read, and the count check then fails.
  std::ifstream in(OSTREL_GOLDEN_DIR "/device_errors.txt");
  std::vector<std::pair<std::u16string, std::u16string>> rows;
  // Rows keep the file's order, because row i of the table is compared with line i + 1.
  for (std::string line; std::getline(in, line);) {
    size_t tab = line.find('\t');
    rows.emplace_back(utf16(line.substr(0, tab)), utf16(line.substr(tab + 1)));
  }
  return rows;
}

TEST(DeviceErrors, TableIsTheGoldenOneInOrder) {
  auto rows = goldenRows();
  size_t count = 0;
  const DeviceError* table = deviceErrorTable(&count);
  ASSERT_EQ(count, rows.size());
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    EXPECT_EQ(table[i].code, rows[i].first);
    EXPECT_EQ(table[i].message, rows[i].second);
    // Each golden code, looked up without the time-out flag, must return the index of its own row.
    EXPECT_EQ(lookupDeviceError(rows[i].first, false), static_cast<int>(i));
  }
}

TEST(DeviceErrors, Lookup) {
  struct Case {
    const char16_t* code;
    bool timedOut;
    int position;
  };
  // As the cases show: a match gives its row index, a code that is not exactly four characters
  // gives -1, a well-formed code that is not in the table gives -2 (matching is case-sensitive),
  // and the time-out flag gives -3 even for a malformed code.
  const Case cases[] = {
      {u"0000", false, 0},  {u"0A05", false, 45}, {u"110B", false, 90},  {u"02F1", false, 132},
      {u"0a05", false, -2}, {u"02f1", false, -2}, {u"FFFF", false, -2},  {u"0000", true, -3},
      {u"zzz", true, -3},   {u"000", false, -1},  {u"00000", false, -1}, {u"", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code, c.code + std::char_traits<char16_t>::length(c.code)));
    EXPECT_EQ(lookupDeviceError(c.code, c.timedOut), c.position);
  }
}

TEST(DeviceErrors, MessageOrUnknownText) {
  // The unknown-error text is the same string the test support names the time-out text, so a
  // timed-out call and an unknown code give the same message.
  EXPECT_EQ(kUnknownErrorText, testsupport::kTimeoutText);
  EXPECT_EQ(deviceErrorMessage(u"0000", false), utf16("Нет ошибки"));
  EXPECT_EQ(deviceErrorMessage(u"0A05", false), utf16("Необходимо скорректировать время"));
  EXPECT_EQ(deviceErrorMessage(u"110B", false), utf16("Аннуляция : удаляемая последовательность заблокирована"));
  EXPECT_EQ(deviceErrorMessage(u"0a05", false), kUnknownErrorText);
  EXPECT_EQ(deviceErrorMessage(u"0000", true), kUnknownErrorText);
  EXPECT_EQ(deviceErrorMessage(u"00", false), kUnknownErrorText);
}

}  // namespace
}  // namespace ostrel
