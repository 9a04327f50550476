// kinecount on hand-made replays: which entries fill which histograms, the
// kinematics against four-vector arithmetic, the markers, window edges,
// arrays longer than 100 values, the entry limit, missing inputs, writing
// back into the replay's file without ever damaging it (refused files
// untouched, write errors), its own console and constants, the dialogue
// and the outcome left for batch use.

#include "HandMadeReplay.h"
#include "KineConsole.h"
#include "KineEvent.h"
#include "KineSetUp.h"
#include "KineTreeReader.h"
#include "ReplaySetUp.h"
#include "kinecount.h"

#include "CaptureMessages.h"
#include "FileContents.h"
#include "TempDir.h"

#include "TEnv.h"
#include "TH1F.h"
#include "TH2F.h"
#include "TKey.h"
#include "TLorentzVector.h"
#include "TMath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// The outcome the last kinecount or do_calculation call left for the
// interpreter's exit status; -1 when none.
int LastOutcome()
{
  // The default also covers a key that was never set, so -1 means the same before the first call
  // as after ForgetOutcome.
  return gEnv->GetValue("Corvane.LastOutcome", -1);
}

// Marks the outcome as unset, so that a test sees the value its call left.
void ForgetOutcome()
{
  gEnv->SetValue("Corvane.LastOutcome", -1);
}

// Only the names directly in the directory are listed, subdirectories included. A set makes the
// comparison independent of the order in which the file system returns them.
std::set<std::string> Listing(const std::string& dir)
{
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// A file's bytes, size and modification time, to show it was not touched.
struct Snapshot {
  std::string bytes;
  std::uintmax_t size;
  fs::file_time_type mtime;
};

// Take the snapshot after Age, because ageing the file changes the modification time recorded
// here.
Snapshot Take(const std::string& path)
{
  return {FileText(path), fs::file_size(path), fs::last_write_time(path)};
}

void ExpectUntouched(const std::string& path, const Snapshot& before)
{
  const Snapshot after = Take(path);
  EXPECT_EQ(after.size, before.size);
  // Compared inside EXPECT_TRUE, so that a failure prints the short message and not the binary
  // contents of both files.
  EXPECT_TRUE(after.bytes == before.bytes) << "the bytes of " << path << " changed";
  EXPECT_TRUE(after.mtime == before.mtime) << "the modification time of " << path << " changed";
}

// Dates the file an hour back, so that any rewrite would change its time.
void Age(const std::string& path)
{
  fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
}

// The reaction by four-vectors: beam 1.195 GeV along z on a proton
// (0.938) at rest, the left-arm electron massless, the Corvane particle a
// proton.
struct Expected {
  // Momenta, energies and masses are in GeV, thetapq is in degrees. W2 and MM2 stay squared
  // because either can be negative, and then has no real root.
  double ct7, EL, EB, qx, qy, qz, q, W2, Emiss, pmiss, MM2, thetapq;
};

// Computes the expected values by a route of its own, from energy and momentum conservation, so
// that kinecount's formulas are not checked against themselves. q is beam minus electron, and the
// missing four-vector is what beam and target leave after electron and proton.
Expected FourVectorKinematics(const HandEntry& e)
{
  const TLorentzVector beam(0, 0, 1.195, 1.195), target(0, 0, 0, 0.938);
  // For a massless electron the energy equals the momentum, so pL is passed as the fourth
  // component.
  const TLorentzVector electron(e.pLx, e.pLy, e.pLz, e.pL());
  TLorentzVector proton;
  proton.SetXYZM(e.pBx, e.pBy, e.pBz, 0.938);
  const TLorentzVector q = beam - electron;
  const TLorentzVector missing = beam + target - electron - proton;
  Expected x;
  // A t7 of 830 gives (830 - 770) / 2 = 30, inside the signal window from 25 to 40.
  x.ct7 = (e.t7 - 770) / 2;
  x.EL = electron.E();
  x.EB = proton.E();
  x.qx = q.Px();
  x.qy = q.Py();
  x.qz = q.Pz();
  x.q = q.Vect().Mag();
  x.W2 = (q + target).M2();
  x.Emiss = missing.E();
  x.pmiss = missing.Vect().Mag();
  x.MM2 = missing.M2();
  x.thetapq = q.Vect().Angle(proton.Vect()) * 180 / TMath::Pi();
  return x;
}

// Each test works on one replay file in its own temporary directory. Run writes that file,
// Calculate lets do_calculation add the histograms and then reopens it, and the helpers read from
// fResult. Histogram pointers belong to that open file and dangle once fResult is reset.
class KinecountTest : public ::testing::Test {
protected:
  // Writes the entries, runs do_calculation with the limit and opens the
  // result for reading.
  void Run(const std::vector<HandEntry>& entries, int nev = 0)
  {
    WriteHandMadeReplay(fPath, entries);
    Calculate(nev);
  }
  void Calculate(int nev = 0)
  {
    // The function takes a plain char*, hence the cast. It must be finished with the file before
    // the next line opens the result.
    do_calculation(const_cast<char*>(fPath.c_str()), nev);
    fResult.reset(TFile::Open(fPath.c_str()));
    // A failed ASSERT here leaves only this helper, not the test that called it.
    ASSERT_TRUE(fResult && !fResult->IsZombie());
  }
  TH1* Hist(const char* name)
  {
    // The cast yields null both for a missing name and for an object that is not a histogram. Get
    // without a cycle number returns the newest cycle.
    auto* h = dynamic_cast<TH1*>(fResult->Get(name));
    EXPECT_NE(h, nullptr) << name;
    return h;
  }
  // The histogram holds exactly one entry, in the bin of the value.
  void ExpectSingle(const char* name, double value)
  {
    TH1* h = Hist(name);
    ASSERT_NE(h, nullptr);
    // GetEntries also counts underflow and overflow, so the next check is needed to show that the
    // entry sits in the bin of the value.
    EXPECT_EQ(h->GetEntries(), 1) << name;
    EXPECT_EQ(h->GetBinContent(h->FindBin(value)), 1) << name << " at " << value;
  }
  void ExpectSingle2D(const char* name, double x, double y)
  {
    TH1* h = Hist(name);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetEntries(), 1) << name;
    // For a 2D histogram FindBin(x, y) returns one global bin number, which GetBinContent accepts
    // directly.
    EXPECT_EQ(h->GetBinContent(h->FindBin(x, y)), 1) << name;
  }
  double Entries(const char* name)
  {
    TH1* h = Hist(name);
    // -1 keeps a missing histogram apart from an empty one, which gives 0.
    return h ? h->GetEntries() : -1;
  }

  // The order of these members matters: fPath is built from fDir, and destruction in reverse
  // closes fResult before fDir goes away.
  TempDir fDir{"kinecount"};
  std::string fPath = fDir / "r58213_phys_1001.root";
  std::unique_ptr<TFile> fResult;
};

