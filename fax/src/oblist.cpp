// OXObList: nodes come from blocks of nBlockSize nodes, handed out in address order
// from a free chain; a list whose count drops to zero gives all its blocks back.
#include "fax/oblist.h"

#include <cstdlib>
#include <new>

namespace fax {

namespace {

// One allocation of nMax elements of cbElement bytes after a header of cbHeader bytes.
void* AllocBlock(size_t cbHeader, size_t nMax, size_t cbElement) {
  if (nMax == 0 || cbElement == 0) return nullptr;
  if (nMax > (SIZE_MAX - cbHeader) / cbElement) return nullptr;
  return std::calloc(1, cbHeader + nMax * cbElement);
}

}  // namespace

OXObList::OXObList(LONG blockSize) : nBlockSize(blockSize > 0 ? blockSize : 1) {}

OXObList::~OXObList() { ForgetAll(); }

ListObject* OXObList::NextItem(POSITION& pos) const {
  if (!pos) return nullptr;
  CNode* node = pos;
  pos = node->pNext;
  return node->data;
}

ListObject* OXObList::PrevItem(POSITION& pos) const {
  if (!pos) return nullptr;
  CNode* node = pos;
  pos = node->pPrev;
  return node->data;
}

CNode* OXObList::NewNode() {
  if (!m_pNodeFree) {
    void* raw = AllocBlock(sizeof(NodeBlock), static_cast<size_t>(nBlockSize), sizeof(CNode));
    if (!raw) return nullptr;
    auto* block = static_cast<NodeBlock*>(raw);
    block->pPrevBlock = m_pBlocks;
    m_pBlocks = block;
    // The nodes follow the header; pushing them last to first hands them out in
    // address order.
    CNode* nodes = reinterpret_cast<CNode*>(block + 1);
    for (LONG i = nBlockSize - 1; i >= 0; --i) {
      nodes[i].pNext = m_pNodeFree;
      m_pNodeFree = &nodes[i];
    }
  }
  CNode* node = m_pNodeFree;
  m_pNodeFree = node->pNext;
  node->pNext = node->pPrev = nullptr;
  node->data = nullptr;
  return node;
}

void OXObList::FreeNode(CNode* node) {
  node->data = nullptr;
  node->pPrev = nullptr;
  node->pNext = m_pNodeFree;
  m_pNodeFree = node;
  --m_nCount;
  if (m_nCount <= 0) ForgetAll();
}

POSITION OXObList::AppendItem(ListObject* element) {
  CNode* node = NewNode();
  if (!node) return nullptr;
  node->data = element;
  node->pPrev = m_pNodeTail;
  if (m_pNodeTail)
    m_pNodeTail->pNext = node;
  else
    m_pNodeHead = node;
  m_pNodeTail = node;
  ++m_nCount;
  return node;
}

bool OXObList::AppendList(const OXObList& other) {
  if (&other == this) {
    // Appending a list to itself doubles it once; walk only the original nodes.
    LONG n = m_nCount;
    POSITION pos = m_pNodeHead;
    for (LONG i = 0; i < n && pos; ++i)
      if (!AppendItem(NextItem(pos))) return false;
    return true;
  }
  for (POSITION pos = other.m_pNodeHead; pos;)
    if (!AppendItem(other.NextItem(pos))) return false;
  return true;
}

void OXObList::RemoveItemAt(POSITION pos) {
  if (!pos) return;
  if (pos->pPrev)
    pos->pPrev->pNext = pos->pNext;
  else
    m_pNodeHead = pos->pNext;
  if (pos->pNext)
    pos->pNext->pPrev = pos->pPrev;
  else
    m_pNodeTail = pos->pPrev;
  FreeNode(pos);
}

POSITION OXObList::FindItem(const ListObject* element, POSITION start) const {
  for (POSITION pos = start ? start->pNext : m_pNodeHead; pos; pos = pos->pNext)
    if (pos->data == element) return pos;
  return nullptr;
}

void OXObList::ForgetAll() {
  m_pNodeHead = m_pNodeTail = nullptr;
  m_nCount = 0;
  m_pNodeFree = nullptr;
  while (m_pBlocks) {
    NodeBlock* prev = m_pBlocks->pPrevBlock;
    std::free(m_pBlocks);
    m_pBlocks = prev;
  }
}

void OXObList::DeleteItems() {
  while (m_pNodeHead) {
    CNode* head = m_pNodeHead;
    ListObject* element = head->data;
    RemoveItemAt(head);
    delete element;
  }
}

LONG OXObList::BlockCount() const {
  LONG n = 0;
  for (const NodeBlock* b = m_pBlocks; b; b = b->pPrevBlock) ++n;
  return n;
}

}  // namespace fax
