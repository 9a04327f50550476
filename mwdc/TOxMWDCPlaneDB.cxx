// The database of a group-fit wire plane (TOxMWDCPlane::ReadDatabase): its
// detector map, its key lines, the choice of its converter and its wire
// offsets, read from the chamber's file; and the key-line readers that
// scripts may call on files of their own.

#include "TOxMWDCPlane.h"

#include "GroupFitSection.h"
#include "TOxVDC2DTableTTDConv.h"
#include "TOxVDCFuncTTDConv.h"
#include "TOxVDCLinearTTDConv.h"

#include "TOxDB.h"
#include "TOxDetMap.h"
#include "TOxVDCWire.h"

#include "TMath.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

using GroupFitDB::LineReader;

namespace {

/// Channels one detector-map line, and one plane, may name: beyond them a
/// typing error (99999999 for 99) would make a record per channel until
/// memory runs out.
constexpr Long64_t kMaxChannels = 65535;

/// What a key's value must be for the plane to work with it.
enum class Rule {
  kNotNaN,   // a limit: infinite is allowed, meaning none
  kFinite,   // any finite number
  kPositive, // finite and above 0
  kNonZero   // finite and not 0
};

Bool_t Obeys(Rule rule, Double_t v)
{
  switch (rule) {
  case Rule::kNotNaN:
    return !std::isnan(v);
  case Rule::kFinite:
    return std::isfinite(v);
  case Rule::kPositive:
    return std::isfinite(v) && v > 0;
  case Rule::kNonZero:
    return std::isfinite(v) && v != 0;
  }
  return kFALSE;
}

/// A required key line, the field it fills and what its value must be.
struct RequiredKey {
  const char* tag;
  Double_t* value;
  Rule rule;
  const char* why;       // why the plane cannot work with another value
  Int_t* line = nullptr; // where the key was read, when wanted
};

} // namespace

/// What the key lines give besides the plane's own fields.
struct TOxMWDCPlane::GeometryKeys {
  Double_t wireangle = 0;       // wire angle (deg)
  Bool_t haveC1 = kFALSE;       // drift.c1 given: the function converter
  Bool_t tablePresent = kFALSE; // a conv.tablename line was read
  TString table;                // its file name, empty when it has none
  Int_t velocityLine = 0;       // line of drift.v, for the velocity check
  TString file;                 // the database file, for messages
};

//---------------------------------------------------------------------------
// ReadDatabase

// Forgets everything a previous reading built, counts and pointers with
// the records they describe, so that nothing can reach freed storage.
void TOxMWDCPlane::ResetSetup()
{
  RemoveVariables();
  fHits.Clear();
  fRefHits.Clear();
  fWires.Delete();
  fRefCh.Delete();
  fNWires = fNRefCh = 0;
  delete[] fRawT;
  delete[] fCorT;
  delete[] fTcounter;
  delete[] fRefT;
  fRawT = fCorT = fRefT = nullptr;
  fTcounter = nullptr;
  fDetMap->Clear();
}

// The reader lives as long as this reading: what it met (the end of the
// file among the key lines, say) is forgotten with it.
Int_t TOxMWDCPlane::ReadDatabase(const TDatime& date)
{
  FILE* file = OpenFile(date);
  if (!file)
    return kFileError;
  LineReader reader(file);
  fReader = &reader;
  const Int_t status = ReadSections(reader);
  fReader = nullptr;
  std::fclose(file);
  return status;
}

