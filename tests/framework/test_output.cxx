// Output tree "T": selection by the output-definition file, branches of
// scalars and variable-length arrays, read back the way the physics script
// reads them.

#include "CaptureMessages.h"
#include "TOxOutput.h"
#include "TOxVarList.h"
#include "VarTestClasses.h"

#include "TFile.h"
#include "TLeaf.h"
#include "TSystem.h"
#include "TTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using VarTest::Detector;

// The path is returned by value. Callers take c_str() of the temporary, which lives until the
// enclosing Init call has returned.
std::string Fixture(const char* name)
{
  return std::string(CORVANE_TEST_DATA) + "/framework/" + name;
}

// The process id in the name keeps test processes that run at the same time from overwriting each
// other's file.
std::string TempFile(const char* name)
{
  return std::string(gSystem->TempDirectory()) + "/" + name + "_" +
         std::to_string(gSystem->GetPid()) + ".root";
}

// Track counts of the generated events; 40 is beyond the first buffer size.
const std::vector<Int_t> kTracksPerEvent = {0, 1, 3, 40, 2};

// Unique to an event and track while an event has fewer than 50 tracks: event 3, track 39 gives
// 0.5 + 3 + 0.39 = 3.89, still below the 4.5 that starts event 4. A value left over from another
// event therefore shows up in the comparison.
Double_t Momentum(Int_t event, Int_t track)
{
  return 0.5 + event + 0.01 * track;
}
Double_t Time(Int_t event, Int_t track)
{
  return 10.0 * event + track;
}

/// A spectrometer-like source of variables: "CV.tr.*" from a track pool,
/// decoder words "D.*" at fixed addresses.
struct TrackSource {
  // The variables in vars refer to these members by address, so a TrackSource has to stay in place
  // for as long as an output reads from it.
  Detector tracks;
  Int_t evtype = 0;
  Int_t bits[16] = {};
  Int_t nbits = 0;
  TOxVarList vars;

  TrackSource()
  {
    static const RVarDef trackVars[] = {
      {"tr.n", "Number of tracks", "GetNhits()"},
      {"tr.p", "Track momentum (GeV)", "fHits.VarTest::MCHit.fMCPos"},
      {"tr.x", "Track time", "fHits.VarTest::Hit.fTime"},
      {nullptr, nullptr, nullptr}};
    vars.DefineByRVarDef("CV.", trackVars, &tracks, "TrackSource", &tracks);
    // The same table under a second prefix. SelectionFollowsNamesAndWildcards expects no CVX
    // branch, so a match on "CV" that ignored the dot would be noticed.
    vars.DefineByRVarDef("CVX.", trackVars, &tracks, "TrackSource", &tracks);
    vars.Define("D.evtype", "event type", evtype);
    // The three bit variables share one word and one count, read through &nbits at run time.
    // D.bit10 is absent from the expected branches, which shows that selecting D.bit1 does not
    // also take names that merely begin with it.
    vars.Define("D.bit1", "bit 1", bits[0], &nbits);
    vars.Define("D.bit2", "bit 2", bits[0], &nbits);
    vars.Define("D.bit10", "bit 10", bits[0], &nbits);
  }

  // The event number indexes kTracksPerEvent, so it must be 0 to 4. Event 3 gives 40 hits, evtype
  // 4 and bits[0] = 103.
  void MakeEvent(Int_t event)
  {
    // Without the clearing, event 4 with its 2 tracks would still show the 40 hits of event 3.
    tracks.fHits->Clear();
    for (Int_t i = 0; i < kTracksPerEvent[event]; ++i)
      new ((*tracks.fHits)[i]) VarTest::MCHit(0, Time(event, i), Momentum(event, i));
    evtype = event + 1;
    nbits = 1;
    bits[0] = 100 + event;
  }
};

