// Graphs: edge bookkeeping, copies, merges, sub-graphs, owners and the XML form.
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "FoundationLibrary.h"
#include "VGraph.h"
#include "VGraphEdge.h"
#include "VGraphNode.h"
#include "VObjectArray.h"
#include "VString.h"
#include "VValue.h"
#include "VXMLFile.h"
#include "support/XmlTestFiles.h"
#include "virtual_place.h"

using namespace VFoundation;
using testsupport::VirtualPlace;

namespace {

// The graph's nodes and edges made here; each is held by the graph alone.
class GraphTest : public testing::Test {
 protected:
  void SetUp() override { InitializeLibrary(); }

  // The returned pointer is borrowed: it stays valid only while the graph holds the node. Tests
  // that look at a node after removing or replacing it retain it first.
  static VGraphNode* AddNode(VGraph& graph, std::int32_t tag = 0) {
    auto* node = new VGraphNode();
    node->SetTag(tag);
    graph.AddNode(node);
    node->Release();
    return node;
  }

  static VGraphEdge* AddEdge(VGraph& graph, VGraphNode* from, VGraphNode* to) {
    auto* edge = new VGraphEdge();
    edge->SetNodes(from, to);
    graph.AddEdge(edge);
    edge->Release();
    return edge;
  }

  // Each edge as "source position>destination position", "-" for no node.
  static std::string Joins(VGraph& graph) {
    std::string text;
    // Nodes are found by address, not by ID. A "?" therefore exposes an edge whose end is not in
    // this graph, such as a copied edge still joined to an original node.
    auto position = [&](VGraphNode* node) {
      if (!node) return std::string("-");
      for (std::int32_t i = 0; i < graph.NodeCount(); ++i) {
        if (graph.NodeAtIndex(i) == node) return std::to_string(i);
      }
      return std::string("?");
    };
    for (std::int32_t i = 0; i < graph.EdgeCount(); ++i) {
      VGraphEdge* edge = graph.EdgeAtIndex(i);
      if (!text.empty()) text += ' ';
      // The edge itself can be null when a file had some other object in its edge list, as in the
      // last test.
      text += edge ? position(edge->GetSource()) + ">" + position(edge->GetDestination()) : "null";
    }
    return text;
  }

  // The three-node chain 0>1, 1>2 with a tag per node.
  static void MakeChain(VGraph& graph) {
    // The tags differ from the positions, so a copied node can be traced to its original after
    // renumbering.
    VGraphNode* a = AddNode(graph, 10);
    VGraphNode* b = AddNode(graph, 11);
    VGraphNode* c = AddNode(graph, 12);
    AddEdge(graph, a, b);
    AddEdge(graph, b, c);
  }

  // An empty graph passes as well, so callers check the node count separately.
  static bool OwnersAre(VGraph& graph, VGraph* owner) {
    for (std::int32_t i = 0; i < graph.NodeCount(); ++i) {
      if (graph.NodeAtIndex(i)->GetOwner() != owner) return false;
    }
    return true;
  }
};

TEST_F(GraphTest, OperationsFollowTheObjectsInTheirOrderWithTheEmptyNinth) {
  // The graph's own virtual functions must follow directly after IsEqual, each one place after the
  // one before. Adding, removing or reordering a virtual function in VObject or VGraph shifts the
  // places and fails here. ReservedOperation takes the ninth place and so keeps NodeCount and
  // those after it where they are.
  const std::ptrdiff_t first = VirtualPlace(&VObject::IsEqual) + 1;
  struct Case {
    const char* name;
    std::ptrdiff_t place;
  };
  const Case cases[] = {
      {"SetFromGraph", VirtualPlace(&VGraph::SetFromGraph)},
      {"AddNode", VirtualPlace(&VGraph::AddNode)},
      {"RemoveNode", VirtualPlace(&VGraph::RemoveNode)},
      {"ReplaceNode", VirtualPlace(&VGraph::ReplaceNode)},
      {"AddEdge", VirtualPlace(&VGraph::AddEdge)},
      {"RemoveEdge", VirtualPlace(&VGraph::RemoveEdge)},
      {"SetModified", VirtualPlace(&VGraph::SetModified)},
      {"IsModified", VirtualPlace(&VGraph::IsModified)},
      {"ReservedOperation", VirtualPlace(&VGraph::ReservedOperation)},
      {"NodeCount", VirtualPlace(&VGraph::NodeCount)},
      {"EdgeCount", VirtualPlace(&VGraph::EdgeCount)},
      {"ContainsNode", VirtualPlace(&VGraph::ContainsNode)},
      {"ContainsEdge", VirtualPlace(&VGraph::ContainsEdge)},
      {"CountEdgesOfNode", VirtualPlace(&VGraph::CountEdgesOfNode)},
      {"UpdateEdgeNodeIDs", VirtualPlace(&VGraph::UpdateEdgeNodeIDs)},
      {"SubgraphWithNodes", VirtualPlace(&VGraph::SubgraphWithNodes)},
      {"AppendGraph", VirtualPlace(&VGraph::AppendGraph)},
      {"Duplicate", VirtualPlace(&VGraph::Duplicate)},
  };
  for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(std::size(cases)); ++i)
    EXPECT_EQ(cases[i].place, first + i) << cases[i].name;
}

