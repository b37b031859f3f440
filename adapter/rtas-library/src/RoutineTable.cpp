/*
 * Turns a numeric selector into a function pointer whose arguments arrive as pointer-sized slots.
 * Entries that do real work convert the slots to the types a process group operation takes and go
 * through Run to RunGroupFunc, which handles locking, host notification and turning exceptions
 * into codes. The rows of routine_table.def drive this twice: one pass checks them at compile
 * time, the other fills the table on first use. A row is a plain forward, a stub that answers 0,
 * or an adaptor that reorders or packs its arguments.
 */
#include "RoutineTable.h"

#include <array>
#include <type_traits>
#include <utility>

#include "RoutineDispatch.h"

namespace {

using Slot = std::intptr_t;
using Group = CProcessGroupInterface;

// Maps whatever type it is given to Slot, so expanding it over a parameter pack yields one slot
// per parameter.
template <class>
using SlotOf = Slot;
template <std::size_t>
using SlotAt = Slot;

// Narrow values come from the low bits of their slot; pointers travel whole.
template <class T>
T FromSlot(Slot slot) {
  // Point needs its own conversion because no cast leads from an integer to it. The last branch
  // keeps the low bits: slot 0x10002 read as a 16-bit integer gives 2.
  if constexpr (std::is_same_v<T, Point>) {
    return PointFromSlot(slot);
  } else if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<T>(slot);
  } else {
    return static_cast<T>(slot);
  }
}

// Says from which interface version a routine is bracketed by host notifications. ABOVE_98 and
// FROM_100 differ only at version 99, where the first notifies and the second does not.
enum class NotifyRule { ALWAYS, ABOVE_98, FROM_100, NO_NOTIFY };

// The version is read on each call, not when the table is built. Even ALWAYS brackets nothing
// while the version is 0, since RunGroupFunc checks that too.
bool Notifies(NotifyRule rule) {
  switch (rule) {
    case NotifyRule::ALWAYS:
      return true;
    case NotifyRule::ABOVE_98:
      return GetInterfaceVersion() > 98;
    case NotifyRule::FROM_100:
      return GetInterfaceVersion() >= 100;
    case NotifyRule::NO_NOTIFY:
      return false;
  }
  return true;
}

// Args is deduced from the member and from the values alike, so the two must agree exactly. That
// is why the adaptors spell out the type in each FromSlot.
template <class... Args>
Slot Run(bool lock, NotifyRule rule, std::int32_t (Group::*member)(Args...), Args... args) {
  SArgGroupFunc<Args...> functor(member, args...);
  return RunGroupFunc(functor, lock, Notifies(rule));
}

// Host slots straight to the operation, in order.
template <auto Member, bool Lock, NotifyRule Rule, class Signature = decltype(Member)>
struct Forward;

// Takes the parameter types from the member's own signature, so a changed operation changes the
// slot count here and trips the arity check below if its row is not updated.
template <auto Member, bool Lock, NotifyRule Rule, class... Args>
struct Forward<Member, Lock, Rule, std::int32_t (Group::*)(Args...)> {
  static constexpr std::size_t kArity = sizeof...(Args);
  static Slot Call(SlotOf<Args>... slots) { return Run<Args...>(Lock, Rule, Member, FromSlot<Args>(slots)...); }
};

template <class Sequence>
struct Stub;

// Only the number of indexes matters: a sequence of three gives a Call that takes three slots and
// ignores them.
template <std::size_t... I>
struct Stub<std::index_sequence<I...>> {
  static constexpr std::size_t kArity = sizeof...(I);
  static Slot Call(SlotAt<I>...) { return 0; }
};

// Deduces the count from the function pointer's type; the pointer itself is not used, which lets
// static_assert evaluate it.
template <class R, class... A>
constexpr std::size_t Arity(R (*)(A...)) {
  return sizeof...(A);
}

// Routines with their own body.

template <bool Lock, NotifyRule Rule>
Slot SetHostCallback(Slot callback) {
  return Run(Lock, Rule, &Group::SetComponentCallbackForm, FromSlot<HostComponentCallback>(callback));
}

template <bool Lock, NotifyRule Rule>
Slot SetGroupContext(Slot context) {
  return Run(Lock, Rule, &Group::SetGroupContext, static_cast<std::intptr_t>(context));
}

