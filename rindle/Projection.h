#ifndef Rindle_Projection_h
#define Rindle_Projection_h

/// One projection of a tree-search chamber (u, v or x): the planes whose
/// wires run in one direction, measuring the coordinate along the axis
/// normal to them.  It owns its pattern tree, its hit pattern, the table of
/// allowed plane combinations, the chi-square window of its road fits and
/// its road and corner pools; the planes are the chamber's (not owned).
/// The chamber creates, initialises and deletes its projections.
///
/// Positions and widths in metres along the axis, slopes dx/dz, angles in
/// radians (degrees in the database), statistics times in microseconds.

#include "Hit.h"
#include "ProjType.h"
#include "Recycler.h"
#include "TOxAnalysisObject.h"
#include "TVector2.h"
#include "TreeWalk.h"
#include <list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class TBits;
class TClonesArray;
class TOxDetectorBase;
class TOxEvData;

namespace Rindle {

class Hitpattern;
class LinkTable;
class PatternTree;
class Road;
class WirePlane;

/// A matched deepest-level template with the hits found in its bins.
typedef std::pair<NodeDescriptor, HitSet> Node_t;

class Projection : public TOxAnalysisObject {
public:
  // keep road corners for an event display and publish them
  enum { kEventDisplay = BIT(14) };

  /// Patterns with most planes first, then most hits, then ascending bins.
  struct MostPlanes {
    bool operator()(const Node_t& a, const Node_t& b) const;
  };
  typedef std::set<Node_t, MostPlanes> NodeSet_t;
  typedef std::pair<Double_t, Double_t> pdbl_t; // (low, high) chi-square limit
  typedef std::vector<pdbl_t> vec_pdbl_t;

  Projection(Int_t type, const char* name, Double_t angle, TOxDetectorBase* parent);
  Projection(); // for the class dictionary only
  ~Projection() override;
  Projection(const Projection&) = delete;
  Projection& operator=(const Projection&) = delete;

  // set-up, in this order for every initialisation
  EStatus Init(const TDatime& date) override;
  void AddPlane(WirePlane* wp, WirePlane* partner = nullptr);
  EStatus InitLevel2(const TDatime& date);
  // forgets planes, tree, hit pattern, plane combinations and corner pool
  void Reset();

  // per event
  void Clear(Option_t* opt = "") override;
  // sum of the planes' hit counts, negated when a plane exceeds its limit
  virtual Int_t Decode(const TOxEvData& evdata);
  Int_t FillHitpattern();
  // tree search, road building and road fits of the event: the number of
  // good roads, 0 without patterns, -1 with more patterns than "maxpat"
  Int_t Track();
  Int_t MakeRoads();

  void Print(Option_t* opt = "") const override;