// Names come in order of creation, so a comparison with a list also checks that a count branch is
// made before the array that uses it.
std::vector<std::string> BranchNames(TTree* tree)
{
  std::vector<std::string> names;
  for (TObject* b : *tree->GetListOfBranches())
    names.push_back(b->GetName());
  return names;
}

TEST(TOxOutput, WritesSelectedVariablesAndReadsBackLikeThePhysicsScript)
{
  std::string path = TempFile("test_output_tracks");
  {
    TrackSource setup;
    auto file = std::make_unique<TFile>(path.c_str(), "RECREATE");
    // The tree attaches itself to the file just opened, which owns it from then on. Closing the
    // file deletes it, hence no delete here.
    auto* tree = new TTree("T", "test");
    TOxOutput output;
    ASSERT_GT(output.Init(Fixture("output_tracks.odef").c_str(), &setup.vars, tree), 0);
    for (Int_t ev = 0; ev < Int_t(kTracksPerEvent.size()); ++ev) {
      setup.MakeEvent(ev);
      EXPECT_GT(output.Process(), 0);
    }
    EXPECT_EQ(output.End(), 0);
    EXPECT_EQ(output.Process(), -1) << "nothing is filled after End";
    file->Close();
  }
  TFile file(path.c_str(), "READ");
  auto* tree = file.Get<TTree>("T");
  ASSERT_NE(tree, nullptr);
  // Five entries also means that event 0, which has no tracks, was filled, and that the refused
  // Process after End added nothing.
  ASSERT_EQ(tree->GetEntries(), Long64_t(kTracksPerEvent.size()));
  TLeaf* leaf = tree->GetLeaf("CV.tr.p");
  ASSERT_NE(leaf, nullptr);
  ASSERT_NE(leaf->GetLeafCount(), nullptr);
  EXPECT_STREQ(leaf->GetLeafCount()->GetName(), "Ndata.CV.tr.p");

  // The arrays hold 100 values, well above the largest count of 40. Starting ndata at -1 keeps a
  // count that was never read from passing as the 0 of event 0.
  Double_t n = 0, evtype = 0, p[100], x[100];
  Int_t ndata = -1;
  // SetBranchAddress returns 0 only on an exact match, so these lines also check that values are
  // stored as Double_t and counts as Int_t.
  ASSERT_EQ(tree->SetBranchAddress("CV.tr.n", &n), 0);
  ASSERT_EQ(tree->SetBranchAddress("CV.tr.p", p), 0);
  ASSERT_EQ(tree->SetBranchAddress("CV.tr.x", x), 0);
  ASSERT_EQ(tree->SetBranchAddress("Ndata.CV.tr.p", &ndata), 0);
  ASSERT_EQ(tree->SetBranchAddress("D.evtype", &evtype), 0);
  for (Long64_t ev = 0; ev < tree->GetEntries(); ++ev) {
    tree->GetEntry(ev);
    Int_t ntracks = kTracksPerEvent[ev];
    EXPECT_EQ(n, ntracks);
    EXPECT_EQ(ndata, ntracks);
    EXPECT_EQ(evtype, ev + 1);
    for (Int_t i = 0; i < ntracks; ++i) {
      EXPECT_DOUBLE_EQ(p[i], Momentum(ev, i)) << "event " << ev << " track " << i;
      EXPECT_DOUBLE_EQ(x[i], Time(ev, i));
    }
  }
  // ROOT's own formulas understand the dotted names and the count leaf
  Long64_t total = 0;
  for (Int_t k : kTracksPerEvent)
    total += k;
  // Draw counts array elements here, not entries: 0 + 1 + 3 + 40 + 2 = 46. The "goff" option keeps
  // it from opening graphics.
  EXPECT_EQ(tree->Draw("CV.tr.p", "", "goff"), total);
  file.Close();
  gSystem->Unlink(path.c_str());
}

