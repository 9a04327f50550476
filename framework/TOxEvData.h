#ifndef Ox_TOxEvData_h
#define Ox_TOxEvData_h

/// One raw event as the detectors see it: event type and number, the event
/// buffer, the words of each read-out controller (crate) and, per crate,
/// slot and channel, the hit values decoded from the channel words.  Owned
/// by the event loop (TOxRun fills it with LoadEvent); detectors read it
/// through the const accessors only.
///
/// Every accessor accepts any index: a crate outside 0..31, a slot outside
/// 0..26, a channel outside 0..127, a hit or word beyond the event answers
/// "nothing" (0 hits, value 0, -1 for GetNextChan) and never reads outside
/// the event.  Decoding keeps sparse per-module lists and resets only what
/// the previous event touched; buffers keep their capacity, so a steady
/// event loop allocates nothing.

#include "TObject.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "TOxRawFormat.h"

class TOxEvData : public TObject {
public:
  TOxEvData();
  virtual ~TOxEvData();

  /// Forgets the event; the run number stays.
  void Clear(Option_t* opt = "") override;

  /// Decodes one event record of nwords words, length word included
  /// (format in doc/rawdata.md).  Returns 0, or a negative code (ErrorText)
  /// after which the object holds an empty event; GetLoadError() then tells
  /// the word at fault.  The caller reports the failure with its file.
  Int_t LoadEvent(const UInt_t* buffer, size_t nwords);
  static const char* ErrorText(Int_t code);
  const char* GetLoadError() const { return fLoadError.c_str(); }

  void SetRunNum(Int_t run) { fRunNum = run; }

  // event header
  Int_t GetRunNum() const { return fRunNum; }
  Int_t GetEvType() const { return fEvType; }
  Int_t GetEvNum() const { return fEvNum; }
  /// Words in the event buffer, the record's length word included.
  Int_t GetEvLength() const { return Int_t(fBuffer.size()); }
  /// Event types 1 to 14 are physics triggers (a scaler read never is one).
  Bool_t IsPhysicsTrigger() const { return !fIsScaler && fEvType >= 1 && fEvType <= 14; }
  /// A scaler read: its banks hold 32-bit counts, read with GetRawData
  /// (crate, i); no hits are decoded from them.
  Bool_t IsScalerEvent() const { return fIsScaler; }

  // raw words
  /// Word i of the event buffer (word 0 is the record's length word).
  UInt_t GetRawData(Int_t i) const;
  /// Data words of the crate's bank (after its length and crate words).
  Int_t GetRocLength(Int_t crate) const;
  /// Word i counted from the first data word of the crate's bank; i may
  /// reach past the bank into later words of the event (0 past the event).
  UInt_t GetRawData(Int_t crate, Int_t i) const;
  /// True when GetRawData(crate, i) names a word inside the event.
  Bool_t HasRawData(Int_t crate, Int_t i) const;

  // decoded hits
  Int_t GetNumHits(Int_t crate, Int_t slot, Int_t chan) const;
  /// Value of hit number hit (in read-out order) of the channel.
  UInt_t GetData(Int_t crate, Int_t slot, Int_t chan, Int_t hit) const;
  /// Number of channels of the module with at least one hit.
  Int_t GetNumChan(Int_t crate, Int_t slot) const;
  /// Channel number of the index-th channel with data, in the order the
  /// channels first appeared in the bank; -1 when index is out of range.
  Int_t GetNextChan(Int_t crate, Int_t slot, Int_t index) const;

private:
  /// Hit channels of one (crate, slot) in the current event.
  struct ModuleHits {
    struct Channel {
      UInt_t fNhits; // hits of the channel in this event
      UInt_t fFirst; // index of its first value in fHitValues
    };
    std::array<Channel, OxRaw::kNumChannels> fChan;  // indexed by channel
    std::array<UChar_t, OxRaw::kNumChannels> fOrder; // channels in order of appearance
    Int_t fNchan;                                    // entries used in fOrder
  };
  struct Roc {
    Int_t fOffset; // buffer index of the bank's first data word, -1: no bank
    Int_t fLength; // data words in the bank
  };
  static constexpr Int_t kNumModules = OxRaw::kNumCrates * OxRaw::kNumSlots;

