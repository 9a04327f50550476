/*
 * Books the histograms, fills them from accepted entries and forms the background-subtracted
 * spectra. Fill sorts each entry by its ct7 into the signal set, the background set or neither,
 * and applies no acceptance cuts itself, so the caller must do that first. Subtract combines the
 * two sets and belongs after the last Fill. Everything booked goes through Make1D or Make2D, which
 * record it in fAll for the destructor.
 */
#include "KineHistograms.h"

#include "TH1F.h"
#include "TH2F.h"

namespace KineCount {

KineHistograms::KineHistograms()
{
  // The first argument is the name ROOT stores and looks the histogram up by, and it need not
  // follow the member's name: fHq is stored as "hq", fW as "W".
  fCTime7 = Make1D("CTime7", "Coinc Time7", 100, -5, 80);
  fCTime7bg = Make1D("CTime7bg", "Coinc Time7 backgorund", 100, -5, 80);
  fCTime7noCut = Make1D("CTime7noCut", "Coinc Time7 without cut", 100, -5, 80);
  fCTime6 = Make1D("CTime6", "Coinc Time6", 100, -100, 100);
  fLmomentum = Make1D("Lmomentum", "Left arm momentum", 200, 0, 2);
  fLenergy = Make1D("Lenergy", "Left arm energy", 200, 0.9, 1.1);
  fBmomentum = Make1D("Bmomentum", "CV momentum", 200, 0, 0.9);
  fCVenergy = Make1D("CVenergy", "CV energy", 200, 0.9, 1.2);
  fMissingEnergy = Make1D("MissingEnergy", "Missing Energy", 200, -0.1, 0.3);
  fMissingMomentum = Make1D("MissingMomentum", "Missing Momentum", 200, -0.05, 0.4);
  // The signal, background and final missing-mass spectra need identical binning because Subtract
  // combines them bin by bin; change the three together. The same holds for the three squared-mass
  // spectra below.
  fMissingMass = Make1D("MissingMass", "Missing Mass", 200, -0.05, 0.25);
  fMissingMassBg = Make1D("MissingMassBg", "Missing Mass Background", 200, -0.05, 0.25);
  fMissingMassFinal = Make1D("MissingMassFinal", "Missing Mass Final", 200, -0.05, 0.25);
  fMissingMassSq = Make1D("MissingMassSq", "Missing Mass Sq", 200, -0.1, 0.1);
  fMissingMassSqBg = Make1D("MissingMassSqBg", "Missing Mass Sq backgorund", 200, -0.1, 0.1);
  fMissingMassSqFinal = Make1D("hMissingMassSqFinal", "Missing Mass Square Final.", 200, -0.1, 0.1);
  fW = Make1D("W", "Invariant mass", 200, 1.02, 1.14);
  fThetapq = Make1D("Thetapq", "Theta_pq ", 200, 0, 90);
  fHpx = Make1D("hpx", "CV momentum px", 200, -0.6, 0);
  fHpy = Make1D("hpy", "CV momentum py", 200, -0.2, 0.3);
  fHpz = Make1D("hpz", "CV momentum pz", 200, 0.1, 0.6);
  fHqx = Make1D("hqx", "qx", 200, -0.4, -0.1);
  fHqy = Make1D("hqy", "qy", 200, -0.2, 0.2);
  fHqz = Make1D("hqz", "qz", 200, 0.15, 0.35);
  fHq = Make1D("hq", "q", 200, 0.25, 0.5);
  fHpqx = Make1D("hpqx", "px-qx", 200, -0.4, 0.4);
  fHpqy = Make1D("hpqy", "py-qy", 200, -0.4, 0.4);
  fHpqz = Make1D("hpqz", "pz-qz", 200, -0.4, 0.4);
  fHpq = Make1D("hpq", "|p|-|q|", 200, -0.4, 0.8);
  // both edges -2: ROOT chooses the axis from the first entries it buffers
  fHx = Make1D("hx", "CV x", 200, -2, -2);
  fHy = Make1D("hy", "CV y", 200, -0.5, 0.5);
  fHth = Make1D("hth", "CV th", 200, -0.5, 0.8);
  fHph = Make1D("hph", "CV ph", 200, -0.5, 0.5);
  fMMSQvsCoincTime =
    Make2D("hMMSQvsCoincTime", "Coinc. time7 vs. Missing mass sq.", 100, 20, 45, 100, -0.2, 0.1);
  fHxy = Make2D("hxy", "X vs. y", 100, -2, 2, 100, -0.5, 0.5);
  fHthph = Make2D("hthph", "th vs. ph", 100, -0.5, 0.8, 100, -0.5, 0.5);
  fHxth = Make2D("hxth", "X vs. Th", 100, -2, 2, 100, -0.5, 0.8);
  fHyph = Make2D("hyph", "Y vs. Ph", 100, -0.5, 0.5, 100, -0.5, 0.5);
}

KineHistograms::~KineHistograms()
{
  // Deleting a histogram also takes it out of its ROOT directory. This object must therefore go
  // before the directory's file is closed, since closing deletes the histograms still attached to
  // it.
  for (TH1* h : fAll)
    delete h;
}

TH1F* KineHistograms::Make1D(const char* name, const char* title, int bins, double low, double high)
{
  auto* h = new TH1F(name, title, bins, low, high);
  // A histogram made without this step would not be deleted by the destructor, nor appear in
  // All().
  fAll.push_back(h);
  return h;
}

TH2F* KineHistograms::Make2D(const char* name, const char* title, int xbins, double xlow,
                             double xhigh, int ybins, double ylow, double yhigh)
{
  auto* h = new TH2F(name, title, xbins, xlow, xhigh, ybins, ylow, yhigh);
  fAll.push_back(h);
  return h;
}

void KineHistograms::Fill(const KineEvent& e, const Kinematics& k)
{
  fLmomentum->Fill(e.pL);
  fLenergy->Fill(k.EL);
  // Filled before the window tests, so it also shows times outside both windows: a ct7 of 22 lands
  // here and in neither set below.
  fCTime7noCut->Fill(k.ct7);
  if (InSignalWindow(k.ct7))
    FillSignal(e, k);
  // The windows do not overlap (5 to 20 and 25 to 40), so no entry counts as both signal and
  // background.
  if (InBackgroundWindow(k.ct7)) {
    fCTime7bg->Fill(k.ct7);
    fMissingMassSqBg->Fill(k.MM2);
    // A negative MM2 is still a regular value for the squared spectrum above, but its MM is
    // kNoValue and goes to the underflow here. The two spectra can thus differ in their visible
    // contents.
    fMissingMassBg->Fill(k.MM);
  }
}

void KineHistograms::FillSignal(const KineEvent& e, const Kinematics& k)
{
  fCTime7->Fill(k.ct7);
  fCTime6->Fill(k.ct6);
  fBmomentum->Fill(e.pB);
  fCVenergy->Fill(k.EB);
  fMissingEnergy->Fill(k.Emiss);
  fMissingMomentum->Fill(k.pmiss);
  fMissingMassSq->Fill(k.MM2);
  fMissingMass->Fill(k.MM);
  fHpx->Fill(e.pBx);
  fHpy->Fill(e.pBy);
  fHpz->Fill(e.pBz);
  fHqx->Fill(k.qx);
  fHqy->Fill(k.qy);
  fHqz->Fill(k.qz);
  fHq->Fill(k.q);
  fHpqx->Fill(e.pBx - k.qx);
  fHpqy->Fill(e.pBy - k.qy);
  fHpqz->Fill(e.pBz - k.qz);
  // Difference of the two magnitudes, not the length of the difference vector, which is pmiss: pB
  // = 0.5 and q = 0.4 give 0.1 whatever the angle between them.
  fHpq->Fill(e.pB - k.q);
  fHx->Fill(e.x);
  fHy->Fill(e.y);
  fHth->Fill(e.th);
  fHph->Fill(e.ph);
  fHxy->Fill(e.x, e.y);
  fHthph->Fill(e.th, e.ph);
  fHxth->Fill(e.x, e.th);
  fHyph->Fill(e.y, e.ph);
  fW->Fill(k.W);
  fThetapq->Fill(k.thetapq);
  fMMSQvsCoincTime->Fill(k.ct7, k.MM2);
}

void KineHistograms::Subtract()
{
  // Weights of 1 and -1 suffice because both windows are 15 units wide; changing one width calls
  // for a new scale. Add overwrites the final histogram, so a bin with 12 signal and 5 background
  // entries gives 7, also when called again. Bins may turn negative.
  fMissingMassSqFinal->Add(fMissingMassSq, fMissingMassSqBg, 1, -1);
  fMissingMassFinal->Add(fMissingMass, fMissingMassBg, 1, -1);
}

} // namespace KineCount
