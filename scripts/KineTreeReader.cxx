/*
 * Connects each tree variable to a field of one reused KineEvent through a table of bindings. Bind
 * must succeed first: it sizes the buffers and hands their addresses to ROOT. Entries are then
 * loaded branch by branch, the trigger word and counts ahead of the rest, so that a caller can
 * skip the other reads for a rejected entry.
 */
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

// The first fNfirst = 3 rows are what ReadTriggerAndCounts loads, so a new variable belongs after
// them.
KineTreeReader::KineTreeReader(TTree& tree) : fTree(&tree), fNfirst(3)
{
  fBindings = {
    {"DL.evtypebits", &KineEvent::evtypebits, kSingle, {}, nullptr},
    {"L.tr.n", &KineEvent::nL, kSingle, {}, nullptr},
    {"CV.tr.n", &KineEvent::nCV, kSingle, {}, nullptr},
    {"DL.t7", &KineEvent::t7, kArray, {}, nullptr},
    {"DL.t6", &KineEvent::t6, kArray, {}, nullptr},
    {"L.tr.p", &KineEvent::pL, kArray, {}, nullptr},
    {"L.tr.px", &KineEvent::pLx, kArray, {}, nullptr},
    {"L.tr.py", &KineEvent::pLy, kArray, {}, nullptr},
    {"L.tr.pz", &KineEvent::pLz, kArray, {}, nullptr},
    {"CV.tr.p", &KineEvent::pB, kArray, {}, nullptr},
    {"CV.tr.px", &KineEvent::pBx, kArray, {}, nullptr},
    {"CV.tr.py", &KineEvent::pBy, kArray, {}, nullptr},
    {"CV.tr.pz", &KineEvent::pBz, kArray, {}, nullptr},
    {"CV.tr.x", &KineEvent::x, kArray, {}, nullptr},
    {"CV.tr.y", &KineEvent::y, kArray, {}, nullptr},
    {"CV.tr.th", &KineEvent::th, kArray, {}, nullptr},
    {"CV.tr.ph", &KineEvent::ph, kArray, {}, nullptr},
  };
}

bool KineTreeReader::Bind(const char* filename)
{
  // Everything is switched off first and BindOne enables what it needs; GetEntry on a disabled
  // branch reads nothing.
  fTree->SetBranchStatus("*", 0);
  bool ok = true;
  // BindOne stands left of && so that it runs for every variable and each problem is reported, not
  // just the first.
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
  // ROOT writes raw values into a buffer of doubles, so another type would be misread.
  if (TString(leaf->GetTypeName()) != "Double_t") {
    ::Error("do_calculation", "%s: variable \"%s\" of tree \"T\" is %s, not Double_t.", filename,
            b.name, leaf->GetTypeName());
    return false;
  }
  // the longest array the tree holds: the count leaf's maximum over all entries
  std::size_t longest = static_cast<std::size_t>(std::max(leaf->GetLenStatic(), 1));
  if (TLeaf* count = leaf->GetLeafCount()) {
    // With a static length of 1, a maximum of 150 gives 150 values, while one of 12 is raised to
    // the array minimum of 100.
    longest *= static_cast<std::size_t>(std::max(count->GetMaximum(), 1));
    fTree->SetBranchStatus(count->GetBranch()->GetName(), 1);
  }
  // ROOT keeps the buffer's address from SetBranchAddress on, so the buffer needs its final size
  // now and must not grow later.
  b.buffer.assign(std::max(b.minimum, longest), kNotSet);
  fTree->SetBranchStatus(b.name, 1);
  b.branch = branch;
  if (fTree->SetBranchAddress(b.name, b.buffer.data()) < 0) {
    ::Error("do_calculation", "%s: cannot read variable \"%s\" of tree \"T\".", filename, b.name);
    return false;
  }
  return true;
}

void KineTreeReader::Load(Binding& b, long long entry)
{
  b.buffer[0] = kNotSet; // ROOT writes nothing into the buffer of an empty array
  b.branch->GetEntry(entry);
  fEvent.*b.member = b.buffer[0];
}

const KineEvent& KineTreeReader::Read(long long entry)
{
  ReadTriggerAndCounts(entry);
  return ReadTheRest(entry);
}

// Until ReadTheRest is called the other fields still hold earlier values, so only
// PassesTriggerAndCounts makes sense on this event.
const KineEvent& KineTreeReader::ReadTriggerAndCounts(long long entry)
{
  for (std::size_t i = 0; i < fNfirst; ++i)
    Load(fBindings[i], entry);
  return fEvent;
}

const KineEvent& KineTreeReader::ReadTheRest(long long entry)
{
  for (std::size_t i = fNfirst; i < fBindings.size(); ++i)
    Load(fBindings[i], entry);
  return fEvent;
}

// Before Bind the buffers are empty, so known names give 0 as well.
std::size_t KineTreeReader::BufferSize(const char* name) const
{
  for (const Binding& b : fBindings)
    if (TString(b.name) == name)
      return b.buffer.size();
  return 0;
}

} // namespace KineCount
