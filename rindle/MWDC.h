#ifndef Rindle_MWDC_h
#define Rindle_MWDC_h

/// The tree-search drift chamber of the Corvane arm: any number of wire
/// planes in three wire orientations (u, v, x), one projection per
/// orientation, the reference channels of its TDC read-out and, while it
/// initialises, the crate map of its data-acquisition modules.  It owns its
/// planes, projections and reference map; the apparatus it was added to
/// owns the chamber.
///
/// Times in seconds, positions in metres; the database gives the crate
/// map's TDC resolutions in picoseconds.

#include "ProjType.h"
#include "Recycler.h"
#include "TOxDetMap.h"
#include "TOxTrackingDetector.h"
#include "TMatrixDSym.h"
#include "TObject.h"
#include <list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class THashTable;
class TOxTrack;
class TOxApparatus;
class TOxEvData;

namespace Rindle {

class Projection;
class Road;
class WirePlane;

/// Crate and slot of a data-acquisition module: the key of the chamber's
/// crate map.  No dictionary entry.
class CSpair : public TObject {
public:
  CSpair(UShort_t crate, UShort_t slot) : fCrate(crate), fSlot(slot) {}
  ~CSpair() override;

  ULong_t Hash() const override;
  Bool_t IsEqual(const TObject* obj) const override;

  UShort_t fCrate; // crate number
  UShort_t fSlot;  // slot number
};

/// One module of the crate map: its model, TDC resolution and channel
/// count.  Owned by the crate map.  No dictionary entry.
class DAQmodule : public CSpair {
public:
  DAQmodule(UShort_t crate, UShort_t slot, UInt_t model, Double_t resolution, UInt_t nchan)
    : CSpair(crate, slot), fModel(model), fResolution(resolution), fNchan(nchan)
  {
  }
  ~DAQmodule() override = default;

  // writes crate, slot, model, resolution and channel count into obj
  void Copy(TObject& obj) const override;
  void Print(Option_t* opt = "") const override;

  UInt_t fModel;        // module model number
  Double_t fResolution; // TDC resolution (s per count)
  UInt_t fNchan;        // number of channels
};

/// A point or vector in the chamber's x, y plane as plain numbers, for the
/// per-event arithmetic of the 3D match. No dictionary entry.
struct PointXY_t {
  Double_t x, y; // (m)
};

class MWDC : public TOxTrackingDetector {
public:
  // option bits of the chamber's status word
  enum {
    kDoTimeCut = BIT(14),    // planes keep only hits inside their drift-time window
    kPairsOnly = BIT(15),    // only paired hits of partner planes enter the hit pattern
    kMCdata = BIT(16),       // simulated input: planes store MCHit records
    kNoPartner = BIT(17),    // no partner planes are formed
    k3dFastMatch = BIT(18),  // coarse tracking uses the fast three-projection match
    kEventDisplay = BIT(19), // projections keep road corners for an event display
    kDoCoarse = BIT(20),     // hit patterns are filled and coarse tracking runs
    kDoFine = BIT(21)        // fine tracking wanted (nothing tests it)
  };

  /// Result of one 3D track fit.
  struct FitRes_t {
    std::vector<Double_t> coef; // x0 (m), mx, y0 (m), my of the line in the chamber frame
    Double_t matchval = 0;      // the combination's 3D match value (m^2)
    Double_t chi2 = 0;          // chi-square of the fit
    Int_t ndof = 0;             // degrees of freedom
    TMatrixDSym covar;          // covariance of coef
  };
  typedef std::vector<Road*> Rvec_t; // one road per projection, in type order
  typedef std::set<Road*> Rset_t;    // the same combination as a set

  MWDC(const char* name, const char* description = "", TOxApparatus* apparatus = nullptr);
  MWDC(); // for the class dictionary only
  ~MWDC() override;
  MWDC(const MWDC&) = delete;
  MWDC& operator=(const MWDC&) = delete;

