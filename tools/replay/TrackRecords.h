#ifndef CorvaneReplay_TrackRecords_h
#define CorvaneReplay_TrackRecords_h

/// Plain track records compared by the reconstruction summaries: a
/// generated track from the truth file and a reconstructed one from the
/// spectrometer's track array or from tree "T". Units m, slopes, GeV.

#include <vector>

namespace CorvaneReplay {

struct TrueTrack {
  double x = 0, y = 0, th = 0, ph = 0;   // tracking frame at z = 0
  double p = 0, dp = 0;                  // momentum (GeV), p/pcentral - 1
  double tg_y = 0, tg_th = 0, tg_ph = 0; // target, transport frame
  double vz = 0;                         // vertex z, hall (m)
  // every plane's hit reached the decoder: generated, written, with its
  // module's reference time, in an event under the hit limit
  bool clean = true;
};

struct RecoTrack {
  double x = 0, y = 0, th = 0, ph = 0; // tracking frame at z = 0
  double chi2 = 0;
  int ndof = 0;
  double p = 0, dp = 0, tg_y = 0, tg_th = 0, tg_ph = 0, vz = 0;
  // errors of x, y, th, ph from the fit's covariance; negative when unknown
  double err[4] = {-1, -1, -1, -1};
};

typedef std::vector<TrueTrack> TrueTracks;
typedef std::vector<RecoTrack> RecoTracks;

} // namespace CorvaneReplay

#endif
