/// Tree file writer and reader.

#include "TreeFile.h"
#include "PatternTree.h"
#include "TError.h"
#include "TString.h"
#include <iterator>
#include <vector>

namespace Rindle {

namespace {
const char* const kWriterHere = "PatternGenerator::WritePattern";
}

WritePattern::WritePattern(const char* filename, size_t index_size)
  : fIdxSiz(index_size), fFilename(filename ? filename : "")
{
  // A null name has been turned into an empty string above, so both end here with no stream
  // opened.
  if (fFilename.empty()) {
    ::Error(kWriterHere, "Invalid file name");
    return;
  }
  // A power of two has a single bit set, and clearing its lowest bit leaves zero: 4 & 3 is 0, but
  // 6 & 5 is 4, so 6 is replaced by 4. Zero would pass the bit test and is caught separately.
  if (index_size == 0 || (index_size & (index_size - 1)) != 0) {
    ::Warning(kWriterHere, "Invalid index_size = %d. Must be a power of 2", Int_t(index_size));
    fIdxSiz = 4;
  } else if (index_size > 4) {
    // a reader knows only 1-, 2- and 4-byte references
    ::Warning(kWriterHere, "Unsupported index_size = %d. Using 4.", Int_t(index_size));
    fIdxSiz = 4;
  }
  os = std::make_unique<std::ofstream>(fFilename, std::ios::binary | std::ios::trunc);
  if (!*os) {
    ::Error(kWriterHere, "Error opening treefile %s", fFilename.c_str());
    // A null stream is the mark of a writer that cannot write: operator() then returns kError for
    // the node and Close returns false.
    os.reset();
  }
}

Bool_t WritePattern::Close()
{
  if (!os)
    return kFALSE;
  os->close();
  // The state is read after close() because closing flushes the buffered bytes, and a failure
  // there shows only now.
  bool ok = !os->fail();
  if (!ok)
    ::Error(kWriterHere, "Error writing treefile %s", fFilename.c_str());
  os.reset();
  return ok;
}

NodeVisitor::ETreeOp WritePattern::operator()(const NodeDescriptor& nd)
{
  if (!os)
    return kError;
  // Sharing is recognised by the address of the pattern, not by its bins, so two equal patterns in
  // separate objects get a record each.
  Pattern* pat = nd.link->GetPattern();
  auto it = fMap.find(pat);
  if (it != fMap.end())
    return WriteReference(it->second, nd.link->Type());
  // The map's size before the insertion is the next free number, so the root is record 0. Numbers
  // follow the order of the new-pattern records, which the reader relies on when it uses them as
  // positions in its pattern list.
  Int_t record = fMap.size();
  fMap.emplace(pat, record);
  return WriteNew(*pat, nd.link->Type());
}

NodeVisitor::ETreeOp WritePattern::WriteNew(const Pattern& pat, Int_t type)
{
  PutNumber(0x80 | type, 1);
  if (!*os)
    return kError;
  // Plane 0 is left out of the record; ReadNewPattern starts at plane 1 as well, and the two loops
  // must stay in step.
  for (UInt_t i = 1; i < pat.GetNbits(); ++i)
    PutNumber(pat[i], 2);
  UInt_t nchildren = pat.GetNchildren();
  // The count has a 16-bit field, and PutNumber would silently drop higher bits: 65536 children
  // would be written as 0.
  if (nchildren > 0xFFFF) {
    ::Error(kWriterHere, "Pattern with %u children cannot be written to treefile %s", nchildren,
            fFilename.c_str());
    return kError;
  }
  PutNumber(nchildren, 2);
  return *os ? kRecurseUncond : kError;
}

NodeVisitor::ETreeOp WritePattern::WriteReference(Int_t record, Int_t type)
{
  // With one index byte, record 255 shifted right by 8 gives 0 and fits, while 256 gives 1 and is
  // refused. Four bytes hold any Int_t record number, so the test is skipped.
  if (fIdxSiz < 4 && ULong64_t(record) >> (8 * fIdxSiz) != 0) {
    ::Error(kWriterHere, "Record number %d does not fit into %u index bytes in treefile %s", record,
            UInt_t(fIdxSiz), fFilename.c_str());
    return kError;
  }
  PutNumber(type, 1);
  PutNumber(ULong64_t(record), fIdxSiz);
  return *os ? kSkipChildNodes : kError;
}

void WritePattern::PutNumber(ULong64_t value, size_t nbytes)
{
  // The highest byte goes first: 0x0102 in two bytes is written as 01, 02. Get rebuilds the value
  // in the same order.
  for (size_t i = nbytes; i-- > 0;)
    os->put(char((value >> (8 * i)) & 0xFF));
}

// ---- reader ----

namespace {

const char* const kReaderHere = "Rindle::ReadTreeFile";

// Deeper nesting of new-pattern records than any generated tree has; refusing
// it keeps the copy walk's recursion bounded for corrupt files.
constexpr size_t kMaxNesting = 1024;

/// The patterns of a tree file as a graph, before they are copied into a tree.
struct ParsedTree {
  // Frames and back-references keep plain pointers to these patterns. They stay valid while the
  // vector grows, since only the owning pointers move.
  std::vector<std::unique_ptr<Pattern>> patterns; // in record order; own their links
  UInt_t nlinks = 1;                              // the root link included
};

/// Parses the bytes of a tree file for one assumed reference index size.
class TreeFileParser {
public:
  TreeFileParser(const std::vector<unsigned char>& data, UInt_t nplanes, size_t idxsiz)
    : fData(data), fNplanes(nplanes), fIdxSiz(idxsiz)
  {
  }
  bool Parse(ParsedTree& out);
  const std::string& GetError() const { return fError; }

private:
  // A pattern whose child records are still being read; it is complete when children holds
  // nchildren entries.
  struct Frame {
    Pattern* pat;
    UInt_t nchildren;
    std::vector<std::pair<Pattern*, Int_t>> children;
  };
  bool Get(size_t nbytes, ULong64_t& value);
  bool Fail(const char* what, size_t at);
  Pattern* ReadNewPattern(ParsedTree& out, UInt_t& nchildren);
  bool ReadChild(ParsedTree& out, std::vector<Frame>& stack);
  static void LinkChildren(Frame& frame);