Int_t TOxMWDCPlane::ReadSections(LineReader& reader)
{
  TString section = fPrefix;
  if (section.EndsWith("."))
    section.Chop();
  const TString mapHeader = "[" + section + ".cratemap]";
  if (!GroupFitDB::FindHeader(reader, mapHeader)) {
    Error(Here("ReadDatabase"), "Database entry \"%s\" not found!", mapHeader.Data());
    return kInitError;
  }
  ResetSetup();
  Int_t nref = 0, nwires = 0;
  if (ReadMapBlock(reader, kTRUE, 0, nref) != kOK)
    return kInitError;
  std::clog << GetName()
            << (nref > 0 ? " is using reference channels" : " not using reference channels")
            << std::endl;
  if (ReadMapBlock(reader, kFALSE, nref, nwires) != kOK)
    return kInitError;

  TString geomHeader = "[" + section + ".geom]";
  geomHeader.ToLower();
  if (!GroupFitDB::FindHeader(reader, geomHeader)) {
    Error(Here("ReadDatabase"), "Database entry \"%s\" not found!", geomHeader.Data());
    return kInitError;
  }
  GeometryKeys keys;
  keys.file = OxDB::GetFileName(reader.GetFile());
  Int_t status = ReadGeometryKeys(reader, keys);
  if (status == kOK)
    status = MakeConverter(keys);
  if (status != kOK)
    return status;
  SetWAngleDeg(keys.wireangle);
  fXWidth = fXMax - fXMin;
  fYWidth = fYMax - fYMin;

  TString offsetHeader = "[" + section + ".offsets]";
  offsetHeader.ToLower();
  if (!GroupFitDB::FindHeader(reader, offsetHeader)) {
    Error(Here("ReadDatabase"), "Database entry \"%s\" not found!", offsetHeader.Data());
    return kInitError;
  }
  std::vector<Float_t> offsets(nwires, 0.f);
  if (ReadOffsets(reader, offsets) != kOK)
    return kInitError;

  fNWires = nwires;
  fNRefCh = nref;
  MakeRecords(offsets.data());
  fOrigin.SetXYZ(0, 0, fZ);
  if (fMWDC)
    fOrigin += fMWDC->GetOrigin();
  fInitDone = kTRUE;
  return kOK;
}

//---------------------------------------------------------------------------
// Detector map

// One block of module lines, ended by a line whose crate is -1.  Logical
// channels run on from module to module, from the reference channels into
// the wires; a wire module's reference index must name one of the nref
// reference channels (or be negative: none).
Int_t TOxMWDCPlane::ReadMapBlock(LineReader& reader, Bool_t references, Int_t nref,
                                 Int_t& nchannels)
{
  const char* here = Here("ReadDatabase");
  auto append = [&](Int_t crate, Int_t slot, Int_t lo, Int_t hi, Int_t model, Int_t refindex) {
    const UInt_t n = fDetMap->GetSize();
    if (n >= TOxDetMap::kMaxModules) {
      Error(here, "Too many DetMap modules (maximum allowed - %d).", Int_t(TOxDetMap::kMaxModules));
      return kFALSE;
    }
    const TOxDetMap::Module* prev = n > 0 ? fDetMap->GetModule(n - 1) : nullptr;
    const Int_t first = prev ? Int_t(prev->first + prev->GetNchan()) : 0;
    if (fDetMap->AppendModule(crate, slot, lo, hi, first, model, refindex, -1) < 0) {
      Error(here, "Detector map %s refused.", reader.Where().Data());
      return kFALSE;
    }
    nchannels += hi - lo + 1;
    return kTRUE;
  };
  TString line;
  while (kTRUE) {
    if (!reader.Next(line)) {
      if (reader.IsTooLong())
        Error(here, "Error reading detector map line: %d is longer than %d characters (%s)",
              reader.GetLineNumber(), GroupFitDB::kMaxLineLength, reader.Where().Data());
      else
        Error(here,
              "The %s block of the detector map in %s ends with the file, without its "
              "closing line (crate -1).",
              references ? "reference-channel" : "wire", OxDB::GetFileName(reader.GetFile()));
      return kInitError;
    }
    Int_t crate, slot, lo, hi, model, refindex;
    if (std::sscanf(line.Data(), "%d%d%d%d%d%d", &crate, &slot, &lo, &hi, &model, &refindex) != 6) {
      TString shown = line;
      shown.Chop();
      Error(here, "Error reading detector map line: %s", shown.Data());
      Error(here, "(%s: a map line holds crate, slot, lo, hi, model, refindex)",
            reader.Where().Data());
      return kInitError;
    }
    if (crate == -1)
      return kOK;
    const Long64_t count = std::llabs(Long64_t(hi) - Long64_t(lo)) + 1;
    if (count > kMaxChannels || nchannels + count > kMaxChannels) {
      Error(here,
            "Detector map %s: channels %d to %d make the plane's %s more than %lld channels; "
            "refused.",
            reader.Where().Data(), lo, hi, references ? "reference channels" : "wires",
            kMaxChannels);
      return kInitError;
    }
    if (references && lo != hi) {
      Error(here, "A reference channel line must name one channel (lo = hi), not %d to %d (%s).",
            lo, hi, reader.Where().Data());
      return kInitError;
    }
    if (!references && refindex >= nref) {
      Error(here,
            "Detector map %s: reference index %d names no reference channel (the plane has "
            "%d); refused.",
            reader.Where().Data(), refindex, nref);
      return kInitError;
    }
    if (!references && hi < lo) {
      // one module per channel, so that wire numbers grow as channels fall
      for (Int_t chan = lo; chan >= hi; --chan)
        if (!append(crate, slot, chan, chan, model, refindex))
          return kInitError;
    } else if (!append(crate, slot, lo, hi, model, refindex)) {
      return kInitError;
    }
  }
}