TEST(TOxOutput, SelectionFollowsNamesAndWildcards)
{
  TrackSource setup;
  TTree tree("T", "test");
  // Detached from the current directory, the tree stays in memory and belongs to this scope alone.
  tree.SetDirectory(nullptr);
  TOxOutput output;
  CaptureMessages messages;
  // Init returns the number of variables, not of branches: six variables make ten branches,
  // because four of them are arrays with a count branch.
  EXPECT_EQ(output.Init(Fixture("output_tracks.odef").c_str(), &setup.vars, &tree), 6);
  const std::vector<std::string> expected = {
    "CV.tr.n",  "Ndata.CV.tr.p", "CV.tr.p", "Ndata.CV.tr.x", "CV.tr.x",
    "D.evtype", "Ndata.D.bit1",  "D.bit1",  "Ndata.D.bit2",  "D.bit2"};
  EXPECT_EQ(BranchNames(&tree), expected);
  // A name or block without a match only warns, and the other selections still take effect.
  std::string warnings = messages.Text(kWarning);
  EXPECT_NE(warnings.find("output_tracks.odef line 8: variable \"NO.such.var\" matches no"),
            std::string::npos)
    << warnings;
  EXPECT_NE(warnings.find("output_tracks.odef line 9: block \"NOTHING.*\" matches no"),
            std::string::npos)
    << warnings;
  EXPECT_TRUE(messages.OfLevel(kError).empty()) << messages.Text(kError);
}

TEST(TOxOutput, UnknownKeywordAndExtraNamesAreErrorsWithFileAndLine)
{
  TrackSource setup;
  TTree tree("T", "test");
  tree.SetDirectory(nullptr);
  TOxOutput output;
  CaptureMessages messages;
  // Both bad lines are looked for after this one call, so reading has to go on past the first
  // error. A failed Init must leave the tree without branches and Process refusing to fill.
  EXPECT_EQ(output.Init(Fixture("output_bad_keyword.odef").c_str(), &setup.vars, &tree), -2);
  std::string errors = messages.Text(kError);
  EXPECT_NE(errors.find("output_bad_keyword.odef line 3: unknown keyword \"varaible\""),
            std::string::npos)
    << errors;
  EXPECT_NE(errors.find("output_bad_keyword.odef line 4: \"variable\" takes exactly one name"),
            std::string::npos)
    << errors;
  EXPECT_EQ(tree.GetListOfBranches()->GetEntries(), 0);
  EXPECT_EQ(output.Process(), -1);
}

TEST(TOxOutput, MissingDefinitionFileIsAnError)
{
  TrackSource setup;
  TOxOutput output;
  CaptureMessages messages;
  EXPECT_LT(output.Init("/nonexistent/x.odef", &setup.vars, nullptr), 0);
  EXPECT_NE(messages.Text(kError).find("\"/nonexistent/x.odef\""), std::string::npos);
}

TEST(TOxOutput, SecondInitIsRefused)
{
  TrackSource setup;
  TTree tree("T", "test");
  tree.SetDirectory(nullptr);
  TOxOutput output;
  ASSERT_GT(output.Init(Fixture("output_tracks.odef").c_str(), &setup.vars, &tree), 0);
  // Capturing starts after the first Init, so the single error counted below belongs to the
  // second.
  CaptureMessages messages;
  EXPECT_EQ(output.Init(Fixture("output_tracks.odef").c_str(), &setup.vars, &tree), -1);
  EXPECT_EQ(messages.OfLevel(kError).size(), 1u);
}