TEST_F(KinecountTest, SignalEntryFillsEveryHistogramWithTheFourVectorKinematics)
{
  HandEntry e; // ct7 = 30
  Run({e});
  const Expected x = FourVectorKinematics(e);
  // The square roots of MM2 below need a positive value; a negative one would give NaN and turn
  // the bin checks into nonsense.
  ASSERT_GT(x.MM2, 0);
  ExpectSingle("CTime7", x.ct7);
  ExpectSingle("CTime6", (e.t6 - 770) / 2);
  ExpectSingle("CTime7noCut", x.ct7);
  ExpectSingle("Lmomentum", e.pL());
  ExpectSingle("Lenergy", x.EL);
  ExpectSingle("Bmomentum", e.pB());
  ExpectSingle("CVenergy", x.EB);
  ExpectSingle("MissingEnergy", x.Emiss);
  ExpectSingle("MissingMomentum", x.pmiss);
  ExpectSingle("MissingMassSq", x.MM2);
  ExpectSingle("MissingMass", std::sqrt(x.MM2));
  // Without a background entry nothing is subtracted, so the final histogram equals the signal
  // one.
  ExpectSingle("MissingMassFinal", std::sqrt(x.MM2));
  ExpectSingle("hMissingMassSqFinal", x.MM2);
  ExpectSingle("W", std::sqrt(x.W2));
  ExpectSingle("Thetapq", x.thetapq);
  ExpectSingle("hpx", e.pBx);
  ExpectSingle("hpy", e.pBy);
  ExpectSingle("hpz", e.pBz);
  ExpectSingle("hqx", x.qx);
  ExpectSingle("hqy", x.qy);
  ExpectSingle("hqz", x.qz);
  ExpectSingle("hq", x.q);
  ExpectSingle("hpqx", e.pBx - x.qx);
  ExpectSingle("hpqy", e.pBy - x.qy);
  ExpectSingle("hpqz", e.pBz - x.qz);
  // This is the difference of the two magnitudes, not the magnitude of the vector difference, so
  // it can be negative.
  ExpectSingle("hpq", e.pB() - x.q);
  ExpectSingle("hy", e.y);
  ExpectSingle("hth", e.th);
  ExpectSingle("hph", e.ph);
  ExpectSingle2D("hMMSQvsCoincTime", x.ct7, x.MM2);
  ExpectSingle2D("hxy", e.x, e.y);
  ExpectSingle2D("hthph", e.th, e.ph);
  ExpectSingle2D("hxth", e.x, e.th);
  ExpectSingle2D("hyph", e.y, e.ph);
  // "hx" has no fixed axis (both edges -2): ROOT places it around its entries
  TH1* hx = Hist("hx");
  ASSERT_NE(hx, nullptr);
  EXPECT_EQ(hx->GetEntries(), 1);
  // The mean of a single entry is the entry itself, whatever binning was chosen.
  EXPECT_DOUBLE_EQ(hx->GetMean(), e.x);
  // ct7 = 30 lies outside the background window from 5 to 20, so these histograms are written but
  // stay empty.
  for (const char* bg : {"CTime7bg", "MissingMassBg", "MissingMassSqBg"})
    EXPECT_EQ(Entries(bg), 0) << bg;
}