  // Held by reference, so the bytes must outlive the parser.
  const std::vector<unsigned char>& fData;
  UInt_t fNplanes;
  size_t fIdxSiz;
  size_t fPos = 0;
  std::string fError;
};

bool TreeFileParser::Get(size_t nbytes, ULong64_t& value)
{
  if (fPos + nbytes > fData.size())
    return Fail("file ends inside a record", fPos);
  value = 0;
  for (size_t i = 0; i < nbytes; ++i)
    value = (value << 8) | fData[fPos++];
  return true;
}

bool TreeFileParser::Fail(const char* what, size_t at)
{
  // Only the first error is kept, as it lies nearest the cause. The result is false in every case,
  // so callers can return it directly.
  if (fError.empty())
    fError = Form("%s at byte %zu", what, at);
  return false;
}

Pattern* TreeFileParser::ReadNewPattern(ParsedTree& out, UInt_t& nchildren)
{
  // The head byte has already been consumed, so the record began one byte earlier.
  size_t start = fPos - 1;
  auto pat = std::make_unique<Pattern>(fNplanes);
  ULong64_t v = 0;
  for (UInt_t i = 1; i < fNplanes; ++i) {
    if (!Get(2, v))
      return nullptr;
    (*pat)[i] = UShort_t(v);
  }
  if (!Get(2, v))
    return nullptr;
  nchildren = UInt_t(v);
  // The last plane's bin is read last, so this check needs a loop of its own. With four planes,
  // bins 2, 5, 4 are refused because 5 exceeds 4.
  for (UInt_t i = 1; i < fNplanes; ++i) {
    if ((*pat)[i] > (*pat)[fNplanes - 1]) {
      Fail("pattern with a bin beyond its last plane's bin", start);
      return nullptr;
    }
  }
  // Every child is one link, whether its record is a new pattern or a reference; the root's own
  // link is the initial 1.
  out.nlinks += nchildren;
  out.patterns.push_back(std::move(pat));
  return out.patterns.back().get();
}

// children are prepended, so they are added last to first
void TreeFileParser::LinkChildren(Frame& frame)
{
  for (auto it = frame.children.rbegin(); it != frame.children.rend(); ++it)
    frame.pat->AddChild(it->first, it->second);
}

bool TreeFileParser::ReadChild(ParsedTree& out, std::vector<Frame>& stack)
{
  size_t start = fPos;
  ULong64_t head = 0;
  if (!Get(1, head))
    return false;
  // Bits 2 to 6 must be clear, which leaves the heads 0x00 to 0x03 for references and 0x80 to 0x83
  // for new patterns.
  if (head & 0x7C)
    return Fail(Form("invalid record byte 0x%02llx", head), start);
  Int_t type = Int_t(head & 3);
  if (head & 0x80) {
    UInt_t nchildren = 0;
    Pattern* pat = ReadNewPattern(out, nchildren);
    if (!pat)
      return false;
    // The child must be entered in its parent before its own frame is pushed, because after that
    // back() is the child.
    stack.back().children.emplace_back(pat, type);
    if (stack.size() >= kMaxNesting)
      return Fail("records nested too deeply", start);
    stack.push_back(Frame{pat, nchildren, {}});
    return true;
  }
  ULong64_t record = 0;
  if (!Get(fIdxSiz, record))
    return false;
  if (record >= out.patterns.size())
    return Fail(Form("reference to unknown record %llu", record), start);
  stack.back().children.emplace_back(out.patterns[record].get(), type);
  return true;
}

bool TreeFileParser::Parse(ParsedTree& out)
{
  ULong64_t head = 0;
  if (!Get(1, head))
    return false;
  if (head != 0x80)
    return Fail("first record is not the root pattern", 0);
  UInt_t nchildren = 0;
  Pattern* root = ReadNewPattern(out, nchildren);
  if (!root)
    return false;
  std::vector<Frame> stack{Frame{root, nchildren, {}}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    // A leaf has a count of 0, so it is finished on the turn after it was pushed. Otherwise
    // ReadChild may push a frame and move the stack's storage, after which top must not be used.
    if (top.children.size() == top.nchildren) {
      LinkChildren(top);
      stack.pop_back();
    } else if (!ReadChild(out, stack)) {
      return false;
    }
  }
  // A wrong index size can still reach the end of a tree, so leftover bytes also reject the parse.
  if (fPos != fData.size())
    return Fail("data after the end of the tree", fPos);
  return true;
}

// The index size follows from the pattern count, which is not in the file:
// accept the size whose parse is complete and agrees with the count it yields.
bool IndexSizeFits(size_t idxsiz, size_t npatterns)
{
  // 255 patterns give 1 byte, 256 give 2 and 65536 give 4.
  size_t expected = npatterns < 256 ? 1 : npatterns <= 65535 ? 2 : 4;
  return expected == idxsiz;
}

bool ReadBytes(const char* filename, std::vector<unsigned char>& data)
{
  std::ifstream in(filename, std::ios::binary);
  if (!in)
    return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

} // namespace

PatternTree* ReadTreeFile(const char* filename, const TreeParam_t& param)
{
  std::vector<unsigned char> data;
  if (!filename || !*filename || !ReadBytes(filename, data)) {
    ::Error(kReaderHere, "Cannot read treefile %s", filename ? filename : "(null)");
    return nullptr;
  }
  TreeParam_t norm(param);
  if (norm.Normalize() != 0)
    return nullptr;
  UInt_t nplanes = norm.zpos().size();
  std::string errors;
  for (size_t idxsiz : {1, 2, 4}) {
    // Each size starts with an empty graph, so a failed attempt leaves no patterns or link counts
    // to the next.
    ParsedTree parsed;
    TreeFileParser parser(data, nplanes, idxsiz);
    bool ok = parser.Parse(parsed);
    if (ok && IndexSizeFits(idxsiz, parsed.patterns.size())) {
      auto tree = std::make_unique<PatternTree>(norm, parsed.patterns.size(), parsed.nlinks);
      // The root is the first pattern parsed, hence front().
      if (tree->Fill(parsed.patterns.front().get()) == NodeVisitor::kError)
        return nullptr;
      return tree.release();
    }
    errors += Form(" %zu-byte references: %s;", idxsiz,
                   ok ? "pattern count needs another index size" : parser.GetError().c_str());
  }
  ::Error(kReaderHere, "Treefile %s is not a tree of %u planes:%s", filename, nplanes,
          errors.c_str());
  return nullptr;
}

} // namespace Rindle
