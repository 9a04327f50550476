#ifndef Corvane_CVdataLoc_h
#define Corvane_CVdataLoc_h

/// One raw-data location of the decoder-data apparatus and the values it
/// received in the current event: either crate, slot and channel (slot
/// type) or a header word searched for in one read-out controller's data
/// and the number of words to skip after it (header type).  Owned by
/// CVDecData, which lists it in its crate or word list.

#include "TNamed.h"

class CVdataLoc : public TNamed {
public:
  static constexpr Int_t MxHits = 16; // capacity of rdata

  /// Slot type.
  CVdataLoc(const char* name, Int_t crate, Int_t slot, Int_t chan);
  /// Header type.
  CVdataLoc(const char* name, Int_t crate, UInt_t header, Int_t ntoskip);

  void Clear(Option_t* = "") override
  {
    ndata = 0;
    loaded_once = kFALSE;
  }
  /// Appends the value while fewer than MxHits are held; marks the location
  /// loaded in either case.
  void Load(UInt_t data);
  UInt_t Get(Int_t i = 0) const { return (i >= 0 && i < ndata) ? UInt_t(rdata[i]) : 0; }
  Int_t NumHits() const { return ndata; }
  Bool_t DidLoad() const { return loaded_once; }
  Bool_t IsSlot() const { return search_choice == 0; }
  Bool_t ThisIs(const char* aname) const;
  void SetSlot(Int_t crate, Int_t slot, Int_t chan);
  void SetHeader(Int_t crate, UInt_t header, Int_t ntoskip);
  /// Subtracts the reference channel's first value from every value,
  /// folding differences beyond half the TDC range back toward zero.
  void SubRef(const CVdataLoc* refloc);

  /// Same kind and place (the name and the flags are not compared).
  Bool_t operator==(const CVdataLoc& other) const;
  Bool_t operator!=(const CVdataLoc& other) const { return !(*this == other); }

  Bool_t isRefCh = kFALSE;       // this is the reference channel
  Bool_t needsRefChSub = kFALSE; // the reference's first value is subtracted
  Int_t crate = 0;               // crate (read-out controller)
  Int_t slot = 0, chan = 0;      // 0 for a header type
  UInt_t header = 0;             // header word; 0 for a slot type
  Int_t ntoskip = 0;             // offset from the header to the data word; 0 for a slot type
  Int_t rdata[MxHits] = {};      // values of the current event, in the order found
  Int_t ndata = 0;               // values held, 0..MxHits
  Int_t search_choice = 0;       // 0 slot type, 1 header type
  Bool_t loaded_once = kFALSE;   // a value was offered this event

  /// Range of the folding in SubRef: a difference beyond half of it is
  /// moved toward zero by the whole of it.
  static constexpr Int_t kRefRange = 65526;
};

/// The value of a hexadecimal header text ("fadcb0b4", "0xFADCB0B4"):
/// characters that are not hexadecimal digits are skipped, only the last
/// eight digits count; 0 for a null text.
UInt_t header_str_to_base16(const char* hdr);

#endif