TEST_F(GraphTest, NodeIdsComeFromTheCounterAndCopiesKeepThem) {
  VValue value(3);  // outlives the nodes that hold it
  VString key("k");
  VGraphNode first;
  VGraphNode second;
  EXPECT_EQ(second.GetID(), first.GetID() + 1);
  first.SetTag(4);
  first.Properties().SetObjectForKey(&value, &key);
  VGraphNode* copy = first.Copy();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetID(), first.GetID());
  EXPECT_EQ(copy->GetTag(), 4);
  EXPECT_EQ(copy->Properties().Count(), 1);
  // The copy's property value is another object, so the copy does not depend on the original's
  // values.
  EXPECT_NE(copy->Properties().ObjectAtIndex(0), &value);
  VGraphNode third;
  // If the first ID is n, the second is n + 1. The copy draws n + 2 before it takes over n, which
  // leaves n + 3 for the third.
  EXPECT_EQ(third.GetID(), second.GetID() + 2) << "the copy took an ID of its own first";
  copy->Release();
  EXPECT_EQ(first.GetOwnerLock(), nullptr);
}

TEST_F(GraphTest, RemovingANodeRemovesItsEdgesLoopsIncluded) {
  VGraph graph;
  VGraphNode* hub = AddNode(graph);
  VGraphNode* other = AddNode(graph);
  AddEdge(graph, hub, other);
  AddEdge(graph, other, hub);
  AddEdge(graph, hub, hub);
  AddEdge(graph, other, other);
  // Three edges touch the hub, but its loop is not counted, only the two that join it to the other
  // node.
  EXPECT_EQ(graph.CountEdgesOfNode(hub), 2);
  EXPECT_EQ(hub->GetOwner(), &graph);
  EXPECT_EQ(hub->GetOwnerLock(), graph.GetLock());

  // This reference keeps the hub alive after its removal, so its owner and count can still be
  // read.
  hub->Retain();
  // Building the graph may already have set the flag, so it is cleared to show that RemoveNode
  // sets it.
  graph.SetModified(false);
  EXPECT_TRUE(graph.RemoveNode(hub));
  EXPECT_TRUE(graph.IsModified());
  EXPECT_EQ(graph.NodeCount(), 1);
  // The other node moves from position 1 to 0, so its own loop now reads 0>0. The hub's three
  // edges are gone.
  EXPECT_EQ(Joins(graph), "0>0");
  EXPECT_EQ(hub->GetOwner(), nullptr);
  EXPECT_EQ(hub->RetainCount(), 1) << "no edge holds the removed node";
  hub->Release();
}

TEST_F(GraphTest, ReplacingANodeMovesItsEdgeEndsAndOwner) {
  VGraph graph;
  VGraphNode* a = AddNode(graph);
  VGraphNode* b = AddNode(graph);
  AddEdge(graph, a, b);
  AddEdge(graph, b, a);
  a->Retain();
  auto* fresh = new VGraphNode();
  EXPECT_TRUE(graph.ReplaceNode(a, fresh));
  // The new node takes the old one's position, which is why the joins read the same as before.
  EXPECT_EQ(graph.NodeAtIndex(0), fresh);
  EXPECT_EQ(Joins(graph), "0>1 1>0");
  EXPECT_EQ(fresh->GetOwner(), &graph);
  EXPECT_EQ(a->GetOwner(), nullptr);
  // Only the test's reference is left: the graph and both edges have let go of the old node.
  EXPECT_EQ(a->RetainCount(), 1);
  a->Release();
  fresh->Release();
}

