#include "TOxRun.h"

#include "TOxRawReader.h"

#include "TError.h"
#include "TSystem.h"

#include <cstdlib>
#include <regex>

ClassImp(TOxRun);

TOxRun::TOxRun(const char* filename, const char* description)
  : TOxRunBase(description), fDataFile(filename)
{
  SetName(filename);
}

TOxRun::TOxRun(const TOxRun& rhs) : TOxRunBase(rhs), fDataFile(rhs.fDataFile)
{
  // The reader is not copied: the copy needs its own Init before it can read.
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

// The run number a segment's file name carries ("<prefix>_<run>.dat[.<seg>]"),
// 0 when it carries none.
static Int_t RunNumberFromFileName(const TString& path)
{
  // "abc_123.dat.2" gives 123. At most nine digits are accepted, so the value fits an Int_t.
  static const std::regex pattern("_([0-9]{1,9})\\.dat(\\.[0-9]+)?$");
  // The match points into the searched text, so base has to stay alive until the number is taken
  // out.
  std::cmatch match;
  const TString base = gSystem->BaseName(path);
  if (!std::regex_search(base.Data(), match, pattern))
    return 0;
  return std::atoi(match[1].str().c_str());
}

Int_t TOxRun::Init()
{
  Close();
  fRunEndDamaged = kFALSE;
  fReader = std::make_unique<TOxRawReader>();
  if (!fReader->Open(fDataFile.Data())) {
    fReader.reset();
    return -1;
  }
  // The run number this segment must carry: the one of an earlier segment,
  // else one the caller set.
  const Int_t expected = fIsInit || fNumber > 0 ? fNumber : 0;
  // read up to the run-start record; an event before it is kept for ReadEvent
  for (;;) {
    TOxRawReader::EResult r = fReader->ReadNext();
    if (r == TOxRawReader::kRunStart) {
      const Int_t number = static_cast<Int_t>(fReader->GetRunNumber());
      if (expected && number != expected) {
        ::Error("TOxRun::Init",
                "%s: the run-start record names run %d, not run %d; segment "
                "refused.",
                fDataFile.Data(), number, expected);
        Close();
        return -1;
      }
      fNumber = number;
      fDate.Set(fReader->GetRunDate());
      fIsInit = kTRUE;
      return 0;
    }
    if (r == TOxRawReader::kEOF && fReader->HasReadError()) {
      ::Error("TOxRun::Init", "%s: cannot be read.", fDataFile.Data());
      Close();
      return -1;
    }
    if (r == TOxRawReader::kEOF && !fReader->HasRunEnd()) {
      // empty, or nothing but damaged records: whatever this segment held
      // is lost, which must not pass for a segment without events
      ::Error("TOxRun::Init",
              "%s: no readable record (empty or damaged file); segment not "
              "analysed.",
              fDataFile.Data());
      Close();
      return -1;
    }
    const Bool_t record = r == TOxRawReader::kEvent || r == TOxRawReader::kScaler;
    if (record || r == TOxRawReader::kEOF || r == TOxRawReader::kRunEnd) {
      if (fIsInit) {
        ::Warning("TOxRun::Init", "%s: no run-start record; using run %d of %s.", fDataFile.Data(),
                  fNumber, fDate.AsString());
      } else {
        const Int_t fromName = RunNumberFromFileName(fDataFile);
        const Int_t number = fNumber > 0 ? fNumber : fromName;
        if (number <= 0) {
          ::Error("TOxRun::Init",
                  "%s: no readable run-start record before the first event and "
                  "no run number given; run number and date unknown.",
                  fDataFile.Data());
          Close();
          return -1;
        }
        ::Warning("TOxRun::Init",
                  "%s: no readable run-start record; using run %d (%s) and "
                  "date %s.",
                  fDataFile.Data(), number, fNumber > 0 ? "as given" : "from the file name",
                  fDate.AsString());
        fNumber = number;
        fIsInit = kTRUE;
      }
      fPending = record;
      return 0;
    }
    // damaged records before the run start were reported; go on
  }
}

// Two files of different runs put one after the other read like one segment
// whose second run start names the other run: what follows it is not this
// run's, so nothing after it is read.
void TOxRun::RefuseForeignRunStart()
{
  fForeignRunStart = kTRUE;
  const TString after = fReader->GetNumEvents() > 0
                          ? TString::Format("after event %u", fReader->GetLastEventNumber())
                          : TString("before the first event");
  ::Error("TOxRun::ReadEvent",
          "%s, byte offset %llu (%s): a run-start record names run %u, not "
          "run %d; the segment ends here, the rest is refused.",
          fDataFile.Data(), static_cast<unsigned long long>(fReader->GetRecordOffset()),
          after.Data(), fReader->GetRunNumber(), fNumber);
}

Int_t TOxRun::ReadEvent()
{
  if (fForeignRunStart)
    return kReadFatal;
  if (!fReader || fReaderDone)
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
      if (fReader->HasReadError())
        return kReadFatal;
      if (!fReader->HasRunEnd())
        ::Warning("TOxRun::ReadEvent", "%s: %s; the segment may be incomplete.", fDataFile.Data(),
                  fRunEndDamaged ? "the run-end record is damaged" : "no run-end record");
      fReaderDone = kTRUE;
      return kReadEnd;
    case TOxRawReader::kCorrupt:
    case TOxRawReader::kTruncated:
      // a damaged run-start or run-end record is no lost event
      if (fReader->GetDamagedKind() == OxRaw::kRunEndRecord)
        fRunEndDamaged = kTRUE;
      else if (fReader->GetDamagedKind() != OxRaw::kRunStartRecord)
        return kReadSkip;
      break;
    case TOxRawReader::kRunStart:
      if (static_cast<Int_t>(fReader->GetRunNumber()) != fNumber) {
        RefuseForeignRunStart();
        return kReadFatal;
      }
      break; // the same run named again: no event here
    case TOxRawReader::kRunEnd:
      break; // no event here: the next record
    }
  }
}

const UInt_t* TOxRun::GetEvBuffer() const
{
  // Points into the reader's window: valid until the next ReadEvent or Close, and null when there
  // is no current record.
  return fReader ? reinterpret_cast<const UInt_t*>(fReader->GetRecord()) : nullptr;
}

UInt_t TOxRun::GetEvBufferLength() const
{
  return fReader ? static_cast<UInt_t>(fReader->GetRecordLength()) : 0;
}

Int_t TOxRun::Close()
{
  fReader.reset();
  fReaderDone = kFALSE;
  fPending = kFALSE;
  fForeignRunStart = kFALSE;
  return 0;
}

Int_t TOxRun::AfterProcessing()
{
  return Close();
}

const char* TOxRun::GetLocation() const
{
  const UInt_t* record = GetEvBuffer();
  if (record && OxRaw::HasBanks(OxRaw::TagKind(record[OxRaw::kTagPos])))
    fLocation.Form("%s, event %u", fDataFile.Data(), fReader->GetEventNumber());
  else if (fReader && fReader->GetNumEvents() > 0)
    fLocation.Form("%s, after event %u", fDataFile.Data(), fReader->GetLastEventNumber());
  else
    fLocation.Form("%s, event 0", fDataFile.Data());
  return fLocation.Data();
}
