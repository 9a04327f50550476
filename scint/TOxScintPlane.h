#ifndef Corvane_TOxScintPlane_h
#define Corvane_TOxScintPlane_h

/// One plane of scintillator bars read out at both ends (TDC and ADC per
/// end), with a few reference TDC channels.  A sub-detector of the trigger
/// plane, which creates, drives and deletes it.  The plane owns its nine
/// record pools and its per-bar arrays.
///
/// Per event Decode turns the raw values into calibrated TDC and ADC hits
/// (reference-corrected, with the TDC wrap-around), CoarseProcess sorts
/// them and builds bar hits from each usable left/right TDC pair of a bar
/// with the bar's largest ADC amplitudes.  The database reader is in
/// TOxScintPlaneDB.cxx; the file layout, and the values it refuses as no
/// plane can have them, are in doc/scint.md.
///
/// Kept as the bar builder has always worked: the width cut is
/// 2 * fYWidth > |y| (twice the full width), and the script-only
/// BuildAllBars applies no width cut and no plane offset.

#include "TOxDetMap.h"
#include "TOxSubDetector.h"

#include "TVector3.h"

#include <cstdio>
#include <string>
#include <vector>

class TClonesArray;
class TOxScintBar;
class TOxScintHit;
class TOxScintPMT;
class TOxTdcHit;
class TOxAdcHit;
class TOxPartialHit;

class TOxScintPlane : public TOxSubDetector {
public:
  enum ESide { kLeft = 0, kRight = 1 };

  TOxScintPlane(const char* name, const char* description, TOxDetectorBase* parent);
  TOxScintPlane();
  virtual ~TOxScintPlane();

  EStatus Init(const TDatime& run_time) override;
  Int_t InitOutput(TOxOutput* output) override;
  Int_t DefineVariables(EMode mode = kDefine) override;
  Int_t ReadDatabase(const TDatime& date) override;
  Int_t Decode(const TOxEvData& evdata) override;
  /// Sorts and indexes the raw hits; returns the number of bar hits built.
  virtual Int_t CoarseProcess(TClonesArray& tracks);
  virtual Int_t FineProcess(TClonesArray& tracks);
  virtual Bool_t IsPid() { return kFALSE; }
  virtual Double_t TimeWalkCorrection(TOxScintPMT* pmt, Double_t ADC, Double_t time);
  Bool_t IsTracking() { return kFALSE; }

  Int_t BuildCompleteBars(TClonesArray& trks);
  /// Bar hits, partial hits and per-bar summaries; for scripts, after
  /// CoarseProcess.
  Int_t BuildAllBars(TClonesArray& trks);
  /// Hit n of one bar end in the sorted pools ('L'/'l' left, else right);
  /// null when there is none.
  TOxTdcHit* GetBarHitT(char side, const TOxScintBar* ptr, int n = 0);
  /// The bar end's ADC hit of largest amplitude (n = 0) or the n-th of its
  /// hits in the sorted pool; null when there is none.
  TOxAdcHit* GetBarHitA(char side, const TOxScintBar* ptr, int n = 0);

  char* ReadNumberSignStartComment(FILE* fp, char* buf, int len);

  Int_t GetNBars() const;
  Int_t GetNHits() const;
  Int_t GetNRefHits() const;
  Int_t GetNLtHits() const;
  Int_t GetNRtHits() const;
  Int_t GetNLaHits() const;
  Int_t GetNRaHits() const;
  Int_t GetNPartHits() const;
  Int_t GetNRefCh() const;
  TClonesArray* GetBars() const { return fBars; }
  TClonesArray* GetHits() const { return fHits; }
  TClonesArray* GetRefHits() const { return fRefHits; }
  TClonesArray* GetLtHits() const { return fLtHits; }
  TClonesArray* GetRtHits() const { return fRtHits; }
  TClonesArray* GetLaHits() const { return fLaHits; }
  TClonesArray* GetRaHits() const { return fRaHits; }
  TClonesArray* GetPartHits() const { return fPartHits; }
  TClonesArray* GetRefCh() const { return fRefCh; }
  TOxScintBar* GetBar(Int_t i) const;
  TOxScintHit* GetHit(Int_t i) const;
  TOxTdcHit* GetRefHit(Int_t i) const;
  TOxTdcHit* GetLtHit(Int_t i) const;
  TOxTdcHit* GetRtHit(Int_t i) const;
  TOxAdcHit* GetLaHit(Int_t i) const;
  TOxAdcHit* GetRaHit(Int_t i) const;
  TOxPartialHit* GetPartHit(Int_t i) const;
  TOxScintPMT* GetRefCh(Int_t i) const;
  Bool_t AreRefChOkay() const { return fRefOkay; }
  /// Reference channels and bars of the detector map (the counts decoding uses).
  Int_t GetNRefChMapped() const { return fNRefMapped; }
  Int_t GetNBarsMapped() const { return fNBarsMapped; }
  Int_t GetEventCount() const { return fEventCount; }
  Int_t GetErrorReferenceChCount() const { return fErrorReferenceChCount; }
  Double_t GetErrorReferenceChRateWarningThreshold() const
  {
    return fErrorReferenceChRateWarningThreshold;
  }

protected:
  Int_t GetTable(FILE* file, TString tag, Double_t* value, Int_t maxval, Int_t* first, Int_t* last);
  Int_t GetParameter(FILE* file, TString tag, Double_t* value);
  void ClearEvent();
  void DeleteArrays();