// The host passes (a, type, index, b, p); the operation takes (type, index, a, b, p).
template <bool Lock, NotifyRule Rule>
Slot TypeOp59(Slot a, Slot type, Slot index, Slot b, Slot p) {
  return Run(Lock, Rule, &Group::Routine59, FromSlot<std::uint32_t>(type), FromSlot<std::int32_t>(index),
             FromSlot<std::int32_t>(a), FromSlot<std::int32_t>(b), FromSlot<std::int16_t*>(p));
}

// 73 and 74 answer the operation's value, not a status: every failure, an unknown type
// included, reads as 0. That is the host's contract for these two selectors.
template <bool Lock, NotifyRule Rule>
Slot GetTDMAutoElements(Slot type, Slot index, Slot control, Slot elements) {
  std::intptr_t value = 0;
  Slot result = Run(Lock, Rule, &Group::Routine73Value, FromSlot<std::uint32_t>(type), FromSlot<std::int32_t>(index),
                    FromSlot<std::int32_t>(control), FromSlot<SFicTDMAutoElem***>(elements), &value);
  // A value the operation wrote before failing is dropped here as well.
  return result == 0 ? value : 0;
}

template <bool Lock, NotifyRule Rule>
Slot GetTDMAutoData(Slot type, Slot index, Slot control, Slot data) {
  std::intptr_t value = 0;
  Slot result = Run(Lock, Rule, &Group::Routine74Value, FromSlot<std::uint32_t>(type), FromSlot<std::int32_t>(index),
                    FromSlot<std::int32_t>(control), FromSlot<void**>(data), &value);
  return result == 0 ? value : 0;
}

template <bool Lock, NotifyRule Rule>
Slot GetControlValueString(Slot type, Slot index, Slot control, Slot value, Slot text, Slot maximum) {
  // The specifier lives in this stack frame, which outlasts the operation because Run returns only
  // after it has finished.
  const Group::SControlSpecifier specifier{FromSlot<std::uint32_t>(type), FromSlot<std::int32_t>(index),
                                           FromSlot<std::int32_t>(control)};
  return Run(Lock, Rule, &Group::GetControlValueTextSpec, &specifier, FromSlot<std::int32_t>(value),
             FromSlot<char*>(text), FromSlot<std::int32_t>(maximum));
}

template <bool Lock, NotifyRule Rule>
Slot ParamSpecOp96(Slot type, Slot index, Slot a, Slot b, Slot c, Slot out) {
  // The three slots a, b and c are each cut to 16 bits and travel inside the specifier, in that
  // order.
  const Group::SParamSpecifier specifier{
      FromSlot<std::uint32_t>(type),
      FromSlot<std::int32_t>(index),
      {FromSlot<std::int16_t>(a), FromSlot<std::int16_t>(b), FromSlot<std::int16_t>(c)}};
  return Run(Lock, Rule, &Group::Routine96Spec, &specifier, FromSlot<std::int16_t*>(out));
}

template <bool Lock, NotifyRule Rule>
Slot ParamSpecOp97(Slot type, Slot index, Slot a, Slot b, Slot c, Slot d, Slot text) {
  const Group::SParamSpecifier specifier{
      FromSlot<std::uint32_t>(type),
      FromSlot<std::int32_t>(index),
      {FromSlot<std::int16_t>(a), FromSlot<std::int16_t>(b), FromSlot<std::int16_t>(c)}};
  return Run(Lock, Rule, &Group::Routine97Spec, &specifier, FromSlot<std::int16_t>(d), FromSlot<std::uint8_t*>(text));
}

// The unnamed template parameters let the adaptor macro name this function like the others. It
// never reaches the group, so it answers 0 even when no group exists.
template <bool, NotifyRule>
Slot Stub98(Slot, Slot, Slot, Slot flag, Slot) {
  if (auto* byte = FromSlot<std::uint8_t*>(flag)) *byte = 0;
  return 0;
}

template <bool Lock, NotifyRule Rule>
Slot GetPageTableControl(Slot type, Slot index, Slot surface, Slot a, Slot b, Slot c) {
  const Group::SProcessSpecifier specifier{FromSlot<std::uint32_t>(type), FromSlot<std::int32_t>(index)};
  return Run(Lock, Rule, &Group::GetPageControlIndexSpec, &specifier, FromSlot<std::uint32_t>(surface),
             FromSlot<std::int16_t>(a), FromSlot<std::int16_t>(b), FromSlot<std::int16_t>(c));
}

