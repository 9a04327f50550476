#ifndef CV_CVNormAna_h
#define CV_CVNormAna_h

/// The normalisation analysis of a run: per trigger type, the live time of
/// the data acquisition, accepted triggers (physics events of that event
/// type in the data stream) over raw triggers (counted by the trigger
/// scalers "t1", "t2", ... of a scaler group), taken at scaler reads so that
/// both count the same stretch of the run.  At the end of the run it writes
/// the live-time file.  Listed in gOxPhysics by the replay scripts; the list
/// owns it.

#include "TOxPhysicsModule.h"
#include "TString.h"

#include <vector>

class TOxScalerGroup;

class CVNormAna : public TOxPhysicsModule {
public:
  /// liveTimeFile: the file written at the end of the run; ntriggers: the
  /// trigger types 1..ntriggers followed.
  CVNormAna(const char* name, const char* description, const char* liveTimeFile, Int_t ntriggers);
  CVNormAna() = default;
  virtual ~CVNormAna() = default;

  /// Sizes the per-trigger tables and forgets all counts.
  void Prepare();
  /// Checkpoints: list[0] = n, then n event counts; the live times at the
  /// first scaler read after each count of analysed events are written as
  /// well.  The list is copied; null clears the checkpoints.
  void SetIntList(const Int_t* list);
  /// The live-time file, once the run is known.
  void SetLiveTimeFile(const char* name) { fLiveTimeFile = name; }
  const char* GetLiveTimeFile() const { return fLiveTimeFile.Data(); }

  /// Finds the scaler group "<prefix>scalers" names.
  Int_t ReadDatabase(const TDatime& date) override;
  /// A new run starts with no counts.
  Int_t Begin(TOxRunBase* run = nullptr) override;
  Int_t Process(const TOxEvData& evdata) override;
  /// Takes a scaler read that came after the last event and writes the file.
  Int_t End(TOxRunBase* run = nullptr) override;

  Int_t GetNtriggers() const { return fNtriggers; }
  /// Live time of trigger type (1..n) at the latest scaler read; -1 when
  /// the scalers counted no trigger of that type.
  Double_t GetLiveTime(Int_t trigger) const;
  ULong64_t GetAccepted(Int_t trigger) const;
  ULong64_t GetRaw(Int_t trigger) const;

protected:
  /// Takes the scaler group's latest read when it is new.
  void TakeScalerRead();
  Int_t WriteLiveTimeFile(const TOxRunBase* run) const;

  TString fLiveTimeFile;                  // written at the end of the run
  Int_t fNtriggers = 0;                   // trigger types 1..fNtriggers
  std::vector<Int_t> fCheckpoints;        // event counts, ascending order of the list
  TString fScalerName;                    // scaler group's name (database)
  TOxScalerGroup* fScalers = nullptr;     //! found at Init, not owned
  std::vector<Int_t> fCounterIndex;       //! per trigger its counter in the group, -1 none
  std::vector<ULong64_t> fAccepted;       // physics events per trigger type so far
  std::vector<ULong64_t> fAcceptedAtRead; // the same at the latest scaler read
  std::vector<ULong64_t> fRawAtRead;      // raw triggers at the latest scaler read
  ULong64_t fEvents = 0;                  // physics events analysed
  ULong64_t fEventsAtRead = 0;            // the same at the latest scaler read
  Int_t fNreadsSeen = 0;                  // scaler reads taken
  /// per checkpoint reached: events, then per trigger accepted and raw
  std::vector<std::vector<ULong64_t>> fCheckpointRows;

  ClassDefOverride(CVNormAna, 1)
};

#endif