TEST_F(KinecountTest, TheThirtyEightHistogramsWithTheirTitlesAndBinnings)
{
  Run({HandEntry{}});
  struct Row {
    const char* name;
    const char* title;
    int bins;
    double low, high;
  };
  const std::vector<Row> rows = {
    {"CTime7", "Coinc Time7", 100, -5, 80},
    {"CTime7bg", "Coinc Time7 backgorund", 100, -5, 80},
    {"CTime7noCut", "Coinc Time7 without cut", 100, -5, 80},
    {"CTime6", "Coinc Time6", 100, -100, 100},
    {"Lmomentum", "Left arm momentum", 200, 0, 2},
    {"Lenergy", "Left arm energy", 200, 0.9, 1.1},
    {"Bmomentum", "CV momentum", 200, 0, 0.9},
    {"CVenergy", "CV energy", 200, 0.9, 1.2},
    {"MissingEnergy", "Missing Energy", 200, -0.1, 0.3},
    {"MissingMomentum", "Missing Momentum", 200, -0.05, 0.4},
    {"MissingMass", "Missing Mass", 200, -0.05, 0.25},
    {"MissingMassBg", "Missing Mass Background", 200, -0.05, 0.25},
    {"MissingMassFinal", "Missing Mass Final", 200, -0.05, 0.25},
    {"MissingMassSq", "Missing Mass Sq", 200, -0.1, 0.1},
    {"MissingMassSqBg", "Missing Mass Sq backgorund", 200, -0.1, 0.1},
    {"hMissingMassSqFinal", "Missing Mass Square Final.", 200, -0.1, 0.1},
    {"W", "Invariant mass", 200, 1.02, 1.14},
    {"Thetapq", "Theta_pq ", 200, 0, 90},
    {"hpx", "CV momentum px", 200, -0.6, 0},
    {"hpy", "CV momentum py", 200, -0.2, 0.3},
    {"hpz", "CV momentum pz", 200, 0.1, 0.6},
    {"hqx", "qx", 200, -0.4, -0.1},
    {"hqy", "qy", 200, -0.2, 0.2},
    {"hqz", "qz", 200, 0.15, 0.35},
    {"hq", "q", 200, 0.25, 0.5},
    {"hpqx", "px-qx", 200, -0.4, 0.4},
    {"hpqy", "py-qy", 200, -0.4, 0.4},
    {"hpqz", "pz-qz", 200, -0.4, 0.4},
    {"hpq", "|p|-|q|", 200, -0.4, 0.8},
    {"hx", "CV x", 200, 0, 0}, // axis chosen by ROOT
    {"hy", "CV y", 200, -0.5, 0.5},
    {"hth", "CV th", 200, -0.5, 0.8},
    {"hph", "CV ph", 200, -0.5, 0.5},
  };
  for (const Row& r : rows) {
    // Casting to TH1F rather than TH1 also pins the bin type: a histogram of doubles would fail
    // here.
    auto* h = dynamic_cast<TH1F*>(fResult->Get(r.name));
    ASSERT_NE(h, nullptr) << r.name;
    // Titles are compared character by character, including the trailing blank of "Theta_pq ".
    EXPECT_STREQ(h->GetTitle(), r.title) << r.name;
    EXPECT_EQ(h->GetNbinsX(), r.bins) << r.name;
    // Equal edges in a row mean that ROOT picks the axis, so there are no fixed limits to compare.
    if (r.low != r.high) {
      EXPECT_DOUBLE_EQ(h->GetXaxis()->GetXmin(), r.low) << r.name;
      EXPECT_DOUBLE_EQ(h->GetXaxis()->GetXmax(), r.high) << r.name;
    }
  }
  struct Row2 {
    const char* name;
    const char* title;
    double xlow, xhigh, ylow, yhigh;
  };
  const std::vector<Row2> rows2 = {
    {"hMMSQvsCoincTime", "Coinc. time7 vs. Missing mass sq.", 20, 45, -0.2, 0.1},
    {"hxy", "X vs. y", -2, 2, -0.5, 0.5},
    {"hthph", "th vs. ph", -0.5, 0.8, -0.5, 0.5},
    {"hxth", "X vs. Th", -2, 2, -0.5, 0.8},
    {"hyph", "Y vs. Ph", -0.5, 0.5, -0.5, 0.5},
  };
  for (const Row2& r : rows2) {
    auto* h = dynamic_cast<TH2F*>(fResult->Get(r.name));
    ASSERT_NE(h, nullptr) << r.name;
    EXPECT_STREQ(h->GetTitle(), r.title) << r.name;
    EXPECT_EQ(h->GetNbinsX(), 100) << r.name;
    EXPECT_EQ(h->GetNbinsY(), 100) << r.name;
    EXPECT_DOUBLE_EQ(h->GetXaxis()->GetXmin(), r.xlow) << r.name;
    EXPECT_DOUBLE_EQ(h->GetXaxis()->GetXmax(), r.xhigh) << r.name;
    EXPECT_DOUBLE_EQ(h->GetYaxis()->GetXmin(), r.ylow) << r.name;
    EXPECT_DOUBLE_EQ(h->GetYaxis()->GetXmax(), r.yhigh) << r.name;
  }
  // besides the tree: the 38 histograms, nothing else
  int histograms = 0;
  // The file holds one key per object and cycle. After a single run every histogram has one cycle,
  // so counting keys counts histograms. The tree's class name, TTree, does not begin with "TH".
  for (TObject* key : *fResult->GetListOfKeys())
    if (TString(static_cast<TKey*>(key)->GetClassName()).BeginsWith("TH"))
      ++histograms;
  EXPECT_EQ(histograms, 38);
  // 33 one-dimensional and 5 two-dimensional rows make 38. Together with the key count this proves
  // that the tables list every histogram in the file.
  EXPECT_EQ(rows.size() + rows2.size(), 38u);
}

TEST_F(KinecountTest, BackgroundEntryIsSubtractedFromTheSignal)
{
  HandEntry signal; // ct7 = 30
  HandEntry background = signal;
  background.t7 = 790; // ct7 = 10
  // The entries differ only in t7, so all three have the same missing mass and fall into the same
  // bin: twice as signal, once as background.
  Run({signal, signal, background});
  const Expected x = FourVectorKinematics(signal);
  const double mm = std::sqrt(x.MM2);
  EXPECT_EQ(Entries("CTime7"), 2);
  EXPECT_EQ(Entries("CTime7bg"), 1);
  EXPECT_EQ(Entries("CTime7noCut"), 3);
  // The momentum is filled for every entry that passes the cuts, whichever time window it falls
  // in, hence 3 and not 2.
  EXPECT_EQ(Entries("Lmomentum"), 3);
  TH1* bg = Hist("MissingMassBg");
  EXPECT_EQ(bg->GetBinContent(bg->FindBin(mm)), 1);
  TH1* final = Hist("MissingMassFinal");
  // Signal and background windows are both 15 wide (25 to 40 and 5 to 20), and the background is
  // subtracted with a factor of 1, which leaves 2 - 1 = 1 in this bin.
  EXPECT_DOUBLE_EQ(final->GetBinContent(final->FindBin(mm)), 2 - 1);
  TH1* sqFinal = Hist("hMissingMassSqFinal");
  EXPECT_DOUBLE_EQ(sqFinal->GetBinContent(sqFinal->FindBin(x.MM2)), 2 - 1);
  TH1* sqBg = Hist("MissingMassSqBg");
  EXPECT_EQ(sqBg->GetBinContent(sqBg->FindBin(x.MM2)), 1);
}