template <bool Lock, NotifyRule Rule>
Slot GetControlNameOfLength(Slot type, Slot index, Slot control, Slot name, Slot maximum, Slot surface, Slot out) {
  const Group::SControlSpecifier specifier{FromSlot<std::uint32_t>(type), FromSlot<std::int32_t>(index),
                                           FromSlot<std::int32_t>(control)};
  return Run(Lock, Rule, &Group::GetControlNameOfLengthSpec, &specifier, FromSlot<char*>(name),
             FromSlot<std::int32_t>(maximum), FromSlot<std::uint32_t>(surface), FromSlot<std::int16_t*>(out));
}

// Each stem travels as (format, channels).
template <bool Lock, NotifyRule Rule>
Slot CompareStemFormats(Slot spec, Slot kind, Slot inputFormat, Slot inputChannels, Slot outputFormat,
                        Slot outputChannels) {
  // Input and output must keep this order in the call below: both pointers have the same type, so
  // the compiler would not notice a swap.
  const Group::SStemSpecifier input{FromSlot<std::int32_t>(inputFormat), FromSlot<std::int32_t>(inputChannels)};
  const Group::SStemSpecifier output{FromSlot<std::int32_t>(outputFormat), FromSlot<std::int32_t>(outputChannels)};
  return Run(Lock, Rule, &Group::GetStemPlugInSpecSpec, FromSlot<SFicPlugInSpec*>(spec), FromSlot<std::int32_t>(kind),
             &input, &output);
}

#define PI_LOCK_LOCK true
#define PI_LOCK_NO_LOCK false

// The form column of a row selects one of these three macros by token pasting. They share one
// parameter list so that any row fits any form, and each ignores the columns it does not need.
#define PI_ROUTINE_FORWARD(name, slots, lock, notify, op) Forward<&Group::op, PI_LOCK_##lock, NotifyRule::notify>::Call
#define PI_ROUTINE_STUB(name, slots, lock, notify, op) Stub<std::make_index_sequence<slots>>::Call
#define PI_ROUTINE_ADAPTOR(name, slots, lock, notify, op) name<PI_LOCK_##lock, NotifyRule::notify>

// Every routine takes exactly its table's slot count.
#define PI_ROUTINE(selector, name, slots, form, lock, notify, level, op)                            \
  static_assert(Arity(&PI_ROUTINE_##form(name, slots, lock, notify, op)) == slots, #name " arity"); \
  static_assert(selector < kRoutineTableSize);
#include "routine_table.def"
#undef PI_ROUTINE

// Built inside a function on first use, so it does not depend on the order in which static objects
// are constructed, and concurrent first calls wait for one initialisation.
const std::array<PIRoutine, kRoutineTableSize>& Routines() {
  static const std::array<PIRoutine, kRoutineTableSize> table = [] {
    // Value initialisation leaves null for selectors without a row, and GetRoutineDescriptor
    // relies on that to reject them.
    std::array<PIRoutine, kRoutineTableSize> routines{};
// Routines with different slot counts are stored under one pointer type, so a caller must convert
// back to the right signature before calling.
#define PI_ROUTINE(selector, name, slots, form, lock, notify, level, op) \
  routines[selector] = reinterpret_cast<PIRoutine>(&PI_ROUTINE_##form(name, slots, lock, notify, op));
#include "routine_table.def"
#undef PI_ROUTINE
    return routines;
  }();
  return table;
}

}  // namespace

// The output is nulled first, so a failed lookup leaves no stale pointer behind. A null routine is
// allowed and merely asks whether the selector is known.
std::int32_t GetRoutineDescriptor(std::uint32_t selector, PIRoutine* routine) {
  if (routine) *routine = nullptr;
  // The range test must come first, because indexing the array does no bounds check.
  if (selector >= kRoutineTableSize || !Routines()[selector]) return host_error::kUnknownRoutine;
  if (routine) *routine = Routines()[selector];
  return 0;
}

std::int32_t PI_GetRoutineDescriptor(std::uint32_t selector, PIRoutine* routine) {
  return GetRoutineDescriptor(selector, routine);
}
