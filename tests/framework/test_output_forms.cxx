// The output's copy of every variable form into the tree: each branch's
// values over a few events against values worked out by hand from what
// the test put into the objects, the branch types, and variables removed,
// replaced or redefined between runs.

#include "CaptureMessages.h"
#include "TOxOutput.h"
#include "TOxVarList.h"
#include "VarTestClasses.h"

#include "TBranch.h"
#include "TFile.h"
#include "TLeaf.h"
#include "TSystem.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using VarTest::Detector;
using Values = std::vector<Double_t>;
// This value must compare equal to itself, since the tests check it with ==. A NaN would fail that
// check.
constexpr Double_t kNone = TOxVar::kNoValue;

std::string Fixture(const char* name)
{
  return std::string(CORVANE_TEST_DATA) + "/framework/" + name;
}

// clang-format off
const RVarDef kFormVars[] = {
  {"n.int", "", "fInt"},          {"n.uint", "", "fUInt"},
  {"n.short", "", "fShort"},      {"n.ushort", "", "fUShort"},
  {"n.char", "", "fChar"},        {"n.uchar", "", "fUChar"},
  {"n.bool", "", "fBool"},        {"n.long64", "", "fLong64"},
  {"n.ulong64", "", "fULong64"},  {"n.float", "", "fFloat"},
  {"n.double", "", "fDouble"},    {"n.double32", "", "fDouble32"},
  {"n.mode", "", "fMode"},        {"n.x", "", "fOrigin.fX"},
  {"get.ratio", "", "GetRatio()"}, {"get.okay", "", "IsOkay()"},
  {"get.big", "", "GetBig()"},    {"get.side", "", "GetSide()"},
  {"get.huge", "", "GetHuge()"},  {"get.nhits", "", "GetNhits()"},
  {"fixed", "", "fFixed"},        {"matrix", "", "fMatrix"},
  {"values", "", "fValues"},      {"perelem", "", "fPerElem"},
  {"hit.wire", "", "fHits.VarTest::Hit.fWireNum"},
  {"hit.pos", "", "fHits.VarTest::MCHit.fMCPos"},
  {"hit.dist", "", "fHits.VarTest::Hit.GetDriftDist()"},
  {"byval.wire", "", "fHitsByValue.VarTest::Hit.fWireNum"},
  {"byval.pos", "", "fHitsByValue.VarTest::MCHit.fMCPos"},
  {"tagged.tag", "", "fTagged.VarTest::Tag.fTag"},
  {"tagged.weight", "", "fTagged.VarTest::Tag.GetWeight()"},
  {"nopool", "", "fNoPool.VarTest::Hit.fTime"},
  {nullptr, nullptr, nullptr}};
// clang-format on

/// A detector with one variable of every form, and a counted array
/// registered at an address.
struct FormSource {
  // The variables refer to det, words and nwords by address, so the object must not move while
  // vars is in use.
  Detector det;
  Int_t words[50] = {};
  Int_t nwords = 0;
  TOxVarList vars;

  FormSource()
  {
    // The 32 is the number of rows in kFormVars without the null row, so a new row changes it.
    // EXPECT is used because an ASSERT cannot return from a constructor.
    EXPECT_EQ(vars.DefineByRVarDef("F.", kFormVars, &det, "FormSource", &det), 32);
    vars.Define("F.counted", "words", words[0], &nwords, this);
    // The arrays are allocated after their variables are defined, so the variables have to follow
    // the pointer members when they are read, not when they are defined.
    det.fValues = new Double_t[8]();
    det.fPerElem = new Float_t[4]();
  }