//---------------------------------------------------------------------------
// Key lines: the readers scripts may call too

// Reads through the reading's own reader when the file is the one being
// read, else through a reader of this call alone.
Int_t TOxMWDCPlane::ReadKeyLine(FILE* file, const TString& tag, TString& rest, Bool_t optional,
                                const char* here, const char* mismatch)
{
  if (!file)
    return 3;
  std::unique_ptr<LineReader> own;
  LineReader* reader = fReader && fReader->GetFile() == file ? fReader : nullptr;
  if (!reader) {
    own = std::make_unique<LineReader>(file, kFALSE);
    reader = own.get();
  }
  if (reader->AtEnd())
    return 3; // this reading met the end of the file already
  if (optional)
    reader->Mark();
  TString line;
  if (!reader->Next(line)) {
    if (reader->IsTooLong()) {
      Error(Here(here),
            "Database file corrupted (%s is longer than %d characters; expected \"%s\")",
            reader->Where().Data(), GroupFitDB::kMaxLineLength, tag.Data());
      return 3;
    }
    Error(Here(here), "Unexpected end of database file (%s, looking for \"%s\")",
          OxDB::GetFileName(file), tag.Data());
    return 3;
  }
  if (line.BeginsWith(tag)) {
    rest = GroupFitDB::WithoutLineEnd(line(tag.Length(), line.Length()));
    return 0;
  }
  if (optional) {
    reader->Rewind();
    return 1;
  }
  Error(Here(here), mismatch, tag.Data());
  Error(Here(here), "(%s reads \"%s\")", reader->Where().Data(),
        GroupFitDB::WithoutLineEnd(line).Data());
  return 3;
}

Int_t TOxMWDCPlane::ParseNumber(const TString& tag, const TString& rest, Double_t* value,
                                const char* here)
{
  Double_t number;
  if (std::sscanf(rest.Data(), "%lf", &number) != 1) {
    Error(Here(here), "Database file corrupted (%s: no number after \"%s\")",
          fReader ? fReader->Where().Data() : "?", tag.Data());
    return 3;
  }
  if (value)
    *value = number;
  return 0;
}

Int_t TOxMWDCPlane::GetParameter(FILE* file, TString tag, Double_t* value)
{
  const char* here = "ReadDatabase::GetParameter";
  TString rest;
  const Int_t found =
    ReadKeyLine(file, tag, rest, kFALSE, here, "Database file corrupted (expected \"%s\")");
  return found != 0 ? 3 : ParseNumber(tag, rest, value, here);
}

Int_t TOxMWDCPlane::GetOptionalParameter(FILE* file, TString tag, Double_t* value)
{
  const char* here = "ReadDatabase::GetParameter";
  TString rest;
  const Int_t found = ReadKeyLine(file, tag, rest, kTRUE, here, "");
  if (found == 1)
    return 1;
  return found != 0 ? 3 : ParseNumber(tag, rest, value, here);
}

