#ifndef Corvane_KineHistograms_h
#define Corvane_KineHistograms_h

/// kinecount's 38 histograms of coincidence times, arm momenta, missing
/// energy, momentum and mass and the Corvane track, created in the current
/// ROOT directory (the replay's output file) and filled entry by entry.
/// The directory and this object both hold them: Write() of the directory
/// stores them, the destructor deletes them in creation order.

#include "KineEvent.h"

#include <vector>

class TH1;
class TH1F;
class TH2F;

namespace KineCount {

class KineHistograms {
public:
  KineHistograms();
  ~KineHistograms();
  KineHistograms(const KineHistograms&) = delete;
  KineHistograms& operator=(const KineHistograms&) = delete;

  /// Fills what an accepted entry fills: the left arm and the uncut
  /// coincidence time always, the rest in the signal or background window.
  void Fill(const KineEvent& event, const Kinematics& k);
  /// The background-subtracted spectra (signal minus background).
  void Subtract();

  const std::vector<TH1*>& All() const { return fAll; }

private:
  TH1F* Make1D(const char* name, const char* title, int bins, double low, double high);
  TH2F* Make2D(const char* name, const char* title, int xbins, double xlow, double xhigh, int ybins,
               double ylow, double yhigh);
  void FillSignal(const KineEvent& e, const Kinematics& k);

  std::vector<TH1*> fAll; // every histogram in creation order, owned

  // not owned: the entries of fAll by name
  TH1F *fCTime7, *fCTime7bg, *fCTime7noCut, *fCTime6, *fLmomentum, *fLenergy, *fBmomentum,
    *fCVenergy, *fMissingEnergy, *fMissingMomentum, *fMissingMass, *fMissingMassBg,
    *fMissingMassFinal, *fMissingMassSq, *fMissingMassSqBg, *fMissingMassSqFinal, *fW, *fThetapq,
    *fHpx, *fHpy, *fHpz, *fHqx, *fHqy, *fHqz, *fHq, *fHpqx, *fHpqy, *fHpqz, *fHpq, *fHx, *fHy,
    *fHth, *fHph;
  TH2F *fMMSQvsCoincTime, *fHxy, *fHthph, *fHxth, *fHyph;
};

} // namespace KineCount

#endif
