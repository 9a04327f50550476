#ifndef Rindle_Road_h
#define Rindle_Road_h

/// A road: a band in one projection holding a group of similar templates
/// found by the tree search, their hits, the hit positions inside the band
/// and every acceptable straight-line fit through one position per plane.
/// Roads are per-event records owned by their projection's road pool; a
/// road owns its points, fit results and build record, and refers to
/// patterns, hits and fit coordinates of the projection and its planes.
/// The pool keeps its roads across events: Clear empties a road but keeps
/// its projection and the storage of its points, fits, lists and build
/// record, leaving it as Road(proj) makes it (it may take a first pattern
/// with Add), and Init makes it a new road seeded by a pattern, so that road
/// building allocates nothing once the pool has seen a busy event.
///
/// Units: positions along the projection axis and z in metres, slopes dx/dz,
/// bins of the finest level of the projection's hit pattern.

#include "Hit.h"
#include "Projection.h"
#include "Recycler.h"
#include "TreeWalk.h"

#include "TObject.h"
#include "TVector2.h"

#include <list>
#include <memory>
#include <utility>
#include <vector>

class TOxTrack;

namespace Rindle {

class FitCoord;

/// Working data of a road while it is built: its hits and its bin range per
/// plane (low inclusive, high exclusive). Owned by the road until Finish.
struct BuildInfo_t {
  BuildInfo_t();
  explicit BuildInfo_t(const Node_t& nd);
  // a copy marks the hits it takes with a mark of its own
  BuildInfo_t(const BuildInfo_t& orig);
  BuildInfo_t& operator=(const BuildInfo_t& rhs);
  // starts again from nd, reusing the storage of the hits and limits
  void Set(const Node_t& nd);
  // empty again, as a new record; the tree nodes of hits and of the cluster
  // are kept for the next cluster (hits is emptied)
  void Restart(Hset_t& hits);
  // the cluster becomes a copy of set
  void SetCluster(const HitSet& set);
  // widens the limits to include nd's bins
  void ExpandWidth(const Node_t& nd);
  // the cluster's IsSimilarTo, walking the flat copy of its hits
  Bool_t IsSimilarTo(const HitSet& tryset, Int_t maxdist) const
  {
    return SimilarHits(fHitsInOrder.begin(), fHitsInOrder.end(), tryset, maxdist);
  }
  // adds the hits of from to the cluster's that it has not yet
  void MergeHits(const Hset_t& from);

  HitSet fCluster;                                    // hits, with the seed's plane pattern
  std::vector<std::pair<UShort_t, UShort_t>> fLimits; // per plane (low, high) bin
  // the cluster's hits in set order: road building compares every offered
  // pattern with them, and most patterns bring no new hit
  std::vector<Hit*> fHitsInOrder; // not owned
  // this build's mark, set on every hit it takes into the cluster; a hit
  // carrying it is in the cluster, any other one is looked for
  ULong64_t fMark = 0;
  // tree nodes of earlier hit sets, taken by the next SetCluster; their
  // values are stale and never looked up; not copied with the record
  Hset_t fSpareNodes;
};

class Road : public TObject {
public:
  /// One hit position selected for fitting. Owned by its road.
  class Point {
  public:
    Point() = default;
    Point(Double_t x_, Double_t z_, Hit* hit_);
    virtual ~Point() = default;
    // the point (x_, z_) of hit_, without fit coordinates, as Point(x_, z_,
    // hit_) makes it but keeping the storage of coord
    Point& Set(Double_t x_, Double_t z_, Hit* hit_);
    Double_t res() const { return hit->GetResolution(); }

    Double_t x = 0;               // left or right position of the hit (m)
    Double_t z = 0;               // z of the hit's plane (m)
    Hit* hit = nullptr;           //! the hit; not owned
    std::vector<FitCoord*> coord; //! fit coordinates made from this point; not owned

    ClassDef(Point, 0)
  };
  typedef std::vector<Point*> Pvec_t;

