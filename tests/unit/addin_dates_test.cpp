// The host's dates as the periodic report reads them: the calendar structure
// the platform passes, and an automation date (days since 30 December 1899).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "addin/call.h"

namespace ostrel {
namespace {

tVariant calendar(int year, int month, int day) {
  tVariant v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  v.vt = VTYPE_TM;
  v.tmVal.tm_year = year - 1900;
  v.tmVal.tm_mon = month - 1;
  v.tmVal.tm_mday = day;
  return v;
}

tVariant automation(double days) {
  tVariant v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  v.vt = VTYPE_DATE;
  v.date = days;
  return v;
}

TEST(HostDates, CalendarAndAutomationDatesGiveTheirDay) {
  struct Case {
    tVariant value;
    bool read;
    CalendarDate day;
  } cases[] = {
      {calendar(2024, 12, 31), true, {2024, 12, 31}},
      {calendar(2024, 2, 29), true, {2024, 2, 29}},
      {automation(45292.0), true, {2024, 1, 1}},
      {automation(45657.75), true, {2024, 12, 31}},  // the time of day is dropped
      {automation(60.0), true, {1900, 2, 28}},
      {automation(0.0), true, {1899, 12, 30}},
      {automation(-1.5), true, {1899, 12, 28}},  // before the epoch the day counts down
      {calendar(2024, 13, 1), false, {}},
      {calendar(2024, 1, 0), false, {}},
      {automation(std::numeric_limits<double>::quiet_NaN()), false, {}},
      {automation(1e300), false, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value.vt == VTYPE_TM ? "calendar" : "automation");
    CalendarDate day{-1, -1, -1};
    EXPECT_EQ(ReadDate(k.value, day), k.read);
    if (!k.read) continue;
    EXPECT_EQ(day.year, k.day.year);
    EXPECT_EQ(day.month, k.day.month);
    EXPECT_EQ(day.day, k.day.day);
  }
}

TEST(HostDates, OtherTypesAreNoDate) {
  tVariant v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  CalendarDate day;
  for (auto type : {VTYPE_EMPTY, VTYPE_I4, VTYPE_R8, VTYPE_PWSTR}) {
    v.vt = static_cast<uint16_t>(type);
    EXPECT_FALSE(ReadDate(v, day)) << type;
  }
}

}  // namespace
}  // namespace ostrel
