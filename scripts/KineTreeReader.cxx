#include "KineTreeReader.h"

#include "TBranch.h"
#include "TError.h"
#include "TLeaf.h"
#include "TString.h"
#include "TTree.h"

#include <algorithm>

namespace KineCount {

namespace {
// the framework's value of a quantity that is not set
constexpr double kNotSet = 1e38;
constexpr std::size_t kArray = 100, kSingle = 1;
} // namespace

KineTreeReader::KineTreeReader(TTree& tree) : fTree(&tree)
{
  fBindings = {
    {"DL.t7", &KineEvent::t7, kArray, {}},
    {"DL.t6", &KineEvent::t6, kArray, {}},
    {"DL.evtypebits", &KineEvent::evtypebits, kSingle, {}},
    {"L.tr.n", &KineEvent::nL, kSingle, {}},
    {"CV.tr.n", &KineEvent::nCV, kSingle, {}},
    {"L.tr.p", &KineEvent::pL, kArray, {}},
    {"L.tr.px", &KineEvent::pLx, kArray, {}},
    {"L.tr.py", &KineEvent::pLy, kArray, {}},
    {"L.tr.pz", &KineEvent::pLz, kArray, {}},
    {"CV.tr.p", &KineEvent::pB, kArray, {}},
    {"CV.tr.px", &KineEvent::pBx, kArray, {}},
    {"CV.tr.py", &KineEvent::pBy, kArray, {}},
    {"CV.tr.pz", &KineEvent::pBz, kArray, {}},
    {"CV.tr.x", &KineEvent::x, kArray, {}},
    {"CV.tr.y", &KineEvent::y, kArray, {}},
    {"CV.tr.th", &KineEvent::th, kArray, {}},
    {"CV.tr.ph", &KineEvent::ph, kArray, {}},
  };
}

bool KineTreeReader::Bind(const char* filename)
{
  fTree->SetBranchStatus("*", 0);
  bool ok = true;
  for (Binding& b : fBindings)
    ok = BindOne(b, filename) && ok;
  return ok;
}

bool KineTreeReader::BindOne(Binding& b, const char* filename)
{
  TBranch* branch = fTree->GetBranch(b.name);
  TLeaf* leaf = branch ? static_cast<TLeaf*>(branch->GetListOfLeaves()->At(0)) : nullptr;
  if (!leaf) {
    ::Error("do_calculation", "%s: tree \"T\" has no variable \"%s\".", filename, b.name);
    return false;
  }
  if (TString(leaf->GetTypeName()) != "Double_t") {
    ::Error("do_calculation", "%s: variable \"%s\" of tree \"T\" is %s, not Double_t.", filename,
            b.name, leaf->GetTypeName());
    return false;
  }
  // the longest array the tree holds: the count leaf's maximum over all entries
  std::size_t longest = static_cast<std::size_t>(std::max(leaf->GetLenStatic(), 1));
  if (TLeaf* count = leaf->GetLeafCount()) {
    longest *= static_cast<std::size_t>(std::max(count->GetMaximum(), 1));
    fTree->SetBranchStatus(count->GetBranch()->GetName(), 1);
  }
  b.buffer.assign(std::max(b.minimum, longest), kNotSet);
  fTree->SetBranchStatus(b.name, 1);
  if (fTree->SetBranchAddress(b.name, b.buffer.data()) < 0) {
    ::Error("do_calculation", "%s: cannot read variable \"%s\" of tree \"T\".", filename, b.name);
    return false;
  }
  return true;
}

const KineEvent& KineTreeReader::Read(long long entry)
{
  // ROOT writes nothing into the buffer of an empty array
  for (Binding& b : fBindings)
    b.buffer[0] = kNotSet;
  fTree->GetEntry(entry);
  for (const Binding& b : fBindings)
    fEvent.*b.member = b.buffer[0];
  return fEvent;
}

std::size_t KineTreeReader::BufferSize(const char* name) const
{
  for (const Binding& b : fBindings)
    if (TString(b.name) == name)
      return b.buffer.size();
  return 0;
}

} // namespace KineCount