  TClonesArray* fBars = nullptr;     // bar records, index = bar number; owned
  Int_t fNBars = 0;                  // number of bars, set by each database read
  TClonesArray* fHits = nullptr;     // bar hits of the event ("Hits in paddles"); owned
  TClonesArray* fRefHits = nullptr;  // reference hits, index = reference channel; owned
  TClonesArray* fLaHits = nullptr;   // left ADC hits; owned
  TClonesArray* fRaHits = nullptr;   // right ADC hits; owned
  TClonesArray* fLtHits = nullptr;   // left TDC hits; owned
  TClonesArray* fRtHits = nullptr;   // right TDC hits; owned
  TClonesArray* fPartHits = nullptr; // partial hits (script-only builder); owned
  TClonesArray* fRefCh = nullptr;    // reference-channel calibration records; owned

  Int_t fNRefHits = 0;     // not maintained
  Bool_t fRefOkay = kTRUE; // no TDC module's reference hit missing or negative this event
  Int_t fLTNhit = 0;       // cleared every event, otherwise not maintained
  Int_t fRTNhit = 0;       //
  Int_t fLANhit = 0;       //
  Int_t fRANhit = 0;       //
  Int_t fNPaddlesHit = 0;  // not maintained

  // per-bar arrays, fNBars entries each, allocated by the first database read
  Int_t* fLtIndex = nullptr;   //[fNBars] first hit of the bar in the sorted left-TDC pool, -1 none
  Int_t* fRtIndex = nullptr;   //[fNBars] same, right TDC
  Int_t* fLaIndex = nullptr;   //[fNBars] same, left ADC
  Int_t* fRaIndex = nullptr;   //[fNBars] same, right ADC
  Double_t* fLE = nullptr;     //[fNBars] gain-corrected left amplitude
  Double_t* fRE = nullptr;     //[fNBars] gain-corrected right amplitude
  Double_t* fLrawA = nullptr;  //[fNBars] raw left ADC
  Double_t* fRrawA = nullptr;  //[fNBars] raw right ADC
  Double_t* fLpedcA = nullptr; //[fNBars] pedestal-corrected left ADC
  Double_t* fRpedcA = nullptr; //[fNBars] pedestal-corrected right ADC
  Double_t* fLT = nullptr;     //[fNBars] time of the first left TDC hit
  Double_t* fRT = nullptr;     //[fNBars] time of the first right TDC hit
  Int_t* fLTcounter = nullptr; //[fNBars] left TDC hits
  Int_t* fRTcounter = nullptr; //[fNBars] right TDC hits
  Int_t* hitcounter = nullptr; //[fNBars] per-bar summaries made (0 or 1)
  Double_t* Energy = nullptr;  //[fNBars] summary: energy
  Double_t* TDIFF = nullptr;   //[fNBars] summary: time difference
  Double_t* TOF = nullptr;     //[fNBars] summary: time of flight
  Double_t* T_tot = nullptr;   //[fNBars] summary: total time
  Double_t* Yt_pos = nullptr;  //[fNBars] summary: position from the times
  Double_t* Ya_pos = nullptr;  //[fNBars] summary: position from the amplitudes
  Double_t* Y_pred = nullptr;  //[fNBars] predicted position, never filled
  Double_t* Y_dev = nullptr;   //[fNBars] its deviation, never filled
  Double_t* fAngle = nullptr;  //[fNBars] angle of the bar hit from the origin (deg)

