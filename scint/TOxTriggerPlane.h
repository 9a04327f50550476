#ifndef Corvane_TOxTriggerPlane_h
#define Corvane_TOxTriggerPlane_h

/// The Corvane arm's trigger plane: a dE and an E scintillator plane (owned
/// sub-detectors "de" and "e").  In coarse processing it pairs each dE bar
/// hit with an E bar hit inside the hit windows, in fine processing it
/// projects every track onto its plane and attaches the nearest paired hit
/// inside the track window.  Owns its three per-event pools.
///
/// Kept as the pairing has always worked: the partner of a dE hit is the
/// last E hit in list order that passes the windows (an E hit may partner
/// several dE hits, so MatchRatioE can exceed 1); both hit ratios are 1 when
/// either plane is empty; the track match takes a candidate when its 2D
/// distance is not larger than the best so far and its combined (dE and E)
/// distance is not larger either, so the result depends on the order of the
/// hits and ties go to the later hit.
///
/// Without a good Init (never initialised, or the last Init failed) an
/// event is empty: Decode returns -1, the processing pairs and matches
/// nothing.  The database reader reads whole lines and refuses values no
/// plane can have (doc/scint.md).

#include "TOxNonTrackingDetector.h"

#include <cstdio>
#include <string>
#include <vector>

class TClonesArray;
class TOxScintPlane;
class TOxTriggerPlaneHit;

class TOxTriggerPlane : public TOxNonTrackingDetector {
public:
  TOxTriggerPlane(const char* name = "tp", const char* description = "",
                  TOxApparatus* apparatus = nullptr);
  virtual ~TOxTriggerPlane();

  EStatus Init(const TDatime& date) override;
  Int_t DefineVariables(EMode mode = kDefine) override;
  Int_t ReadDatabase(const TDatime& date) override;
  Int_t Decode(const TOxEvData& evdata) override;
  void SetApparatus(TOxApparatus* a) override;
  Int_t CoarseProcess(TClonesArray& tracks) override;
  Int_t FineProcess(TClonesArray& tracks) override;
  virtual Int_t CoarseMatchingHits();
  virtual Int_t FineMatchingHits(TClonesArray& tracks);

  void Setup(const char* name, const char* eplane_name, const char* deplane_name,
             const char* description, bool subnames);
  char* ReadNumberSignStartComment(FILE* fp, char* buf, int len);

  TOxScintPlane* GetEPlane() const { return fEplane; }
  TOxScintPlane* GetdEPlane() const { return fdEplane; }
  Double_t GetHitAcceptanceDx() const { return fHitAcceptanceDx; }
  Double_t GetHitAcceptanceDy() const { return fHitAcceptanceDy; }
  Double_t GetHitAcceptanceDz() const { return fHitAcceptanceDz; }
  Double_t GetHitAcceptanceMinDt() const { return fHitAcceptanceMinDt; }
  Double_t GetHitAcceptanceMaxDt() const { return fHitAcceptanceMaxDt; }
  Double_t GetTrackAcceptanceDx() const { return fTrackAcceptanceDx; }
  Double_t GetTrackAcceptanceDy() const { return fTrackAcceptanceDy; }
  Int_t GetNHits() const;
  TClonesArray* GetHits() const { return fHits; }
  TOxTriggerPlaneHit* GetHit(Int_t i) const;
  Int_t GetNPartialHits() const;
  TClonesArray* GetPartialHits() const { return fPartialHits; }
  TOxTriggerPlaneHit* GetPartialHit(Int_t i) const;
  TClonesArray* GetTrackHits() const { return fTrackProj; }
  Int_t GetNTracks() const;
  Double_t GetMatchRatioE() const { return fMatchRatioE; }
  Double_t GetMatchRatiodE() const { return fMatchRatiodE; }
  Double_t GetMatchRatioTrack() const { return fMatchRatioTrack; }

protected:
  TClonesArray* fHits = nullptr;        // paired hits of the event; owned
  TClonesArray* fPartialHits = nullptr; // bar hits without partner; owned
  TClonesArray* fTrackProj = nullptr;   // one projection per track, at its index; owned
  double fMatchRatioE = 0;              // paired hits / E bar hits of the last event
  double fMatchRatiodE = 0;             // paired hits / dE bar hits
  double fMatchRatioTrack = 0;          // tracks with a matched hit / tracks
  TOxScintPlane* fEplane = nullptr;     // E plane "e"; owned
  TOxScintPlane* fdEplane = nullptr;    // dE plane "de"; owned
  double fHitAcceptanceDx = 1000;       // largest |E - dE| position difference (m)
  double fHitAcceptanceDy = 1000;       //
  double fHitAcceptanceDz = 1000;       //
  double fHitAcceptanceMinDt = -1000;   // allowed range of dE minus E time of flight
  double fHitAcceptanceMaxDt = 1000;    //
  double fTrackAcceptanceDx = 0;        // half-widths of the track window (m), from the database
  double fTrackAcceptanceDy = 0;        //

private:
  /// What the pairing reads of one bar hit (m, and the bar hits' time unit).
  struct BarPoint {
    Double_t x, y, z, tof;
  };
  /// Positions of one paired hit, read once per event for the track match.
  struct PairPoint {
    Double_t x, y;   // dE hit (m)
    Double_t sx, sy; // E hit (m)
  };
  std::vector<PairPoint> fPairPoints;        //! per-event scratch of FineMatchingHits
  std::vector<BarPoint> fEPoints, fdEPoints; //! per-event scratch of CoarseMatchingHits
  std::vector<char> fUsedE, fUseddE;         //! per-event scratch of CoarseMatchingHits

  Bool_t PlanesReady() const;
  /// Empties the three per-event pools.
  void EmptyPools();
  /// Finds [key.section] from the current position (lower-cased into header);
  /// reports a missing one.
  Bool_t FindSection(FILE* file, const char* section, TString& header);
  /// The bar hits' positions and times of one plane into points.
  static void FillPoints(std::vector<BarPoint>& points, const TOxScintPlane& plane);
  Int_t ReadPlaneGeometry(FILE* file);
  Int_t ReadAcceptance(FILE* file);
  /// Reads the next data line whole and n numbers from it; format reports a short line.
  Int_t ReadNumbers(FILE* file, const TString& header, const char* format, Double_t* values,
                    Int_t n, std::string& line);
  /// Reports a value no detector can have, naming section, file and line.
  Int_t Impossible(FILE* file, const TString& header, const std::string& line, const char* reason);

  ClassDefOverride(TOxTriggerPlane, 1) // Trigger plane class, consist of dE and E plane
};

#endif