  Int_t GetType() const { return fType; }
  UInt_t GetNplanes() const { return fPlanes.size(); }
  WirePlane* GetPlane(UInt_t i) const { return i < fPlanes.size() ? fPlanes[i] : nullptr; }
  const std::vector<WirePlane*>& GetListOfPlanes() const { return fPlanes; }
  Double_t GetPlaneZ(UInt_t i) const;
  Double_t GetZsize() const;
  UInt_t GetNlevels() const { return fNlevels; }
  Double_t GetWidth() const { return fWidth; }
  void SetWidth(Double_t width) { fWidth = width; }
  Double_t GetMaxSlope() const { return fMaxSlope; }
  void SetMaxSlope(Double_t slope) { fMaxSlope = slope; }
  const TVector2& GetAxis() const { return fAxis; }
  Double_t GetCosAngle() const { return fAxis.X(); }
  Double_t GetSinAngle() const { return fAxis.Y(); }
  Double_t GetAngle() const;
  void SetAngle(Double_t angle);
  Hitpattern* GetHitpattern() const { return fHitpattern.get(); }
  const TBits* GetPlaneCombos() const { return fPlaneCombos.get(); }
  UInt_t GetMinFitPlanes() const { return fMinFitPlanes; }
  UInt_t GetMaxMiss() const { return fMaxMiss; }
  Bool_t GetRequire1of2() const { return fRequire1of2; }
  UInt_t GetMaxPat() const { return fMaxPat; }
  UInt_t GetHitMaxDist() const { return fHitMaxDist; }
  Int_t GetBinMaxDistF() const { return fFrontMaxBinDist; }
  Int_t GetBinMaxDistB() const { return fBackMaxBinDist; }
  Double_t GetConfLevel() const { return fConfLevel; }
  const pdbl_t& GetChisqLimits(UInt_t i) const;
  UInt_t GetNchisqLimits() const { return fChisqLimits.size(); }
  UInt_t GetNpatterns() const { return fPatternsFound.size(); }
  UInt_t GetNroads() const;
  Road* GetRoad(UInt_t i) const;
  UInt_t GetNgoodRoads() const { return fNgoodRoads; }
  TClonesArray* GetRoadCorners() const { return fRoadCorners; }
  const PatternTree* GetPatternTree() const { return fPatternTree.get(); }

protected:
  /// Sort key of a match record (see ComparePattern::Finish).
  struct SortKey {
    UInt_t nplanes; // planes with hits
    UInt_t nhits;   // hits
    ULong64_t bins; // bins of planes 0 to 3, 16 bits each, plane 0 highest
    UInt_t index;   // the record's place in walk order
    Bool_t more;    // the pattern has more than four planes
  };

  /// Storage of the match records kept across events: the records of the
  /// event, and the tree nodes of earlier events' hit sets, emptied and
  /// waiting for reuse, so that recording a match allocates nothing once the
  /// pool holds as many records and nodes as the busiest event so far. Owned
  /// by the projection.
  struct MatchPool {
    // takes back every record handed out (and the tree nodes of its hits);
    // time proportional to the records and hits taken back
    void Recycle();
    // a record of pattern nd without hits, valid until Recycle
    Node_t& Take(const NodeDescriptor& nd);
    // appends hit at the end of hits, reusing a spare tree node
    void AppendHit(Hset_t& hits, Hit* hit);

    Recycler<Node_t> fRecords;                 // owned; those of this event in use
    std::vector<Hset_t::node_type> fSpareHits; // owned
    std::vector<SortKey> fSortKeys;            // the running sort's keys
  };

  /// The recorder of the tree search over the link table: records every
  /// deepest-level template that the hits match in an allowed combination
  /// of planes, and stops the search once more than maxmatches are recorded.
  /// The matches are collected in search order and handed over sorted, by
  /// Finish.
  class ComparePattern final {
  public:
    ComparePattern(const Hitpattern* hitpat, const std::vector<ULong64_t>* combos, MatchPool* pool,
                   std::vector<Node_t*>* found, UInt_t maxmatches = kMaxUInt);
    // the search over the tree's link table for a hit pattern of N planes
    // (N = 0: any number)
    template <UInt_t N>
    void SearchLinks(const LinkTable& tree);
    UInt_t GetNtest() const { return fNtest; }
    // hands the matches over to matches (which must be empty) in the order
    // of the found-pattern set, MostPlanes
    void Finish(std::vector<Node_t*>& matches);

  private:
    // records a deepest-level match with its hits
    NodeVisitor::ETreeOp Record(const NodeDescriptor& nd, std::pair<UInt_t, UInt_t> match);

    const Hitpattern* fHitpattern; // the event's hit pattern; not owned
    const ULong64_t* fPlaneCombos; // allowed plane patterns, bit p of word p/64; not owned
    MatchPool* fPool;              // record storage; not owned
    std::vector<Node_t*>* fFound;  // the matches in search order; not owned
    UInt_t fNtest;                 // nodes tested
    UInt_t fMaxMatches;            // the search stops above this many matches
  };

  Bool_t FitRoads();
  void SearchTree();
  // forgets the event's roads and their statistics, keeping their storage
  void ClearRoads();

  const char* GetDBFileName() const override;
  Int_t DefineVariables(EMode mode = kDefine) override;
  void MakePrefix() override;
  Int_t ReadDatabase(const TDatime& date) override;