  /// Event 0: nothing set, empty pools, null and zero-length arrays.
  /// Event 1: every number set, three hits.  Event 2: 40 hits (more than
  /// the first array buffer holds) with a hole, a negative count.
  void MakeEvent(Int_t ev)
  {
    det.fHits->Clear();
    det.fHitsByValue.Clear();
    det.fTagged->Clear();
    // Only the pools are reset here; the numbers keep what an earlier event gave them. The zeros
    // expected for event 0 therefore hold only if it is made first.
    if (ev == 0)
      return;
    det.fInt = -7 * ev;
    // Beyond the signed 32-bit maximum of 2147483647, so reading it as a signed number would give
    // a negative value. 65000 and 250 do the same for the short and char types.
    det.fUInt = 4000000000u;
    det.fShort = -300;
    det.fUShort = 65000;
    det.fChar = -5;
    det.fUChar = 250;
    det.fBool = ev == 1;
    det.fLong64 = -(1LL << 40);
    // A power of two is exact in a double even above 2^53, so the value can be compared with ==
    // after the conversion.
    det.fULong64 = 1ULL << 60;
    det.fFloat = 0.25f * ev;
    det.fDouble = 1.5 * ev;
    det.fDouble32 = 0.5;
    det.fMode = Detector::kRunning;
    det.fOrigin.SetX(-0.125);
    for (int i = 0; i < 4; ++i)
      det.fFixed[i] = 0.5f * i + ev;
    // Tens give the row and units the column, so a swapped index order would show: event 1 holds
    // 1, 2, 3, 11, 12, 13.
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 3; ++c)
        det.fMatrix[r][c] = 10 * r + c + ev;
    // In event 2 the count is negative while fValues still holds numbers. None of them may be
    // written.
    det.fN = ev == 1 ? 3 : -2;
    for (int i = 0; i < 3; ++i)
      det.fValues[i] = 1.5 + i;
    det.fNelem = ev; // one value, then two
    det.fPerElem[0] = 0.5f;
    det.fPerElem[1] = -0.75f;
    // 45 stays within words[50] but is far above the 2 of event 1, so the array has to grow
    // between entries.
    nwords = ev == 1 ? 2 : 45;
    for (int i = 0; i < 45; ++i)
      words[i] = 100 * ev + i;
    const int nhits = ev == 1 ? 3 : 40;
    for (int i = 0; i < nhits; ++i) {
      new ((*det.fHits)[i]) VarTest::MCHit(2 * i + 1, 100.0 * (i + 1), 0.25 * i);
      // This pool gets plain Hit objects, so the variable byval.pos, which asks for an MCHit
      // member, finds none in them.
      new (det.fHitsByValue[i]) VarTest::Hit(100 + i, 10.0 * i);
    }
    // Later hits keep their slots, so the pool still spans 40 places and the values after index 5
    // do not move up.
    if (ev == 2)
      det.fHits->RemoveAt(5); // a hole: no entry, no value
    auto* tagged = static_cast<VarTest::TaggedHit*>(det.fTagged->ConstructedAt(0));
    tagged->fTag = 4 + ev;
    tagged->fWeight = 0.375;
  }
};

