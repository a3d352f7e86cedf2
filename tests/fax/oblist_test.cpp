// The object list: order, positions, node blocks and element ownership.
#include "fax/oblist.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using fax::ListObject;
using fax::OXObList;
using fax::POSITION;

namespace {

// Element type for these tests. The value identifies an element in a walk, and the destructor
// bumps the counter when one was given, so a test can tell a deleted element from one merely
// dropped from a list.
struct Counted : ListObject {
  explicit Counted(int v, int* deaths = nullptr) : value(v), deaths_(deaths) {}
  ~Counted() override {
    if (deaths_) ++*deaths_;
  }
  int value;
  int* deaths_;
};

// Next returns the element at p and moves p on, so the loop needs no step and ends when p turns
// null; an empty list gives an empty vector.
std::vector<int> Forward(const OXObList& l) {
  std::vector<int> out;
  for (POSITION p = l.FirstPosition(); p;) out.push_back(l.Next<Counted>(p)->value);
  return out;
}

// Follows the links the other way, so checking it beside Forward catches a removal that repaired
// just one direction.
std::vector<int> Backward(const OXObList& l) {
  std::vector<int> out;
  for (POSITION p = l.LastPosition(); p;) out.push_back(l.Prev<Counted>(p)->value);
  return out;
}

}  // namespace

TEST(OXObList, KeepsOrderAndUnlinksAnyNode) {
  Counted a(1), b(2), c(3), d(4);
  OXObList l(10);
  l.AppendItem(&a);
  POSITION pb = l.AppendItem(&b);
  l.AppendItem(&c);
  POSITION pd = l.AppendItem(&d);
  EXPECT_EQ(Forward(l), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Backward(l), (std::vector<int>{4, 3, 2, 1}));

  // Each removal relinks differently, and pd must still be valid after the node at pb is gone.
  l.RemoveItemAt(pb);  // middle
  l.RemoveItemAt(pd);  // tail
  l.RemoveItemAt(l.FirstPosition());  // head
  EXPECT_EQ(Forward(l), (std::vector<int>{3}));
  EXPECT_EQ(Backward(l), (std::vector<int>{3}));
  EXPECT_EQ(l.GetCount(), 1);
}

TEST(OXObList, FindItemSearchesAfterTheStart) {
  Counted a(1), b(2);
  OXObList l(10);
  POSITION first = l.AppendItem(&a);
  l.AppendItem(&b);
  POSITION second = l.AppendItem(&a);
  EXPECT_EQ(l.FindItem(&a), first);
  // The start node itself is excluded: from first the search skips that a and reaches the later
  // one, while from second, the tail, nothing remains, even though b sits earlier.
  EXPECT_EQ(l.FindItem(&a, first), second);
  EXPECT_EQ(l.FindItem(&a, second), nullptr);
  EXPECT_EQ(l.FindItem(&b, second), nullptr);
}

TEST(OXObList, NodesComeInBlocksAndGoBackWhenEmpty) {
  std::deque<Counted> items;
  for (int i = 0; i < 11; ++i) items.emplace_back(i);
  OXObList l(10);
  std::vector<POSITION> pos;
  for (int i = 0; i < 10; ++i) pos.push_back(l.AppendItem(&items[i]));
  EXPECT_EQ(l.BlockCount(), 1);
  for (int i = 1; i < 10; ++i) EXPECT_EQ(pos[i], pos[i - 1] + 1) << "nodes are handed out in address order";
  l.AppendItem(&items[10]);
  EXPECT_EQ(l.BlockCount(), 2);

  // A removed node is reused before a new block is made.
  l.RemoveItemAt(pos[3]);
  // The second block still has nine unused nodes here, yet the node just freed must be handed out
  // first.
  EXPECT_EQ(l.AppendItem(&items[3]), pos[3]);
  EXPECT_EQ(l.BlockCount(), 2);

  while (l.FirstPosition()) l.RemoveItemAt(l.FirstPosition());
  EXPECT_EQ(l.GetCount(), 0);
  EXPECT_EQ(l.BlockCount(), 0);
  EXPECT_NE(l.AppendItem(&items[0]), nullptr);
  EXPECT_EQ(l.BlockCount(), 1);
}

TEST(OXObList, OnlyDeleteItemsDeletesElements) {
  int deaths = 0;
  auto* a = new Counted(1, &deaths);
  auto* b = new Counted(2, &deaths);
  {
    OXObList l(10);
    l.AppendItem(a);
    l.AppendItem(b);
    l.ForgetAll();
    EXPECT_EQ(l.GetCount(), 0);
    l.AppendItem(a);
    l.AppendItem(b);
  }  // destroying the list leaves the elements alone
  EXPECT_EQ(deaths, 0);

  OXObList l(10);
  OXObList other(10);
  l.AppendItem(a);
  other.AppendItem(b);
  // Only pointers are appended, so b is now in both lists. Once DeleteItems has run, other holds a
  // dangling pointer and must not be walked or told to delete; its destructor leaves elements
  // alone.
  l.AppendList(other);
  EXPECT_EQ(Forward(l), (std::vector<int>{1, 2}));
  l.DeleteItems();
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(l.GetCount(), 0);
  EXPECT_EQ(l.BlockCount(), 0);
}

TEST(OXObList, AppendingAListToItselfDoublesItOnce) {
  Counted a(1), b(2);
  // With blocks of one node every append needs a new block while the source is being walked. The
  // walk must stop at the original tail, or it would chase its own additions without end.
  OXObList l(1);
  l.AppendItem(&a);
  l.AppendItem(&b);
  EXPECT_TRUE(l.AppendList(l));
  EXPECT_EQ(Forward(l), (std::vector<int>{1, 2, 1, 2}));
}
