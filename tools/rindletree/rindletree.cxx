/// rindletree: generates the template tree of one projection for given plane
/// z positions, depth and maximum slope, prints the generator's statistics,
/// writes the tree file, reads it back and checks the round trip.

#include "PatternGenerator.h"
#include "PatternTree.h"
#include "TreeFile.h"
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Rindle;

namespace {

void Usage()
{
  std::cerr << "usage: rindletree ZLIST MAXDEPTH MAXSLOPE OUTFILE [WIDTH]\n"
               "  ZLIST     plane z positions (m), comma separated, e.g. 0,0.05,0.3,0.35\n"
               "  MAXDEPTH  depth of the deepest level, 0 to 15\n"
               "  MAXSLOPE  largest track slope dx/dz\n"
               "  OUTFILE   tree file to write\n"
               "  WIDTH     width of the tracking region (m), default 1\n";
}

// The whole text must be one number: for "12x" from_chars stops at the x, so ptr falls short of
// the end and the result is false. Leading blanks, a plus sign, empty text and values out of T's
// range fail too, as does "-1" for an unsigned T.
template <class T>
bool ParseNumber(const char* text, T& value)
{
  std::string s(text);
  auto res = std::from_chars(s.data(), s.data() + s.size(), value);
  return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

std::string Dump(PatternTree& tree)
{
  std::ostringstream os;
  tree.Print("L", os);
  return os.str();
}

// A file that cannot be opened gives an empty string, not an error.
std::string FileBytes(const std::string& name)
{
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// the file read back describes the same tree and is written back byte for byte
bool RoundTrip(PatternTree& tree, const char* filename)
{
  // The reader gets the generated tree's own parameters, so the comparison below covers what the
  // file itself holds.
  std::unique_ptr<PatternTree> back(ReadTreeFile(filename, tree.GetParameters()));
  if (!back)
    return false;
  std::string copy = std::string(filename) + ".check";
  bool rewritten = back->Write(copy.c_str()) == 0;
  // The copy is read only after a successful write; otherwise a missing or partial copy would be
  // compared.
  bool same_bytes = rewritten && FileBytes(filename) == FileBytes(copy);
  std::remove(copy.c_str());
  // The counts are compared first, so the two full listings are built only when they agree.
  bool same_tree = back->GetNpatterns() == tree.GetNpatterns() &&
                   back->GetNlinks() == tree.GetNlinks() && Dump(*back) == Dump(tree);
  if (!same_bytes)
    std::cerr << "rindletree: tree file read back does not write back identically\n";
  if (!same_tree)
    std::cerr << "rindletree: tree read back differs from the generated tree\n";
  return same_bytes && same_tree;
}

} // namespace

int main(int argc, char** argv)
{
  // argc includes the program name: 5 means no WIDTH, 6 means WIDTH is given.
  if (argc < 5 || argc > 6) {
    Usage();
    return 2;
  }
  UInt_t maxdepth = 0;
  Double_t maxslope = 0, width = 1;
  if (!ParseNumber(argv[2], maxdepth) || !ParseNumber(argv[3], maxslope) ||
      (argc == 6 && !ParseNumber(argv[5], width))) {
    std::cerr << "rindletree: MAXDEPTH, MAXSLOPE and WIDTH must be numbers\n";
    Usage();
    return 2;
  }
  PatternGenerator gen;
  // ZLIST goes to the generator as text; a null tree ends the program with status 1.
  std::unique_ptr<PatternTree> tree(gen.Generate(maxdepth, width, argv[1], maxslope));
  if (!tree)
    return 1;
  std::ostringstream count;
  tree->Print("C", count);
  std::cout << count.str();
  if (tree->Write(argv[4]) != 0)
    return 1;
  // Opened at its end, so tellg gives the file size.
  std::ifstream written(argv[4], std::ios::binary | std::ios::ate);
  std::cout << "tree file " << argv[4] << ": " << written.tellg() << " bytes" << std::endl;
  // A failed check gives status 1 but leaves OUTFILE in place; only the ".check" copy is removed.
  if (!RoundTrip(*tree, argv[4]))
    return 1;
  std::cout << "round trip: OK (" << tree->GetNpatterns() << " patterns, " << tree->GetNlinks()
            << " links)" << std::endl;
  return 0;
}
