/*
 * Builds a hit from a decoded time and turns it into a coordinate in its plane: the wire position
 * itself while the side is undecided, otherwise that position shifted by the drift distance, which
 * the plane's converter supplies and the hit keeps for repeated trial fits.
 */
#include "TOxMWDCHit.h"

#include "TOxMWDCPlane.h"

#include <cmath>
#include <iostream>

ClassImp(TOxMWDCHit);

namespace {
constexpr Double_t kMaxValidDist =
  0.01; // a drift distance across the cell beyond this is no coordinate (m)
}

TOxMWDCHit::TOxMWDCHit(TOxMWDCPlane* plane, TOxVDCWire* wire, Int_t rawtime, Double_t time,
                       Double_t offset, Double_t reftime, Bool_t valid)
  : TOxVDCHit(wire, rawtime, time), fPlane(plane), fOffset(offset), fRefTime(reftime),
    fHitStatus(valid ? UInt_t(kDataValid) : 0u)
{
  fDist = 0;
}

TOxMWDCHit::~TOxMWDCHit() = default;

Double_t TOxMWDCHit::GetCoord(Double_t slope, ELR LR, Double_t t0)
{
  const ELR choice = LR == kNULL ? fLR : LR;
  const Double_t wirepos = GetPos();
  if (choice == kUnDef) {
    fHitStatus |= kCoordValid;
    return wirepos;
  }
  const Double_t time = fTime - t0 - fScintOffset;
  if (fLastDist < 0 || time != fLastTime || slope != fLastSlope) {
    fLastDist = std::fabs(fPlane->ConvertDriftTimeToDistance(time, slope));
    fLastTime = time;
    fLastSlope = slope;
  }
  const Double_t d = fLastDist;
  SetDist(d);
  // The validity limit applies to the distance projected by the slope: 0.012 m at slope 1 becomes
  // about 0.0085 m and is valid, at slope 0 it is not.
  const Double_t across = std::fabs(d * std::cos(std::atan(std::fabs(slope))));
  SetdDist(across);
  SetStatusBit(kCoordValid, across <= kMaxValidDist);
  if (choice == kL)
    return wirepos - d;
  if (choice == kR)
    return wirepos + d;
  std::clog << "Fed bad LR coordinate " << choice << std::endl;
  fHitStatus &= ~UInt_t(kCoordValid);
  return wirepos;
}
