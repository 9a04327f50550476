/*
 * Measures how well the replay's trigger plane agrees with its track 0 and, given truth, with the
 * generated proton. Fill binds the replay's arrays and the truth vectors, then walks the entries,
 * counting decoded bar hits and checking whether the paired hit matched to the track belongs to
 * the proton. Print turns the counters left by the last Fill into percentages. Truth and track
 * variables are both optional, and their absence shortens the report.
 */
#include "TriggerPlaneSummary.h"

#include "ReconSummary.h"

#include "TFile.h"
#include "TTree.h"

#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

namespace CorvaneReplay {

namespace {

constexpr int kMax = 200; // buffer per array branch; longer entries are skipped

/// One array variable of tree "T" with its count.
struct Column {
  // The tree keeps the addresses of n and v, so a bound Column must not move or be destroyed while
  // entries are still being read.
  Int_t n = 0;
  Double_t v[kMax];
  bool Bind(TTree& tree, const std::string& name)
  {
    if (!tree.GetBranch(name.c_str()) || !tree.GetBranch(("Ndata." + name).c_str()))
      return false;
    tree.SetBranchAddress(name.c_str(), v);
    tree.SetBranchAddress(("Ndata." + name).c_str(), &n);
    return true;
  }
  bool Fits() const { return n >= 0 && n <= kMax; }
};

/// A plane's bar hits.
struct PlaneColumns {
  Column bar, y, tof, edep;
  bool Bind(TTree& tree, const char* plane)
  {
    const std::string p = std::string("CV.tp.") + plane + ".";
    // Binding stops at the first missing variable, and the caller then gives up on the whole
    // plane.
    return bar.Bind(tree, p + "hit_bar") && y.Bind(tree, p + "hit_ypos") &&
           tof.Bind(tree, p + "hit_tof") && edep.Bind(tree, p + "hit_Edep");
  }
  bool Fits() const { return bar.Fits() && y.Fits() && tof.Fits() && edep.Fits(); }
};

/// The generator's truth of the trigger plane (one entry per raw event).
struct Truth {
  std::vector<double>* x = nullptr; // generated tracks in the tracking frame, the proton first
  std::vector<double>* yt = nullptr;
  std::vector<double>* th = nullptr;
  std::vector<double>* ph = nullptr;
  std::vector<int>* track = nullptr;
  std::vector<int>* plane = nullptr;
  std::vector<int>* bar = nullptr;
  std::vector<double>* y = nullptr;
  std::vector<double>* tof = nullptr;
  std::vector<double>* edep = nullptr;
  bool Bind(TTree& tree)
  {
    // The table holds void pointers, each really the address of a vector<int> pointer, which is
    // why the cast back below is valid. The vectors start as null and ROOT creates them on
    // reading; the destructor deletes them.
    const std::pair<const char*, void*> ints[] = {
      {"tp_track", &track}, {"tp_plane", &plane}, {"tp_bar", &bar}};
    for (const auto& [name, ptr] : ints) {
      if (!tree.GetBranch(name))
        return false;
      tree.SetBranchAddress(name, static_cast<std::vector<int>**>(ptr));
    }
    const std::pair<const char*, std::vector<double>**> reals[] = {
      {"tp_y", &y},   {"tp_tof", &tof}, {"tp_edep", &edep}, {"trk_x", &x},
      {"trk_y", &yt}, {"trk_th", &th},  {"trk_ph", &ph}};
    for (const auto& [name, ptr] : reals) {
      if (!tree.GetBranch(name))
        return false;
      tree.SetBranchAddress(name, ptr);
    }
    return true;
  }
  ~Truth()
  {
    delete track;
    delete plane;
    delete bar;
    delete y;
    delete tof;
    delete edep;
    delete x;
    delete yt;
    delete th;
    delete ph;
  }
  /// Generated track 0 (the proton) as the reconstruction summary compares it.
  bool Proton(TrueTrack& t) const
  {
    // The four trk_ vectors are taken to have one element per generated track, so testing x is
    // enough for all of them.
    if (x->empty())
      return false;
    t.x = x->front();
    t.y = yt->front();
    t.th = th->front();
    t.ph = ph->front();
    return true;
  }
};

/// Track 0 of the replay's "CV.tr.*", when it has one.
struct TrackColumns {
  Column x, y, th, ph;
  bool Bind(TTree& tree)
  {
    return x.Bind(tree, "CV.tr.x") && y.Bind(tree, "CV.tr.y") && th.Bind(tree, "CV.tr.th") &&
           ph.Bind(tree, "CV.tr.ph");
  }
  bool Fits() const { return x.Fits() && y.Fits() && th.Fits() && ph.Fits(); }
  bool First(RecoTrack& r) const
  {
    // An event without tracks has counts of 0, and the buffers may still hold values of an earlier
    // entry.
    if (x.n < 1 || y.n < 1 || th.n < 1 || ph.n < 1)
      return false;
    r.x = x.v[0];
    r.y = y.v[0];
    r.th = th.v[0];
    r.ph = ph.v[0];
    return true;
  }
};

// A generated crossing counts as decoded when a single hit agrees in bar number, position, time
// and energy at once. The energy is compared as a ratio: 10.5 measured for 10 generated is a
// deviation of 0.05. A generated energy of 0 never matches, which also avoids the division.
bool Decoded(const PlaneColumns& p, int bar, double y, double tof, double edep)
{
  for (int h = 0; h < p.bar.n; ++h)
    if (p.bar.v[h] == bar && std::fabs(p.y.v[h] - y) < TriggerPlaneSummary::kYTolerance &&
        std::fabs(p.tof.v[h] - tof) < TriggerPlaneSummary::kTofTolerance && edep > 0 &&
        std::fabs(p.edep.v[h] / edep - 1) < TriggerPlaneSummary::kEdepTolerance)
      return true;
  return false;
}

} // namespace

bool TriggerPlaneSummary::Fill(const std::string& replayFile, const std::string& truthFile)
{
  // Starts from zero, so counters of an earlier Fill do not add up with this one.
  fFigures = TriggerPlaneFigures();
  std::unique_ptr<TFile> file(TFile::Open(replayFile.c_str()));
  TTree* tree = file ? file->Get<TTree>("T") : nullptr;
  // Serves as the test for whether the replay wrote trigger plane variables at all.
  if (!tree || !tree->GetBranch("CV.tp.MatchRatioTrack"))
    return false;
  Double_t ratio = 0;
  Column pairX, pairY, index, dEx;
  PlaneColumns planes[2];
  tree->SetBranchAddress("CV.tp.MatchRatioTrack", &ratio);
  if (!pairX.Bind(*tree, "CV.tp.hit_xpos") || !pairY.Bind(*tree, "CV.tp.hit_ypos") ||
      !index.Bind(*tree, "CV.tp.trHitIndex") || !planes[0].Bind(*tree, "de") ||
      !planes[1].Bind(*tree, "e") || !dEx.Bind(*tree, "CV.tp.de.hit_xpos"))
    return false;
  TrackColumns tracks;
  // The track variables may be missing; the figures that need them are then left uncounted and
  // Print says so.
  fFigures.trackVariables = tracks.Bind(*tree);
  Truth truth; // its vectors go after the truth file that fills them
  std::unique_ptr<TFile> truthRoot;
  TTree* truthTree = nullptr;
  if (!truthFile.empty()) {
    truthRoot.reset(TFile::Open(truthFile.c_str()));
    truthTree = truthRoot ? truthRoot->Get<TTree>("truth") : nullptr;
    // A truth tree lacking one of the branches is dropped as a whole, leaving the comparison with
    // the replay's own track.
    if (truthTree && !truth.Bind(*truthTree))
      truthTree = nullptr;
  }
  fHasTruth = truthTree != nullptr;
  TriggerPlaneFigures& f = fFigures;
  f.events = tree->GetEntries();
  double pairs = 0, ratios = 0;
  for (long i = 0; i < f.events; ++i) {
    tree->GetEntry(i);
    if (!(pairX.Fits() && pairY.Fits() && index.Fits() && dEx.Fits() && planes[0].Fits() &&
          planes[1].Fits() && (!f.trackVariables || tracks.Fits())))
      continue;
    pairs += pairX.n;
    ratios += ratio;
    // The index array has an element for track 0 only if the event has a track. Its value is the
    // position of the matched pair in the hit_xpos and hit_ypos arrays, and a negative one means
    // no match.
    const bool haveTrack = index.n > 0;
    const int k = haveTrack ? int(index.v[0]) : -1;
    if (haveTrack) {
      ++f.eventsWithTrack;
      if (k >= 0)
        ++f.trackMatched;
    }
    // Truth entry i is compared with replay entry i, so both files must list the same events in
    // the same order.
    if (!fHasTruth || i >= truthTree->GetEntries())
      continue;
    truthTree->GetEntry(i);
    TrueTrack proton;
    RecoTrack track0;
    // Uses the same window as the reconstruction summary, so both reports mean the same by a found
    // track.
    const bool protonIsTrack0 = f.trackVariables && truth.Proton(proton) && tracks.First(track0) &&
                                ReconSummary::InWindow(proton, track0);
    for (size_t c = 0; c < truth.plane->size(); ++c) {
      const int p = truth.plane->at(c), bar = truth.bar->at(c);
      // Keeps crossings of generated track 0, the proton, with a valid bar. Planes are 0 for dE
      // and 1 for E, the order in which the planes array was bound.
      if (truth.track->at(c) != 0 || bar < 0 || p < 0 || p > 1)
        continue;
      ++f.crossed[p];
      if (Decoded(planes[p], bar, truth.y->at(c), truth.tof->at(c), truth.edep->at(c)))
        ++f.found[p];
      if (p != 0 || !haveTrack)
        continue;
      // the matched pair must be the one of the proton's own dE bar hit
      ++f.truthWithTrack;
      // The counters are nested: trueMatches cannot exceed protonTracks, nor protonTracks
      // truthWithTrack.
      if (!protonIsTrack0)
        continue;
      ++f.protonTracks;
      if (k < 0 || k >= pairX.n)
        continue;
      // The pair is traced to its dE hit by an exactly equal x. With dE hits in bars 3 and 4 at x
      // = 0.05 and 0.12 and a matched pair at 0.12, a proton in bar 4 counts if y also agrees,
      // while one in bar 3 does not. The break keeps a crossing from counting twice.
      for (int h = 0; h < planes[0].bar.n; ++h)
        if (planes[0].bar.v[h] == bar && dEx.v[h] == pairX.v[k] &&
            std::fabs(pairY.v[k] - truth.y->at(c)) < kYTolerance) {
          ++f.trueMatches;
          break;
        }
    }
  }
  if (f.events > 0) {
    f.meanPairs = pairs / f.events;
    f.meanRatioTrack = ratios / f.events;
  }
  return true;
}

void TriggerPlaneSummary::Print(std::ostream& out) const
{
  const TriggerPlaneFigures& f = fFigures;
  // An empty denominator gives 0 rather than a division by zero.
  auto percent = [](long a, long b) { return b > 0 ? 100.0 * a / b : 0.0; };
  out << "Trigger plane (CV.tp): " << f.events << " events, " << f.meanPairs
      << " paired hits per event, mean CV.tp.MatchRatioTrack " << f.meanRatioTrack << "\n"
      << "  track 0 matched with a paired hit (CV.tp.trHitIndex >= 0): " << f.trackMatched << " of "
      << f.eventsWithTrack << " (" << percent(f.trackMatched, f.eventsWithTrack) << " %)\n";
  if (!fHasTruth)
    return;
  out << "  generated dE bar hits decoded within resolution: " << f.found[0] << " of "
      << f.crossed[0] << " (" << percent(f.found[0], f.crossed[0]) << " %)\n"
      << "  generated E bar hits decoded within resolution: " << f.found[1] << " of "
      << f.crossed[1] << " (" << percent(f.found[1], f.crossed[1]) << " %)\n"
      << "  events with a track whose generated proton crossed a dE bar: " << f.truthWithTrack
      << "\n";
  // Without track variables the two counters below stay 0, and printing them as 0 % would look
  // like a measurement.
  if (!f.trackVariables) {
    out
      << "  whether track 0 is the generated proton: not counted, the replay has no CV.tr.x, y, th, ph\n";
    return;
  }
  // Both lines share the denominator truthWithTrack: with 100 crossings, 90 proton tracks and 81
  // true matches they show 90 % and 81 %, the second including the loss of the first.
  out << "  track 0 is the generated proton (within the match window): " << f.protonTracks << " of "
      << f.truthWithTrack << " (" << percent(f.protonTracks, f.truthWithTrack) << " %)\n"
      << "  track 0 is the generated proton and matched with its paired hit: " << f.trueMatches
      << " of " << f.truthWithTrack << " (" << percent(f.trueMatches, f.truthWithTrack) << " %)\n";
}

} // namespace CorvaneReplay