/// What each branch must hold in each event, worked out from MakeEvent.
std::map<std::string, Values> Expected(Int_t ev)
{
  // The numbers are written out here instead of being read from the Detector, so a wrong
  // conversion cannot cancel itself out. A change in MakeEvent must be repeated here.
  std::map<std::string, Values> e;
  if (ev == 0) {
    for (const char* n :
         {"n.int",     "n.uint",    "n.short", "n.ushort", "n.char",     "n.uchar",  "n.bool",
          "n.long64",  "n.ulong64", "n.float", "n.double", "n.double32", "n.mode",   "n.x",
          "get.ratio", "get.okay",  "get.big", "get.side", "get.huge",   "get.nhits"})
      e[n] = {0};
    e["fixed"] = {0, 0, 0, 0};
    e["matrix"] = {0, 0, 0, 0, 0, 0};
    // An empty list stands for count 0, unlike the fixed-size arrays above, which are written in
    // full even when all their values are zero.
    e["values"] = {};  // fN = 0
    e["perelem"] = {}; // fNelem = 0
    e["counted"] = {};
    for (const char* n : {"hit.wire", "hit.pos", "hit.dist", "byval.wire", "byval.pos",
                          "tagged.tag", "tagged.weight", "nopool"})
      e[n] = {};
    return e;
  }
  e["n.int"] = {-7.0 * ev};
  e["n.uint"] = {4000000000.0};
  e["n.short"] = {-300};
  e["n.ushort"] = {65000};
  e["n.char"] = {-5};
  e["n.uchar"] = {250};
  e["n.bool"] = {ev == 1 ? 1.0 : 0.0};
  e["n.long64"] = {-1099511627776.0};
  e["n.ulong64"] = {1152921504606846976.0};
  e["n.float"] = {0.25 * ev};
  e["n.double"] = {1.5 * ev};
  e["n.double32"] = {0.5};
  e["n.mode"] = {2};
  e["n.x"] = {-0.125};
  // GetRatio is expected to give half of fDouble: 1.5 * ev becomes 0.75 * ev.
  e["get.ratio"] = {0.75 * ev};
  // The getters must agree with the members of the same value. Adding a key to a std::map leaves
  // references to its other elements valid, so reading one entry while creating another is fine.
  e["get.okay"] = e["n.bool"];
  e["get.big"] = e["n.uint"];
  e["get.side"] = {-5};
  e["get.huge"] = e["n.long64"];
  e["fixed"] = {0.0 + ev, 0.5 + ev, 1.0 + ev, 1.5 + ev};
  e["matrix"] = {0.0 + ev, 1.0 + ev, 2.0 + ev, 10.0 + ev, 11.0 + ev, 12.0 + ev};
  e["values"] = ev == 1 ? Values{1.5, 2.5, 3.5} : Values{}; // negative count: none
  e["perelem"] = ev == 1 ? Values{0.5} : Values{0.5, -0.75};
  const int nwords = ev == 1 ? 2 : 45;
  const int nhits = ev == 1 ? 3 : 40;
  for (int i = 0; i < nwords; ++i)
    e["counted"].push_back(100 * ev + i);
  for (int i = 0; i < nhits; ++i) {
    const Bool_t hole = (ev == 2 && i == 5);
    // In event 2 the hole yields kNone at index 5 where 2 * 5 + 1 = 11 would stand, and the list
    // keeps its 40 values.
    e["hit.wire"].push_back(hole ? kNone : 2 * i + 1);
    e["hit.pos"].push_back(hole ? kNone : 0.25 * i);
    // The hit time multiplied by the drift velocity; hit 0 has time 100.
    e["hit.dist"].push_back(hole ? kNone : 100.0 * (i + 1) * VarTest::kDriftVelocity);
    e["byval.wire"].push_back(100 + i);
    e["byval.pos"].push_back(kNone); // plain hits have no MC position
  }
  e["get.nhits"] = {Double_t(nhits)};
  e["tagged.tag"] = {4.0 + ev};
  e["tagged.weight"] = {0.375};
  e["nopool"] = {};
  return e;
}

std::string TempFile(const char* name)
{
  return std::string(gSystem->TempDirectory()) + "/" + name + "_" +
         std::to_string(gSystem->GetPid()) + ".root";
}

/// Reads every branch of the selection back from the file: entry ->
/// variable -> values.
std::vector<std::map<std::string, Values>> ReadBack(TTree* tree,
                                                    const std::vector<std::string>& names)
{
  // The tree keeps raw addresses into these two maps. Elements of a std::map do not move when
  // others are added, which a vector of buffers would not promise.
  std::map<std::string, std::vector<Double_t>> buffers;
  std::map<std::string, Int_t> counts;
  for (const auto& name : names) {
    // Sized before data() is taken and not resized afterwards. 100 places cover the longest array,
    // 45 words, and the filler -1 exposes values that were not read.
    buffers[name].assign(100, -1);
    const std::string full = "F." + name;
    EXPECT_EQ(tree->SetBranchAddress(full.c_str(), buffers[name].data()), 0) << full;
    // Only arrays have a count branch. A name missing from counts is treated below as a scalar
    // with one value.
    if (tree->GetBranch(("Ndata." + full).c_str())) {
      counts[name] = -1;
      tree->SetBranchAddress(("Ndata." + full).c_str(), &counts[name]);
    }
  }
  std::vector<std::map<std::string, Values>> entries;
  for (Long64_t ev = 0; ev < tree->GetEntries(); ++ev) {
    tree->GetEntry(ev);
    std::map<std::string, Values> entry;
    for (const auto& name : names) {
      const Int_t n = counts.count(name) ? counts[name] : 1;
      entry[name].assign(buffers[name].begin(), buffers[name].begin() + n);
    }
    // The values are copied out for each entry because the next GetEntry overwrites the buffers.
    entries.push_back(entry);
  }
  // The buffers end with this function, so the tree must let go of their addresses first.
  tree->ResetBranchAddresses();
  return entries;
}

