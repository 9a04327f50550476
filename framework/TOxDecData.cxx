/*
 * Turns one event's raw data into a trigger bit pattern, an event type and two lists of TDC
 * values, using read-out places that ReadDatabase stores beforehand. Decode fills these members
 * and DefineVariables gives them their output names. Decode only adds bits to the pattern, so
 * Clear has to run between events.
 */
#include "TOxDecData.h"

#include "TOxEvData.h"
#include "TOxVarList.h"

#include <algorithm>

ClassImp(TOxDecData);

TOxDecData::TOxDecData(const char* name, const char* description) : TOxApparatus(name, description)
{
  std::fill(fT6, fT6 + kMaxHits, 0.0);
  std::fill(fT7, fT7 + kMaxHits, 0.0);
}

Int_t TOxDecData::ReadDatabase(const TDatime& date)
{
  // clang-format off
  const DBRequest request[] = {
    {"trigbits", fTrigBits, kInt, 4, kFALSE, 0, "crate slot channel-of-bit-0 nbits"},
    {"t6",       fT6Chan,   kInt, 3, kFALSE, 0, "crate slot channel of coincidence time t6"},
    {"t7",       fT7Chan,   kInt, 3, kFALSE, 0, "crate slot channel of coincidence time t7"},
    {nullptr, nullptr}
  };
  // clang-format on
  const Int_t status = ReadDBRequest(date, request, "ReadDatabase");
  if (status != kOK)
    return status;
  // The pattern has 32 bits: a count of 32 makes the last shift in Decode 1u << 31, while 33 would
  // shift by the full width, which C++ leaves undefined. Zero is accepted and leaves the pattern
  // empty.
  if (fTrigBits[3] < 0 || fTrigBits[3] > 32) {
    Error(Here("ReadDatabase"),
          "%strigbits in db_%s.dat: %d trigger bits, 0 to 32 fit the "
          "pattern.",
          GetPrefix(), GetDBFileName(), fTrigBits[3]);
    return kInitError;
  }
  return kOK;
}

Int_t TOxDecData::DefineVariables(EMode mode)
{
  // A second define does nothing; a call with another mode resets the flag, so a later define
  // registers again.
  if (mode == kDefine && fVarsDefined)
    return kOK;
  // clang-format off
  static const RVarDef vars[] = {
    {"evtypebits", "Trigger bit pattern (bit n: trigger n)", "fEvTypeBits"},
    {"evtype",     "Event type",                             "fEvType"},
    {"t6",         "Coincidence time TDC t6",                "fT6"},
    {"t7",         "Coincidence time TDC t7",                "fT7"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  fVarsDefined = (mode == kDefine);
  return DefineVarsFromList(vars, mode);
}

void TOxDecData::Clear(Option_t* opt)
{
  TOxApparatus::Clear(opt);
  fEvTypeBits = 0;
  fEvType = 0;
  // Only the counts are reset; array entries beyond them keep values of earlier events.
  fNt6 = fNt7 = 0;
}

// Every hit of the channel, in read-out order, up to kMaxHits.
static Int_t ReadTdc(const TOxEvData& evdata, const Int_t* chan, Double_t* values)
{
  const Int_t n = std::min(evdata.GetNumHits(chan[0], chan[1], chan[2]), TOxDecData::kMaxHits);
  for (Int_t i = 0; i < n; ++i)
    values[i] = evdata.GetData(chan[0], chan[1], chan[2], i);
  return n;
}

Int_t TOxDecData::Decode(const TOxEvData& evdata)
{
  TOxApparatus::Decode(evdata);
  fEvType = evdata.GetEvType();
  // With bit 0 at channel 16 and 8 bits, a hit in channel 19 sets bit 3, value 8; further hits
  // there change nothing.
  for (Int_t bit = 0; bit < fTrigBits[3]; ++bit)
    if (evdata.GetNumHits(fTrigBits[0], fTrigBits[1], fTrigBits[2] + bit) > 0)
      fEvTypeBits |= 1u << bit;
  fNt6 = ReadTdc(evdata, fT6Chan, fT6);
  fNt7 = ReadTdc(evdata, fT7Chan, fT7);
  return 0;
}