  TVector3 fXax;                    // axis used by BuildAllBars; (0,0,0), set nowhere else
  Int_t fEventCount = 0;            // how many event processed
  Int_t fErrorReferenceChCount = 0; // reference readings without exactly one hit
  Double_t fErrorReferenceChRateWarningThreshold =
    1.0;                            // error rate above which problems are reported
  Bool_t fTooManyErrRefCh = kFALSE; // rate above threshold after 2000 events

  Int_t fNRefMapped = 0;                // reference channels of the detector map
  Int_t fNBarsMapped = 0;               // bars of the detector map (channels per TDC/ADC side)
  std::vector<Int_t> fSortOrder;        //! per-event scratch of the pool sorting
  std::vector<TOxScintPMT*> fRightPMTs; //! per-event scratch of BuildCompleteBars, not owned

private:
  // clears the planes' events when it cannot decode them itself
  friend class TOxTriggerPlane;

  struct MapCounts;
  void CreatePools();
  void AllocateBarArrays(Int_t n);
  Bool_t ReadDataLine(FILE* file, std::string& line, const char* header);
  /// Reports a value no detector can have (reason), naming section, file and line.
  Int_t Impossible(FILE* file, const TString& header, const TString& line, const TString& reason);
  /// Rewinds and finds [key.section] (lower-cased into header); reports a missing one.
  Bool_t FindPlaneSection(FILE* file, const TString& key, const char* section, TString& header);
  Int_t ReadTdcMap(FILE* file, const TString& key, MapCounts& counts);
  Int_t ReadThreshold(FILE* file, const TString& key);
  Int_t ReadAdcMap(FILE* file, const TString& key, MapCounts& counts);
  /// nRef >= 0: the reference channels a refindex may name.
  Int_t ReadMapBlock(FILE* file, const TString& header, Int_t nfields, Int_t errorNumber,
                     Bool_t reference, Int_t nRef, Int_t& nextLogical, Int_t& nchan);
  Int_t AppendMapModule(Int_t crate, Int_t slot, Int_t lo, Int_t hi, Int_t first, Int_t model,
                        Int_t refindex);
  /// GetTable for n values per entry; the range line (without its newline)
  /// into rangeLine when given.
  Int_t ReadTable(FILE* file, const TString& tag, Double_t* value, Int_t maxval, Int_t* first,
                  Int_t* last, Int_t valuesPerEntry, TString* rangeLine);
  Int_t ApplyTable(FILE* file, const TString& name, const TString& header, const TString& rangeLine,
                   const Double_t* values, Int_t first, Int_t last, Int_t nLeft, Int_t nRight);
  Int_t ReadCalibration(FILE* file, const TString& key, Int_t nRef, Int_t nBars);
  Int_t ReadReferenceCalibration(FILE* file, const TString& header, Int_t nRef);
  Int_t ReadBarCalibration(FILE* file, const TString& header, Int_t nBars);
  Int_t ReadOptionalTables(FILE* file, const TString& key, Int_t nLeft, Int_t nRight);
  /// Records of the pools while an event is decoded.
  struct DecodeCounts {
    Int_t bars = 0, refHits = 0;          // bar records, reference hits
    Int_t lt = 0, rt = 0, la = 0, ra = 0; // raw hits so far
  };
  void DecodeChannel(const TOxEvData& evdata, const TOxDetMap::Module& module, Bool_t isAdc,
                     UInt_t chan, Int_t nhits, DecodeCounts& counts);
  Double_t ReferenceOffset(const TOxDetMap::Module& module, const TOxScintPMT* pmt, UInt_t raw,
                           Int_t nrefHits);
  void FillBarArrays();
  void IndexHits(TClonesArray* pool, Int_t* index);
  Bool_t InTimeWindow(const TOxTdcHit* hit, const TOxScintPMT* pmt) const;
  Int_t AddPartialHit(TOxScintBar* bar, Int_t l, const TOxTdcHit* lt, const TOxTdcHit* rt,
                      const TOxAdcHit* la, const TOxAdcHit* ra);

  ClassDefOverride(TOxScintPlane, 4) // Describes scintillator plane
};

#endif
