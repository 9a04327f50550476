/// Template nodes of the tree search.

#include "Pattern.h"
#include <algorithm>
#include <cassert>

namespace Rindle {

// Stores the tree-search templates as nodes, each holding one bin number per plane and a singly
// linked list of typed links to child patterns. A node's bins are either its own heap array or an
// outside array that it only points to, and one flag decides whether they are freed. Copying and
// assignment carry over the bins but not the children.
Link::Link(Pattern* pat, Link* next, Int_t op) : fPattern(pat), fNext(next), fOp(op)
{
  assert(op >= 0 && op < 4);
}

Pattern::Pattern(UInt_t nbits)
  : fBits(nullptr), fChild(nullptr), fNbits(nbits > 0xFFFF ? 0xFFFF : nbits), fDelBits(nbits > 0),
    fDelChld(kFALSE)
{
  // saturated above, so that no plane count slips past the check by truncation
  assert(fNbits <= 16);
  if (nbits > 0)
    fBits = new UShort_t[nbits]();
}

Pattern::Pattern(const Pattern& orig)
  : fBits(nullptr), fChild(nullptr), fNbits(0), fDelBits(kFALSE), fDelChld(kFALSE)
{
  TakeBits(orig);
}

Pattern& Pattern::operator=(const Pattern& rhs)
{
  if (this != &rhs) {
    // Must precede TakeBits, which overwrites the ownership flag that decides whether the old
    // array is freed.
    ReleaseBits();
    DeleteChildList();
    TakeBits(rhs);
  }
  return *this;
}

Pattern::~Pattern()
{
  DeleteChildList();
  ReleaseBits();
}

void Pattern::ReleaseBits()
{
  if (fDelBits)
    delete[] fBits;
  fBits = nullptr;
  fDelBits = kFALSE;
}

// Plane count, ownership and bins as the copy constructor takes them: own bins
// are duplicated, outside bins shared.
void Pattern::TakeBits(const Pattern& orig)
{
  fNbits = orig.fNbits;
  fDelBits = orig.fDelBits;
  if (fDelBits && fNbits > 0) {
    fBits = new UShort_t[fNbits];
    std::copy(orig.fBits, orig.fBits + fNbits, fBits);
  } else {
    fBits = orig.fBits;
  }
}

void Pattern::DeleteChildList()
{
  if (fDelChld) {
    for (Link* ln = fChild; ln;) {
      Link* next = ln->Next();
      delete ln;
      ln = next;
    }
  }
  fChild = nullptr;
  fDelChld = kFALSE;
}

Link* Pattern::AddChild(Pattern* child, Int_t type)
{
  assert(child);
  // Prepends, so children are listed in reverse order of insertion.
  fChild = new Link(child, fChild, type);
  fDelChld = kTRUE;
  return fChild;
}

bool Pattern::operator==(const Pattern& rhs) const
{
  // Only rhs's first fNbits bins are compared, so the plane counts must agree; children play no
  // part.
  assert(fNbits == rhs.fNbits);
  return std::equal(fBits, fBits + fNbits, rhs.fBits);
}

UInt_t Pattern::GetNchildren() const
{
  UInt_t n = 0;
  for (const Link* ln = fChild; ln; ln = ln->Next())
    ++n;
  return n;
}

void Pattern::Print(Bool_t print_links, std::ostream& os, Bool_t end_line) const
{
  for (UInt_t i = 0; i < fNbits; ++i)
    os << fBits[i] << " ";
  if (print_links) {
    os << ":  ";
    for (const Link* ln = fChild; ln; ln = ln->Next()) {
      os << "(" << ln->Type() << ") ";
      // Links are off here, so output stops one level down: bins 0 1 with a type 2 child 0 1 give
      // "0 1 :  (2) 0 1 ".
      ln->GetPattern()->Print(kFALSE, os, kFALSE);
      if (ln->Next())
        os << ", ";
    }
  }
  if (end_line)
    os << std::endl;
}

// Non-null moves the bins into the caller's array, which needs room for fNbits values and must
// outlive its use here; null gives a node with outside bins its own copy again.
void Pattern::SetBitloc(UShort_t* bitloc)
{
  if (bitloc) {
    if (fBits)
      std::copy(fBits, fBits + fNbits, bitloc);
    ReleaseBits();
    fBits = bitloc;
  } else if (!fDelBits && fNbits > 0) {
    UShort_t* own = new UShort_t[fNbits]();
    if (fBits)
      std::copy(fBits, fBits + fNbits, own);
    fBits = own;
    fDelBits = kTRUE;
  }
}

} // namespace Rindle