// string must hold at least GroupFitDB::kMaxLineLength + 1 characters
Int_t TOxMWDCPlane::GetParameter(FILE* file, TString tag, char* string)
{
  TString rest;
  if (ReadKeyLine(file, tag, rest, kFALSE, "ReadDatabase::GetParameter",
                  "Couldn't find parameter %s") != 0)
    return 3;
  if (string && std::sscanf(rest.Data(), "%199s", string) != 1)
    string[0] = '\0';
  return 0;
}

//---------------------------------------------------------------------------
// Key lines of ReadDatabase

// A value no computation can work with is refused, naming key, line and file.
void TOxMWDCPlane::ReportRefused(const char* tag, Double_t value, const char* why, Int_t line,
                                 const TString& file)
{
  Error(Here("ReadDatabase"), "%s%g (line %d of %s) refused: %s.", tag, value, line, file.Data(),
        why);
}

Bool_t TOxMWDCPlane::Accepts(const char* tag, Double_t value, Int_t rule, const char* why,
                             Int_t line, const TString& file)
{
  if (Obeys(Rule(rule), value))
    return kTRUE;
  ReportRefused(tag, value, why, line, file);
  return kFALSE;
}

Int_t TOxMWDCPlane::ReadGeometryKeys(LineReader& reader, GeometryKeys& keys)
{
  FILE* file = reader.GetFile();
  auto readRequired = [&](std::initializer_list<RequiredKey> list) -> Int_t {
    for (const RequiredKey& key : list) {
      if (GetParameter(file, key.tag, key.value) != 0)
        return kFileError;
      if (key.line)
        *key.line = reader.GetLineNumber();
      if (!Accepts(key.tag, *key.value, Int_t(key.rule), key.why, reader.GetLineNumber(),
                   keys.file))
        return kInitError;
    }
    return kOK;
  };
  fDriftC1 = fDriftC2 = fDriftC3 = 0;
  Int_t minLine = 0, maxLine = 0;
  const char* window = "it bounds the drift-time window";
  Int_t status = readRequired(
    {{"plane.z = ", &fZ, Rule::kFinite, "every track is taken at the plane's z"},
     {"wire.1xp = ", &fWBeg, Rule::kFinite, "every wire position is counted from it"},
     {"wire.spacing = ", &fWSpac, Rule::kPositive, "the wires must lie apart, in increasing order"},
     {"wire.angle = ", &keys.wireangle, Rule::kFinite, "it gives the plane's measuring direction"},
     {"tdc.res = ", &fTDCRes, Rule::kNonZero, "every drift time is made from it"},
     {"xp.res = ", &fPosRes, Rule::kPositive, "the fits divide by the resolution"},
     {"drift.min = ", &fMinTime, Rule::kNotNaN, window, &minLine},
     {"drift.max = ", &fMaxTime, Rule::kNotNaN, window, &maxLine},
     {"drift.v = ", &fDriftVel, Rule::kFinite, "the drift conversions use it",
      &keys.velocityLine}});
  if (status != kOK)
    return status;
  if (fMinTime > fMaxTime) {
    Error(Here("ReadDatabase"),
          "drift.min = %g (line %d) is above drift.max = %g (line %d) of %s: "
          "no drift time passes the window; refused.",
          fMinTime, minLine, fMaxTime, maxLine, keys.file.Data());
    return kInitError;
  }
  if ((status = ReadDriftFunction(reader, keys)) != kOK)
    return status;
  const char* limit = "a track is compared with it";
  status = readRequired({{"geo.maxx = ", &fXMax, Rule::kNotNaN, limit},
                         {"geo.minx = ", &fXMin, Rule::kNotNaN, limit},
                         {"geo.maxy = ", &fYMax, Rule::kNotNaN, limit},
                         {"geo.miny = ", &fYMin, Rule::kNotNaN, limit},
                         {"geo.minth = ", &fTHMin, Rule::kNotNaN, limit},
                         {"geo.maxth = ", &fTHMax, Rule::kNotNaN, limit},
                         {"geo.minph = ", &fPHMin, Rule::kNotNaN, limit},
                         {"geo.maxph = ", &fPHMax, Rule::kNotNaN, limit}});
  if (status != kOK)
    return status;
  return ReadToleratedKeys(reader, keys);
}

