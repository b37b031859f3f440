/*
 * Holds a text with a colour and an attached object, and recycles instances through a shared pool.
 * Release puts a text into the pool when its last outside reference goes, and CreateInstance takes
 * the most recently pooled one back or allocates a new one. The class initialiser sets up the pool
 * and its lock, and the finaliser drops both. m_inPool marks the texts that the pool holds.
 */
#include "VText.h"

#include <atomic>
#include <new>

#include "VCriticalSection.h"
#include "VObjectArray.h"
#include "VString.h"

namespace VFoundation {

namespace {

VClassSlot g_textRecord{nullptr};
std::atomic<VObjectArray*> g_textPool{nullptr};
std::atomic<VCriticalSection*> g_textPoolLock{nullptr};

// A release does not wait long for a busy pool: the text is simply freed instead.
constexpr std::int32_t kReleaseWaitMs = 10;

VObject* MakeText(VClass*) { return VText::CreateInstance(); }

void InitializeTextClass(VClass*) {
  if (!g_textPoolLock.load(std::memory_order_acquire)) {
    g_textPoolLock.store(new (std::nothrow) VCriticalSection(), std::memory_order_release);
  }
  if (!g_textPool.load(std::memory_order_acquire)) {
    g_textPool.store(new (std::nothrow) VObjectArray(), std::memory_order_release);
  }
}

void FinalizeTextClass(VClass*) {
  VCriticalSection* lock = g_textPoolLock.load(std::memory_order_acquire);
  if (lock) lock->Lock();
  // Taking the pointer out under the lock means that whoever gets the lock next finds no pool and
  // falls back to plain allocation or freeing.
  if (VObjectArray* pool = g_textPool.exchange(nullptr, std::memory_order_acq_rel)) {
    // The pooled texts still carry their in-pool flag, so emptying frees them.
    pool->RemoveAllObjects();
    pool->Release();
  }
  if (lock) lock->Unlock();
  if ((lock = g_textPoolLock.exchange(nullptr, std::memory_order_acq_rel))) lock->Release();
}

}  // namespace

VClass* VText::StaticClass() {
  return VClass::Obtain(g_textRecord, {"VText", &VObject::StaticClass, &MakeText, &InitializeTextClass,
                                       &FinalizeTextClass, sizeof(VText)});
}

VText::VText() : VObject(VText::StaticClass()) {}

VText::~VText() {
  if (m_text) m_text->Release();
  if (m_attached) m_attached->Release();
}

VText* VText::CreateInstance() {
  // Obtaining the class gives its initialiser the chance to create the lock and pool used below.
  StaticClass();
  VText* text = nullptr;
  if (VCriticalSection* lock = g_textPoolLock.load(std::memory_order_acquire)) {
    lock->Lock();
    VObjectArray* pool = g_textPool.load(std::memory_order_acquire);
    std::int32_t last = pool ? pool->Count() - 1 : -1;
    if (last >= 0) {
      text = static_cast<VText*>(pool->ObjectAtIndex(last));
      // Removal drops the array's reference, so the text is retained first and leaves the pool
      // with one reference, which belongs to the caller.
      text->Retain();
      pool->RemoveObjectAtIndex(last);
      text->m_inPool = false;
    }
    lock->Unlock();
  }
  return text ? text : new (std::nothrow) VText();
}

std::int32_t VText::Release() {
  VCriticalSection* lock = g_textPoolLock.load(std::memory_order_acquire);
  if (lock && CountBits(RetainCount()) == 1 && !m_inPool && lock->TryLock(kReleaseWaitMs)) {
    VObjectArray* pool = g_textPool.load(std::memory_order_acquire);
    // Tested again under the lock, since another thread may have retained or pooled the text
    // during the wait.
    if (pool && CountBits(RetainCount()) == 1 && !m_inPool) {
      m_inPool = true;
      if (!pool->AddObject(this)) m_inPool = false;
    }
    lock->Unlock();
  }
  // For a text just pooled this gives up only the caller's reference, and the array's own keeps
  // the object alive. In the other cases it is an ordinary release.
  return VObject::Release();
}

void VText::SetText(const char* text) {
  if (!m_text) m_text = VString::Create();
  if (m_text) m_text->SetString(text);
}

void VText::SetString(const VString& text) { SetText(text.CString()); }

const char* VText::GetText() const { return m_text ? m_text->CString() : ""; }

void VText::SetColour(const VColour& colour) { m_colour = colour; }

void VText::SetAttachedObject(VObject* object) {
  if (object == m_attached) return;
  // The new object is retained before the old one is released, because the old one may hold the
  // only other reference to it.
  if (object) object->Retain();
  if (m_attached) m_attached->Release();
  m_attached = object;
}

std::int32_t VText::PooledCount() {
  VCriticalSection* lock = g_textPoolLock.load(std::memory_order_acquire);
  if (!lock) return 0;
  lock->Lock();
  VObjectArray* pool = g_textPool.load(std::memory_order_acquire);
  std::int32_t count = pool ? pool->Count() : 0;
  lock->Unlock();
  return count;
}

VCriticalSection* VText::PoolLock() { return g_textPoolLock.load(std::memory_order_acquire); }

}  // namespace VFoundation
