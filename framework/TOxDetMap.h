#ifndef Ox_TOxDetMap_h
#define Ox_TOxDetMap_h

/// Read-out map of one detector: the list of front-end modules (crate, slot,
/// channel range) that carry its channels, in logical-channel order.  Owned
/// by the detector it describes; the modules are owned by the map.
///
/// Module rows from the database are turned into a map by FillDetMap.  A row
/// is "crate slot lo hi" followed, in this order, by the optional fields the
/// flags ask for:
///   kFillLogicalChannel  first  logical channel of channel lo; without it
///                               the logical channels run on from 0 through
///                               the rows in order
///   kFillModel           model  module model number (sets TDC/ADC kind)
///   kFillRefChan         refchan reference channel of the module (-1 none)
///   kFillRefIndex        refindex index of the reference channel (-1 none)
/// With kReversible a row may give lo > hi: the module is stored with lo < hi
/// and its reversed flag set (logical channels rise as channels fall).
/// kFillTreeSearch (0x2000, the tree-search wire planes' value) stands for
/// kFillLogicalChannel | kFillRefChan | kReversible, i.e. the row layout
/// "crate slot lo hi first refchan".  See doc/database.md.

#include "TObject.h"

#include <memory>
#include <string>
#include <vector>

class TOxDetMap : public TObject {
public:
  /// One read-out module: a contiguous channel range of one crate and slot.
  struct Module {
    enum EKind { kUnknown = 0, kTDC, kADC };

    UInt_t crate = 0;        // crate number, 0..31
    UInt_t slot = 0;         // slot number, 0..26
    UInt_t lo = 0;           // first channel, lo <= hi always
    UInt_t hi = 0;           // last channel
    UInt_t first = 0;        // logical channel of lo (of hi when reversed)
    Int_t model = 0;         // module model number, 0 unknown
    Int_t refchan = -1;      // reference channel in this slot, -1 none
    Int_t refindex = -1;     // index of the reference channel, -1 none
    Double_t resolution = 0; // TDC resolution (s per count)
    Bool_t reverse = kFALSE; // logical channels run from hi down to lo
    EKind kind = kUnknown;   // digitiser kind

    Bool_t IsTDC() const { return kind == kTDC; }
    Bool_t IsADC() const { return kind == kADC; }
    void MakeTDC() { kind = kTDC; }
    void MakeADC() { kind = kADC; }
    /// Stores the model number; a model of the known TDC or ADC types also
    /// sets the kind, any other number leaves the kind as it is.
    void SetModel(Int_t m);
    void SetResolution(Double_t res) { resolution = res; }
    UInt_t GetNchan() const { return hi - lo + 1; }
    Bool_t IsReversed() const { return reverse; }
    void SetReverse(Bool_t rev) { reverse = rev; }
    Bool_t Contains(UInt_t cr, UInt_t sl, UInt_t chan) const
    {
      return cr == crate && sl == slot && chan >= lo && chan <= hi;
    }
  };

  /// Bits of FillDetMap's flags (layout in the class comment).
  enum EFillFlags : UInt_t {
    kFillLogicalChannel = 0x01,
    kFillModel = 0x02,
    kFillRefChan = 0x04,
    kFillRefIndex = 0x08,
    kReversible = 0x10,
    kFillTreeSearch = 0x2000 // = kFillLogicalChannel | kFillRefChan | kReversible
  };

  static constexpr Int_t kMaxCrate = 31;
  static constexpr Int_t kMaxSlot = 26;
  static constexpr UInt_t kMaxModules = 65535;

  TOxDetMap() = default;
  ~TOxDetMap() override = default;

  void Clear(Option_t* opt = "") override;
  UInt_t GetSize() const { return static_cast<UInt_t>(fModules.size()); }
  /// Module i, null when i is out of range.  Module addresses stay valid
  /// while modules are appended; Clear and FillDetMap invalidate them.
  Module* GetModule(UInt_t i) const;
  /// Appends a module; returns the module count, or -1 after an error when
  /// the module is refused (crate outside 0..31, slot outside 0..26, a
  /// negative channel, lo > hi, or the map already holds 65535 modules).
  Int_t AppendModule(Int_t crate, Int_t slot, Int_t lo, Int_t hi, Int_t first = 0, Int_t model = 0,
                     Int_t refindex = -1, Int_t refchan = -1);
  /// The first module holding (crate, slot, chan), null when there is none.
  Module* Find(UInt_t crate, UInt_t slot, UInt_t chan) const;
  /// Sum of the channel counts of all modules.
  UInt_t GetTotNumChan() const;
  /// Replaces the map by the module rows in values (layout given by flags).
  /// Returns the number of modules, or -1 after an error located at here
  /// naming the offending row (counted from 1); the map is then unchanged.
  Int_t FillDetMap(const std::vector<Int_t>& values, UInt_t flags, const char* here);

  void Print(Option_t* opt = "") const override;

private:
  static std::unique_ptr<Module> ModuleFromRow(const Int_t* row, UInt_t flags, UInt_t next_first,
                                               std::string& problem);

  std::vector<std::unique_ptr<Module>> fModules; //! modules in logical-channel order, owned

  ClassDefOverride(TOxDetMap, 1) // Detector read-out map
};

#endif
