#ifndef Ox_TOxRun_h
#define Ox_TOxRun_h

/// A run read from one raw-data file (one segment).  Copies share the run
/// number, date and event range but open their own file; the reader is
/// owned.

#include "TOxRunBase.h"
#include "TString.h"

#include <memory>

class TOxRawReader;

class TOxRun : public TOxRunBase {
public:
  explicit TOxRun(const char* filename = "", const char* description = "");
  TOxRun(const TOxRun& rhs);
  TOxRun& operator=(const TOxRun& rhs);
  virtual ~TOxRun();

  /// Opens the data file and reads its run-start record.  A file without a
  /// readable one is analysed, with a warning, with the run number and date
  /// this run already has (from an earlier segment), else with the number
  /// the caller set (SetNumber) or, failing that, the one in the file name
  /// ("..._<run>.dat.<seg>").  A run-start record naming another run than
  /// the one expected is refused, and so is a file without a single
  /// readable record (empty, or garbage).
  /// At the end of the file a missing or damaged run-end record is reported
  /// once; damaged run-start and run-end records are not counted as skipped
  /// events, and an I/O error is a fatal read.  A later run-start record
  /// naming another run (a file of another run appended) ends the segment
  /// with a fatal read; one naming this run again is passed over.
  Int_t Init() override;
  Int_t ReadEvent() override;
  const UInt_t* GetEvBuffer() const override;
  UInt_t GetEvBufferLength() const override;
  Int_t Close() override;
  const char* GetLocation() const override;

  const char* GetDataFile() const { return fDataFile.Data(); }
  /// Uses another file (the next segment); closes the current one.
  void SetDataFile(const char* filename);
  /// Closes the file after the analyzer is done with it.
  Int_t AfterProcessing();

private:
  void RefuseForeignRunStart();

  TString fDataFile;                     // raw-data file name
  std::unique_ptr<TOxRawReader> fReader; //! open reader, null when closed
  Bool_t fPending = kFALSE;              //! an event was read ahead by Init
  Bool_t fReaderDone = kFALSE;           //! the end of the file was reached
  Bool_t fRunEndDamaged = kFALSE;        //! a damaged run-end record was skipped
  Bool_t fForeignRunStart = kFALSE;      //! a run start of another run ended the segment
  mutable TString fLocation;             //! text returned by GetLocation

  ClassDefOverride(TOxRun, 1)
};

#endif
