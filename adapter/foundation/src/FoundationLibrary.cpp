/*
 * Brings the library up once per process and reports on that start-up. The first call stores the
 * performance counter frequency, prepares the stop watch, obtains the class records in table
 * order, installs the XML back end and finally sets the initialized flag. Later calls find the
 * flag set and only add to the call count. The three atomics hold all the state kept here, and the
 * small accessors at the end read them without a lock.
 */
#include "FoundationLibrary.h"

#include <atomic>
#include <new>

#include "VBitString.h"
#include "VClass.h"
#include "VColour.h"
#include "VData.h"
#include "VDate.h"
#include "VDictionary.h"
#include "VException.h"
#include "VFileInfo.h"
#include "VFileManager.h"
#include "VFloatVector.h"
#include "VFloatVectorMapXY.h"
#include "VGraph.h"
#include "VGraphEdge.h"
#include "VGraphNode.h"
#include "VHashTable.h"
#include "VImage.h"
#include "VJob.h"
#include "VJobServer.h"
#include "VLock.h"
#include "VLog.h"
#include "VLogFile.h"
#include "VMutex.h"
#include "VNotification.h"
#include "VNotificationCenter.h"
#include "VNotificationTuple.h"
#include "VObject.h"
#include "VObjectArray.h"
#include "VObjectContainer.h"
#include "VObjectQueue.h"
#include "VObjectRingBuffer.h"
#include "VObjectStack.h"
#include "VPoint.h"
#include "VPtrArray.h"
#include "VRect.h"
#include "VSemaphore.h"
#include "VSize.h"
#include "VStopWatch.h"
#include "VString.h"
#include "VStringTokenizer.h"
#include "VTimeRange.h"
#include "VTree.h"
#include "VURL.h"
#include "VValue.h"
#include "VXMLFile.h"
#include "VXMLFileIOTinyXmlFactory.h"
#include "win/perf.h"

namespace VFoundation {

namespace {

std::atomic<std::int32_t> g_callCount{0};
std::atomic<bool> g_initialized{false};
std::atomic<std::int64_t> g_counterFrequency{0};

using Accessor = VClass* (*)();

// In start-up order. "VObjectArray" comes before "VString", whose initialiser makes
// its pool out of an array.
constexpr Accessor kStartupRecords[] = {
    &VClass::StaticClass,
    &VObject::StaticClass,
    &VBitString::StaticClass,
    &VColour::StaticClass,
    &VData::StaticClass,
    &VDictionary::StaticClass,
    &VException::StaticClass,
    &VFileInfo::StaticClass,
    &VFileManager::StaticClass,
    &VFloatVector::StaticClass,
    &VFloatVectorMapXY::StaticClass,
    &VGraph::StaticClass,
    &VGraphEdge::StaticClass,
    &VGraphNode::StaticClass,
    &VHashTable::StaticClass,
    &VImage::StaticClass,
    &VJob::StaticClass,
    &VJobServer::StaticClass,
    &VLock::StaticClass,
    &VLog::StaticClass,
    &VLogFile::StaticClass,
    &VMutex::StaticClass,
    &VNotification::StaticClass,
    &VNotificationCenter::StaticClass,
    &VNotificationTuple::StaticClass,
    &VObjectArray::StaticClass,
    &VObjectContainer::StaticClass,
    &VObjectRingBuffer::StaticClass,
    &VObjectQueue::StaticClass,
    &VObjectStack::StaticClass,
    &VPoint::StaticClass,
    &VPtrArray::StaticClass,
    &VRect::StaticClass,
    &VSemaphore::StaticClass,
    &VSize::StaticClass,
    &VString::StaticClass,
    &VTimeRange::StaticClass,
    &VTree::StaticClass,
    &VURL::StaticClass,
    &VValue::StaticClass,
    &VDate::StaticClass,
    &VStringTokenizer::StaticClass,
};

}  // namespace

void InitializeLibrary() {
  g_callCount.fetch_add(1, std::memory_order_relaxed);
  // The acquire load pairs with the release store at the end: a thread that sees true also sees
  // the stored frequency and everything else set up before it.
  if (g_initialized.load(std::memory_order_acquire)) return;

  win::LARGE_INTEGER frequency{};
  // When the query fails the frequency keeps its initial 0, so CounterFrequency() can return 0
  // even after start-up.
  if (win::QueryPerformanceFrequency(&frequency)) {
    g_counterFrequency.store(frequency.QuadPart, std::memory_order_relaxed);
  }
  VStopWatch::InitializeClass();

  int failures = 0;
  for (Accessor accessor : kStartupRecords) {
    // A null record is counted and the loop goes on, so one failing class does not keep the later
    // ones from being tried. Two nulls here and one from VXMLFile below log 3.
    if (!accessor()) ++failures;
  }
  // Every VXMLFile takes its back end from here; an earlier factory is deleted.
  VXMLFile::SetFileIOFactory(new (std::nothrow) VXMLFileIOTinyXmlFactory());
  if (!VXMLFile::StaticClass()) ++failures;
  if (failures > 0) VLog::Log("%i classes failed to initialize.\n", failures);

  // Set even when some records failed, so a later call does not repeat the start-up.
  g_initialized.store(true, std::memory_order_release);
}

// Counts calls, not start-ups: three calls in a row give 3, though the body ran once.
std::int32_t InitializeLibraryCallCount() { return g_callCount.load(std::memory_order_relaxed); }

bool IsLibraryInitialized() { return g_initialized.load(std::memory_order_acquire); }

std::int64_t CounterFrequency() { return g_counterFrequency.load(std::memory_order_relaxed); }

}  // namespace VFoundation
