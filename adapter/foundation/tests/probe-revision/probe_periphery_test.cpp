// The periphery classes in the probe's revision: records made on first use (the probe
// never starts the whole library), and property sets whose long keys the revision
// writes as element text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "VClass.h"
#include "VDictionary.h"
#include "VFileInfo.h"
#include "VFloatVector.h"
#include "VGraph.h"
#include "VNotification.h"
#include "VStopWatch.h"
#include "VString.h"
#include "VTimeRange.h"
#include "VTree.h"
#include "VURL.h"
#include "VValue.h"
#include "VXMLFile.h"
#include "VXMLFileIOTinyXmlFactory.h"

using namespace VFoundation;

namespace {

TEST(ProbePeripheryTest, RecordsAreMadeOnFirstUse) {
  using Accessor = VClass* (*)();
  // Pairs each name with the accessor that makes its record.
  struct Case {
    const char* name;
    Accessor accessor;
  } cases[] = {
      {"VDictionary", &VDictionary::StaticClass},
      {"VFileInfo", &VFileInfo::StaticClass},
      {"VFloatVector", &VFloatVector::StaticClass},
      {"VGraph", &VGraph::StaticClass},
      {"VNotification", &VNotification::StaticClass},
      {"VStopWatch", &VStopWatch::StaticClass},
      {"VTimeRange", &VTimeRange::StaticClass},
      {"VTree", &VTree::StaticClass},
      {"VURL", &VURL::StaticClass},
  };
  for (const Case& c : cases) {
    // The accessor must run before the lookup, because nothing else in this test has made the
    // record.
    VClass* record = c.accessor();
    ASSERT_NE(record, nullptr) << c.name;
    EXPECT_EQ(VClass::FindClass(c.name), record) << c.name;
    VObject* made = record->CreateInstance();
    ASSERT_NE(made, nullptr) << c.name;
    made->Release();
  }
  EXPECT_GT(VStopWatch::TickSeconds(), 0.0);
}

TEST(ProbePeripheryTest, PooledFileInfoComesBack) {
  VFileInfo* info = VFileInfo::Create();
  ASSERT_NE(info, nullptr);
  // The value is still 5 after the trip through the pool. Unlike a string, a pooled file info
  // keeps its old value, so whoever takes one out must set it.
  info->SetValue(5);
  info->Release();
  VFileInfo* again = VFileInfo::Create();
  EXPECT_EQ(again, info);
  EXPECT_EQ(again->GetValue(), 5);
  again->Release();
}

TEST(ProbePeripheryTest, GraphPropertiesWithLongKeysRoundTrip) {
  // Nothing has installed an XML back end here, so one has to be in place before the first file is
  // opened. The end of the test takes it away again.
  VXMLFile::SetFileIOFactory(new VXMLFileIOTinyXmlFactory());
  // An empty TMPDIR counts as unset and falls back to /tmp.
  const char* dir = std::getenv("TMPDIR");
  const std::string path = std::string(dir && *dir ? dir : "/tmp") + "/probe-graph.xml";
  // The value and both keys are local objects, declared before the graph so that they outlive the
  // properties that refer to them.
  VValue weight(3);
  VString shortKey("w");
  VString longKey("a rather long property name");
  {
    // The inner block ends the life of the written graph and its file, so what is checked later
    // can come from the saved file alone.
    VGraph graph;
    auto* node = new VGraphNode();
    node->Properties().SetObjectForKey(&weight, &longKey);
    node->Properties().SetObjectForKey(&weight, &shortKey);
    graph.AddNode(node);
    // Gives up the test's own reference. The graph holds one since AddNode, so the node stays
    // alive until the graph goes.
    node->Release();
    VXMLFile out;
    ASSERT_TRUE(out.OpenForWriting(path.c_str(), "root"));
    ASSERT_TRUE(out.WriteObject(nullptr, &graph));
    ASSERT_TRUE(out.SaveAndClose());
  }
  VXMLFile in;
  ASSERT_TRUE(in.OpenForReading(path.c_str(), "root"));
  VGraph read;
  ASSERT_TRUE(in.ReadObject(nullptr, &read));
  ASSERT_EQ(read.NodeCount(), 1);
  VDictionary& properties = read.NodeAtIndex(0)->Properties();
  ASSERT_EQ(properties.Count(), 2);
  // The long key was set first and must come back first, although it is stored in another form
  // than the short one.
  EXPECT_STREQ(static_cast<VString*>(properties.KeyAtIndex(0))->CString(), "a rather long property name");
  ASSERT_NE(properties.ObjectForKey(&longKey), nullptr);
  EXPECT_TRUE(properties.ObjectForKey(&shortKey)->IsEqual(&weight));
  VXMLFile::SetFileIOFactory(nullptr);
}

}  // namespace
