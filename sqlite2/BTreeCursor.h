// An in-order walk over one B-tree of a PageFile: for each cell of a page in
// key order, the subtree of its left child, then the cell; finally the
// subtree of the right child. Every page is checked when it is reached: a
// page reached twice, cells and free blocks that overlap or leave bytes of
// the page unaccounted for, or any value out of range throws CorruptError.
#ifndef MORVANE_SQLITE2_BTREECURSOR_H
#define MORVANE_SQLITE2_BTREECURSOR_H

#include "PageFile.h"

#include <vector>

namespace sqlite2 {

class BTreeCursor {
 public:
  // The file must outlive the cursor.
  explicit BTreeCursor(const PageFile& file) : fFile(&file) {}

  // Positions the cursor on the first entry of the tree rooted at root.
  void First(uint32_t root);
  // Positions the cursor on the first entry whose key is not less than key
  // (bytewise, a prefix before the longer key); Next walks on from there.
  void Seek(uint32_t root, const uint8_t* key, uint32_t size);
  void Next();
  // Positions the cursor on the entry whose key is exactly key, if there is
  // one; Next is not to be called after it. A page is checked the first
  // time a search reaches it.
  bool Find(uint32_t root, const uint8_t* key, uint32_t size);
  bool Eof() const { return fStack.empty(); }

  const uint8_t* Page() const { return fPage; }
  uint32_t PageNumber() const { return fPageNumber; }
  const CellHeader& Cell() const { return fCell; }
  // The depth of the current entry's page, the root being 1.
  uint32_t Depth() const { return uint32_t(fStack.size()); }

 private:
  struct Frame {
    uint32_t number = 0;
    const uint8_t* page = nullptr;
    uint32_t nextCell = 0;     // offset of the next cell to visit, 0 when done
    uint32_t pendingCell = 0;  // cell whose left subtree is being walked
    uint32_t cells = 0;        // cells met so far on this page
    bool rightDone = false;
  };

  // A set of page numbers, one bit a page.
  class PageSet {
   public:
    // Empties the set, for pages below `pages`.
    void Reset(uint32_t pages) { fBits.assign(pages / 8 + 1, 0); }
    bool Empty() const { return fBits.empty(); }
    bool Contains(uint32_t number) const { return fBits[number / 8] & (1u << (number % 8)); }
    // Adds the page; false when it was there already.
    bool Insert(uint32_t number) {
      if (Contains(number))
        return false;
      fBits[number / 8] |= uint8_t(1u << (number % 8));
      return true;
    }

   private:
    std::vector<uint8_t> fBits;
  };

  void Descend(uint32_t number);
  void CheckLayout(const uint8_t* page) const;
  void Advance();
  // The cell's key against key: <0, 0 or >0.
  int CompareKey(const uint8_t* page, const CellHeader& cell, const uint8_t* key, uint32_t size);

  const PageFile* fFile;
  std::vector<Frame> fStack;
  PageSet fVisited;  // pages the walk has entered: one entered twice is a loop
  PageSet fChecked;  // pages a search has checked
  std::vector<uint8_t> fKey;
  const uint8_t* fPage = nullptr;
  uint32_t fPageNumber = 0;
  CellHeader fCell;
};

}  // namespace sqlite2

#endif
