#ifndef Rindle_Pattern_h
#define Rindle_Pattern_h

/// Template nodes of the tree search: Pattern, the bin of a track in every plane
/// relative to plane 0, and Link, one element of a pattern's child list.
/// Patterns are owned by the generator's hash table or by a tree's flat array,
/// never by their parents; a pattern may be the child of several parents.

#include "Rtypes.h"
#include <cassert>
#include <iostream>

namespace Rindle {

class Pattern;
class NodeVisitor;

/// One element of a child list: the child and how it sits under its parent.
/// Owned by the parent's child list (or by a tree's flat link array).
class Link {
public:
  // type bit 0: child shifted by one bin; bit 1: child mirrored
  Link(Pattern* pat = nullptr, Link* next = nullptr, Int_t op = 0);

  Pattern* GetPattern() const { return fPattern; }
  Link* Next() const { return fNext; }
  Int_t Type() const { return fOp; }
  Int_t Shift() const { return fOp & 1; }
  Int_t Mirrored() const { return (fOp >> 1) & 1; }

private:
  friend class NodeVisitor;
  Pattern* fPattern; // child pattern; not owned
  Link* fNext;       // next link of the same child list; not owned by the link
  Int_t fOp;         // link type 0 to 3
};

/// A template: one bin number per plane, plane 0 first, with its child list.
/// Invariant in a tree: bits[0] = 0 and 0 <= bits[i] <= bits[n-1].
class Pattern {
public:
  explicit Pattern(UInt_t nbits = 0);
  Pattern(const Pattern& orig);
  Pattern& operator=(const Pattern& rhs);
  ~Pattern();

  // prepends a new owned link to child (children are prepended)
  Link* AddChild(Pattern* child, Int_t type);

  UShort_t& operator[](UInt_t i)
  {
    assert(i<fNbits);
    return fBits[i];
  }
  UShort_t operator[](UInt_t i) const
  {
    assert(i<fNbits);
    return fBits[i];
  }
  bool operator==(const Pattern& rhs) const;
  bool operator!=(const Pattern& rhs) const { return !(*this == rhs); }

  Int_t GetWidth() const { return fNbits > 0 ? Int_t(fBits[fNbits - 1]) - Int_t(fBits[0]) : 0; }
  UInt_t GetNbits() const { return fNbits; }
  UShort_t* GetBits() { return fBits; }
  const UShort_t* GetBits() const { return fBits; }
  Link* GetChild() const { return fChild; }
  UInt_t GetNchildren() const;

  void Print(Bool_t print_links = kTRUE, std::ostream& os = std::cout,
             Bool_t end_line = kTRUE) const;
  // moves the bins to outside storage (non-null) or back into own storage (null)
  void SetBitloc(UShort_t* bitloc);

private:
  friend class NodeVisitor;
  void ReleaseBits();
  void TakeBits(const Pattern& orig);
  void DeleteChildList();

  UShort_t* fBits; // one bin per plane
  Link* fChild;    // head of the child list
  UShort_t fNbits; // number of planes, at most 16
  Bool_t fDelBits; // fBits is owned
  Bool_t fDelChld; // the links of the child list are owned
};

} // namespace Rindle

#endif