  const ModuleHits* LookupModule(Int_t crate, Int_t slot) const;
  ModuleHits& UseModule(Int_t crate, Int_t slot);
  void ResetEvent();
  void ReadBanks();
  void CountHits(const Roc& roc, Int_t crate);
  void AssignValueSlots();
  void StoreHits(const Roc& roc, Int_t crate);

  Int_t fRunNum;                                 // run number of the run the event belongs to
  Int_t fEvType;                                 // raw event type, 0 when empty
  Int_t fEvNum;                                  // event number from the record
  Bool_t fIsScaler;                              // the record is a scaler read
  std::vector<UInt_t> fBuffer;                   //! the event record's words
  std::array<Roc, OxRaw::kNumCrates> fRoc;       //! bank of each crate
  std::array<Short_t, kNumModules> fModuleIndex; //! index into fModules, -1: no hits
  std::vector<ModuleHits> fModules;              //! pool; the first fNmodules are in use
  std::vector<Short_t> fModuleKeys;              //! crate*kNumSlots+slot of each module in use
  Int_t fNmodules;                               //! modules in use
  std::vector<UInt_t> fHitValues;                //! values, grouped by channel
  std::string fLoadError;                        //! detail of the last failed LoadEvent

public:
  /// One module's hits in this event, looked up once for a detector that
  /// reads many channels of it: the answers of the crate and slot accessors
  /// above for that module.  Valid until the next LoadEvent or Clear.
  class ModuleView {
  public:
    Int_t GetNumHits(Int_t chan) const;
    UInt_t GetData(Int_t chan, Int_t hit) const;
    Int_t GetNumChan() const { return fHits ? fHits->fNchan : 0; }
    Int_t GetNextChan(Int_t index) const;

  private:
    friend class TOxEvData;
    ModuleView(const ModuleHits* hits, const UInt_t* values) : fHits(hits), fValues(values) {}
    const ModuleHits* fHits; // the module's channels, null when it has no hit
    const UInt_t* fValues;   // the event's hit values
  };
  ModuleView GetModule(Int_t crate, Int_t slot) const
  {
    return ModuleView(LookupModule(crate, slot), fHitValues.data());
  }

  ClassDefOverride(TOxEvData, 1) // Raw event: crates, slots, channels and hits
};

// The hit accessors are inline: detectors call them for every channel.

inline const TOxEvData::ModuleHits* TOxEvData::LookupModule(Int_t crate, Int_t slot) const
{
  if (crate < 0 || crate >= OxRaw::kNumCrates || slot < 0 || slot >= OxRaw::kNumSlots)
    return nullptr;
  Short_t index = fModuleIndex[crate * OxRaw::kNumSlots + slot];
  return index < 0 ? nullptr : &fModules[index];
}

inline Int_t TOxEvData::ModuleView::GetNumHits(Int_t chan) const
{
  if (!fHits || chan < 0 || chan >= OxRaw::kNumChannels)
    return 0;
  return Int_t(fHits->fChan[chan].fNhits);
}

inline UInt_t TOxEvData::ModuleView::GetData(Int_t chan, Int_t hit) const
{
  if (!fHits || chan < 0 || chan >= OxRaw::kNumChannels || hit < 0 ||
      UInt_t(hit) >= fHits->fChan[chan].fNhits)
    return 0;
  return fValues[fHits->fChan[chan].fFirst + UInt_t(hit)];
}

inline Int_t TOxEvData::ModuleView::GetNextChan(Int_t index) const
{
  if (!fHits || index < 0 || index >= fHits->fNchan)
    return -1;
  return fHits->fOrder[index];
}

inline Int_t TOxEvData::GetNumHits(Int_t crate, Int_t slot, Int_t chan) const
{
  return GetModule(crate, slot).GetNumHits(chan);
}

inline UInt_t TOxEvData::GetData(Int_t crate, Int_t slot, Int_t chan, Int_t hit) const
{
  return GetModule(crate, slot).GetData(chan, hit);
}

inline Int_t TOxEvData::GetNumChan(Int_t crate, Int_t slot) const
{
  return GetModule(crate, slot).GetNumChan();
}

inline Int_t TOxEvData::GetNextChan(Int_t crate, Int_t slot, Int_t index) const
{
  return GetModule(crate, slot).GetNextChan(index);
}

#endif
