/*
 * Builds spectrometer tracks from momenta and vertices that arrive in one data bank, and takes the
 * golden track's vertex as its own. ReadDatabase sets the bank address and sizes the buffer,
 * Decode fills that buffer and fNbankTracks for the event, and CoarseTrack turns it into TOxTrack
 * objects, so they must run in that order.
 */
#include "TOxZPN.h"

#include "TOxEvData.h"
#include "TOxStandInWords.h"
#include "TOxTrack.h"
#include "TOxVDC.h"

#include "TClonesArray.h"
#include "TVectorD.h"

#include <algorithm>

ClassImp(TOxZPN);

using namespace OxStandIn;

TOxZPN::TOxZPN(const char* name, const char* description) : TOxSpectrometer(name, description)
{
  AddDetector(new TOxVDC("vdc", "Vertical drift chambers", this));
}

TOxZPN::TOxZPN() = default;

TOxZPN::~TOxZPN() = default;

Int_t TOxZPN::ReadDatabase(const TDatime& date)
{
  Int_t maxTracks = 0;
  // clang-format off
  const DBRequest request[] = {
    {"bank",      fBank,      kInt, 2, kFALSE, 0, "crate and slot of the track bank"},
    {"maxtracks", &maxTracks, kInt, 0, kFALSE, 0, "tracks per event at most"},
    {nullptr, nullptr}
  };
  // clang-format on
  const Int_t status = ReadDBRequest(date, request, "ReadDatabase");
  if (status != kOK)
    return status;
  if (maxTracks < 1) {
    Error(Here("ReadDatabase"), "%smaxtracks = %d in db_%s.dat must be at least 1.", GetPrefix(),
          maxTracks, GetDBFileName());
    return kInitError;
  }
  fMaxTracks = maxTracks;
  // One row per track: channel c of track t sits at t * kTrackChannels + c. Decode stores up to
  // fMaxTracks rows without growing the buffer.
  fBankValues.assign(size_t(fMaxTracks) * kTrackChannels, 0);
  return kOK;
}

Int_t TOxZPN::Decode(const TOxEvData& evdata)
{
  TOxSpectrometer::Decode(evdata);
  // A track is complete when every channel has its hit; the hits of a
  // channel are the tracks in order.
  Int_t n = fMaxTracks;
  // Channel counts of 3, 2 and 3 give two tracks, and one empty channel gives none.
  for (Int_t c = 0; c < kTrackChannels; ++c)
    n = std::min(n, evdata.GetNumHits(fBank[0], fBank[1], c));
  fNbankTracks = n;
  for (Int_t t = 0; t < n; ++t)
    for (Int_t c = 0; c < kTrackChannels; ++c) {
      // Relies on the momentum channels being numbered below kVx.
      const Double_t unit = c < kVx ? kMomentumUnit : kPositionUnit;
      fBankValues[size_t(t) * kTrackChannels + c] =
        Unpack(evdata.GetData(fBank[0], fBank[1], c, t), unit);
    }
  return n;
}

Int_t TOxZPN::CoarseTrack()
{
  TOxSpectrometer::CoarseTrack();
  TVectorD ray(6);
  for (Int_t t = 0; t < fNbankTracks; ++t) {
    const Double_t* v = &fBankValues[size_t(t) * kTrackChannels];
    const TVector3 p(v[kPx], v[kPy], v[kPz]), vertex(v[kVx], v[kVy], v[kVz]);
    LabToTransport(vertex, p, ray);
    // Appends behind whatever tracks the array already holds. Elements 1 and 2 of the ray change
    // places here and in the two calls below.
    auto* track = new ((*fTracks)[fTracks->GetLast() + 1]) TOxTrack(ray(0), ray(2), ray(1), ray(3));
    track->SetD(ray(0), ray(2), ray(1), ray(3));
    track->SetTarget(ray(0), ray(2), ray(1), ray(3));
    track->SetPvect(p);
    track->SetVertex(vertex);
    track->SetMomentum(p.Mag());
    track->SetDp(ray(5));
    track->SetPathLen(0);
  }
  return 0;
}

Int_t TOxZPN::FindVertices(TClonesArray& tracks)
{
  TOxSpectrometer::FindVertices(tracks);
  if (fGoldenTrack) {
    // fTrk refers to the golden track itself, while fTrkIfo takes a copy of its values.
    fTrk = fGoldenTrack;
    fTrkIfo = *fGoldenTrack;
    fVertex = fGoldenTrack->GetVertex();
    fVertexOK = kTRUE;
  } else {
    fTrkIfo.Clear();
  }
  return 0;
}