TEST_F(KinecountTest, RejectedEntriesFillNothing)
{
  struct Case {
    const char* why;
    HandEntry entry;
  };
  std::vector<Case> cases;
  // Starts from a fresh default entry each time and changes one property, so that a rejection can
  // be traced to exactly one cut.
  auto add = [&](const char* why, auto change) {
    HandEntry e;
    change(e);
    cases.push_back({why, e});
  };
  // 0x1F sets the five lowest bits and leaves out 0x20, the bit that the cut asks for.
  add("no coincidence bit", [](HandEntry& e) { e.evtypebits = 0x1F; });
  add("no left-arm track", [](HandEntry& e) { e.nL = 0; });
  add("two Corvane tracks", [](HandEntry& e) { e.nCV = 2; });
  add("ph below the band", [](HandEntry& e) { e.ph = -0.03; });
  add("ph above the band", [](HandEntry& e) { e.ph = 0.05; });
  add("th below the band", [](HandEntry& e) { e.th = -0.2; });
  add("th above the band", [](HandEntry& e) { e.th = 0.1; });
  // 1e38 is what an empty array reads as. It does not fit into an int, and must not end up counted
  // as one track.
  add("no track count at all", [](HandEntry& e) { e.nCV = 1e38; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Closes the previous case's file before Run writes the same path again.
    fResult.reset();
    Run({c.entry});
    EXPECT_EQ(Entries("CTime7noCut"), 0);
    EXPECT_EQ(Entries("Lmomentum"), 0);
    EXPECT_EQ(Entries("CTime7"), 0);
  }
  // the fractions of a count are cut towards zero: 1.7 tracks count as 1
  HandEntry fraction;
  fraction.nCV = 1.7;
  // 32.9 is cut to 32, which is 0x20, so the coincidence bit is still set.
  fraction.evtypebits = 0x20 + 0.9;
  fResult.reset();
  Run({fraction});
  EXPECT_EQ(Entries("CTime7noCut"), 1);
}

TEST_F(KinecountTest, NegativeMissingMassSquareAndNaNInvariantMassAreMarkers)
{
  // the Corvane proton along q but too fast for the reaction: -0.1 < MM2 < 0
  HandEntry negative;
  negative.pBx = -0.3162;
  negative.pBy = 0.0225;
  negative.pBz = 0.3195;
  const Expected x = FourVectorKinematics(negative);
  // These bounds keep MM2 inside the axis of MissingMassSq, which starts at -0.1, while the
  // missing mass itself has no real value.
  ASSERT_LT(x.MM2, 0);
  ASSERT_GT(x.MM2, -0.1);
  HandEntry negativeBg = negative;
  negativeBg.t7 = 800; // ct7 = 15
  // an electron more energetic than the beam: W^2 < 0, W not a number
  HandEntry noW;
  noW.pLz = 2.5;
  const Expected y = FourVectorKinematics(noW);
  ASSERT_LT(y.W2, 0);
  // Below -0.1 the squared mass itself underflows in MissingMassSq, which tells this entry apart
  // from the first one.
  ASSERT_LT(y.MM2, -0.1);
  Run({negative, negativeBg, noW});
  // Both entries in the signal window, negative and noW, have MM2 < 0 and count here. The third
  // one, at ct7 = 15, goes to the background histogram.
  EXPECT_EQ(Hist("MissingMass")->GetBinContent(0), 2); // -123456: underflow
  EXPECT_EQ(Hist("MissingMassBg")->GetBinContent(0), 1);
  TH1* sq = Hist("MissingMassSq");
  EXPECT_EQ(sq->GetBinContent(sq->FindBin(x.MM2)), 1);
  // This underflow is the real value of noW's MM2, not a marker: the squared mass is filled as it
  // is.
  EXPECT_EQ(sq->GetBinContent(0), 1);
  TH1* w = Hist("W");
  // W gets the two signal entries only; the background entry does not fill it.
  EXPECT_EQ(w->GetEntries(), 2);
  EXPECT_EQ(w->GetBinContent(0), 1); // -123456
  EXPECT_EQ(w->GetBinContent(w->FindBin(std::sqrt(x.W2))), 1);
  // The underflow bin takes any W below 1.02, so it cannot show which value was filled. Calling
  // ComputeKinematics directly compares the marker itself.
  KineCount::KineEvent e;
  e.pL = noW.pL();
  e.pLz = noW.pLz;
  EXPECT_EQ(KineCount::ComputeKinematics(e).W, KineCount::kNoValue);
}

TEST_F(KinecountTest, CoincidenceWindowEdgesAreOpen)
{
  // (t7 - 770) / 2 exactly 25, 40 (signal edges) and 5, 20 (background edges)
  std::vector<HandEntry> entries(4);
  // These t7 values give 25, 40, 5 and 20 without rounding, so the comparison at each edge is
  // exact.
  entries[0].t7 = 820;
  entries[1].t7 = 850;
  entries[2].t7 = 780;
  entries[3].t7 = 810;
  Run(entries);
  // All four entries pass the cuts, so it is the time windows alone that keep them out of the next
  // two histograms.
  EXPECT_EQ(Entries("CTime7noCut"), 4);
  EXPECT_EQ(Entries("CTime7"), 0);
  EXPECT_EQ(Entries("CTime7bg"), 0);
  // just inside
  for (double t7 : {820.5, 849.5})
    EXPECT_TRUE(KineCount::InSignalWindow((t7 - 770) * 0.5));
  for (double t7 : {780.5, 809.5})
    EXPECT_TRUE(KineCount::InBackgroundWindow((t7 - 770) * 0.5));
}

TEST_F(KinecountTest, AcceptanceBandEdgesAreOpen)
{
  // y = 0.5: the ph band is 0.42 - 0.23 .. 0.42 - 0.17, computed as the cut does
  KineCount::KineEvent e;
  // All other conditions are met, with one track in each arm and th = 0 inside its band, so that
  // ph alone decides in the first loop.
  e.evtypebits = 0x20;
  e.nL = e.nCV = 1;
  e.y = 0.5;
  e.x = 0;
  e.th = 0;
  // The band runs from about 0.19 to 0.25. The expressions are repeated instead of these literals
  // because a difference in the last bit could put the edge value inside the band.
  const double low = (e.y + 0.5) * 0.42 - 0.23, high = (e.y + 0.5) * 0.42 - 0.17;
  for (double ph : {low, high}) {
    e.ph = ph;
    EXPECT_FALSE(KineCount::PassesCuts(e)) << ph;
  }
  // The middle of the band, about 0.22. It stays set for the loop below, where only th may cause
  // the rejection.
  e.ph = (low + high) / 2;
  EXPECT_TRUE(KineCount::PassesCuts(e));
  // At x = 0 the th band runs from -0.1125 to 0.08125.
  const double thLow = (e.x + 1) * 0.3875 - 0.5, thHigh = (e.x + 1.5) * 0.3875 - 0.5;
  for (double th : {thLow, thHigh}) {
    e.th = th;
    EXPECT_FALSE(KineCount::PassesCuts(e)) << th;
  }
}

TEST_F(KinecountTest, ArraysLongerThanAHundredValuesUseTheirFirstValue)
{
  HandEntry longEntry;
  // More than 100 values, so a buffer of fixed length 100 would be too short for this entry.
  longEntry.nvalues = 150;
  HandEntry shortEntry;
  Run({shortEntry, longEntry});
  EXPECT_EQ(Entries("CTime7"), 2);
  const Expected x = FourVectorKinematics(longEntry);
  TH1* mm = Hist("MissingMass");
  // Both entries land in the bin computed from the long one, so the extra values change nothing.
  EXPECT_EQ(mm->GetBinContent(mm->FindBin(std::sqrt(x.MM2))), 2);

  std::unique_ptr<TFile> file(TFile::Open(fPath.c_str()));
  auto* tree = file->Get<TTree>("T");
  // Declared after the file that owns the tree, so the reader is destroyed first.
  KineCount::KineTreeReader reader(*tree);
  ASSERT_TRUE(reader.Bind(fPath.c_str()));
  // The buffer must hold the longest array in the whole tree, even though only its first value is
  // used; DL.evtypebits is a single value and needs just one place.
  EXPECT_GE(reader.BufferSize("CV.tr.p"), 150u);
  EXPECT_EQ(reader.BufferSize("DL.evtypebits"), 1u);
  // Entries are numbered from 0, so this is the long one.
  EXPECT_DOUBLE_EQ(reader.Read(1).pB, longEntry.pB());
}

TEST_F(KinecountTest, AnEmptyArrayReadsAsNoValue)
{
  HandEntry e;
  HandEntry empty;
  empty.nvalues = 0;
  WriteHandMadeReplay(fPath, {e, empty});
  std::unique_ptr<TFile> file(TFile::Open(fPath.c_str()));
  KineCount::KineTreeReader reader(*file->Get<TTree>("T"));
  ASSERT_TRUE(reader.Bind(fPath.c_str()));
  // Entry 0 has to be read first: it leaves a real value in the buffer, which the empty entry 1
  // would otherwise seem to repeat.
  EXPECT_DOUBLE_EQ(reader.Read(0).t7, e.t7);
  EXPECT_EQ(reader.Read(1).t7, 1e38); // not the previous entry's value
}

TEST_F(KinecountTest, EntryLimit)
{
  std::vector<HandEntry> entries(8);
  struct Case {
    int nev;
    double expected;
  };
  // Each pair is the limit and the number of entries expected. 0 and negative limits mean the
  // whole tree, and a limit of 20 stops at the 8 entries there are.
  for (const Case& c : std::vector<Case>{{5, 5}, {0, 8}, {-3, 8}, {8, 8}, {20, 8}, {1, 1}}) {
    fResult.reset();
    Run(entries, c.nev);
    EXPECT_EQ(Entries("CTime7noCut"), c.expected) << "nev " << c.nev;
  }
}

TEST_F(KinecountTest, ProgressEveryThousandEntriesNotAtZero)
{
  // 2001 entries have the indices 0 to 2000, just enough to reach the second progress line.
  WriteHandMadeReplay(fPath, std::vector<HandEntry>(2001));
  testing::internal::CaptureStdout();
  do_calculation(const_cast<char*>(fPath.c_str()), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  // Comparing the whole output also shows that no line appears for entry 0.
  EXPECT_EQ(out, "Reading file \nNumber of entries: 2001\n1000\n2000\n");
}

TEST_F(KinecountTest, SecondRunWritesNewCyclesIntoTheSameFile)
{
  Run({HandEntry{}});
  // The first result must be closed before the second calculation works on the same file.
  fResult.reset();
  ForgetOutcome();
  // Calculate and not Run, because Run would write the replay anew and lose the first cycle.
  Calculate();
  EXPECT_EQ(LastOutcome(), 0);
  EXPECT_NE(fResult->GetKey("MissingMass", 1), nullptr);
  EXPECT_NE(fResult->GetKey("MissingMass", 2), nullptr);
  EXPECT_EQ(fResult->Get<TTree>("T")->GetEntries(), 1); // the tree itself untouched
}

TEST_F(KinecountTest, MissingInputsAreReportedAndLeaveNoFileBehind)
{
  // Must exist before the call, so that it collects the errors the call reports.
  CaptureMessages messages;
  const std::string missing = fDir / "none.root";
  ForgetOutcome();
  do_calculation(const_cast<char*>(missing.c_str()), 0);
  EXPECT_NE(messages.Text(kError).find("none.root"), std::string::npos);
  // Opening a missing file for update could create it; the input has to be found missing without
  // that happening.
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(LastOutcome(), 1);
}

// Everything kinecount needs is checked before anything is written: a file
// it refuses keeps its bytes, size and time, and no copy is left beside it.
TEST_F(KinecountTest, RefusedFilesAreLeftByteForByteAsTheyWere)
{
  struct Case {
    const char* why;
    // Writes the file to be refused at the given path. The message beside it is only a part of the
    // expected error, which must also name the path.
    std::function<void(const std::string&)> write;
    const char* message;
  };
  const std::vector<Case> cases = {
    {"no tree", [](const std::string& path) { TFile(path.c_str(), "RECREATE").Close(); },
     "no tree \"T\""},
    {"\"T\" is not a tree",
     [](const std::string& path) {
       TFile file(path.c_str(), "RECREATE");
       // Stored under the key "T" but with the wrong class, so looking for the name alone would
       // not be enough.
       TH1F("T", "a histogram", 10, 0, 1).Write();
       file.Close();
     },
     "no tree \"T\""},
    {"a variable missing",
     [](const std::string& path) { WriteHandMadeReplay(path, {HandEntry{}}, "CV.tr.th"); },
     "\"CV.tr.th\""},
    {"the first variable missing",
     [](const std::string& path) { WriteHandMadeReplay(path, {HandEntry{}}, "DL.evtypebits"); },
     "\"DL.evtypebits\""},
    {"not a ROOT file", [](const std::string& path) { std::ofstream(path) << "no ROOT file\n"; },
     "as a ROOT file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A directory for each case, so that the listing at the end shows only what this call left
    // behind.
    TempDir dir("kinecount-refused");
    const std::string path = dir / "r58213_phys_1001.root";
    c.write(path);
    // Ageing comes before the snapshot, since it changes the time that the snapshot records. A
    // rewrite with identical bytes would still show in the time.
    Age(path);
    const Snapshot before = Take(path);
    CaptureMessages messages;
    ForgetOutcome();
    do_calculation(const_cast<char*>(path.c_str()), 0);
    const std::string errors = messages.Text(kError);
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    EXPECT_NE(errors.find(path), std::string::npos) << errors;
    ExpectUntouched(path, before);
    EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"r58213_phys_1001.root"});
    EXPECT_EQ(LastOutcome(), 1);
  }
}

TEST_F(KinecountTest, UpdateReplacesTheFileKeepingItsPermissionsAndLeavesNoCopy)
{
  WriteHandMadeReplay(fPath, {HandEntry{}});
  // Readable by the group and closed to others: this differs from the copy's 0600, so keeping the
  // mode cannot happen by accident.
  const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(fPath, mode);
  ForgetOutcome();
  Calculate();
  EXPECT_EQ(LastOutcome(), 0);
  EXPECT_EQ(Entries("CTime7"), 1);
  EXPECT_EQ(fs::status(fPath).permissions(), mode); // 0640, not the copy's own 0600
  // A copy left behind would show up here as a second name.
  EXPECT_EQ(Listing(fDir.Path()), std::set<std::string>{"r58213_phys_1001.root"});
}

TEST_F(KinecountTest, ASymbolicLinkStaysALinkAndItsTargetIsUpdated)
{
  WriteHandMadeReplay(fPath, {HandEntry{}});
  fs::create_directories(fDir / "ROOTfiles");
  const std::string link = fDir / "ROOTfiles/r58213_phys_1001.root";
  // The link and its target lie in different directories, so a copy forgotten beside either of
  // them shows in one of the two listings.
  fs::create_symlink(fPath, link);
  do_calculation(const_cast<char*>(link.c_str()), 0);
  // Renaming the copy onto the link's own path would replace the link by a regular file and leave
  // the target without histograms.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Listing(fDir / "ROOTfiles"), std::set<std::string>{"r58213_phys_1001.root"});
  EXPECT_EQ(Listing(fDir.Path()), (std::set<std::string>{"ROOTfiles", "r58213_phys_1001.root"}));
  // Opened by its real path, to show that the histograms reached the target.
  fResult.reset(TFile::Open(fPath.c_str()));
  EXPECT_EQ(Entries("CTime7"), 1);
}

// A full disk is simulated by a file-size limit in a child process (writes
// beyond it fail with EFBIG, as they would with ENOSPC): once below the
// file's own size, so that the copy fails, once just above it, so that the
// copy succeeds and ROOT's writes of the histograms fail.
TEST_F(KinecountTest, WriteErrorIsReportedAndLeavesTheFileAsItWas)
{
  WriteHandMadeReplay(fPath, std::vector<HandEntry>(500));
  Age(fPath);
  const Snapshot before = Take(fPath);
  struct Case {
    const char* why;
    rlim_t limit;
    const char* message;
  };
  // Half the size stops the copy midway. 512 bytes more than the size let the copy finish but
  // leave too little room for the 38 histograms.
  const std::vector<Case> cases = {
    {"the copy fails", before.size / 2, "cannot write its copy"},
    {"the histograms fail", before.size + 512, "write error in its copy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Runs in the child process that EXPECT_EXIT starts, so neither the limit nor the ignored
    // signal affects the other tests.
    auto child = [&] {
      // By default SIGXFSZ would kill the process at the limit. When it is ignored, the write
      // returns an error, which is the case to be tested.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit = {c.limit, c.limit};
      setrlimit(RLIMIT_FSIZE, &limit);
      ForgetOutcome();
      do_calculation(const_cast<char*>(fPath.c_str()), 0);
      // The child's gEnv is not visible to the parent, so the outcome travels back as the exit
      // code.
      std::exit(LastOutcome());
    };
    // The pattern is matched against what the child wrote to standard error, so one check covers
    // the exit code, the path and the reason.
    EXPECT_EXIT(child(), testing::ExitedWithCode(1),
                std::string("Cannot update ") + fPath + ": " + c.message +
                  ".*; the file is left as it was");
    // Checked in the parent, after the child has ended, on the file both processes share.
    ExpectUntouched(fPath, before);
    EXPECT_EQ(Listing(fDir.Path()), std::set<std::string>{"r58213_phys_1001.root"});
  }
}

TEST(KineConsole, AnswersAreWholeLinesWithoutTheirLineEnd)
{
  struct Case {
    std::string input;
    std::vector<std::string> answers; // what successive questions get before the end
  };
  // Far longer than a usual line buffer, so an answer read in pieces must be put together again.
  // The "7" after it shows that nothing of the long line is left for the next question.
  const std::string longLine(100000, 'x');
  const std::vector<Case> cases = {
    {"12\n", {"12"}},
    {"12\r\n-1\n", {"12", "-1"}},
    {"a\rb\n", {"a\rb"}},
    {"last", {"last"}},
    {"x\r", {"x\r"}}, // a "\r" is removed only before "\n"
    {"\n\n", {"", ""}},
    {longLine + "\n7\n", {longLine, "7"}},
    {"", {}},
  };
  TempDir dir("kine-console");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 20));
    std::unique_ptr<std::FILE, decltype(&std::fclose)> input(
      std::fopen(dir.Write("answers.txt", c.input).c_str(), "r"), &std::fclose);
    // The test keeps ownership of the stream: it is closed when input goes out of scope at the end
    // of each pass.
    KineCount::SetConsoleInput(input.get());
    std::string answer;
    testing::internal::CaptureStdout();
    for (const std::string& expected : c.answers) {
      // An empty line and a last line without "\n" both count as answers. Only an end of input
      // with nothing read returns false.
      EXPECT_TRUE(KineCount::Ask("? ", answer));
      EXPECT_EQ(answer, expected);
    }
    EXPECT_FALSE(KineCount::Ask("? ", answer)); // the end of input
    std::string prompts;
    // One prompt more than there are answers, because the question that meets the end of input is
    // printed too.
    for (std::size_t i = 0; i <= c.answers.size(); ++i)
      prompts += "? ";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), prompts);
    // Detaches the console before the stream is closed, so that it never holds a pointer to a
    // closed file.
    KineCount::SetConsoleInput(nullptr);
  }
}