// Table order with "counted" last, the order in which FormSource defines them. The loop ends at
// the row whose name is null.
std::vector<std::string> FormNames()
{
  std::vector<std::string> names;
  for (const RVarDef* row = kFormVars; row->name; ++row)
    names.push_back(row->name);
  names.push_back("counted");
  return names;
}

TEST(TOxOutputForms, EveryFormIsWrittenAsWorkedOutByHandWithItsBranchTypes)
{
  const std::string path = TempFile("test_output_forms");
  const Int_t kEvents = 3;
  {
    // The inner scope ends the source, the output and the file before the result is opened for
    // reading.
    FormSource source;
    TFile file(path.c_str(), "RECREATE");
    TOxOutput output;
    CaptureMessages messages;
    // With no tree given, the output makes "T" in the current directory, which is the file opened
    // just above. 33 is the 32 table rows plus F.counted.
    ASSERT_EQ(output.Init(Fixture("output_forms.odef").c_str(), &source.vars, nullptr), 33);
    EXPECT_TRUE(messages.All().empty()) << messages.Text(kWarning) << messages.Text(kError);
    for (Int_t ev = 0; ev < kEvents; ++ev) {
      source.MakeEvent(ev);
      ASSERT_GT(output.Process(), 0);
    }
    EXPECT_EQ(output.GetNValuesWritten(0), kEvents); // F.n.int, one per event
    // Index 23 is the 24th row of kFormVars, so the variables follow the table's order. Moving a
    // row means changing this number.
    EXPECT_STREQ(output.GetVariableName(23), "F.perelem");
    EXPECT_EQ(output.GetNValuesWritten(23), 0 + 1 + 2);
    ASSERT_EQ(output.End(), 0);
    file.Close();
  }
  TFile file(path.c_str(), "READ");
  auto* tree = file.Get<TTree>("T");
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->GetEntries(), kEvents);

  // every value leaf is a double, every count an int, named as kinecount expects
  Int_t nvalueLeaves = 0;
  for (TObject* obj : *tree->GetListOfLeaves()) {
    auto* leaf = static_cast<TLeaf*>(obj);
    const std::string name = leaf->GetName();
    // rfind with start 0 can match only at the beginning, so this tests for the prefix and not for
    // "Ndata." somewhere inside a name.
    if (name.rfind("Ndata.", 0) == 0) {
      EXPECT_STREQ(leaf->GetTypeName(), "Int_t") << name;
      EXPECT_EQ(std::string(leaf->GetBranch()->GetTitle()), name + "/I");
      continue;
    }
    ++nvalueLeaves;
    EXPECT_STREQ(leaf->GetTypeName(), "Double_t") << name;
    const std::string title = leaf->GetBranch()->GetTitle();
    // An array's title names its own count, as in "F.counted[Ndata.F.counted]/D"; a scalar has
    // just "/D".
    if (leaf->GetLeafCount())
      EXPECT_EQ(title, name + "[Ndata." + name + "]/D");
    else
      EXPECT_EQ(title, name + "/D");
  }
  EXPECT_EQ(nvalueLeaves, 33);

  const auto entries = ReadBack(tree, FormNames());
  // The lists are compared with exact equality, length included. A name absent from either side
  // makes at() throw instead of passing as an empty list.
  for (Int_t ev = 0; ev < kEvents; ++ev) {
    const auto expected = Expected(ev);
    for (const auto& name : FormNames())
      EXPECT_EQ(entries[ev].at(name), expected.at(name)) << "F." << name << " event " << ev;
  }
  file.Close();
  gSystem->Unlink(path.c_str());
}