TEST_F(GraphTest, CopyJoinsTheCopiedNodes) {
  VGraph graph;
  MakeChain(graph);
  VGraph* copy = graph.Copy();
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->NodeCount(), 3);
  ASSERT_EQ(copy->EdgeCount(), 2);
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_FALSE(graph.ContainsNode(copy->NodeAtIndex(i))) << i;
  EXPECT_FALSE(graph.ContainsEdge(copy->EdgeAtIndex(0)));
  // An edge still pointing at an original node would show as "?" here.
  EXPECT_EQ(Joins(*copy), "0>1 1>2");
  EXPECT_TRUE(OwnersAre(*copy, copy));
  EXPECT_TRUE(OwnersAre(graph, &graph));
  copy->Release();
  // Destroying the copy must clear the owner of its own nodes only, not of the originals.
  EXPECT_TRUE(OwnersAre(graph, &graph));
}

TEST_F(GraphTest, AppendedNodesBelongToTheGraphAndEverythingIsRenumbered) {
  VGraph graph;
  MakeChain(graph);
  VGraph other;
  VGraphNode* x = AddNode(other, 20);
  VGraphNode* y = AddNode(other, 21);
  AddEdge(other, y, x);

  EXPECT_FALSE(graph.AppendGraph(nullptr));
  EXPECT_TRUE(graph.AppendGraph(&other));
  ASSERT_EQ(graph.NodeCount(), 5);
  // The added edge ran from position 1 to 0 in its own graph. Three nodes now come before it, so
  // it runs from 3 + 1 = 4 to 3 + 0 = 3.
  EXPECT_EQ(Joins(graph), "0>1 1>2 4>3");
  EXPECT_TRUE(OwnersAre(graph, &graph));
  // After an append the IDs equal the positions for the whole graph, including the nodes that were
  // there before.
  for (std::int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(graph.NodeAtIndex(i)->GetID(), i);
    EXPECT_NE(graph.NodeAtIndex(i)->GetOwnerLock(), nullptr);
  }
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(graph.EdgeAtIndex(i)->GetID(), i);
  EXPECT_EQ(graph.NodeAtIndex(3)->GetTag(), 20);
  // The source keeps its nodes, edges and owners, so what was appended must be copies.
  EXPECT_EQ(Joins(other), "1>0");
  EXPECT_TRUE(OwnersAre(other, &other));
}

TEST_F(GraphTest, SubgraphTakesTheEdgesBetweenTheGivenNodes) {
  VGraph graph;
  MakeChain(graph);
  EXPECT_EQ(graph.SubgraphWithNodes(nullptr), nullptr);
  VObjectArray* chosen = VObjectArray::Create();
  chosen->AddObject(graph.NodeAtIndex(1));
  chosen->AddObject(graph.NodeAtIndex(2));
  // An object of another class in the list is skipped, so only two nodes arrive in the result.
  VString notANode("x");
  chosen->AddObject(&notANode);
  VGraph* part = graph.SubgraphWithNodes(chosen);
  chosen->Release();
  ASSERT_NE(part, nullptr);
  ASSERT_EQ(part->NodeCount(), 2);
  // The edge 0>1 is dropped because its source was not chosen. The edge 1>2 joins the chosen nodes
  // and becomes 0>1 in the new numbering.
  EXPECT_EQ(Joins(*part), "0>1");
  EXPECT_EQ(part->NodeAtIndex(0)->GetTag(), 11);
  EXPECT_EQ(part->NodeAtIndex(1)->GetID(), 1);
  // The edge's stored node ID has to follow the renumbering too, not only its pointer.
  EXPECT_EQ(part->EdgeAtIndex(0)->GetDestinationNodeID(), 1);
  EXPECT_FALSE(graph.ContainsNode(part->NodeAtIndex(0)));
  EXPECT_TRUE(OwnersAre(*part, part));
  part->Release();
}

TEST_F(GraphTest, DestroyingAGraphClearsOnlyTheOwnersThatNameIt) {
  VGraphNode* shared = new VGraphNode();
  VGraphNode* alone = new VGraphNode();
  auto* first = new VGraph();
  VGraph second;
  // A node can be in several graphs but names only one owner, the graph it was added to last.
  first->AddNode(shared);
  first->AddNode(alone);
  second.AddNode(shared);  // its owner is now the second graph
  // The first graph still holds both nodes, but the shared one now names the second graph, so only
  // the other node's owner may be cleared.
  first->Release();
  EXPECT_EQ(shared->GetOwner(), &second);
  EXPECT_EQ(alone->GetOwner(), nullptr);
  shared->Release();
  alone->Release();
}

