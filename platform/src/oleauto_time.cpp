// Variant time: days since 1899-12-30, counted on the proleptic Gregorian calendar.
#include <cmath>

#include "win/oleauto.h"

namespace win {

namespace {

constexpr long long kMillisPerDay = 86'400'000;
constexpr double kFirstDay = -657434.0;      // 0100-01-01
constexpr double kLastDay = 2958465.999999;  // 9999-12-31 23:59:59.999

// Days from 1970-01-01 of a civil date, and back (Howard Hinnant's algorithms).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // The year is taken to begin in March, which puts the leap day last; January and February count
  // to the year before.
  y -= m <= 2;
  // An era is 400 years or 146097 days. The shift for negative years makes the division round
  // down, since C++ rounds toward zero.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March is month 0: 1 January is month 10, and (153 * 10 + 2) / 5 gives day 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections remove the leap days, so that dividing by 365 gives a year from 0 to 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// This is -25569, so variant day 25569 is 1970-01-01.
const long long kEpochOffset = DaysFromCivil(1899, 12, 30);

bool LeapYear(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : days[m - 1];
}

}  // namespace

INT VariantTimeToSystemTime(double variantTime, SYSTEMTIME* time) {
  // Before the base date the time of day is subtracted, so the first day reaches down to almost
  // one below kFirstDay.
  if (!time || !std::isfinite(variantTime) || variantTime < kFirstDay - 0.999999 || variantTime > kLastDay)
    return FALSE;
  // The whole part is the day; the fraction runs forward from that day's midnight
  // whatever the sign of the date.
  double whole = std::trunc(variantTime);
  // For -1.25 the day is -1 and the fraction 0.25, which is 06:00 on 1899-12-29.
  long long millis = std::llround(std::fabs(variantTime - whole) * static_cast<double>(kMillisPerDay));
  long long day = static_cast<long long>(whole);
  if (millis >= kMillisPerDay) {  // rounding reached the next midnight, for either sign
    millis -= kMillisPerDay;
    day += 1;
  }
  long long y = 0;
  unsigned m = 0;
  unsigned d = 0;
  CivilFromDays(kEpochOffset + day, y, m, d);
  if (y < 100 || y > 9999) return FALSE;
  time->wYear = static_cast<WORD>(y);
  time->wMonth = static_cast<WORD>(m);
  time->wDay = static_cast<WORD>(d);
  // Adding 11, which is 7 + 4, also lifts negative remainders: for day 0, -25569 % 7 is -5, and
  // the result 6 is Saturday.
  const long long weekday = ((kEpochOffset + day) % 7 + 11) % 7;  // 1970-01-01 was a Thursday
  time->wDayOfWeek = static_cast<WORD>(weekday);
  time->wHour = static_cast<WORD>(millis / 3'600'000);
  time->wMinute = static_cast<WORD>(millis / 60'000 % 60);
  time->wSecond = static_cast<WORD>(millis / 1000 % 60);
  time->wMilliseconds = static_cast<WORD>(millis % 1000);
  return TRUE;
}

INT SystemTimeToVariantTime(const SYSTEMTIME* time, double* variantTime) {
  if (!time || !variantTime) return FALSE;
  const SYSTEMTIME& t = *time;
  // The month is tested before DaysInMonth uses it as an array index.
  if (t.wYear < 100 || t.wYear > 9999 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1 ||
      t.wDay > DaysInMonth(t.wYear, t.wMonth) || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 ||
      t.wMilliseconds > 999)
    return FALSE;
  const long long day = DaysFromCivil(t.wYear, t.wMonth, t.wDay) - kEpochOffset;
  // The fraction must move away from zero on both sides: 06:00 on 1899-12-29 is stored as -1 -
  // 0.25 = -1.25.
  const double fraction =
      static_cast<double>(((t.wHour * 60LL + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds) /
      static_cast<double>(kMillisPerDay);
  *variantTime = day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
  return TRUE;
}

}  // namespace win