  // steps of InitLevel2
  EStatus MakeTreeAndHitpattern(const TDatime& date);
  // takes tree as the template database and makes its link table and the
  // hit pattern; a tree that cannot be laid out as a link table fails
  EStatus UseTree(std::unique_ptr<PatternTree> tree);
  void SetBinWindows();
  EStatus CheckPlaneLimits();
  void MakePlaneCombos();
  Bool_t IsAllowedMissing(const std::vector<int>& missing) const;
  void MakeChisqLimits();

  Int_t fType;                               // projection type, an EProjType
  std::vector<WirePlane*> fPlanes;           //! planes in plane-number order; not owned
  UInt_t fNlevels;                           // levels of the search tree, search_depth + 1
  Double_t fMaxSlope;                        // maximum track slope dx/dz
  Double_t fWidth;                           // width of the tracking region along the axis (m)
  TVector2 fAxis;                            // unit vector of the axis normal to the wires
  TOxDetectorBase* fDetector;                //! the chamber; not owned
  std::unique_ptr<PatternTree> fPatternTree; //! template database; owned
  std::unique_ptr<LinkTable> fLinkTable;     //! the same laid out for the search; owned
  UInt_t fMinFitPlanes;                      // planes with hits needed for a road fit
  UInt_t fMaxMiss;                           // planes allowed without hits in a pattern
  Bool_t fRequire1of2;                       // one plane of each partner pair must have hits
  std::unique_ptr<TBits> fPlaneCombos;       //! bit p: plane pattern p is allowed; owned
  std::vector<ULong64_t> fPlaneComboWords;   //! the same as 64-bit words, read by the tree search
  UInt_t fMaxPat;                            // limit on the patterns found in one event
  Int_t fFrontMaxBinDist;                    // road-building bin window in the first plane
  Int_t fBackMaxBinDist;                     // road-building bin window in the last plane
  UInt_t fHitMaxDist;                        // wires apart at which hits still count as the same
  Double_t fConfLevel;                       // confidence level of the chi-square window
  vec_pdbl_t fChisqLimits;                   // (low, high) chi-square by degrees of freedom
  std::unique_ptr<Hitpattern> fHitpattern;   //! hit pattern of the event; owned
  // the records in the order of a NodeSet_t, held by the match pool instead
  // of a set, so that the event's patterns need no set insertion
  std::vector<Node_t*>
    fPatternsFound;     //! patterns found in the event, MostPlanes order; in fMatchPool
  MatchPool fMatchPool; //! storage of match records across events
  std::vector<Node_t*>
    fMatchesInWalk;                //! matches of the running search, in search order; in fMatchPool
  TClonesArray* fRoads;            // roads of the event; owned
  std::vector<Node_t*> fUnclaimed; //! MakeRoads: the patterns no road has taken yet, in set order
  UInt_t fNgoodRoads;              // roads whose fit succeeded
  TClonesArray* fRoadCorners;      // road corners (only with kEventDisplay); owned

  // per-event statistics
  UInt_t n_hits;      // hits entered into the hit pattern
  UInt_t n_bins;      // bins set in the hit pattern
  UInt_t n_binhits;   // references from bins to hits
  UInt_t maxhits_bin; // most hits in one bin
  UInt_t n_test;      // pattern comparisons
  UInt_t n_pat;       // patterns found
  UInt_t n_roads;     // roads before the filter
  UInt_t n_dupl;      // duplicate roads removed
  UInt_t n_badfits;   // roads whose fit failed
  Double_t t_rindle;  // time in the tree search (us)
  Double_t t_roads;   // time in road building (us)
  Double_t t_fit;     // time in road fitting (us)
  Double_t t_track;   // time in Track (us)

  ClassDefOverride(Projection, 0) // A track projection plane
};

typedef Projection::NodeSet_t NodeSet_t;
typedef std::list<Node_t*> NodeList_t; // the patterns of one road

} // namespace Rindle

#endif