  void Clear(Option_t* opt = "") override;
  void Print(Option_t* opt = "") const override;
  EStatus Init(const TDatime& date) override;
  void SetDebug(Int_t level) override;
  Int_t DefineVariables(EMode mode = kDefine) override;
  Int_t ReadDatabase(const TDatime& date) override;
  // always 0
  Int_t Decode(const TOxEvData& evdata) override;
  // appends the event's 3D tracks, best chi2/ndof first; 0, or -1 when the
  // event is rejected (too many hits or patterns) or the chamber is not
  // initialised
  Int_t CoarseTrack(TClonesArray& tracks) override;
  Int_t FineTrack(TClonesArray& tracks) override;

  void EnableEventDisplay(Bool_t enable = kTRUE);
  const std::vector<WirePlane*>& GetListOfPlanes() const { return fPlanes; }
  const std::vector<Projection*>& GetListOfProjections() const { return fProj; }
  Projection* GetProjection(EProjType type) const;
  WirePlane* GetPlane(const char* name) const;

  // services for the planes, hit patterns and projections
  // this event's reference time of reference module i (s); kBig when none
  Double_t GetRefTime(UInt_t i) const;
  Int_t GetEvNum() const { return fEvNum; }
  EProjType NameToType(const char* name) const;
  // model, resolution (s) and channel count of m's module from the crate
  // map; 0 outside Init or for a module the map does not list.  The first
  // two also store the value in m.
  UInt_t LoadDAQmodel(TOxDetMap::Module* m) const;
  Double_t LoadDAQresolution(TOxDetMap::Module* m) const;
  UInt_t GetDAQnchan(TOxDetMap::Module* m) const;

  const TOxDetMap* GetRefMap() const { return fRefMap; }
  UInt_t GetNrefTimes() const { return fRefTime.size(); }
  Double_t Get3dMatchCut() const { return f3dMatchCut; }
  Double_t Get3dMatchvalScalefact() const { return f3dMatchvalScalefact; }
  Int_t GetFailNhits() const { return fFailNhits; }
  Int_t GetFailNpat() const { return fFailNpat; }
  UInt_t GetNcombos() const { return fNcombos; }
  UInt_t GetN3dFits() const { return fN3dFits; }

  // 3D road matching and track fit
  UInt_t MatchRoads(const std::vector<Rvec_t>& roads,
                    std::list<std::pair<Double_t, Rvec_t>>& combos_found, Rset_t& unique_found);
  // returns the degrees of freedom; coef = (x0, mx, y0, my)
  Int_t FitTrack(const Rvec_t& roads, std::vector<Double_t>& coef, Double_t& chi2,
                 TMatrixDSym* coef_covar = nullptr) const;
  TOxTrack* NewTrack(TClonesArray& tracks, const FitRes_t& fit_par);
  void FitErrPrint(Int_t err) const;
  // covariance of (x0, mx, y0, my) of track i of this event's coarse
  // tracking, in the order the tracks were appended; null beyond them
  const TMatrixDSym* GetTrackCovariance(UInt_t i) const;

protected:
  // construction
  void MakeProjections();
  void DeletePlanes();

  // database steps
  Int_t ReadCrateMap(const std::vector<std::vector<Int_t>>& rows);
  Int_t MakePlanes(const std::string& planeconfig);
  void SetOptions(Int_t timecut, Int_t pairsonly, Int_t mcdata, Int_t nopartner, Int_t eventdisplay,
                  Int_t notracking, Int_t nofinetrack);

  // initialisation steps
  EStatus InitPlanes(const TDatime& date);
  EStatus MakeRefMap();
  EStatus CheckRefChannels() const;
  EStatus LinkPartners();
  EStatus InitProjections(const TDatime& date);
  EStatus CheckAngles() const;
  void SetFastMatch();
  EStatus SetupProjection(Projection* proj, const TDatime& date);
  EStatus Fail(EStatus status) { return fInitStatus = status; }

  // decoding steps
  void ReadRefTimes(const TOxEvData& evdata);

