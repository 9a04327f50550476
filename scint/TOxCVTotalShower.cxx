/*
 * Runs two calorimeter layers as one detector and joins their clusters into pairs. Setup makes the
 * layers, Init reads the windows before initialising them, and ReadDatabase allocates the pair
 * arrays. For an event, Decode clears the old pairs and decodes both layers, then CoarseProcess
 * lets both find clusters before MakePairs compares them. The four pair arrays are allocated and
 * freed together, so a null fE stands for all of them, and fNslots bounds every index.
 */
#include "TOxCVTotalShower.h"

#include "TOxCVShower.h"
#include "TOxCVShowerCluster.h"
#include "TOxCVShowerDBReader.h"

#include "TOxVarList.h"

#include "TMath.h"

#include <algorithm>
#include <cstdio>

ClassImp(TOxCVTotalShower);

TOxCVTotalShower::TOxCVTotalShower(const char* name, const char* description,
                                   TOxApparatus* apparatus)
  : TOxPidDetector(name, description, apparatus)
{
  Setup(name, "sh", "ps", description, apparatus, kTRUE);
  SetDebug(0);
}

TOxCVTotalShower::TOxCVTotalShower(const char* name, const char* shower_name,
                                   const char* preshower_name, const char* description,
                                   TOxApparatus* apparatus)
  : TOxPidDetector(name, description, apparatus)
{
  Setup(name, shower_name, preshower_name, description, apparatus, kFALSE);
  SetDebug(0);
}

// Leaves both layer pointers null; Init then answers kInitError, and the other methods that can
// run without layers test the pointers first.
TOxCVTotalShower::TOxCVTotalShower() = default;

TOxCVTotalShower::~TOxCVTotalShower()
{
  // The variables name the pair arrays, so they are withdrawn while the arrays still exist.
  if (fVarsDefined)
    RemoveVariables();
  DeleteArrays();
  delete fPreShower;
  delete fShower;
}

void TOxCVTotalShower::Setup(const char* name, const char* shower_name, const char* preshower_name,
                             const char* description, TOxApparatus* apparatus, Bool_t subnames)
{
  if (IsZombie())
    return;
  // True means the name was null or empty and the object is now a zombie. The || below stops at
  // the first missing name, so one error is printed.
  auto refuse = [this](const char* layer, const char* what) {
    if (layer && *layer)
      return false;
    Error(Here("Setup()"),
          "Must construct %s detector with valid name! Object construction "
          "failed.",
          what);
    MakeZombie();
    return true;
  };
  if (refuse(shower_name, "shower") || refuse(preshower_name, "preshower"))
    return;
  TString titlebase = description ? description : "";
  // The default title is also the start of both layers' titles, so it has to be settled before
  // they are made.
  if (titlebase.IsNull()) {
    titlebase = "Total shower counter";
    SetTitle(titlebase);
  }
  auto layerName = [&](const char* layer) {
    return subnames ? TString::Format("%s.%s", name, layer) : TString(layer);
  };
  fShower = new TOxCVShower(layerName(shower_name), titlebase + " shower subdetector", apparatus);
  // The failed layer stays in fShower for the destructor to delete, and the preshower is not
  // attempted.
  if (fShower->IsZombie()) {
    MakeZombie();
    return;
  }
  fPreShower =
    new TOxCVShower(layerName(preshower_name), titlebase + " preshower subdetector", apparatus);
  if (fPreShower->IsZombie())
    MakeZombie();
}

void TOxCVTotalShower::Clear(Option_t*) {}

void TOxCVTotalShower::SetApparatus(TOxApparatus* apparatus)
{
  TOxDetector::SetApparatus(apparatus);
  if (fShower)
    fShower->SetApparatus(apparatus);
  if (fPreShower)
    fPreShower->SetApparatus(apparatus);
}

TOxAnalysisObject::EStatus TOxCVTotalShower::Init(const TDatime& date)
{
  if (IsZombie() || !fShower || !fPreShower)
    return fInitStatus = kInitError;
  // The qualified call bypasses overrides of Init in the classes between. Each layer is
  // initialised only if everything before it succeeded, and the status is stored as well as
  // returned.
  EStatus status = TOxAnalysisObject::Init(date);
  if (status == kOK)
    status = fShower->Init(date);
  if (status == kOK)
    status = fPreShower->Init(date);
  return fInitStatus = status;
}

Int_t TOxCVTotalShower::DefineVariables(EMode mode)
{
  // A repeated define is a quiet success, so the same names are not registered twice; any other
  // mode clears the flag and lets a later define through.
  if (mode == kDefine && fVarsDefined)
    return kOK;
  fVarsDefined = (mode == kDefine);
  // clang-format off
  const RVarDef vars[] = {
    {"e",  "Energy (MeV) of largest cluster",    "fE"},
    {"x",  "x-position (m) of largest cluster",  "fX"},
    {"y",  "y-position (m) of largest cluster",  "fY"},
    {"id", "ID of Psh&Sh coincidence (1==good)", "fID"},
    {nullptr, nullptr, nullptr}
  };
  // clang-format on
  return DefineVarsFromList(vars, mode, "");
}