TEST(KineConsole, LeadingIntReadsAsPercentD)
{
  struct Case {
    const char* answer;
    // Empty when no number can be read, which keeps that case apart from an answer of 0.
    std::optional<int> value;
  };
  const std::vector<Case> cases = {
    {"42", 42},
    {"  42abc", 42},
    {"+7", 7},
    {"-3 rest", -3},
    {"2147483647", 2147483647},
    {"-2147483648", -2147483647 - 1},
    {"2147483648", std::nullopt},
    {"abc", std::nullopt},
    {"", std::nullopt},
    {"+-5", std::nullopt},
  };
  // Leading blanks, one sign and trailing text are accepted. A value one beyond the int range
  // gives no number instead of a wrapped one, and so do two signs in a row.
  for (const Case& c : cases)
    EXPECT_EQ(KineCount::LeadingInt(c.answer), c.value) << '"' << c.answer << '"';
}

TEST(KineSetUp, OwnCopiesHoldTheReplaysValues)
{
  EXPECT_STREQ(KineCount::Phys_Replay.outformat, "%s/r58213_phys_%d.root");
  EXPECT_STREQ(KineCount::STD_REPLAY_OUTPUT_DIR, "./ROOTfiles");
  // and stay those of replaykit's record and directory
  EXPECT_EQ(KineCount::Phys_Replay.modules, ::Phys_Replay.modules);
  // KineCount has records of its own with the same names, so the leading :: is needed to reach
  // replaykit's. If either side is changed alone, these comparisons fail.
  EXPECT_EQ(KineCount::Phys_Replay.nevents, ::Phys_Replay.nevents);
  EXPECT_STREQ(KineCount::Phys_Replay.outformat, ::Phys_Replay.outformat);
  EXPECT_STREQ(KineCount::Phys_Replay.odef, ::Phys_Replay.odef);
  EXPECT_STREQ(KineCount::Phys_Replay.cdef, ::Phys_Replay.cdef);
  EXPECT_STREQ(KineCount::STD_REPLAY_OUTPUT_DIR, ::STD_REPLAY_OUTPUT_DIR);
}

