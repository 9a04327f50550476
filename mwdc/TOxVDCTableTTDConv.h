#ifndef Corvane_TOxVDCTableTTDConv_h
#define Corvane_TOxVDCTableTTDConv_h

/// Drift time-to-distance converter of the group-fit chamber interpolating
/// a one-dimensional table of (time, distance) rows, times ascending.
/// Created by scripts; owned by whoever creates it.  Times in ns, m.

#include "TOxVDCTimeToDistConv.h"

#include "TArrayD.h"

class TOxVDCTableTTDConv : public TOxVDCTimeToDistConv {
public:
  TOxVDCTableTTDConv() = default;
  explicit TOxVDCTableTTDConv(const char* file_name);
  virtual ~TOxVDCTableTTDConv() = default;

  /// Linear interpolation between the rows around the time, divided by
  /// cos(atan|tanTheta|); before the first row the first distance (not
  /// divided), past the last row (or without rows) time x velocity / cos.
  Double_t ConvertTimeToDist(Double_t time, Double_t tanTheta,
                             Double_t* drift_dist = nullptr) override;

  /// Reads the drift velocity, then (time, distance) pairs until the input
  /// ends; only complete pairs are kept.  A file that does not open leaves
  /// the converter as it was (reported).
  void LoadTable(const char* file_name);

  Double_t GetDriftVelocity() const { return fDriftVelocity; }
  Int_t GetNRows() const { return fTimes.GetSize(); }

protected:
  TArrayD fTimes;              // drift time of each row (ns)
  TArrayD fDistances;          // drift distance of each row (m)
  Double_t fDriftVelocity = 0; // velocity beyond the last row (m/ns)

  ClassDefOverride(TOxVDCTableTTDConv, 0) // VDC Table TTD Conv class
};

#endif
