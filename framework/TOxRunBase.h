#ifndef Ox_TOxRunBase_h
#define Ox_TOxRunBase_h

/// One run's raw-data source as the analyzer sees it: run number and date,
/// the range of events to analyse, and the events one by one.

#include "TNamed.h"
#include "TDatime.h"

class TOxRunBase : public TNamed {
public:
  enum EReadStatus { kReadOK = 0, kReadEnd = 1, kReadSkip = 2, kReadFatal = 3 };

  explicit TOxRunBase(const char* description = "");
  TOxRunBase(const TOxRunBase& rhs);
  TOxRunBase& operator=(const TOxRunBase& rhs);
  virtual ~TOxRunBase();

  /// Opens the source and reads the run number and date; 0 on success.
  virtual Int_t Init() = 0;
  /// Reads the next event: kReadOK with an event in the buffer, kReadSkip
  /// for a record that is not an event or could not be read (reported),
  /// kReadEnd at the end of the data, kReadFatal when the rest of the data
  /// cannot be read or is not this run's (reported; the run stops).
  virtual Int_t ReadEvent() = 0;
  virtual const UInt_t* GetEvBuffer() const = 0;
  virtual UInt_t GetEvBufferLength() const = 0;
  virtual Int_t Close() = 0;
  /// Where the last problem happened (file, event) for messages.
  virtual const char* GetLocation() const = 0;

  Int_t GetNumber() const { return fNumber; }
  const TDatime& GetDate() const { return fDate; }
  void SetNumber(Int_t number) { fNumber = number; }
  void SetDate(const TDatime& date) { fDate = date; }
  UInt_t GetFirstEvent() const { return fFirstEvent; }
  UInt_t GetLastEvent() const { return fLastEvent; }
  /// Events are counted from 0 in the order of the data; the analyzer
  /// analyses those from the first up to, not including, the last.
  void SetFirstEvent(UInt_t n) { fFirstEvent = n; }
  void SetLastEvent(UInt_t n) { fLastEvent = n; }
  Bool_t IsInit() const { return fIsInit; }

protected:
  Int_t fNumber = 0;            // run number
  TDatime fDate;                // run start date
  UInt_t fFirstEvent = 0;       // first event to analyse
  UInt_t fLastEvent = kMaxUInt; // first event not to analyse
  Bool_t fIsInit = kFALSE;      // run number and date are known

  ClassDef(TOxRunBase, 1)
};

#endif