// kinecount(run, all) as the physicist calls it, in a directory of its own
// with the answers on kinecount's console.
class KinecountDialogueTest : public ::testing::Test {
protected:
  // Runs after every test, also when Talk is left early by an exception, so no later test reads
  // from a closed stream.
  void TearDown() override { KineCount::SetConsoleInput(nullptr); }

  // Runs one whole dialogue and returns everything printed to standard output. The answers are
  // opened before the directory changes, and the old directory is restored before returning.
  std::string Talk(const std::string& answers, Int_t run, Int_t all)
  {
    std::unique_ptr<std::FILE, decltype(&std::fclose)> input(
      std::fopen(fDir.Write("answers.txt", answers).c_str(), "r"), &std::fclose);
    KineCount::SetConsoleInput(input.get());
    const fs::path previous = fs::current_path();
    // kinecount looks for its files under relative paths such as ./ROOTfiles, so the working
    // directory has to be the test's own.
    fs::current_path(fDir.Path());
    testing::internal::CaptureStdout();
    kinecount(run, all);
    // Pushes out text still held in the stdio buffer, which would otherwise be missing from the
    // captured output.
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    fs::current_path(previous);
    KineCount::SetConsoleInput(nullptr);
    return out;
  }
  double Entries(const std::string& file, const char* name) const
  {
    std::unique_ptr<TFile> f(TFile::Open((fDir / file).c_str()));
    TH1* h = f ? f->Get<TH1>(name) : nullptr;
    // The count is read before f closes the file, which also deletes the histogram. A missing file
    // gives -1 just like a missing histogram.
    return h ? h->GetEntries() : -1;
  }

