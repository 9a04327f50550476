#include "TOxRun.h"

#include "TOxRawReader.h"

#include "TError.h"

ClassImp(TOxRun);

TOxRun::TOxRun(const char* filename, const char* description)
  : TOxRunBase(description), fDataFile(filename)
{
  SetName(filename);
}

TOxRun::TOxRun(const TOxRun& rhs) : TOxRunBase(rhs), fDataFile(rhs.fDataFile)
{
  fIsInit = rhs.fIsInit; // a copy for the next segment keeps the run's number and date
}

TOxRun& TOxRun::operator=(const TOxRun& rhs)
{
  if (this != &rhs) {
    Close();
    TOxRunBase::operator=(rhs);
    fDataFile = rhs.fDataFile;
    fIsInit = rhs.fIsInit;
  }
  return *this;
}

TOxRun::~TOxRun()
{
  Close();
}

void TOxRun::SetDataFile(const char* filename)
{
  Close();
  fDataFile = filename;
  SetName(filename);
}

Int_t TOxRun::Init()
{
  Close();
  fReader = std::make_unique<TOxRawReader>();
  if (!fReader->Open(fDataFile.Data())) {
    fReader.reset();
    return -1;
  }
  // read up to the run-start record; an event before it is kept for ReadEvent
  for (;;) {
    TOxRawReader::EResult r = fReader->ReadNext();
    if (r == TOxRawReader::kRunStart) {
      fNumber = static_cast<Int_t>(fReader->GetRunNumber());
      fDate.Set(fReader->GetRunDate());
      fIsInit = kTRUE;
      return 0;
    }
    const Bool_t record = r == TOxRawReader::kEvent || r == TOxRawReader::kScaler;
    if (record || r == TOxRawReader::kEOF || r == TOxRawReader::kRunEnd) {
      if (!fIsInit) {
        ::Error("TOxRun::Init", "%s: no run-start record before the first event; run number and "
                "date unknown.", fDataFile.Data());
        Close();
        return -1;
      }
      ::Warning("TOxRun::Init", "%s: no run-start record; using run %d of %s.", fDataFile.Data(),
                fNumber, fDate.AsString());
      fPending = record;
      return 0;
    }
    // damaged records before the run start were reported; go on
  }
}

Int_t TOxRun::ReadEvent()
{
  if (!fReader)
    return kReadEnd;
  if (fPending) {
    fPending = kFALSE;
    return kReadOK;
  }
  for (;;) {
    switch (fReader->ReadNext()) {
    case TOxRawReader::kEvent:
    case TOxRawReader::kScaler:
      return kReadOK;
    case TOxRawReader::kEOF:
      return kReadEnd;
    case TOxRawReader::kCorrupt:
    case TOxRawReader::kTruncated:
      return kReadSkip;
    case TOxRawReader::kRunStart:
    case TOxRawReader::kRunEnd:
      break; // no event here: the next record
    }
  }
}

const UInt_t* TOxRun::GetEvBuffer() const
{
  return fReader ? reinterpret_cast<const UInt_t*>(fReader->GetRecord()) : nullptr;
}

UInt_t TOxRun::GetEvBufferLength() const
{
  return fReader ? static_cast<UInt_t>(fReader->GetRecordLength()) : 0;
}

Int_t TOxRun::Close()
{
  fReader.reset();
  fPending = kFALSE;
  return 0;
}

Int_t TOxRun::AfterProcessing()
{
  return Close();
}

const char* TOxRun::GetLocation() const
{
  fLocation.Form("%s, event %u", fDataFile.Data(),
                 fReader ? static_cast<UInt_t>(fReader->GetEventNumber()) : 0u);
  return fLocation.Data();
}
