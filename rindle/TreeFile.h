#ifndef Rindle_TreeFile_h
#define Rindle_TreeFile_h

/// The tree file: a binary pre-order dump of a template tree in which every
/// shared subtree is written once and referenced afterwards. WritePattern writes
/// it during a walk; ReadTreeFile reads it back into a new PatternTree.
///
/// Records, big-endian, no header: a new pattern is 0x80|linktype, the bins of
/// planes 1..n-1 (16 bits each) and its child count (16 bits), followed by the
/// records of its children; a reference is the link type (high bit clear) and
/// the record number of an earlier new pattern in 1, 2 or 4 bytes (1 for fewer
/// than 256 patterns, 2 for at most 65535, else 4).

#include "TreeWalk.h"
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>

namespace Rindle {

class PatternTree;
class TreeParam_t;

/// Writes every node of a walk to a tree file. Lives for one walk; owns the stream.
class WritePattern : public NodeVisitor {
public:
  WritePattern(const char* filename, size_t index_size = sizeof(UShort_t));
  ETreeOp operator()(const NodeDescriptor& nd) override;
  // flushes and closes the file; false if it was never open or writing failed
  Bool_t Close();

private:
  ETreeOp WriteNew(const Pattern& pat, Int_t type);
  ETreeOp WriteReference(Int_t record, Int_t type);
  void PutNumber(ULong64_t value, size_t nbytes);

  std::unique_ptr<std::ofstream> os;        // the tree file; none when opening failed
  size_t fIdxSiz;                           // bytes of a back-reference index
  std::unordered_map<Pattern*, Int_t> fMap; // record number of every pattern written
  std::string fFilename;                    // for messages
};

// Reads a tree file written for trees of these parameters (plane count and depth
// are not in the file). Returns a new tree that the caller owns, or none after an
// error naming the file and the byte at fault.
PatternTree* ReadTreeFile(const char* filename, const TreeParam_t& param);

} // namespace Rindle

#endif