  // coarse-tracking steps
  /// A 3D line fit in fixed storage: its parameters, the upper Cholesky
  /// factor U of its normal matrix (N = U^T U), from which a kept track's
  /// covariance is worked out, and its quality.
  struct LineFit_t {
    Double_t coef[4];      // x0 (m), mx, y0 (m), my
    Double_t factor[4][4]; // U, zero below the diagonal
    Double_t chi2;         // chi-square
    Int_t ndof;            // degrees of freedom
  };
  /// The per-event storage of the 3D match and the track choice, kept across
  /// events so that the event loop reuses its capacity. Accepted combination
  /// k holds the road indices road[k * nlists + l] into list l.
  struct CoarseWork_t {
    std::vector<Rvec_t> lists;      // good roads of each projection with roads, in type order
    UInt_t nlists = 0;              // lists in use this event
    std::vector<UInt_t> road;       // accepted combinations: one index per list each
    std::vector<Double_t> matchval; // their match values (m^2), in the order found
    std::vector<LineFit_t> fit;     // their fits
    std::vector<std::pair<Double_t, UInt_t>>
      byquality;                   // (chi2/ndof, combination) of the fitted ones
    std::vector<UInt_t> listStart; // flat road number of each list's first road
    std::vector<Char_t> available; // per flat road: in an accepted combination and not yet taken
    std::vector<std::pair<Double_t, UInt_t>> xorder; // fast match: x roads by position at z = 0 (m)
    std::vector<UInt_t> candidates;                  // fast match: x roads near one u/v crossing
    std::vector<PointXY_t> xfront, xback; // fast match: x roads at the front and the back (m)
    std::vector<PointXY_t> crossFront, crossBack; // general match: crossings of every road pair (m)
    std::vector<UInt_t> pairStart;                // general match: first crossing of each list pair
    std::vector<UInt_t> index;                    // general match: the combination's road per list
    FitRes_t result;                              // a kept track's fit, as NewTrack takes it
  };

  void WarnFineSearchDepth(const Projection* proj) const;
  void CollectGoodRoads(const Projection* proj, Rvec_t& good) const;
  UInt_t MatchCombinations(const std::vector<Rvec_t>& roads);
  UInt_t FastMatchAll(const std::vector<Rvec_t>& roads, UInt_t ncombos);
  UInt_t GeneralMatchAll(const std::vector<Rvec_t>& roads, UInt_t ncombos);
  void MakeCrossings(const std::vector<Rvec_t>& roads, Double_t zback);
  void AcceptCombination(Double_t matchval, const UInt_t* index);
  Int_t FitLine(const Road* const* roads, UInt_t nroads, LineFit_t& fit) const;
  Bool_t FitCombination(UInt_t k, LineFit_t& fit) const;
  void ChooseTracks(TClonesArray& tracks, UInt_t nfound);
  void KeepTrack(TClonesArray& tracks, UInt_t k, const LineFit_t& fit);
  void Set3DTrackInfo(const Road* const* roads, UInt_t nroads, const Double_t* coef) const;

  std::vector<WirePlane*> fPlanes; //! wire planes, ascending z after Init; owned
  std::vector<Projection*> fProj;  //! projections by EProjType (three); owned
  TOxDetMap* fRefMap;              //! one module per distinct reference channel; owned
  std::vector<Float_t> fRefTime;   // this event's time per reference module (s); kBig when none
  std::unique_ptr<THashTable> fCrateMap; //! DAQmodule by crate and slot, only during Init; owned
  Double_t f3dMatchvalScalefact;         // correction of the fast 3D match value
  Double_t f3dMatchCut;                  // maximum 3D match value (m^2)
  Int_t fFailNhits;                      // 1: a plane had too many hits in this event
  Int_t fFailNpat;                       // 1: a projection found too many patterns in this event
  UInt_t fNcombos;                       // road combinations tried in this event
  UInt_t fN3dFits;                       // 3D track fits done in this event
  Int_t fEvNum;                          // number of the current event
  Recycler<TMatrixDSym>
    fTrackCovar;      //! fit covariance of the tracks appended in this event, in their order
  CoarseWork_t fWork; //! per-event storage of coarse tracking

  ClassDefOverride(MWDC, 0) // Tree search reconstruction of Corvane MWDCs
};

} // namespace Rindle

#endif
