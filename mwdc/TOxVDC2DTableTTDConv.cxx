/*
 * Converts between drift time and distance through a grid of drift times over x and y, read from a
 * text file. LoadTable fills the axes, the times and the start cell, and marks the table loaded
 * only once every check has passed; both conversions report an error and give 0 until then.
 * ConvertTimeToDist follows the line y = |slope| * x from cell to cell until the requested time is
 * reached, with Extrapolate taking over at the border. ConvertDistToTime goes the other way,
 * looking up the cell directly. Both take absolute values, so one quadrant of the grid serves both
 * signs.
 */
#include "TOxVDC2DTableTTDConv.h"

#include "TTDConvCommon.h"

#include "TError.h"

#include <cmath>
#include <fstream>
#include <iostream>

ClassImp(TOxVDC2DTableTTDConv);

namespace {
constexpr Double_t kTiny = 1e-6; // slopes and grid values below it count as 0
}

TOxVDC2DTableTTDConv::TOxVDC2DTableTTDConv(const char* file_name)
{
  // A failed load throws nothing from here; callers must ask IsLoaded, as MakeConverter does
  // before it takes over the velocity and the converter.
  LoadTable(file_name);
}

//---------------------------------------------------------------------------
// Loading and printing

void TOxVDC2DTableTTDConv::LoadTable(const char* file_name)
{
  const char* name = file_name ? file_name : "";
  const char* here = "TOxVDC2DTableTTDConv::LoadTable";
  // Cleared first, so that each early return below leaves the table unusable even if part of it
  // was filled.
  fLoaded = kFALSE;
  x0 = y0 = -1;
  std::ifstream in(name);
  if (!in) {
    ::Error(here, "Cannot open 2D drift table file \"%s\".", name);
    return;
  }
  Int_t nx = 0, ny = 0;
  if (!(in >> fDriftVelocity >> nx >> ny)) {
    ::Error(here, "%s: no drift velocity and grid counts at the start of the file.", name);
    return;
  }
  // the counts are kept as the file gives them, so that values past the
  // 500th are read and skipped rather than taken for the next fields
  const Int_t keepx = nx > kMaxPoints ? kMaxPoints : nx;
  const Int_t keepy = ny > kMaxPoints ? kMaxPoints : ny;
  if (nx > kMaxPoints)
    std::clog << "Too many x points.  Cutting to " << kMaxPoints << std::endl;
  if (ny > kMaxPoints)
    std::clog << "Too many y points.  Cutting to " << kMaxPoints << std::endl;
  // Finds the last grid value before the positive ones: -0.1, 0, 0.1, 0.2 gives 1. The -1 means
  // not found yet, so later positive values change nothing.
  auto first_positive = [](Int_t& start, Int_t i, Double_t value) {
    if (value > 0 && start == -1)
      start = i - 1;
  };
  Double_t value = 0;
  for (Int_t i = 0; i < nx; ++i) {
    if (!(in >> value)) {
      ::Error(here, "%s: the file ends within the %d x values.", name, nx);
      return;
    }
    if (i < keepx) {
      TableX[i] = value;
      first_positive(x0, i, value);
    }
  }
  for (Int_t j = 0; j < ny; ++j) {
    if (!(in >> value)) {
      ::Error(here, "%s: the file ends before the row of y value %d.", name, j);
      return;
    }
    if (j < keepy) {
      TableY[j] = value;
      first_positive(y0, j, value);
    }
    for (Int_t i = 0; i < nx; ++i) {
      if (!(in >> value)) {
        ::Error(here, "%s: the file ends within the drift times of y value %d.", name, j);
        return;
      }
      if (i < keepx && j < keepy)
        TableT[i][j] = value;
    }
  }
  // Nx and Ny are last valid indices, not counts: 5 kept points give 4.
  Nx = keepx - 1;
  Ny = keepy - 1;
  if (keepx < kMinPoints || keepy < kMinPoints) {
    ::Error(here, "%s: %d x and %d y points; the grid needs at least %d on each axis.", name, keepx,
            keepy, kMinPoints);
    return;
  }
  // the walk's start cell must have a far corner inside the grid
  if (x0 < 0 || y0 < 0 || x0 >= Nx || y0 >= Ny) {
    ::Error(here,
            "%s: the grid has no start cell (x0 = %d, y0 = %d): it needs values at or "
            "below 0 followed by positive ones on both axes.",
            name, x0, y0);
    return;
  }
  fLoaded = kTRUE;
}