TEST(TOxOutput, VariablesRemovedOrAddedAfterInit)
{
  TrackSource setup;
  TTree tree("T", "test");
  tree.SetDirectory(nullptr);
  TOxOutput output;
  ASSERT_GT(output.Init(Fixture("output_tracks.odef").c_str(), &setup.vars, &tree), 0);
  Double_t late = 1;
  // The selection is fixed by Init: a variable defined later gets no branch, whatever its name.
  setup.vars.Define("CV.tr.late", "defined after Init", late);
  // Event 2 has three tracks, so a count of 0 below can only come from the removal and not from an
  // empty pool.
  setup.MakeEvent(2);
  setup.vars.RemoveByName("CV.tr.n");
  setup.vars.RemoveByName("CV.tr.p");
  ASSERT_GT(output.Process(), 0);
  EXPECT_EQ(tree.GetBranch("CV.tr.late"), nullptr);

  Double_t n = 0, p[100];
  Int_t ndata = -1;
  tree.SetBranchAddress("CV.tr.n", &n);
  tree.SetBranchAddress("CV.tr.p", p);
  tree.SetBranchAddress("Ndata.CV.tr.p", &ndata);
  tree.GetEntry(0);
  // A removed scalar is written as kNoValue and a removed array with count 0. The entry itself is
  // still filled.
  EXPECT_EQ(n, TOxVar::kNoValue);
  EXPECT_EQ(ndata, 0);
}

TEST(TOxOutput, ListsWhatWasWritten)
{
  TrackSource setup;
  TTree tree("T", "test");
  tree.SetDirectory(nullptr);
  TOxOutput output;
  ASSERT_EQ(output.Init(Fixture("output_tracks.odef").c_str(), &setup.vars, &tree), 6);
  for (Int_t ev = 0; ev < Int_t(kTracksPerEvent.size()); ++ev) {
    setup.MakeEvent(ev);
    output.Process();
  }
  EXPECT_EQ(output.GetNEvents(), 5);
  // The index runs over variables, not branches: number 1 is CV.tr.p, although the second branch
  // is its count.
  EXPECT_STREQ(output.GetVariableName(0), "CV.tr.n");
  EXPECT_FALSE(output.IsArrayVariable(0));
  EXPECT_EQ(output.GetNValuesWritten(0), 5);
  EXPECT_STREQ(output.GetVariableName(1), "CV.tr.p");
  EXPECT_TRUE(output.IsArrayVariable(1));
  EXPECT_EQ(output.GetNValuesWritten(1), 0 + 1 + 3 + 40 + 2);
  EXPECT_EQ(output.GetNValuesWritten(5), 5); // D.bit2, one value per event
  // One past the last index yields an empty string rather than a null pointer.
  EXPECT_STREQ(output.GetVariableName(6), "");
  testing::internal::CaptureStdout();
  output.Print();
  std::string listing = testing::internal::GetCapturedStdout();
  EXPECT_NE(listing.find("5 events, 6 variables"), std::string::npos) << listing;
  EXPECT_NE(listing.find("CV.tr.p"), std::string::npos) << listing;
}

TEST(TOxOutput, CreatesTreeTInTheCurrentDirectoryAndUsesTheGlobalList)
{
  std::string path = TempFile("test_output_global");
  Detector det;
  RVarDef vars[] = {{"tr.n", "", "GetNhits()"}, {nullptr, nullptr, nullptr}};
  ASSERT_EQ(gOxVars->DefineByRVarDef("CV.", vars, &det, "test", &det), 1);
  {
    TFile file(path.c_str(), "RECREATE");
    TOxOutput output;
    // With null for both list and tree, Init takes gOxVars and makes its own tree. Only CV.tr.n is
    // defined there, so the same definition file now selects one variable.
    ASSERT_EQ(output.Init(Fixture("output_tracks.odef").c_str(), nullptr, nullptr), 1);
    ASSERT_NE(output.GetTree(), nullptr);
    EXPECT_STREQ(output.GetTree()->GetName(), "T");
    EXPECT_EQ(output.GetTree()->GetDirectory(), &file);
    output.Process();
    EXPECT_EQ(output.End(), 0);
    file.Close();
  }
  // The global list outlives det, so its entries must go before det is destroyed. The owner passed
  // to DefineByRVarDef is the key for the removal.
  gOxVars->RemoveByOwner(&det);
  TFile file(path.c_str(), "READ");
  auto* tree = file.Get<TTree>("T");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->GetEntries(), 1);
  file.Close();
  gSystem->Unlink(path.c_str());
}

} // namespace
