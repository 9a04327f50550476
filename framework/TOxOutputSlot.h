#ifndef Ox_TOxOutputSlot_h
#define Ox_TOxOutputSlot_h

/// One variable the output writes, with the buffers its branches read.
/// Owned by TOxOutput (at a stable address, since the branches hold it);
/// filled each event by the output's copy plan.  The numbers, counts and
/// totals of all slots lie side by side in blocks of the output, so that an
/// event touches a few cache lines for them rather than one per variable.

#include "TString.h"

#include <algorithm>
#include <vector>

class TBranch;
class TOxVar;

struct TOxOutputSlot {
  TString fName;
  Bool_t fIsArray = kFALSE;
  TOxVar* fVar = nullptr;        // not owned; null once removed, looked up again after removals
  Double_t* fValue = nullptr;    // scalar buffer, in the output's block, not owned
  Int_t* fCount = nullptr;       // array length buffer, in the output's block, not owned
  Long64_t* fNWritten = nullptr; // array values written so far, in the output's block, not owned
  std::vector<Double_t> fArray;  // array buffer, grows with the longest event
  TBranch* fBranch = nullptr;    // the value branch, not owned

  /// Room for `n` array values; moves the branch to the new buffer when it
  /// grows.  Returns the buffer.
  Double_t* Reserve(Int_t n);
};

#endif