// drift.c1, then drift.c2 only after it, then drift.c3 only after that.
Int_t TOxMWDCPlane::ReadDriftFunction(LineReader& reader, GeometryKeys& keys)
{
  FILE* file = reader.GetFile();
  const Int_t c1 = GetOptionalParameter(file, "drift.c1 = ", &fDriftC1);
  if (c1 == 3)
    return kFileError;
  keys.haveC1 = c1 == 0;
  if (!keys.haveC1)
    return kOK;
  if (!Accepts("drift.c1 = ", fDriftC1, Int_t(Rule::kNonZero),
               "the function conversion divides by it", reader.GetLineNumber(), keys.file))
    return kInitError;
  const Int_t c2 = GetOptionalParameter(file, "drift.c2 = ", &fDriftC2);
  if (c2 == 1)
    return kOK;
  if (c2 == 3)
    return kFileError;
  const char* why = "the function conversion uses it";
  if (!Accepts("drift.c2 = ", fDriftC2, Int_t(Rule::kFinite), why, reader.GetLineNumber(),
               keys.file))
    return kInitError;
  if (GetParameter(file, "drift.c3 = ", &fDriftC3) != 0)
    return kFileError;
  if (!Accepts("drift.c3 = ", fDriftC3, Int_t(Rule::kFinite), why, reader.GetLineNumber(),
               keys.file))
    return kInitError;
  return kOK;
}

// The tolerated keys may come in any order and each may be left out: every
// line up to the next section header (or the end of the file) is matched
// against the keys not yet read.  A line that is none of them is reported
// and stepped over, so that it hides none of the keys after it; a header
// line stays for the search of the next section.
Int_t TOxMWDCPlane::ReadToleratedKeys(LineReader& reader, GeometryKeys& keys)
{
  enum { kXCorr, kYCorr, kThetaCorr, kPhiCorr, kReconstruct, kTable, kNKeys };
  const char* const tags[kNKeys] = {"geo.xcorr = ",   "geo.ycorr = ",       "geo.thetacorr = ",
                                    "geo.phicorr = ", "reconstructwith = ", "conv.tablename = "};
  // the defaults of the keys not found
  Double_t number[kNKeys] = {0, 0, 0, 0, 1, 0};
  Bool_t taken[kNKeys] = {};
  TString line;
  while (kTRUE) {
    reader.Mark();
    if (!reader.Next(line)) {
      if (!reader.IsTooLong())
        break;
      Error(Here("ReadDatabase"),
            "Database file corrupted (%s is longer than %d characters; stepped over)",
            reader.Where().Data(), GroupFitDB::kMaxLineLength);
      continue;
    }
    if (line.BeginsWith("[")) {
      reader.Rewind();
      break;
    }
    Int_t key = 0;
    while (key < kNKeys && (taken[key] || !line.BeginsWith(tags[key])))
      ++key;
    if (key == kNKeys) {
      Error(Here("ReadDatabase"),
            "Database file corrupted (%s reads \"%s\", which is none of the keys left to read; "
            "stepped over)",
            reader.Where().Data(), GroupFitDB::WithoutLineEnd(line).Data());
      continue;
    }
    taken[key] = kTRUE;
    const TString rest =
      GroupFitDB::WithoutLineEnd(line(TString(tags[key]).Length(), line.Length()));
    if (key == kTable) {
      keys.tablePresent = kTRUE;
      char word[GroupFitDB::kMaxLineLength + 1] = "";
      if (std::sscanf(rest.Data(), "%199s", word) == 1)
        keys.table = word;
      else
        Error(Here("ReadDatabase"), "Couldn't find parameter %s(%s: no file name after the key)",
              tags[key], reader.Where().Data());
      continue;
    }
    Double_t value;
    if (std::sscanf(rest.Data(), "%lf", &value) != 1) {
      Warning(Here("ReadDatabase"), "No number after \"%s\" (%s); using %g.", tags[key],
              reader.Where().Data(), number[key]);
      continue;
    }
    if ((key == kXCorr || key == kYCorr) &&
        !Accepts(tags[key], value, Int_t(Rule::kFinite),
                 "every coordinate of the plane is corrected by it", reader.GetLineNumber(),
                 keys.file))
      return kInitError;
    number[key] = value;
  }
  fXCorr = number[kXCorr];
  fYCorr = number[kYCorr];
  fThetaCorr = number[kThetaCorr] * TMath::DegToRad();
  fPhiCorr = number[kPhiCorr] * TMath::DegToRad();
  fUseInReconstruct = number[kReconstruct] > 0;
  return kOK;
}

