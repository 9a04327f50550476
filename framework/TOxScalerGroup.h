#ifndef Ox_TOxScalerGroup_h
#define Ox_TOxScalerGroup_h

/// A group of scaler counters read out together (the scalers of one arm):
/// at each scaler read of the data stream the analyzer hands it the event,
/// and it keeps the counts of its bank (cumulative since the run start).
/// Counter names come from its database.  Listed in gOxScalers, which the
/// replay scripts fill; whoever deletes the list's objects owns it.

#include "TOxAnalysisObject.h"

#include <string>
#include <vector>

class TOxEvData;

class TOxScalerGroup : public TOxAnalysisObject {
public:
  explicit TOxScalerGroup(const char* name, const char* description = "");
  TOxScalerGroup() = default;
  virtual ~TOxScalerGroup() = default;

  /// Reads "<prefix>crate" (the bank of the scaler record) and
  /// "<prefix>counters" (counter names, in bank order).
  Int_t ReadDatabase(const TDatime& date) override;
  /// Takes this group's counts from a scaler read; -1 when the event is not
  /// a scaler read, else the number of counters read.  A bank shorter than
  /// the counter list is reported once per run and leaves the missing
  /// counters unchanged.
  virtual Int_t LoadScalers(const TOxEvData& evdata);
  /// Forgets the counts (a new run starts).
  void Clear(Option_t* opt = "") override;

  Int_t GetNcounters() const { return Int_t(fNames.size()); }
  /// Index of a counter by name, -1 when the group has none of that name.
  Int_t GetIndex(const char* counter) const;
  const char* GetCounterName(Int_t index) const;
  /// Count of the latest read, 0 for an unknown counter or before any read.
  ULong64_t GetCount(Int_t index) const;
  ULong64_t GetCount(const char* counter) const { return GetCount(GetIndex(counter)); }
  /// Scaler reads taken since the run start.
  Int_t GetNreads() const { return fNreads; }

protected:
  Int_t fCrate = -1;               // bank of the scaler record
  std::vector<std::string> fNames; // counter names in bank order
  std::vector<ULong64_t> fCounts;  // latest counts
  Int_t fNreads = 0;               // scaler reads since the run start
  Bool_t fWarnedShort = kFALSE;    // a short bank was reported

  ClassDefOverride(TOxScalerGroup, 1)
};

#endif
