/*
 * Interpolates distances in rows read from a text file; the rows and the velocity used beyond them
 * come from the same load.
 */
#include "TOxVDCTableTTDConv.h"

#include "TTDConvCommon.h"

#include "TError.h"

#include <fstream>
#include <vector>

ClassImp(TOxVDCTableTTDConv);

TOxVDCTableTTDConv::TOxVDCTableTTDConv(const char* file_name)
{
  LoadTable(file_name);
}

Double_t TOxVDCTableTTDConv::ConvertTimeToDist(Double_t time, Double_t tanTheta,
                                               Double_t* drift_dist)
{
  const Int_t n = fTimes.GetSize();
  Int_t i = 0;
  // Stops at the first row not before the time, so a time equal to a row's yields that row's
  // distance.
  while (i < n && time > fTimes[i])
    ++i;
  const Double_t cosine = GroupFitTTD::SlopeCosine(tanTheta);
  Double_t distance;
  // Tested before i == 0, because without rows both hold and fDistances[0] does not exist.
  if (i == n)
    distance = time * fDriftVelocity / cosine;
  else if (i == 0)
    distance = fDistances[0];
  else
    distance = (fDistances[i - 1] + (time - fTimes[i - 1]) * (fDistances[i] - fDistances[i - 1]) /
                                      (fTimes[i] - fTimes[i - 1])) /
               cosine;
  return GroupFitTTD::Store(distance, drift_dist);
}

void TOxVDCTableTTDConv::LoadTable(const char* file_name)
{
  std::ifstream in(file_name ? file_name : "");
  if (!in) {
    ::Error("TOxVDCTableTTDConv::LoadTable", "Cannot open drift table file \"%s\".",
            file_name ? file_name : "");
    return;
  }
  Double_t velocity;
  // Nothing has been replaced yet, so an unreadable velocity keeps the former table.
  if (!(in >> velocity))
    return;
  fDriftVelocity = velocity;
  std::vector<Double_t> times, distances;
  for (Double_t t, d; in >> t >> d;) {
    times.push_back(t);
    distances.push_back(d);
  }
  fTimes.Set(Int_t(times.size()), times.data());
  fDistances.Set(Int_t(distances.size()), distances.data());
}