  /// One accepted straight-line fit. Owned by its road.
  class FitResult {
  public:
    // a fit of zeros without points, to be Set
    FitResult();
    FitResult(Double_t pos, Double_t slope, Double_t chi2, const Double_t* cov);
    // copies the numbers, not the points
    FitResult(const FitResult& orig);
    FitResult& operator=(const FitResult& rhs);
    // the numbers of a fit; the points stay
    void Set(Double_t pos, Double_t slope, Double_t chi2, const Double_t* cov);
    const Pvec_t& GetPoints() const { return fFitCoordinates; }
    bool operator<(const FitResult& rhs) const { return fChi2 < rhs.fChi2; }
    static bool Chi2IsLess(const FitResult* a, const FitResult* b);

    Double_t fPos;          // position at z = 0 (m)
    Double_t fSlope;        // slope dx/dz
    Double_t fChi2;         // chi-square
    Double_t fV[3];         // covariance V11, V12, V22 of (position, slope)
    Pvec_t fFitCoordinates; // the points of the fit, one per plane; not owned
  };

  /// The corners of a road for the event display. Owned by the projection's
  /// corner pool.
  class Corners : public TObject {
  public:
    Corners() = default;
    explicit Corners(Road* rd);
    ~Corners() override = default;

    Double_t fXLL = 0, fXLR = 0, fZL = 0; // lower left and right x, lower z (m)
    Double_t fXUL = 0, fXUR = 0, fZU = 0; // upper left and right x, upper z (m)

    ClassDefOverride(Corners, 0)
  };

  Road(); // for object input only
  explicit Road(const Projection* proj);
  Road(const Node_t& nd, const Projection* proj);
  Road(const Road& orig);
  Road& operator=(const Road& rhs);
  ~Road() override;

  // makes this a new road seeded by nd, as Road(nd, proj) does; the road must
  // have no patterns, hits or points (constructed with Road() or
  // Road(proj), or cleared)
  void Init(const Node_t& nd, const Projection* proj);
  // empties the road into the state of Road(its projection), keeping its
  // storage for the next road
  void Clear(Option_t* opt = "") override;

  // inline: most patterns offered to a road fail its range test
  inline Bool_t Add(const Node_t& nd);
  void Finish();
  Bool_t Fit();
  Bool_t Include(const Road* other);
  // where the best-fit lines of this road and one of another projection cross at z (m)
  TVector2 Intersect(const Road* other, Double_t z) const;

  Int_t Compare(const TObject* obj) const override;
  Bool_t IsSortable() const override { return kTRUE; }
  void Print(Option_t* opt = "") const override;

  const Projection* GetProjection() const { return fProjection; }
  Double_t GetPos() const { return fPos; }
  Double_t GetPos(Double_t z) const { return fPos + z * fSlope; }
  Double_t GetSlope() const { return fSlope; }
  Double_t GetChi2(UInt_t ifit = 0) const;
  UInt_t GetNfits() const { return fFitData.size(); }
  UInt_t GetDof() const { return fDof; }
  const FitResult* GetFitResult(UInt_t ifit) const;
  const Pvec_t& GetPoints(UInt_t ifit) const;
  Double_t GetPosErrsq(Double_t z) const { return fV[0] + 2 * z * fV[1] + z * z * fV[2]; }
  const Hset_t& GetHits() const { return fHits; }
  const NodeList_t& GetPatterns() const { return fPatterns; }
  const Double_t* GetCornerX() const { return fCornerX; }
  Double_t GetZL() const { return fZL; }
  Double_t GetZU() const { return fZU; }
  Bool_t IsGood() const { return fGood; }
  Bool_t IsVoid() const { return !fGood; }
  void Void() { fGood = kFALSE; }
  TOxTrack* GetTrack() const { return fTrack; }
  void SetTrack(TOxTrack* track) { fTrack = track; }

protected:
  Bool_t CheckMatch(const Hset_t& hits) const;
  inline Bool_t IsInRange(const NodeDescriptor& nd) const;
  Bool_t CollectCoordinates();
  void CopyPointData(const Road& orig);

private:
  // Add for a pattern in range, or the first pattern of an empty road
  Bool_t Join(const Node_t& nd);
  void InitNumbers();
  void AddPattern(const Node_t& nd);
  void MakeEdges();
  void FitAllCombinations(UInt_t ncombos, Double_t lo, Double_t hi);
  struct Sums;
  void KeepFit(const Sums& sum, Double_t pos, Double_t slope, Double_t chi2);
  void MakeFitCoords();
  void ClearPointData();

