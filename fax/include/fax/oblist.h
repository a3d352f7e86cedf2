// The object list of the fax plug-in: a doubly linked list of element pointers whose
// nodes come from blocks of a fixed number of nodes. The list never owns its elements;
// only DeleteItems deletes them.
#pragma once

#include <plat/types.h>

namespace fax {

// Base of every element kept in an OXObList. Deleting through the base destroys the
// element of the derived kind.
class ListObject {
 public:
  ListObject() = default;
  ListObject(const ListObject&) = delete;
  ListObject& operator=(const ListObject&) = delete;
  virtual ~ListObject() = default;
};

struct CNode {
  CNode* pNext;
  CNode* pPrev;
  ListObject* data;
};

// A position is a node; a null position is the end of the list.
using POSITION = CNode*;

class OXObList : public ListObject {
 public:
  // nBlockSize nodes are allocated at a time; values below 1 are taken as 1.
  explicit OXObList(LONG nBlockSize = 10);
  ~OXObList() override;

  LONG GetCount() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }
  POSITION FirstPosition() const { return m_pNodeHead; }
  POSITION LastPosition() const { return m_pNodeTail; }

  // The element at pos; pos moves to the next (NextItem) or previous (PrevItem) node.
  ListObject* NextItem(POSITION& pos) const;
  ListObject* PrevItem(POSITION& pos) const;
  ListObject* ItemAt(POSITION pos) const { return pos ? pos->data : nullptr; }

  // The new tail position, or null when no node could be allocated.
  POSITION AppendItem(ListObject* element);
  // Appends every element of other in order (the elements are then in both lists).
  // False when a node could not be allocated; the elements appended so far stay.
  bool AppendList(const OXObList& other);
  void RemoveItemAt(POSITION pos);
  // The first node holding element, from the head or from the node after start.
  POSITION FindItem(const ListObject* element, POSITION start = nullptr) const;
  // Forgets every node and frees the node blocks; the elements are left alone.
  void ForgetAll();
  // Deletes every element (head first) and empties the list.
  void DeleteItems();

  // Typed walk for callers that know what the list holds.
  template <class T>
  T* Next(POSITION& pos) const { return static_cast<T*>(NextItem(pos)); }
  template <class T>
  T* Prev(POSITION& pos) const { return static_cast<T*>(PrevItem(pos)); }

  // Number of node blocks held (for tests of the allocation rule).
  LONG BlockCount() const;

 private:
  struct NodeBlock {
    NodeBlock* pPrevBlock;
    // followed by nBlockSize CNode records
  };
  CNode* NewNode();
  void FreeNode(CNode* node);

  CNode* m_pNodeHead = nullptr;
  CNode* m_pNodeTail = nullptr;
  LONG m_nCount = 0;
  CNode* m_pNodeFree = nullptr;
  NodeBlock* m_pBlocks = nullptr;
  LONG nBlockSize;
};

}  // namespace fax
