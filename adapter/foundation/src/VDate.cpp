/*
 * Holds a moment as a count of seconds, taken from the system clock or given by the caller.
 * Comparison and assignment work on that count alone, while TimeText turns any such count into
 * local-time text without touching the object.
 */
#include "VDate.h"

#include <ctime>
#include <new>

#include "TextUtilities.h"
#include "VString.h"

namespace VFoundation {

namespace {

VClassSlot g_dateRecord{nullptr};

VObject* MakeDate(VClass*) { return new (std::nothrow) VDate(); }

}  // namespace

VClass* VDate::StaticClass() {
  return VClass::Obtain(g_dateRecord, {"VDate", &VObject::StaticClass, &MakeDate, nullptr, nullptr, sizeof(VDate)});
}

VDate::VDate(VClass* record)
    : VObject(record ? record : VDate::StaticClass()), m_seconds(static_cast<std::int64_t>(std::time(nullptr))) {}

VDate::VDate(std::int64_t seconds, VClass* record)
    : VObject(record ? record : VDate::StaticClass()), m_seconds(seconds) {}

VDate::~VDate() = default;

bool VDate::IsEqual(VObject* other) {
  // The class must match exactly, so an object of a derived class does not compare equal here.
  return other && other->GetClass() == VDate::StaticClass() && IsEqualToDate(static_cast<VDate*>(other));
}

bool VDate::IsEqualToDate(const VDate* other) const { return other && other->m_seconds == m_seconds; }

void VDate::SetDate(const VDate* other) {
  if (other) m_seconds = other->m_seconds;
}

void VDate::TimeText(std::int64_t seconds, VString& out) {
  // asctime's layout, written out by hand: it is the same in every locale, and
  // asctime itself shares one buffer between threads.
  static constexpr const char kDays[7][4] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char kMonths[12][4] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // localtime_r fills the caller's own struct and returns null if the year cannot be represented.
  // The range checks keep the name tables from being indexed out of bounds.
  if (!localtime_r(&time, &parts) || parts.tm_wday < 0 || parts.tm_wday > 6 || parts.tm_mon < 0 || parts.tm_mon > 11) {
    out.SetString(nullptr);
    return;
  }
  // The day is padded to three columns and tm_year counts from 1900, so day 5 and year 124 give
  // "Fri Jan  5 09:03:07 2024".
  out.Format("%.3s %.3s%3d %.2d:%.2d:%.2d %ld", kDays[parts.tm_wday], kMonths[parts.tm_mon], parts.tm_mday,
             parts.tm_hour, parts.tm_min, parts.tm_sec, 1900L + parts.tm_year);
}

void VDate::CurrentTimeText(VString& out) { TimeText(static_cast<std::int64_t>(std::time(nullptr)), out); }

}  // namespace VFoundation
