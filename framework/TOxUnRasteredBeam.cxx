/*
 * Turns four packed monitor words per event into a straight beam line. ReadDatabase sets the
 * channels and monitor places and empties the history. Decode unpacks the positions, stores them
 * in a ring of fDepth events, averages the filled slots and hands the line, taken at z = 0, to
 * SetBeam. An event lacking a hit in one of the channels adds nothing to the ring and leaves fOK
 * as Clear set it.
 */
#include "TOxUnRasteredBeam.h"

#include "TOxEvData.h"
#include "TOxStandInWords.h"
#include "TOxVarList.h"

ClassImp(TOxUnRasteredBeam);

TOxUnRasteredBeam::TOxUnRasteredBeam(const char* name, const char* description,
                                     Int_t runningSumDepth)
  : TOxBeam(name, description), fDepth(runningSumDepth > 1 ? runningSumDepth : 1)
{
}

Int_t TOxUnRasteredBeam::ReadDatabase(const TDatime& date)
{
  // clang-format off
  const DBRequest request[] = {
    {"bpm",    fChannels, kInt,    3, kFALSE, 0, "crate slot first channel of the monitors"},
    {"bpma.z", &fZa,      kDouble, 0, kFALSE, 0, "monitor A position along the beam (m)"},
    {"bpmb.z", &fZb,      kDouble, 0, kFALSE, 0, "monitor B position along the beam (m)"},
    {nullptr, nullptr}
  };
  // clang-format on
  const Int_t status = ReadDBRequest(date, request, "ReadDatabase");
  if (status != kOK)
    return status;
  // Decode divides by fZb - fZa to get the slopes.
  if (fZa == fZb) {
    Error(Here("ReadDatabase"),
          "The beam monitors %sbpma.z and %sbpmb.z in db_%s.dat stand at "
          "the same place (%g m): no beam direction.",
          GetPrefix(), GetPrefix(), GetDBFileName(), fZa);
    return kInitError;
  }
  // The default constructor leaves the depth at 0, and Decode takes fNext modulo fDepth.
  if (fDepth < 1)
    fDepth = 1;
  fHistory.assign(size_t(fDepth) * 4, 0);
  fNhistory = fNext = 0;
  return kOK;
}

Int_t TOxUnRasteredBeam::DefineVariables(EMode mode)
{
  if (mode == kDefine && fVarsDefined)
    return kOK;
  // clang-format off
  static const RVarDef vars[] = {
    {"x",    "Beam x at z = 0 (m)",          "fPosition.fX"},
    {"y",    "Beam y at z = 0 (m)",          "fPosition.fY"},
    {"dir.x", "Beam direction dx/dz",        "fDirection.fX"},
    {"dir.y", "Beam direction dy/dz",        "fDirection.fY"},
    {"bpm",  "Monitor positions A x, A y, B x, B y (m)", "fBpm"},
    {"ok",   "The monitors gave the beam",   "fOK"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  fVarsDefined = (mode == kDefine);
  return DefineVarsFromList(vars, mode);
}

void TOxUnRasteredBeam::Clear(Option_t* opt)
{
  TOxBeam::Clear(opt);
  fOK = kFALSE;
}

Int_t TOxUnRasteredBeam::Decode(const TOxEvData& evdata)
{
  TOxBeam::Decode(evdata);
  for (Int_t i = 0; i < 4; ++i) {
    if (evdata.GetNumHits(fChannels[0], fChannels[1], fChannels[2] + i) == 0)
      return 0; // no beam this event: keep the last one
    fBpm[i] = OxStandIn::Unpack(evdata.GetData(fChannels[0], fChannels[1], fChannels[2] + i, 0),
                                OxStandIn::kPositionUnit);
  }
  if (fHistory.empty())
    return 0;
  for (Int_t i = 0; i < 4; ++i)
    fHistory[size_t(fNext) * 4 + i] = fBpm[i];
  // With a depth of 3 the fourth event overwrites slot 0.
  fNext = (fNext + 1) % fDepth;
  if (fNhistory < fDepth)
    ++fNhistory;
  // Dividing by fNhistory, not fDepth, keeps slots not yet filled out of the mean.
  Double_t mean[4] = {0, 0, 0, 0};
  for (Int_t e = 0; e < fNhistory; ++e)
    for (Int_t i = 0; i < 4; ++i)
      mean[i] += fHistory[size_t(e) * 4 + i] / fNhistory;
  // For monitors at z = -8 and -2 m with mean x of 0.001 and 0.004 m, dxdz is 0.0005 and x at z =
  // 0 is 0.001 + 0.0005 * 8 = 0.005 m.
  const Double_t dxdz = (mean[2] - mean[0]) / (fZb - fZa), dydz = (mean[3] - mean[1]) / (fZb - fZa);
  SetBeam(TVector3(mean[0] - dxdz * fZa, mean[1] - dydz * fZa, 0), TVector3(dxdz, dydz, 1));
  fOK = kTRUE;
  return 4;
}