  const Projection* fProjection; //! the projection the road belongs to; not owned
  Double_t
    fCornerX[5];    // corner x: lower left, lower right, upper right, upper left, lower left (m)
  Double_t fZL;     // z of the lower edge (m)
  Double_t fZU;     // z of the upper edge (m)
  Double_t fPos;    // best-fit position at z = 0 (m)
  Double_t fSlope;  // best-fit slope
  Double_t fChi2;   // best-fit chi-square
  Double_t fV[3];   // best-fit covariance V11, V12, V22
  UInt_t fDof;      // degrees of freedom of the fits
  Bool_t fGood;     // built and fitted successfully
  TOxTrack* fTrack; //! lowest-chi2 3D track using this road; not owned
  NodeList_t fPatterns; //! the road's patterns; not owned
  Hset_t fHits;         //! the road's hits; not owned
  Recycler<Pvec_t>
    fPoints; //! one list per plane with points, in plane order, of points in fPointStore; owned
  std::vector<FitResult*> fFitData;    //! accepted fits, ascending chi-square; in fFitStore
  std::unique_ptr<BuildInfo_t> fBuild; //! working data until Finish; owned

  // storage kept across Clear; owned
  Recycler<Point> fPointStore;              //! the points of fPoints
  Recycler<FitResult> fFitStore;            //! the fits of fFitData
  NodeList_t fSparePatterns;                //! list nodes for fPatterns
  std::unique_ptr<BuildInfo_t> fSpareBuild; //! build record after Finish

  // scratch of the fits, kept across events
  struct PointTerms {
    Double_t x, z;                // the point (m)
    Double_t w, wz, wzz, wx, wxz; // its terms of the straight-line sums, w = 1/res^2
  };
  struct Sums {
    Double_t S, Sz, Szz, Sx, Sxz; // sums of the terms over the points of a fit
  };
  std::vector<PointTerms> fTerms; //! every point of fPoints, list after list
  std::vector<UInt_t> fListEnd;   //! index in fTerms after each list's last point
  std::vector<UInt_t> fSelected;  //! the combination: per list the index in fTerms of its point
  std::vector<Sums> fPrefixSums;  //! per list the sums over the lists up to it

  ClassDefOverride(Road, 1) // Region containing track candidate hits and fit results
};

//---------------------------------------------------------------------------
Bool_t Road::IsInRange(const NodeDescriptor& nd) const
{
  assert(!fBuild->fLimits.empty());
  const UInt_t front = fProjection->GetBinMaxDistF();
  const UInt_t back = fProjection->GetBinMaxDistB();
  const auto& first = fBuild->fLimits.front();
  const auto& last = fBuild->fLimits.back();
  const UInt_t bin0 = nd[0];
  const UInt_t binL = nd[fBuild->fLimits.size() - 1];
  return first.first <= bin0 + front && bin0 < first.second + front && last.first <= binL + back &&
         binL < last.second + back;
}

Bool_t Road::Add(const Node_t& nd)
{
  assert(fBuild);
  if (!fPatterns.empty() && !IsInRange(nd.first))
    return kFALSE;
  return Join(nd);
}

/// Collects the projection types of roads and tells whether every required
/// type has been seen.
struct CheckTypes {
  explicit CheckTypes(UInt_t req) : fReq(req) {}
  void operator()(const Road* rd);
  explicit operator bool() const { return (fActive & fReq) == fReq; }

  UInt_t fReq;        // bit t set for every required projection type t
  UInt_t fActive = 0; // bit t set for every type seen
};

} // namespace Rindle

#endif