TEST_F(GraphTest, XMLFormNumbersByPositionAndRoundTrips) {
  VValue weight(9);  // outlives the graph that holds it
  VString key("weight");
  VGraph graph;
  MakeChain(graph);
  graph.NodeAtIndex(2)->Properties().SetObjectForKey(&weight, &key);
  graph.Properties().SetObjectForKey(&weight, &key);

  const std::string path = xmltest::TempPath("graph.xml");
  VXMLFile out;
  ASSERT_TRUE(out.OpenForWriting(path.c_str(), "root"));
  ASSERT_TRUE(out.WriteObject("g", &graph));
  ASSERT_TRUE(out.SaveAndClose());
  EXPECT_STRNE(XMLLINT, "") << "xmllint is not installed (scripts/setup installs libxml2-utils)";
  EXPECT_EQ(xmltest::XPath(XMLLINT, path, "count(/root/object[@class='VGraph']/object[@name='nodes']/object)"), "3");
  // The second edge of the chain is written with the positions 1 and 2 of its ends, which a reader
  // can resolve without the IDs the nodes had in memory.
  EXPECT_EQ(xmltest::XPath(XMLLINT, path, "string(//object[@name='edges']/object[2]/@srcNode_ID)"), "1");
  EXPECT_EQ(xmltest::XPath(XMLLINT, path, "string(//object[@name='edges']/object[2]/@dstNode_ID)"), "2");
  // The path stops at the graph's direct children, so the properties of the third node, nested
  // deeper, are not counted.
  EXPECT_EQ(xmltest::XPath(XMLLINT, path, "count(/root/object/object[@name='properties'])"), "1");

  VXMLFile in;
  ASSERT_TRUE(in.OpenForReading(path.c_str(), "root"));
  VGraph read;
  ASSERT_TRUE(in.ReadObject("g", &read));
  ASSERT_EQ(read.NodeCount(), 3);
  ASSERT_EQ(read.EdgeCount(), 2);
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(read.NodeAtIndex(i)->GetID(), i);
  for (std::int32_t i = 0; i < 2; ++i) EXPECT_EQ(read.EdgeAtIndex(i)->GetID(), i);
  EXPECT_EQ(Joins(read), "0>1 1>2");
  EXPECT_TRUE(OwnersAre(read, &read));
  EXPECT_EQ(read.Properties().Count(), 1);
  EXPECT_EQ(read.NodeAtIndex(2)->Properties().Count(), 1);
  EXPECT_TRUE(read.NodeAtIndex(2)->Properties().ObjectAtIndex(0)->IsEqual(&weight));
}

TEST_F(GraphTest, FilesWithMissingOrForeignPartsReadSafely) {
  const std::string node = "<object class='VGraphNode'/>";
  const std::string nodes = "<object class='VObjectArray' name='nodes' count='2'>" + node + node + "</object>";
  // Each file must still load with two nodes, so valid positions are 0 and 1. An edge end that is
  // missing, outside that range (-4 or 2) or not a node becomes null. A string among the nodes
  // keeps its place in the count, so later positions do not shift.
  struct Case {
    const char* name;
    std::string nodes;
    std::string edges;
    const char* joins;
    const char* log;
  } cases[] = {
      {"edge without dstNode_ID", nodes, "<object class='VGraphEdge' srcNode_ID='1'/>", "1>-", ""},
      {"positions out of range", nodes, "<object class='VGraphEdge' srcNode_ID='-4' dstNode_ID='2'/>", "->-", ""},
      {"a string among the nodes",
       "<object class='VObjectArray' name='nodes'>" + node + "<object class='VString' string='x'/></object>",
       "<object class='VGraphEdge' srcNode_ID='0' dstNode_ID='1'/>", "0>-",
       "VGraph::SerializeAsXML - node expected to be VGraphNode: VString\n"},
      {"a string among the edges", nodes, "<object class='VString' string='x'/>", "null", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "<root><object class='VGraph' name='g'>" + c.nodes +
                       "<object class='VObjectArray' name='edges'>" + c.edges + "</object></object></root>";
    VXMLFile in;
    ASSERT_TRUE(in.OpenFromText("text", text.c_str(), static_cast<std::uint32_t>(text.size()), "root"));
    VGraph read;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(in.ReadObject("g", &read));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(read.NodeCount(), 2);
    EXPECT_EQ(Joins(read), c.joins);
    // The log is searched rather than compared as a whole, so other messages may surround the
    // expected one.
    EXPECT_NE(err.find(c.log), std::string::npos) << err;
  }
}

}  // namespace