// Two comment lines, then the pairing windows in x and y.
Int_t TOxCVTotalShower::ReadDatabase(const TDatime& date)
{
  FILE* file = OpenFile(date);
  if (!file)
    return kFileError;
  TOxCVShowerDBReader in(file, OxDB::GetFileName(file));
  // Read into locals, so a failed read leaves the windows of an earlier database in force.
  Float_t maxdx = 0, maxdy = 0;
  // a window may be infinite (every pair), never NaN or negative (no pair)
  const bool ok = in.Skip(2) && in.ReadNotNegative(maxdx, "the pairing window in x") &&
                  in.ReadNotNegative(maxdy, "the pairing window in y");
  // The reader only borrows the file, so it is closed here on success and failure alike; the error
  // text lives in the reader and is still valid below.
  std::fclose(file);
  if (!ok) {
    Error(Here("ReadDatabase()"), "%s", in.GetError().c_str());
    return kInitError;
  }
  fMaxDx = maxdx;
  fMaxDy = maxdy;
  fInitDone = kTRUE;
  RemoveVariables();
  // Allocated on the first successful read and kept on later ones, so the arrays do not move when
  // the database is read again.
  if (!fE) {
    fNslots = kMaxNClust;
    fE = new Float_t[kMaxNClust];
    fX = new Float_t[kMaxNClust];
    fY = new Float_t[kMaxNClust];
    fID = new Int_t[kMaxNClust];
  }
  ClearEvent();
  return kOK;
}

void TOxCVTotalShower::DeleteArrays()
{
  delete[] fE;
  delete[] fX;
  delete[] fY;
  delete[] fID;
  // The nulls and the zero count make the getters return their defaults and keep MakePairs from
  // writing.
  fE = fX = fY = nullptr;
  fID = nullptr;
  fNslots = 0;
}

void TOxCVTotalShower::ClearEvent()
{
  fNclust = 0;
  if (!fE)
    return;
  std::fill(fE, fE + fNslots, 0.f);
  std::fill(fX, fX + fNslots, Float_t(kBig));
  std::fill(fY, fY + fNslots, Float_t(kBig));
  std::fill(fID, fID + fNslots, 0);
}

Int_t TOxCVTotalShower::Decode(const TOxEvData& evdata)
{
  if (!IsOK())
    return -1;
  ClearEvent();
  // The preshower's hit count is dropped; only the shower's is returned.
  fPreShower->Decode(evdata);
  return fShower->Decode(evdata);
}

Int_t TOxCVTotalShower::CoarseProcess(TClonesArray& tracks)
{
  if (!IsOK())
    return -1;
  fPreShower->CoarseProcess(tracks);
  fShower->CoarseProcess(tracks);
  // Needs the clusters of both layers, so it comes after both calls.
  MakePairs();
  return 0;
}

Int_t TOxCVTotalShower::FineProcess(TClonesArray& tracks)
{
  if (!IsOK())
    return -1;
  fPreShower->FineProcess(tracks);
  return fShower->FineProcess(tracks);
}

// Shower clusters outer, preshower clusters inner; a good pair needs both
// clusters to carry energy, so an event without calorimeter hits pairs
// nothing.
void TOxCVTotalShower::MakePairs()
{
  fNclust = 0;
  // Every combination is tried, so a cluster can be in several pairs: 2 shower and 3 preshower
  // clusters all within the windows give 6. Both loops stop once the slots are full, and later
  // combinations are dropped.
  for (Int_t i = 0; i < fShower->GetNclust() && fNclust < fNslots; ++i) {
    const TOxCVShowerCluster* s = fShower->GetClust(i);
    for (Int_t j = 0; j < fPreShower->GetNclust() && fNclust < fNslots; ++j) {
      const TOxCVShowerCluster* p = fPreShower->GetClust(j);
      // The comparison is strict, so a window of 0 pairs nothing, even at equal positions. The
      // energy test matters for cleared clusters, which both sit at (0, 0) and would otherwise
      // match.
      if (TMath::Abs(s->GetX() - p->GetX()) < fMaxDx &&
          TMath::Abs(s->GetY() - p->GetY()) < fMaxDy && s->GetE() > 0 && p->GetE() > 0) {
        // Energies add but the position is the shower's alone: 800 MeV at x = 0.30 with 150 MeV at
        // x = 0.25 and a window of 0.1 gives 950 MeV at 0.30.
        fE[fNclust] = s->GetE() + p->GetE();
        fX[fNclust] = s->GetX();
        fY[fNclust] = s->GetY();
        fID[fNclust] = 1;
        ++fNclust;
      }
    }
  }
}

void TOxCVTotalShower::LoadMCHitAt(Double_t x, Double_t y, Double_t E)
{
  // The id stays 0 to tell this entry from a matched pair. Each layer gets the full E, not a
  // share, and a later Decode or CoarseProcess discards the pair.
  ClearEvent();
  if (fE) {
    fNclust = 1;
    fE[0] = Float_t(E);
    fX[0] = Float_t(x);
    fY[0] = Float_t(y);
    fID[0] = 0;
  } else {
    Warning(Here("LoadMCHitAt()"), "Database not read: no pair stored.");
  }
  if (fShower)
    fShower->LoadMCHitAt(x, y, E);
  if (fPreShower)
    fPreShower->LoadMCHitAt(x, y, E);
}

Float_t TOxCVTotalShower::GetE(Int_t i) const
{
  // The bound is the slot count, not the number of pairs: after a clear, an unused slot reads as
  // energy 0, and kBig comes back only outside the array.
  return (fE && i >= 0 && i < fNslots) ? fE[i] : Float_t(kBig);
}

Float_t TOxCVTotalShower::GetX(Int_t i) const
{
  return (fX && i >= 0 && i < fNslots) ? fX[i] : Float_t(kBig);
}

Float_t TOxCVTotalShower::GetY(Int_t i) const
{
  return (fY && i >= 0 && i < fNslots) ? fY[i] : Float_t(kBig);
}

Int_t TOxCVTotalShower::GetID(Int_t i) const
{
  return (fID && i >= 0 && i < fNslots) ? fID[i] : 0;
}
