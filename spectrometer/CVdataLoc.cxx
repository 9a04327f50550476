/*
 * Keeps the raw values of one decoder location for the current event and can make them relative to
 * a reference channel. The search_choice field decides whether slot and channel or header and skip
 * count form the address. Load appends values, and SubRef then rewrites them in place, so it must
 * follow loading and run once per event, as a second call would subtract the reference again.
 */
#include "CVdataLoc.h"

#include <cctype>
#include <cstdio>
#include <cstring>

CVdataLoc::CVdataLoc(const char* name, Int_t crate_, Int_t slot_, Int_t chan_)
  : TNamed(name, name), crate(crate_), slot(slot_), chan(chan_), search_choice(0)
{
}

// Only the UInt_t third argument separates this overload from the slot one; a plain int there
// builds a slot location.
CVdataLoc::CVdataLoc(const char* name, Int_t crate_, UInt_t header_, Int_t ntoskip_)
  : TNamed(name, name), crate(crate_), header(header_), ntoskip(ntoskip_), search_choice(1)
{
}

void CVdataLoc::Load(UInt_t data)
{
  if (ndata < MxHits)
    rdata[ndata++] = Int_t(data);
  loaded_once = kTRUE;
}

Bool_t CVdataLoc::ThisIs(const char* aname) const
{
  return aname && std::strcmp(GetName(), aname) == 0;
}

void CVdataLoc::SetSlot(Int_t crate_, Int_t slot_, Int_t chan_)
{
  crate = crate_;
  slot = slot_;
  chan = chan_;
  header = 0;
  ntoskip = 0;
  search_choice = 0;
}

void CVdataLoc::SetHeader(Int_t crate_, UInt_t header_, Int_t ntoskip_)
{
  crate = crate_;
  slot = 0;
  chan = 0;
  header = header_;
  ntoskip = ntoskip_;
  search_choice = 1;
}

Bool_t CVdataLoc::operator==(const CVdataLoc& other) const
{
  if (search_choice != other.search_choice || crate != other.crate)
    return kFALSE;
  if (IsSlot())
    return slot == other.slot && chan == other.chan;
  return header == other.header && ntoskip == other.ntoskip;
}

void CVdataLoc::SubRef(const CVdataLoc* refloc)
{
  if (!refloc || !refloc->isRefCh) {
    std::printf("Passed pointer not a reference channel\n");
    return;
  }
  // Copied before the loop, since a reference channel passed to itself overwrites its first value
  // in the first pass.
  const Int_t ref = Int_t(refloc->Get(0));
  constexpr Int_t half = kRefRange / 2;
  for (Int_t i = 0; i < ndata; ++i) {
    // in 64 bits: a value and the reference may each lie anywhere in Int_t
    Long64_t d = Long64_t(rdata[i]) - ref;
    if (d > half)
      d -= kRefRange;
    else if (d < -half)
      d += kRefRange;
    rdata[i] = Int_t(d);
  }
}

UInt_t header_str_to_base16(const char* hdr)
{
  if (!hdr)
    return 0;
  static const char digits[] = "0123456789abcdef";
  UInt_t result = 0, weight = 1;
  for (Int_t i = Int_t(std::strlen(hdr)) - 1; i >= 0; --i) {
    const char c = char(std::tolower(static_cast<unsigned char>(hdr[i])));
    const char* found = c ? std::strchr(digits, c) : nullptr;
    // Skipped characters leave weight unchanged: "0x1F" gives 15 + 1 * 16 = 31, then x is passed
    // over and 0 adds nothing.
    if (!found)
      continue;
    result += UInt_t(found - digits) * weight;
    weight *= 16; // wraps to 0 after the eighth digit
  }
  return result;
}
