#ifndef Corvane_CVDecData_h
#define Corvane_CVDecData_h

/// The decoder-data apparatus: decodes the miscellaneous words of each
/// event (synchronisation ADCs, coincidence and RF times, pulser TDCs,
/// trigger-bit TDCs, read-out-controller time stamps and event lengths)
/// from its channel map into published members, makes every further map
/// location a global variable, keeps histograms of the arms' drift-chamber
/// hit counts and per-wire efficiencies and of two event lengths.  At most
/// one instance exists; interpreted scripts create it and delete it.  It
/// owns its locations and histograms.

#include "TOxApparatus.h"

#include "TBits.h"

#include <vector>

class CVdataLoc;
class TH1F;
class TOxRunBase;

class CVDecData : public TOxApparatus {
public:
  CVDecData(const char* name = "D", const char* description = "");
  virtual ~CVDecData();

  void Clear(Option_t* opt = "") override;
  void Print(Option_t* opt = "") const override;
  Int_t End(TOxRunBase* r = nullptr) override;
  /// Reads the channel map valid for the date (no run database, database
  /// or DefineVariables step); a later call for another date only adds and
  /// updates locations.
  EStatus Init(const TDatime& run_time) override;
  Int_t Decode(const TOxEvData& evdata) override;
  Int_t Reconstruct() override { return 0; }

  /// Writes every histogram into the current ROOT directory.
  virtual void WriteHist();
  /// Registers (kDefine) or removes (kDelete) the location's values as the
  /// global variable prefix + location name.
  virtual CVdataLoc* DefineChannel(CVdataLoc* loc, EMode mode, const char* desc = "automatic");
  virtual void BookHist();

  void Reset(Option_t* opt = "");
  Int_t SetupDecData(const TDatime* runTime = nullptr, EMode mode = kDefine);
  Int_t DefaultMap();
  void TrigBits(UInt_t ibit, CVdataLoc* dataloc);
  /// One step of the drift-chamber efficiency monitor.
  void VdcEff();

  const std::vector<CVdataLoc*>& GetCrateLocations() const { return fCrateLoc; }
  const std::vector<CVdataLoc*>& GetWordLocations() const { return fWordLoc; }
  const std::vector<TH1F*>& GetHistograms() const { return hist; }
  static CVDecData* GetInstance() { return fgThis; }

  TBits bits;                      // trigger-bit pattern: bit n for the location "bit<n>"
  UInt_t evtypebits = 0;           // the pattern as a word, bits 1..31
  UInt_t evtype = 0;               // raw event type
  Double_t ctimel = 0, ctimer = 0; // coincidence time on the left and right arm (TDC)
  Double_t pulser1 = 0;            // pulser TDC
  UInt_t synchadc1 = 0, synchadc2 = 0, synchadc3 = 0, synchadc4 = 0, synchadc14 = 0;
  UInt_t timestamp = 0; // 100 kHz time stamp
  UInt_t timeroc1 = 0, timeroc2 = 0, timeroc3 = 0, timeroc4 = 0, timeroc14 = 0;
  Double_t rftime1 = 0, rftime2 = 0;   // RF time, two copies (TDC)
  Double_t edtpl = 0, edtpr = 0;       // EDTM pulser on the left and right arm (TDC)
  Double_t lenroc12 = 0, lenroc16 = 0; // event length of ROC 12 and 16 (words)

  static Int_t fgVdcEffFirst; // If >0, initialize VdcEff() on next call

protected:
  std::vector<CVdataLoc*> fCrateLoc; //! Raw Data locations by crate, slot, channel (owned)
  std::vector<CVdataLoc*> fWordLoc;  //! Raw Data locations relative to header word (owned)
  std::vector<TH1F*> hist;           //! the histograms, in booking order (owned)

  static CVDecData* fgThis; // Pointer to instance of this class

private:
  /// Reads one map line into a location (null for a line that holds
  /// none); lineno and file name its messages.
  CVdataLoc* ParseMapLine(const char* line, const char* file, Int_t lineno) const;
  void AddOrUpdate(CVdataLoc* loc, Bool_t reinit, EMode mode);
  void DeleteLocations(EMode mode);
  /// Settles what each location fills; run whenever the lists change.
  void ResolveTargets();

  /// What a location's first value fills at each event.
  struct Target {
    CVdataLoc* loc;
    UInt_t bit;   // n of a crate-list location named "bit<n>", else 0
    Int_t member; // row of the published member it fills, -1 for none
  };
  void Fill(const Target& target);
  std::vector<Target> fCrateTargets; //! crate-list ones with a bit or a member, in list order
  std::vector<Target> fWordTargets;  //! word-list ones with a member, in list order

  /// Refreshes the efficiency histograms from the monitor's counts.
  void FillEfficiencies();

  ClassDefOverride(CVDecData, 0)
};

#endif