void TOxVDC2DTableTTDConv::PrintTable()
{
  std::clog << "Printing data" << std::endl;
  // Replaces any temp.dat in the working directory.
  std::ofstream out("temp.dat");
  out << "\t";
  for (Int_t i = 0; i < Nx; ++i)
    out << TableX[i] << "\t";
  out << "\n";
  for (Int_t j = 0; j < Ny; ++j) {
    out << TableY[j] << "\t";
    for (Int_t i = 0; i < Nx; ++i)
      out << TableT[i][j] << "\t";
    out << "\n";
  }
  out << "\n";
  std::clog << "Done printing table" << std::endl;
}

//---------------------------------------------------------------------------
// Conversion

Double_t TOxVDC2DTableTTDConv::TimeOnXEdge(Int_t ix, Int_t iy, Double_t y) const
{
  // Linear interpolation along the grid line x = TableX[ix]: times 10 and 20 at y = 0 and 1 give
  // 13 at y = 0.3. It reads row iy + 1, so iy must stay below Ny.
  return TableT[ix][iy] +
         (y - TableY[iy]) * (TableT[ix][iy + 1] - TableT[ix][iy]) / (TableY[iy + 1] - TableY[iy]);
}

Double_t TOxVDC2DTableTTDConv::TimeOnYEdge(Int_t ix, Int_t iy, Double_t x) const
{
  return TableT[ix][iy] +
         (x - TableX[ix]) * (TableT[ix + 1][iy] - TableT[ix][iy]) / (TableX[ix + 1] - TableX[ix]);
}

Double_t TOxVDC2DTableTTDConv::ConvertTimeToDist(Double_t time, Double_t tanTheta,
                                                 Double_t* drift_dist)
{
  if (!fLoaded) {
    ::Error("TOxVDC2DTableTTDConv::ConvertTimeToDist", "No drift table loaded.");
    return GroupFitTTD::Store(0, drift_dist);
  }
  const Double_t s = std::fabs(tanTheta);
  const Double_t cosine = GroupFitTTD::SlopeCosine(tanTheta);
  const Double_t* X = TableX;
  const Double_t* Y = TableY;
  Int_t ix = x0, iy = y0;
  // With t2 starting at 0, a time of 0 or less never enters the walk and ends as distance 0.
  Double_t x1 = 0, y1 = 0, t1 = 0, x2 = 0, y2 = 0, t2 = 0, rx = 0, ry = 0;
  while (t2 < time && ix < Nx - 1 && iy < Ny - 1) {
    // where the line leaves the cell
    if (s < Y[iy + 1] / X[ix + 1] || s < kTiny) {
      // The line is flatter than the cell's diagonal from the origin, so it leaves through the x
      // edge. With the far corner at (2, 1), slope 0.3 leaves at (2, 0.6), while slope 1 leaves at
      // (1, 1). Slopes near 0 also come here, which keeps them out of the division by s.
      x2 = X[ix + 1];
      y2 = s * x2;
      t2 = TimeOnXEdge(ix + 1, iy, y2);
    } else {
      y2 = Y[iy + 1];
      x2 = y2 / s;
      t2 = TimeOnYEdge(ix, iy + 1, x2);
    }
    // where it entered: the wire's corner only in the start cell, where the
    // line begins; every later cell is entered through one of its edges
    if (ix == x0 && iy == y0 && X[ix] < kTiny) {
      // The start corner is handled apart because its x may be 0 or negative, and the slope test
      // below divides by it.
      x1 = X[ix];
      y1 = Y[iy];
      t1 = TableT[ix][iy];
    } else if (Y[iy] / X[ix] <= s || s <= kTiny) {
      x1 = X[ix];
      y1 = s * x1;
      t1 = TimeOnXEdge(ix, iy, y1);
    } else {
      y1 = Y[iy];
      x1 = y1 / s;
      t1 = TimeOnYEdge(ix, iy, x1);
    }
    // a cell touched only at a corner gives t2 = t1; its rates are never used
    rx = (x2 - x1) / (t2 - t1);
    ry = (y2 - y1) / (t2 - t1);
    // A line exactly through the far corner steps in x first; the next cell is then touched only
    // at that corner and the walk goes on in y.
    if (s <= Y[iy + 1] / X[ix + 1])
      ++ix;
    else
      ++iy;
  }
  Double_t distance;
  // The indices have already moved on, but x1, y1, t1 and the rates still describe the last cell
  // crossed. The second test therefore keeps a time reached in that cell out of the extrapolation,
  // even if the step after it hit the border.
  if ((ix < Nx - 1 && iy < Ny - 1) || time <= t2) {
    if (time <= 0)
      distance = 0;
    else
      distance = std::hypot(x1 + (time - t1) * rx, y1 + (time - t1) * ry) / cosine;
  } else {
    distance = Extrapolate(time, ix, iy, s) / cosine;
  }
  return GroupFitTTD::Store(distance, drift_dist);
}