TEST(TOxOutputForms, VariablesReplacedBetweenRunsAreReadFromTheLivingObject)
{
  // run 1 writes detector A; before run 2 A removes its variables and is
  // deleted, B defines the same names (and one of them as another form)
  FormSource source;
  TTree tree("T", "test");
  tree.SetDirectory(nullptr);
  TOxOutput output;
  ASSERT_EQ(output.Init(Fixture("output_forms.odef").c_str(), &source.vars, &tree), 33);
  // Held by pointer so that it can be destroyed in the middle of the test while the output and the
  // list live on.
  auto a = std::make_unique<Detector>();
  RVarDef moved[] = {{"n.int", "", "fInt"},
                     {"hit.wire", "", "fHits.VarTest::Hit.fWireNum"},
                     {"get.ratio", "", "GetRatio()"},
                     {"fixed", "", "fFixed"},
                     {nullptr, nullptr, nullptr}};
  CaptureMessages messages;
  // These four names already exist in the list, and Init has already selected them. The first
  // entry must show A's numbers (11, 3 / 2 = 1.5, wire 21, four fixed values), so the output has
  // to pick up the new definitions.
  source.vars.DefineByRVarDef("F.", moved, a.get(), "A", a.get());
  a->fInt = 11;
  a->fDouble = 3;
  new ((*a->fHits)[0]) VarTest::MCHit(21, 0, 0);
  source.MakeEvent(0);
  output.Process();

  // The variables go before the object they read from. In the other order the list would refer to
  // a deleted detector.
  source.vars.RemoveByOwner(a.get());
  a.reset();
  output.Process(); // removed: "not set" and no values, nothing read from A

  Detector b;
  RVarDef again[] = {{"n.int", "", "fInt"},
                     {"hit.wire", "", "fHits.VarTest::Hit.fWireNum"},
                     {"get.ratio", "", "GetRatio()"},
                     {"fixed", "", "fN"}, // now a number: no longer written
                     {nullptr, nullptr, nullptr}};
  // F.fixed was selected as an array and returns as a scalar. Its branch stays, but with count 0
  // and one warning text naming the change.
  source.vars.DefineByRVarDef("F.", again, &b, "B", &b);
  b.fInt = 22;
  b.fDouble = 5;
  for (int i = 0; i < 2; ++i)
    new ((*b.fHits)[i]) VarTest::MCHit(31 + i, 0, 0);
  output.Process();
  EXPECT_NE(messages.Text(kWarning).find("\"F.fixed\" redefined as a scalar"), std::string::npos)
    << messages.Text(kWarning);

  Double_t nint = 0, ratio = 0, wires[100], fixed[100];
  Int_t nwires = -1, nfixed = -1;
  tree.SetBranchAddress("F.n.int", &nint);
  tree.SetBranchAddress("F.get.ratio", &ratio);
  tree.SetBranchAddress("F.hit.wire", wires);
  tree.SetBranchAddress("Ndata.F.hit.wire", &nwires);
  tree.SetBranchAddress("F.fixed", fixed);
  tree.SetBranchAddress("Ndata.F.fixed", &nfixed);
  // One row per Process call: detector A, nothing defined, detector B. B's ratio is 5 / 2 = 2.5.
  const struct {
    Double_t nint, ratio;
    Values wires;
    Int_t nfixed;
  } expected[] = {{11, 1.5, {21}, 4}, {kNone, kNone, {}, 0}, {22, 2.5, {31, 32}, 0}};
  for (Long64_t ev = 0; ev < 3; ++ev) {
    tree.GetEntry(ev);
    EXPECT_EQ(nint, expected[ev].nint) << "event " << ev;
    EXPECT_EQ(ratio, expected[ev].ratio) << "event " << ev;
    // The count read with the entry bounds the range, so values left in wires by an earlier entry
    // are not compared.
    EXPECT_EQ(Values(wires, wires + nwires), expected[ev].wires) << "event " << ev;
    EXPECT_EQ(nfixed, expected[ev].nfixed) << "event " << ev;
  }
  // The buffers are declared after the tree and are destroyed before it, so their addresses are
  // dropped here.
  tree.ResetBranchAddresses();
}

} // namespace