  TempDir fDir{"kine-dialogue"};
};

TEST_F(KinecountDialogueTest, PromptsEndOfInputAndOutcome)
{
  const std::string run = "Run number?\n";
  const std::string notFound = "File not found.  Try again, or -1 to quit.\n";
  // No line end follows this prompt, so the next message continues on the same line in the
  // expected output.
  const std::string events = "\nreplay: Number of Events to analyze  (default=20000):";
  const std::string ended = "\nkinecount: end of input; Exiting.\n";
  const std::string chosen = "Will analyze file ./ROOTfiles/r58213_phys_1001.root\n";
  const std::string opening = "Opening file ./ROOTfiles/r58213_phys_1001.root\n"
                              "Reading file \nNumber of entries: 10\n";
  // A run number of 0 makes kinecount ask for the run, and all = 0 makes it ask for the event
  // count; all = -1 takes every entry without asking.
  struct Case {
    const char* why;
    Int_t runnumber, all;
    std::string answers, output;
    int outcome;
    double entries; // of "CTime7noCut" afterwards, -1 for none
  };
  // Quitting at the run number is a normal end with outcome 0, whether by -1, 0 or a word that
  // holds no number. Running out of input in the middle of a question is a failure with outcome 1.
  // The empty answer selects the default of 20000, which the 10 entries do not reach, so all are
  // used.
  const std::vector<Case> cases = {
    {"quit", 0, 0, "-1\n", run, 0, -1},
    {"quit with zero", 0, 0, "0\n", run, 0, -1},
    {"quit with a word", 0, 0, "none\n", run, 0, -1},
    {"end at the run number", 0, 0, "", run + ended, 1, -1},
    {"end after a run without a file", 0, 0, "1002\n", run + notFound + run + ended, 1, -1},
    {"a run without a file, then quit", 1002, 0, "-1\n", notFound + run, 0, -1},
    {"end at the event count", 1001, 0, "", chosen + events + ended, 1, -1},
    {"asked for both", 0, 0, "1001\n4\n", run + chosen + events + opening, 0, 4},
    {"the default count", 1001, 0, "\n", chosen + events + opening, 0, 10},
    {"no questions", 1001, -1, "", chosen + opening, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // the output directory wins over "."
    fs::create_directories(fDir / "ROOTfiles");
    // Written anew for each case, so that histograms from the case before cannot pass for results
    // of this one.
    WriteHandMadeReplay(fDir / "ROOTfiles/r58213_phys_1001.root", std::vector<HandEntry>(10));
    // A second file for the same run, with 3 entries instead of 10, so that choosing the wrong one
    // shows both in the output and in the counts.
    WriteHandMadeReplay(fDir / "r58213_phys_1001.root", std::vector<HandEntry>(3));
    ForgetOutcome();
    EXPECT_EQ(Talk(c.answers, c.runnumber, c.all), c.output);
    EXPECT_EQ(LastOutcome(), c.outcome);
    EXPECT_EQ(Entries("ROOTfiles/r58213_phys_1001.root", "CTime7noCut"), c.entries);
    // The file in the working directory must stay without histograms in every case.
    EXPECT_EQ(Entries("r58213_phys_1001.root", "CTime7noCut"), -1);
  }
}

TEST_F(KinecountDialogueTest, FailedCalculationIsTheCallsOutcome)
{
  // the run's file is there but has no tree
  TFile((fDir / "r58213_phys_1001.root").c_str(), "RECREATE").Close();
  CaptureMessages messages;
  ForgetOutcome();
  // With the run given and all = -1 no question is asked, so the empty input cannot be the cause
  // of outcome 1; it comes from the calculation.
  Talk("", 1001, -1);
  EXPECT_EQ(LastOutcome(), 1);
  EXPECT_NE(messages.Text(kError).find("no tree \"T\""), std::string::npos);
}

} // namespace