Double_t TOxVDC2DTableTTDConv::Extrapolate(Double_t time, Int_t ix, Int_t iy, Double_t s) const
{
  Double_t xe, ye, te;
  if (ix >= Nx - 1 && s < kTiny) {
    xe = TableX[Nx - 1];
    ye = TableY[iy];
    te = TableT[Nx - 1][iy];
  } else if (iy < Ny - 1) { // left through x
    xe = TableX[ix];
    ye = s * xe;
    te = TimeOnXEdge(ix, iy, ye);
  } else { // left through y
    ye = TableY[Ny - 1];
    xe = ye / s;
    te = TimeOnYEdge(ix, iy, xe);
  }
  // Uses the mean velocity from the origin to the border point: length 4 at time 80 turns time 100
  // into 5.
  return time * (std::hypot(xe, ye) / te);
}

Int_t TOxVDC2DTableTTDConv::FindGridIndex(const Double_t* table, Int_t last, Double_t v)
{
  if (v <= table[0])
    return 0;
  // Returns the upper index of the enclosing interval, which relies on ascending values: in 0, 1,
  // 2 the value 1.5 gives 2, and 3 gives -1.
  for (Int_t i = 1; i <= last; ++i)
    if (v <= table[i])
      return i;
  return -1;
}

Double_t TOxVDC2DTableTTDConv::ConvertDistToTime(Double_t plane_intercept, Double_t slope) const
{
  if (!fLoaded) {
    ::Error("TOxVDC2DTableTTDConv::ConvertDistToTime", "No drift table loaded.");
    return 0;
  }
  const Double_t angle = std::atan(std::fabs(slope));
  const Double_t c = std::cos(angle), sn = std::sin(angle);
  // The foot of the perpendicular from the wire to the track: intercept 2 at slope 1 gives x = y =
  // 1, whose length is 2 times the cosine.
  const Double_t x = std::fabs(plane_intercept) * c * c;
  const Double_t y = std::fabs(plane_intercept) * c * sn;
  Int_t i = FindGridIndex(TableX, Nx, x);
  Int_t j = FindGridIndex(TableY, Ny, y);
  // beyond the grid: constant velocity from its edge point; in both
  // directions at once the grid's far corner is that point
  if (i < 0 || j < 0) {
    const Double_t ex = i < 0 ? TableX[Nx] : TableX[i];
    const Double_t ey = j < 0 ? TableY[Ny] : TableY[j];
    const Double_t te = TableT[i < 0 ? Nx : i][j < 0 ? Ny : j];
    // With an edge point at length 5 and time 100, a point 1 further out gets 100 + 1 / 0.05 =
    // 120.
    return te + std::hypot(x - ex, y - ey) / (std::hypot(ex, ey) / te);
  }
  // at or before the first grid value the first cell is used
  if (i == 0)
    i = 1;
  if (j == 0)
    j = 1;
  // A plane through three corners of the cell; the fourth, TableT[i][j], is not used. Times 10 at
  // the lower corner, 14 one step up in y and 20 one step up in x give 10 + 2 + 5 = 17 at the
  // cell's middle.
  return TableT[i - 1][j - 1] +
         (TableT[i - 1][j] - TableT[i - 1][j - 1]) * (y - TableY[j - 1]) /
           (TableY[j] - TableY[j - 1]) +
         (TableT[i][j - 1] - TableT[i - 1][j - 1]) * (x - TableX[i - 1]) /
           (TableX[i] - TableX[i - 1]);
}
