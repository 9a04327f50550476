#ifndef Corvane_TOxMWDC_h
#define Corvane_TOxMWDC_h

/// The group-fit drift chamber: up to 20 wire planes (TOxMWDCPlane) read
/// from the plane list of its database, decoded every event into
/// reference-corrected, drift-time-cut hits, with processing times and an
/// end-of-run table of drift-time cuts.  Its tracking constructs no track:
/// it empties the spectrometer's track array, and scripts fit the hits with
/// TOxMWDCGroup.  Created by scripts; the apparatus it is added to owns it;
/// it owns its planes, its benchmark record and the groups in its list.
/// Units: m, ns, rad; processing times in s.

#include "TOxTrackingDetector.h"

#include "TClonesArray.h"
#include "TList.h"

#include <memory>
#include <vector>

class TOxBenchmark;
class TOxMWDCGroup;
class TOxMWDCPlane;
namespace GroupFitDB {
class LineReader;
}

class TOxMWDC : public TOxTrackingDetector {
public:
  enum ETrackingMode { kCoarseTracking = 0, kFineTracking = 1 };
  // options in the object status word, clear of ROOT's own bits (0-13, 24-31)
  enum {
    kIgnoreNegDrift = 0x20000, // planes keep only hits inside their drift-time window
    kCoarseOnly = 0x800000     // FineTrack does nothing
  };
  static constexpr Int_t MAX_PLANES = 20;

  TOxMWDC(const char* name, const char* description, TOxApparatus* apparatus = nullptr);
  TOxMWDC();
  virtual ~TOxMWDC();

  void Clear(Option_t* opt = "") override;
  void Print(Option_t* opt = "") const override;
  Int_t End(TOxRunBase* run = nullptr) override;
  EStatus Init(const TDatime& date) override;
  void SetDebug(Int_t level) override;
  Int_t DefineVariables(EMode mode = kDefine) override;
  Int_t ReadDatabase(const TDatime& date) override;
  Int_t Decode(const TOxEvData& evdata) override;
  Int_t CoarseTrack(TClonesArray& tracks) override;
  Int_t FineTrack(TClonesArray& tracks) override;
  Int_t FindVertices(TClonesArray& tracks) override;

  /// The tracking of both modes: constructs no track, returns 0.
  Int_t ConstructTracks(TClonesArray* tracks, ETrackingMode mode);
  void SetScintCorrection();
  void LoadTargetData();
  void PrintCutInfo();
  void EnableBenchmarks(Bool_t b = kTRUE) { fDoBench = b; }

  Int_t GetNPlanes() const { return fPlanes.GetLast() + 1; }
  TOxMWDCPlane* GetPlane(Int_t i) const;
  TClonesArray* GetPlanes() { return &fPlanes; }
  Int_t GetNGroups() const { return fGroups.GetSize(); }
  TOxMWDCGroup* GetGroup(Int_t i) const;
  /// A copy of the group list (the groups stay the chamber's).
  std::vector<TOxMWDCGroup*> GetGroups() const;
  UInt_t GetReconstructBits() const { return fReconstructBits; }
  Double_t GetCoarseProcTime() const { return fCoarseProcTime; }
  Double_t GetFineProcTime() const { return fFineProcTime; }

protected:
  Int_t ReadPlaneList(FILE* file);
  Int_t ReadPlanePairs(GroupFitDB::LineReader& reader, const TString& end);
  void WarnAboutOtherTracking();
  Int_t RunTracking(TClonesArray& tracks, ETrackingMode mode, Double_t& seconds);

  TClonesArray fPlanes;                 // the planes, in plane-list order, owned
  TList fGroups;                        // hit groups of the event, owned
  UInt_t fReconstructBits = 0;          // bit i: plane i is used in reconstruction
  Int_t fNtracks = 0;                   // tracks constructed in the event (always 0)
  std::unique_ptr<TOxBenchmark> fBench; //! timing record, owned
  UInt_t fTooBusy = 0;                  // tracking skipped or truncated (always 0)
  Double_t fCoarseProcTime = -1e9;      // seconds of the last coarse tracking
  Double_t fFineProcTime = -1e9;        // seconds of the last fine tracking
  Int_t fEstNGroups = 0, fEstNCalls = 0, fNGroups = 0, fNCalls = 0; // group counters (always 0)
  Bool_t fDoBench = kFALSE;                                         // benchmarks asked for
  Bool_t fPlanesRead = kFALSE;                                      // the plane list was read once
  Bool_t fWarnedTracking = kFALSE; // the shared-track-array warning was given

  ClassDefOverride(TOxMWDC, 0) // Tulm MWDC class with old version of tracking code
};

#endif
