#ifndef Corvane_TOxVDC2DTableTTDConv_h
#define Corvane_TOxVDC2DTableTTDConv_h

/// Drift time-to-distance converter of the group-fit chamber on a
/// two-dimensional grid of drift times around the wire: x along the plane's
/// measuring direction, y across the plane, the grid origin at the wire.  A
/// conversion walks outwards from the start cell along the line y = s x of
/// the track's projected slope s until the grid time reaches the drift time.
/// Owned by the wire plane that creates it; the grid lives inside the object.
/// Times in ns, distances in m.

#include "TOxVDCTimeToDistConv.h"

class TOxVDC2DTableTTDConv : public TOxVDCTimeToDistConv {
public:
  static constexpr Int_t kMaxPoints = 500; // grid points per axis at most
  static constexpr Int_t kMinPoints = 3;   // grid points per axis at least

  TOxVDC2DTableTTDConv() = default;
  explicit TOxVDC2DTableTTDConv(const char* file_name);
  virtual ~TOxVDC2DTableTTDConv() = default;

  /// Distance along the line at the drift time over cos(atan s); past the
  /// grid, a constant velocity from the grid's edge point.  0 for a time of
  /// 0 or less, and (with an error) for a converter without loaded table.
  Double_t ConvertTimeToDist(Double_t time, Double_t tanTheta,
                             Double_t* drift_dist = nullptr) override;
  /// Drift time of the point at a distance along the plane for a slope.
  Double_t ConvertDistToTime(Double_t plane_intercept, Double_t slope) const;

  /// Reads the table file: velocity, x and y counts, the x values, then per
  /// y value that value and the drift times of every x value.  A file that
  /// does not open, is short, has fewer than 3 points on an axis or no start
  /// cell inside the grid leaves the table not loaded (reported).
  void LoadTable(const char* file_name);
  /// Writes the grid to "temp.dat" in the working directory.
  void PrintTable();
  Bool_t IsLoaded() const { return fLoaded; }

  Double_t GetDriftVelocity() const { return fDriftVelocity; }
  Int_t GetX0() const { return x0; }
  Int_t GetY0() const { return y0; }
  Int_t GetNx() const { return Nx; }
  Int_t GetNy() const { return Ny; }
  Double_t GetTableX(Int_t i) const { return TableX[i]; }
  Double_t GetTableY(Int_t j) const { return TableY[j]; }
  Double_t GetTableT(Int_t i, Int_t j) const { return TableT[i][j]; }

protected:
  /// Drift time interpolated on the border of cell (ix, iy): at y on the
  /// vertical edge at x index ix, or at x on the horizontal edge at y index iy.
  Double_t TimeOnXEdge(Int_t ix, Int_t iy, Double_t y) const;
  Double_t TimeOnYEdge(Int_t ix, Int_t iy, Double_t x) const;
  /// Distance past the grid, at the constant velocity of its edge point.
  Double_t Extrapolate(Double_t time, Int_t ix, Int_t iy, Double_t s) const;
  /// Index of the grid value not below v (0 when v is at or before the
  /// first), or -1 when v lies beyond the last loaded value.
  static Int_t FindGridIndex(const Double_t* table, Int_t last, Double_t v);

  Int_t x0 = -1, y0 = -1;                  // start cell of the walk (grid origin)
  Int_t Nx = 0, Ny = 0;                    // index of the last grid point in x and in y
  Double_t fDriftVelocity = 0;             // velocity of the table (m/ns)
  Double_t TableX[kMaxPoints];             // x grid values (m)
  Double_t TableY[kMaxPoints];             // y grid values (m)
  Double_t TableT[kMaxPoints][kMaxPoints]; // drift time at (x i, y j) (ns)
  Bool_t fLoaded = kFALSE;                 // a complete, usable table was read

  ClassDefOverride(TOxVDC2DTableTTDConv, 0) // VDC 2D Table TTD Conv class
};

#endif