//---------------------------------------------------------------------------
// Converter, offsets, records

// A drift table that loads supplies the velocity; only without one must
// drift.v give a velocity the conversions can divide by.
Int_t TOxMWDCPlane::MakeConverter(const GeometryKeys& keys)
{
  delete fTTDConv;
  fTTDConv = nullptr;
  if (keys.tablePresent && !keys.table.IsNull()) {
    if (FILE* probe = std::fopen(keys.table.Data(), "r")) {
      std::fclose(probe);
      std::clog << "Found 2D time-distance conversion table " << keys.table << " for plane "
                << GetName() << std::endl;
      auto conv = std::make_unique<TOxVDC2DTableTTDConv>(keys.table.Data());
      if (conv->IsLoaded()) {
        fDriftVel = conv->GetDriftVelocity();
        fTTDConv = conv.release();
        return kOK;
      }
      Warning(Here("ReadDatabase"), "Drift table %s is not usable; plane %s falls back.",
              keys.table.Data(), GetName());
    }
  }
  if (fDriftVel == 0) {
    ReportRefused("drift.v = ", fDriftVel,
                  "no drift table supplies a velocity, and the drift "
                  "conversions divide by it",
                  keys.velocityLine, keys.file);
    return kInitError;
  }
  if (!keys.haveC1) {
    std::clog << "Using linear time-distance conversion for plane " << GetName()
              << " with drift velocity of " << fDriftVel << " m/ns" << std::endl;
    fTTDConv = new TOxVDCLinearTTDConv(fDriftVel);
    return kOK;
  }
  std::clog << "Using function time-distance conversion for plane " << GetName()
            << " with drift velocity of " << fDriftVel;
  if (keys.tablePresent)
    std::clog << " m/ns and c1 " << fDriftC1 << std::endl;
  else
    std::clog << " m/ns" << std::endl;
  fTTDConv = new TOxVDCFuncTTDConv(fDriftVel, fDriftC1, fDriftC2, fDriftC3);
  return kOK;
}

// Pairs of wire number and offset, across lines, until a pair does not
// read or its wire number is negative; wires beyond the plane are ignored.
// An offset that is not a finite number is refused with the line it is on.
Int_t TOxMWDCPlane::ReadOffsets(LineReader& reader, std::vector<Float_t>& offsets)
{
  FILE* file = reader.GetFile();
  Int_t wire;
  Float_t offset;
  while (std::fscanf(file, "%d%f", &wire, &offset) == 2 && wire >= 0) {
    if (!std::isfinite(offset)) {
      Error(Here("ReadDatabase"),
            "Wire offset %g of wire %d (line %d of %s) refused: every drift "
            "time of the wire would be %g.",
            offset, wire, reader.LineOfPosition(std::ftell(file)), OxDB::GetFileName(file), offset);
      return kInitError;
    }
    if (wire < Int_t(offsets.size()))
      offsets[wire] = offset;
  }
  return kOK;
}

void TOxMWDCPlane::MakeRecords(const Float_t* offsets)
{
  for (Int_t i = 0; i < fNWires; ++i)
    new (fWires[i]) TOxVDCWire(i, fWBeg + i * fWSpac, offsets[i], fTTDConv);
  for (Int_t i = 0; i < fNRefCh; ++i) {
    auto* ref = new (fRefCh[i]) TOxVDCWire(i, 0, 0, fTTDConv);
    ref->SetFlag(0);
  }
  fRawT = new Double_t[fNWires];
  fCorT = new Double_t[fNWires];
  fTcounter = new Int_t[fNWires];
  fRefT = new Double_t[fNRefCh];
  Clear();
}
