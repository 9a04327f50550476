/*
 * Turns the raw words of each event into published numbers, trigger bits and monitoring
 * histograms, steered by a text channel map. Init reads the map through SetupDecData into two
 * lists of locations, by crate slot and by header word, and ResolveTargets settles which member or
 * bit each one fills. Decode then clears, loads the locations, subtracts the reference channel,
 * copies first values into members and ends with one step of the wire efficiency monitor. That
 * monitor's counts are static, and fgVdcEffFirst tells its next step how much to set up anew.
 */
#include "CVDecData.h"
#include "CVdataLoc.h"

#include "TOxEvData.h"
#include "TOxRunBase.h"
#include "TOxString.h"
#include "TOxVarList.h"

#include "TClass.h"
#include "TDirectory.h"
#include "TH1F.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

CVDecData* CVDecData::fgThis = nullptr;
// 2 zeroes the monitor's counts and looks its variables up, 1 only looks them up, 0 leaves both
// alone. VdcEff sets it back to 0 once it has obeyed.
Int_t CVDecData::fgVdcEffFirst = 2;

namespace {

// Where a published member takes its value from.
enum class Source {
  kEvent, // Decode sets it from the event itself
  kSlot,  // the first value of a crate-list location named like the member
  kWord   // the first value of a word-list location named like the member
};

/// One published member: its variable (name, description, member name for
/// DefineVarsFromList), where its value comes from and the member itself.
/// This table is the only list of them.
struct Published {
  RVarDef var;
  Source source;
  UInt_t CVDecData::* word; // one of the two is set
  Double_t CVDecData::* real;
};

// The type of the member pointer picks the overload, so a UInt_t member sets word and a Double_t
// member sets real. The other pointer stays null, which is what Fill tests to know where to store.
constexpr Published Row(const char* name, const char* desc, const char* member, Source source,
                        UInt_t CVDecData::* word)
{
  return {{name, desc, member}, source, word, nullptr};
}
constexpr Published Row(const char* name, const char* desc, const char* member, Source source,
                        Double_t CVDecData::* real)
{
  return {{name, desc, member}, source, nullptr, real};
}

using CV = CVDecData;
// The first column is the global variable's name, the third the member's. MemberOf matches map
// locations against the third, IsStandardName against the first. They differ in one row: a
// location named "timestamp" fills the member that is published as "times100k".
constexpr Published kPublished[] = {
  Row("evtypebits", "event type bit pattern", "evtypebits", Source::kEvent, &CV::evtypebits),
  Row("evtype", "event type from bit pattern", "evtype", Source::kEvent, &CV::evtype),
  Row("ctimel", "coincidence time on L-arm", "ctimel", Source::kSlot, &CV::ctimel),
  Row("ctimer", "coincidence time on R-arm", "ctimer", Source::kSlot, &CV::ctimer),
  Row("pulser1", "pulser in a TDC", "pulser1", Source::kSlot, &CV::pulser1),
  Row("synchadc1", "synch check adc 1", "synchadc1", Source::kSlot, &CV::synchadc1),
  Row("synchadc2", "synch check adc 2", "synchadc2", Source::kSlot, &CV::synchadc2),
  Row("synchadc3", "synch check adc 3", "synchadc3", Source::kSlot, &CV::synchadc3),
  Row("synchadc4", "synch check adc 4", "synchadc4", Source::kSlot, &CV::synchadc4),
  Row("synchadc14", "synch check adc 14", "synchadc14", Source::kSlot, &CV::synchadc14),
  Row("times100k", "100kHz time stamp", "timestamp", Source::kWord, &CV::timestamp),
  Row("timeroc1", "time stamp roc 1", "timeroc1", Source::kWord, &CV::timeroc1),
  Row("timeroc2", "time stamp roc 2", "timeroc2", Source::kWord, &CV::timeroc2),
  Row("timeroc3", "time stamp roc 3", "timeroc3", Source::kWord, &CV::timeroc3),
  Row("timeroc4", "time stamp roc 4", "timeroc4", Source::kWord, &CV::timeroc4),
  Row("timeroc14", "time stamp roc 14", "timeroc14", Source::kWord, &CV::timeroc14),
  Row("rftime1", "RF time copy 1", "rftime1", Source::kSlot, &CV::rftime1),
  Row("rftime2", "RF time copy 2", "rftime2", Source::kSlot, &CV::rftime2),
  Row("edtpl", "EDT pulser on L-arm", "edtpl", Source::kSlot, &CV::edtpl),
  Row("edtpr", "EDT pulser on R-arm", "edtpr", Source::kSlot, &CV::edtpr),
  Row("lenroc12", "ROC12 event length", "lenroc12", Source::kEvent, &CV::lenroc12),
  Row("lenroc16", "ROC16 event length", "lenroc16", Source::kEvent, &CV::lenroc16)};
constexpr Int_t kNpublished = Int_t(std::size(kPublished));

/// The variable rows in DefineVarsFromList's form, ended by a null row.
const RVarDef* StandardVars()
{
  // Built once, on the first call, and static so that the returned pointer stays valid after the
  // function ends. The extra element holds the null row that ends the list.
  static const auto rows = [] {
    std::array<RVarDef, kNpublished + 1> r{};
    for (Int_t i = 0; i < kNpublished; ++i)
      r[i] = kPublished[i].var;
    r[kNpublished] = {nullptr, nullptr, nullptr};
    return r;
  }();
  return rows.data();
}

Bool_t IsStandardName(const char* name)
{
  for (const Published& p : kPublished)
    if (!std::strcmp(p.var.name, name))
      return kTRUE;
  return kFALSE;
}

/// The row whose member a location of this name fills, from either list;
/// -1 for none.
Int_t MemberOf(const char* name)
{
  // Rows marked kEvent are passed over, so a map location named "evtype" or "lenroc12" gets -1 and
  // can't overwrite what Decode takes from the event itself.
  for (Int_t i = 0; i < kNpublished; ++i)
    if (kPublished[i].source != Source::kEvent && !std::strcmp(kPublished[i].var.def, name))
      return i;
  return -1;
}

/// Trigger bit k of a location named "bit<k>" (k as "%u" writes it: no
/// sign, no leading zero), else 0; also 0 for a k that does not fit UInt_t.
UInt_t TriggerBitOf(const char* name)
{
  // "bit12" gives 12, while "bit0", "bit07" and "bit3x" give 0. Once the three letters match,
  // name[3] is at worst the terminating null, which fails the digit test.
  if (std::strncmp(name, "bit", 3) != 0 || name[3] < '1' || name[3] > '9')
    return 0;
  UInt_t k = 0;
  for (const char* c = name + 3; *c; ++c) {
    const UInt_t digit = UInt_t(*c - '0');
    // The limit is tested before multiplying, because unsigned arithmetic would wrap silently.
    // With k = 429496729 a next digit 5 still fits (4294967295), but for 6 the bound drops to
    // 429496728 and the name is refused.
    if (*c < '0' || *c > '9' || k > (std::numeric_limits<UInt_t>::max() - digit) / 10)
      return 0;
    k = 10 * k + digit;
  }
  return k;
}

// The drift-chamber efficiency monitor.  Its counts belong to the process,
// not to one apparatus object: they accumulate across runs and
// re-initialisations until the next zeroing (fgVdcEffFirst 2).
constexpr Int_t kNplanes = 8;
// Sizes the count arrays and also caps how many hits of a plane are read per event. It equals the
// bin count of the efficiency histograms, so wire k has its own bin.
constexpr Int_t kNwires = 400;
constexpr Int_t kRefreshSteps = 500;

struct VdcMonitor {
  std::array<std::string, kNplanes> names;
  std::array<TOxVar*, kNplanes> varp{};  // not owned; null where not found
  UInt_t generation = 0;                 // of gOxVars at the look-up
  Double_t xcnt[kNplanes][kNwires] = {}; // events with both neighbours fired
  Double_t eff[kNplanes][kNwires] = {};  // of those, with the wire fired
  Int_t cnt = 0;                         // steps since the counts were zeroed
  std::array<Bool_t, kNwires> fired{};
};

// A function-local static, created on first use. It outlives any CVDecData, which is how the
// counts survive deleting and recreating the apparatus, until a Reset asks for zeroing.
VdcMonitor& Monitor()
{
  static VdcMonitor monitor;
  return monitor;
}

// Plane order of the monitor and the histograms each plane fills.
const char* const kPlaneVars[kNplanes] = {"L.vdc.u1.wire", "L.vdc.v1.wire", "L.vdc.u2.wire",
                                          "L.vdc.v2.wire", "R.vdc.u1.wire", "R.vdc.v1.wire",
                                          "R.vdc.u2.wire", "R.vdc.v2.wire"};
// Needed because planes run u1, v1, u2, v2 while kHists runs U1, U2, V1, V2. Plane 1 (L.vdc.v1)
// therefore fills histogram 2 (Lv1nhit), and plane 5 (R.vdc.v1) fills histogram 14 (Rv1eff)
// through the second table.
const Int_t kNhitHist[kNplanes] = {0, 2, 1, 3, 4, 6, 5, 7};
const Int_t kEffHist[kNplanes] = {8, 10, 9, 11, 12, 14, 13, 15};
// The second index is that of the last row in kHists, so a hist vector larger than it is known to
// be fully booked. The guards in Decode, VdcEff and FillEfficiencies rely on this.
constexpr Int_t kLenroc12Hist = 16, kLenroc16Hist = 17;

struct HistDef {
  const char* name;
  const char* title;
  Int_t nbins;
  Double_t low, high;
};
// The order is fixed by kNhitHist, kEffHist and the two event-length indices; inserting or moving
// a row means changing those as well. Hit-count bins are one hit wide, event-length bins ten words
// wide.
const HistDef kHists[] = {{"Lu1nhit", "Num Hits Left U1", 50, -1, 49},
                          {"Lu2nhit", "Num Hits Left U2", 50, -1, 49},
                          {"Lv1nhit", "Num Hits Left V1", 50, -1, 49},
                          {"Lv2nhit", "Num Hits Left V2", 50, -1, 49},
                          {"Ru1nhit", "Num Hits Right U1", 50, -1, 49},
                          {"Ru2nhit", "Num Hits Right U2", 50, -1, 49},
                          {"Rv1nhit", "Num Hits Right V1", 50, -1, 49},
                          {"Rv2nhit", "Num Hits Right V2", 50, -1, 49},
                          {"Lu1eff", "Left arm U1 efficiency", 400, 0, 400},
                          {"Lu2eff", "Left arm U2 efficiency", 400, 0, 400},
                          {"Lv1eff", "Left arm V1 efficiency", 400, 0, 400},
                          {"Lv2eff", "Left arm V2 efficiency", 400, 0, 400},
                          {"Ru1eff", "Right arm U1 efficiency", 400, 0, 400},
                          {"Ru2eff", "Right arm U2 efficiency", 400, 0, 400},
                          {"Rv1eff", "Right arm V1 efficiency", 400, 0, 400},
                          {"Rv2eff", "Right arm V2 efficiency", 400, 0, 400},
                          {"Lenroc12", "Event length in ROC12", 500, 0, 5000},
                          {"Lenroc16", "Event length in ROC16", 500, 0, 5000}};

} // namespace

// A second object becomes a zombie before it touches any shared state, so the first keeps fgThis
// and its monitor counts. Init refuses zombies. For the accepted object, Reset also requests fresh
// counts from the next VdcEff.
CVDecData::CVDecData(const char* name, const char* description)
  : TOxApparatus(name, description), bits(8)
{
  if (fgThis) {
    Error("CVDecData", "Only one instance of CVDecData allowed. Object creation failed.");
    MakeZombie();
    return;
  }
  Reset();
  fgThis = this;
}

CVDecData::~CVDecData()
{
  if (fgThis != this)
    return; // a zombie owns nothing
  SetupDecData(nullptr, kDelete);
  fgThis = nullptr;
}

TOxAnalysisObject::EStatus CVDecData::Init(const TDatime& run_time)
{
  // Set first, so that Decode returns -1 unless this call gets as far as a good status.
  fInitStatus = kNotinit;
  if (IsZombie())
    return kNotinit;
  // Must come before SetupDecData, since DefineChannel builds variable names from fPrefix.
  MakePrefix();
  // The drift-chamber variables may have changed with the new initialization, so they are looked
  // up again while the counts are kept. A pending 2 is left standing, as it asks for more.
  if (fgVdcEffFirst == 0)
    fgVdcEffFirst = 1;
  fInitStatus = EStatus(SetupDecData(&run_time, kDefine));
  return fInitStatus;
}

// The bits pattern isn't touched here; TrigBits resets each bit itself before it looks at the
// hits. The locations must be emptied so that no value of the previous event remains in them.
void CVDecData::Clear(Option_t*)
{
  evtypebits = evtype = 0;
  ctimel = ctimer = pulser1 = 0;
  synchadc1 = synchadc2 = synchadc3 = synchadc4 = synchadc14 = 0;
  timestamp = timeroc1 = timeroc2 = timeroc3 = timeroc4 = timeroc14 = 0;
  rftime1 = rftime2 = edtpl = edtpr = lenroc12 = lenroc16 = 0;
  for (CVdataLoc* loc : fCrateLoc)
    loc->Clear();
  for (CVdataLoc* loc : fWordLoc)
    loc->Clear();
}

void CVDecData::Reset(Option_t*)
{
  Clear("");
  for (TH1F* h : hist)
    h->Reset("");
  // The counts aren't zeroed at once but at the start of the next VdcEff step.
  fgVdcEffFirst = 2;
}

// Returns loc unchanged when there is nothing to do or after defining, and null after removing. It
// never deletes the location, which stays with its list.
CVdataLoc* CVDecData::DefineChannel(CVdataLoc* loc, EMode mode, const char* desc)
{
  if (!gOxVars || !loc)
    return loc;
  const TString name = fPrefix + loc->GetName();
  if (mode == kDefine) {
    // The variable is given the address of the location's hit count, so its length follows each
    // event. It must therefore be removed before the location is deleted, the order
    // DeleteLocations keeps.
    gOxVars->Define(name.Data(), desc, loc->rdata[0], &loc->ndata, this);
    return loc;
  }
  gOxVars->RemoveByName(name.Data());
  return nullptr;
}

// With kDelete the global variables are removed along with the locations; with kDefine only the
// locations are freed.
void CVDecData::DeleteLocations(EMode mode)
{
  for (auto* list : {&fCrateLoc, &fWordLoc}) {
    for (CVdataLoc* loc : *list) {
      if (mode == kDelete)
        DefineChannel(loc, kDelete, "automatic");
      delete loc;
    }
    list->clear();
  }
  // The target lists hold plain pointers to the locations just deleted; running this on the empty
  // lists clears them.
  ResolveTargets();
}

void CVDecData::ResolveTargets()
{
  // A crate-list location may drive a trigger bit; whether it does depends
  // on the size of bits at each event, so only its number is settled here.
  fCrateTargets.clear();
  for (CVdataLoc* loc : fCrateLoc) {
    const UInt_t bit = TriggerBitOf(loc->GetName());
    Int_t member = MemberOf(loc->GetName());
    // A crate-list location fills only kSlot members. One named "timeroc1" but given by slot gets
    // no member here, and the word list below applies the mirror-image rule.
    if (member >= 0 && kPublished[member].source != Source::kSlot)
      member = -1;
    if (bit || member >= 0)
      fCrateTargets.push_back({loc, bit, member});
  }
  fWordTargets.clear();
  for (CVdataLoc* loc : fWordLoc) {
    const Int_t member = MemberOf(loc->GetName());
    if (member >= 0 && kPublished[member].source == Source::kWord)
      fWordTargets.push_back({loc, 0, member});
  }
}

// Needs a target with a member row of 0 or more. Decode tests this for crate targets, and
// ResolveTargets admits no word target without one.
void CVDecData::Fill(const Target& target)
{
  const Published& p = kPublished[target.member];
  const UInt_t value = target.loc->Get(0);
  if (p.word)
    this->*p.word = value;
  else
    this->*p.real = value;
}

// Appends in the order of kHists, so hist must be empty beforehand for the index constants to
// hold. SetupDecData calls it only on a first definition or after kDelete has cleared the vector.
void CVDecData::BookHist()
{
  // The apparatus owns its histograms: no directory may take them over and
  // delete them when it closes.
  for (const HistDef& def : kHists) {
    auto* h = new TH1F(def.name, def.title, def.nbins, def.low, def.high);
    h->SetDirectory(nullptr);
    hist.push_back(h);
  }
}

// Does three jobs: the first kDefine defines variables, books histograms and reads a map; a later
// kDefine (reinit) only merges a map into the existing locations; kDelete removes everything. The
// first map file that opens wins, and a first definition without one falls back to DefaultMap.
Int_t CVDecData::SetupDecData(const TDatime* runTime, EMode mode)
{
  // Has to be worked out before fVarsDefined is overwritten below.
  const Bool_t reinit = (mode == kDefine && fVarsDefined);
  Int_t retval = reinit ? 0 : DefineVarsFromList(StandardVars(), mode, "");
  fVarsDefined = (mode == kDefine);

  if (mode == kDelete) {
    DeleteLocations(kDelete);
    for (TH1F* h : hist)
      delete h;
    hist.clear();
    return retval;
  }
  if (!reinit) {
    DeleteLocations(kDefine); // variables of a previous map are gone with fVarsDefined
    BookHist();
  }

  // Without a run time the current date and time select the database files.
  const TDatime date = runTime ? *runTime : TDatime();
  const TString here = Here("SetupDecData()");
  std::vector<std::string> candidates = GetDBFileList(GetDBFileName(), date, here.Data());
  // Put ahead of the database files, so a decdata.map in the working directory takes precedence
  // for whatever date.
  candidates.insert(candidates.begin(), "decdata.map");
  FILE* file = nullptr;
  std::string fileName;
  for (const std::string& name : candidates) {
    file = std::fopen(name.c_str(), "r");
    if (fDebug > 0)
      std::printf("<%s::%s>: Opening database file %s%s\n", ClassName(), here.Data(), name.c_str(),
                  file ? " ... ok" : " ... failed");
    if (file) {
      fileName = name;
      break;
    }
  }

  // Only a first definition may take the built-in map. On a reinit the locations already present
  // are kept, since DefaultMap would append a second set to them.
  if (!file) {
    if (!reinit) {
      if (fDebug > 0)
        Warning(here.Data(),
                "File db_%s.dat not found.\nAn example of this file should be in the examples "
                "directory.\nWill proceed with default mapping for CVDecData.",
                GetDBFileName());
      return DefaultMap();
    }
    if (fDebug > 0)
      Warning(here.Data(),
              "File db_%s.dat not found for timestamp %s.\nVariable definitions unchanged from "
              "prior initialization.\nUpdate database to be sure you have valid data.",
              GetDBFileName(), date.AsString());
    return retval;
  }

  std::string line;
  Int_t lineno = 0, nlocations = 0;
  // Reads character by character, so lines may have any length. The two exits handle both endings:
  // after "a\n" the next pass finds an empty line at the end and stops uncounted, while an
  // unterminated last line is parsed before the second exit.
  for (int c;;) {
    line.clear();
    while ((c = std::fgetc(file)) != EOF && c != '\n')
      line.push_back(char(c));
    if (line.empty() && c == EOF)
      break;
    ++lineno;
    if (fDebug > 3)
      Info(here.Data(), "sinput = %s", line.c_str());
    if (CVdataLoc* loc = ParseMapLine(line.c_str(), fileName.c_str(), lineno)) {
      // Hands over ownership: AddOrUpdate either stores the new location in a list or deletes it.
      AddOrUpdate(loc, reinit, mode);
      ++nlocations;
    }
    if (c == EOF)
      break;
  }
  std::fclose(file);
  // Only now are the lists final, as the loop may have added locations or moved them between
  // lists.
  ResolveTargets();
  // A map that cannot work is said at every debug level: an empty
  // decdata.map in the working directory would otherwise silently win over
  // the database and the built-in map.
  if (nlocations == 0)
    Warning(here.Data(), "Channel map %s has no locations: %s", fileName.c_str(),
            reinit ? "the locations of the earlier initialization stay."
                   : "every decoder-data word stays 0.");
  return retval;
}

// A line holds name, type and crate, then slot and channel or header and skip count. "ctimel crate
// 4 21 48" means crate 4, slot 21, channel 48. Lines of fewer than five words are skipped, as are
// those whose first word is a lone "#"; words after the fifth are ignored. The caller owns the
// result.
CVdataLoc* CVDecData::ParseMapLine(const char* line, const char* file, Int_t lineno) const
{
  const std::vector<std::string> words = vsplit(line);
  if (words.size() < 5 || words[0] == "#")
    return nullptr;
  const std::string& name = words[0];
  const std::string& type = words[1];
  const Int_t crate = std::atoi(words[2].c_str());
  const Bool_t isSlot = (type == "crate" || type == "refchan" || type == "needsref");
  CVdataLoc* loc = nullptr;
  // Any type other than the three slot types is read as a header-word location.
  if (isSlot) {
    loc = new CVdataLoc(name.c_str(), crate, Int_t(std::atoi(words[3].c_str())),
                        Int_t(std::atoi(words[4].c_str())));
    loc->isRefCh = (type == "refchan");
    loc->needsRefChSub = (type == "needsref");
  } else {
    const Int_t ntoskip = std::atoi(words[4].c_str());
    if (ntoskip < 0) {
      // the data word must follow its header; a negative skip would read
      // words of another controller
      Error(Here("SetupDecData()"),
            "%s line %d: location %s has a negative skip count %d; "
            "line ignored.",
            file, lineno, name.c_str(), ntoskip);
      return nullptr;
    }
    loc = new CVdataLoc(name.c_str(), crate, header_str_to_base16(words[3].c_str()), ntoskip);
  }
  const Int_t member = MemberOf(name.c_str());
  const Bool_t fillsOther =
    member >= 0 && kPublished[member].source != (isSlot ? Source::kSlot : Source::kWord);
  // said at every debug level, like an empty map: the member would stay 0
  if (fillsOther)
    Warning(Here("SetupDecData()"),
            "%s line %d: %s is a %s location but its member is "
            "filled only from a %s location; the member stays 0.",
            file, lineno, name.c_str(), isSlot ? "crate-slot-channel" : "header-word",
            isSlot ? "header-word" : "crate-slot-channel");
  return loc;
}

// Takes ownership of loc. On a reinit the first location of the same name, in either list, is
// changed in place, so a global variable defined on it stays attached. Names not found are
// appended, and on a first reading no duplicates are sought: both are kept, and the later one of a
// list fills the member last.
void CVDecData::AddOrUpdate(CVdataLoc* loc, Bool_t reinit, EMode mode)
{
  const char* name = loc->GetName();
  const TString here = Here("SetupDecData()");
  if (reinit) {
    for (auto* list : {&fWordLoc, &fCrateLoc}) {
      for (auto it = list->begin(); it != list->end(); ++it) {
        CVdataLoc* old = *it;
        if (!old->ThisIs(name))
          continue;
        const Bool_t flagsDiffer =
          old->isRefCh != loc->isRefCh || old->needsRefChSub != loc->needsRefChSub;
        if (*old != *loc || flagsDiffer) {
          if (fDebug > 2)
            Info(here.Data(), "Updating variable %s", name);
          if (loc->IsSlot())
            old->SetSlot(loc->crate, loc->slot, loc->chan);
          else
            old->SetHeader(loc->crate, loc->header, loc->ntoskip);
          old->isRefCh = loc->isRefCh;
          old->needsRefChSub = loc->needsRefChSub;
          // a location decodes from the list of its kind
          auto& target = old->IsSlot() ? fCrateLoc : fWordLoc;
          if (list != &target) {
            // Erasing invalidates the iterator of this loop, which is harmless only because the
            // function returns right after.
            list->erase(it);
            target.push_back(old);
          }
        } else if (fDebug > 2) {
          Info(here.Data(), "Variable %s already defined and not changed", name);
        }
        delete loc;
        return;
      }
    }
  }
  const Bool_t standard = IsStandardName(name);
  if (fDebug > 2) {
    if (standard)
      Info(here.Data(), "Defining standard variable %s", name);
    else
      Info(here.Data(), "New variable %s will become global", name);
  }
  (loc->IsSlot() ? fCrateLoc : fWordLoc).push_back(loc);
  // Standard names were already defined through StandardVars, so only other names get a variable
  // of their own.
  if (!standard)
    DefineChannel(loc, mode, "automatic");
}

Int_t CVDecData::DefaultMap()
{
  struct SlotDef {
    const char* name;
    Int_t crate, slot, chan;
  };
  static const SlotDef slots1[] = {{"synchadc1", 1, 25, 16}, {"synchadc2", 2, 24, 48},
                                   {"synchadc3", 3, 22, 0},  {"synchadc4", 4, 17, 48},
                                   {"synchadc14", 14, 1, 5}, {"ctimel", 4, 21, 48},
                                   {"ctimer", 2, 16, 32},    {"pulser1", 3, 3, 7}};
  struct WordDef {
    const char* name;
    Int_t crate;
    UInt_t header;
    Int_t skip;
  };
  static const WordDef words[] = {
    {"timestamp", 14, 0xfca56000, 2}, {"timeroc1", 1, 0xfabc0004, 4},
    {"timeroc2", 2, 0xfabc0004, 4},   {"timeroc3", 3, 0xfabc0004, 4},
    {"timeroc4", 4, 0xfabc0004, 4},   {"timeroc14", 14, 0xfadcb0b4, 1}};
  static const SlotDef slots2[] = {
    {"rftime1", 2, 16, 50}, {"rftime2", 2, 16, 51}, {"edtpl", 3, 9, 81}, {"edtpr", 2, 12, 48}};
  for (const SlotDef& s : slots1)
    fCrateLoc.push_back(new CVdataLoc(s.name, s.crate, s.slot, s.chan));
  for (const WordDef& w : words)
    fWordLoc.push_back(new CVdataLoc(w.name, w.crate, w.header, w.skip));
  for (const SlotDef& s : slots2)
    fCrateLoc.push_back(new CVdataLoc(s.name, s.crate, s.slot, s.chan));
  // With the 8 bits of a new object this gives "bit1" on channel 64 up to "bit8" on channel 71,
  // all in crate 3, slot 5.
  for (UInt_t n = 1; n <= bits.GetNbits(); ++n)
    fCrateLoc.push_back(new CVdataLoc(TString::Format("bit%u", n).Data(), 3, 5, Int_t(63 + n)));
  ResolveTargets();
  return 0;
}

Int_t CVDecData::Decode(const TOxEvData& evdata)
{
  if (fInitStatus != kOK)
    return -1;
  Clear("");

  lenroc12 = evdata.GetRocLength(12);
  lenroc16 = evdata.GetRocLength(16);
  if (hist.size() > size_t(kLenroc16Hist)) {
    hist[kLenroc12Hist]->Fill(lenroc12);
    hist[kLenroc16Hist]->Fill(lenroc16);
  }

  // The reference may stand behind its users in the list, so all locations are loaded before any
  // subtraction. If several are marked, the last one counts.
  CVdataLoc* refloc = nullptr;
  for (CVdataLoc* loc : fCrateLoc) {
    if (loc->IsSlot()) {
      // the accessors answer 0 hits for a crate, slot or channel out of range
      const Int_t nhits = evdata.GetNumHits(loc->crate, loc->slot, loc->chan);
      for (Int_t hit = 0; hit < nhits; ++hit)
        loc->Load(evdata.GetData(loc->crate, loc->slot, loc->chan, hit));
    }
    if (loc->isRefCh)
      refloc = loc;
  }
  // Without a reference hit the values stay raw. The subtraction comes before the Fill calls
  // below, so members receive the corrected values.
  if (refloc && refloc->NumHits() > 0)
    for (CVdataLoc* loc : fCrateLoc)
      if (loc->needsRefChSub && loc->NumHits() > 0)
        loc->SubRef(refloc);

  for (CVdataLoc* loc : fWordLoc) {
    if (loc->IsSlot() || loc->ntoskip < 0)
      continue;
    const Int_t len = evdata.GetRocLength(loc->crate); // 0 for a crate out of range
    // Every match of the header loads one value. With a skip of 4, a header at word 10 loads word
    // 14; HasRawData drops a header too close to the end of the event for its data word to exist.
    for (Int_t i = 0; i < len; ++i)
      if (evdata.GetRawData(loc->crate, i) == loc->header &&
          evdata.HasRawData(loc->crate, i + loc->ntoskip))
        loc->Load(evdata.GetRawData(loc->crate, i + loc->ntoskip));
  }

  evtype = UInt_t(evdata.GetEvType());

  for (const Target& t : fCrateTargets) {
    // Order matters here. With 8 bits, "bit8" passes and its reset grows the pattern to 9, so a
    // "bit9" later in the list passes too, while one standing before "bit8" is skipped for that
    // event.
    if (t.bit && t.bit <= bits.GetNbits()) // TrigBits may have grown bits for the next one
      TrigBits(t.bit, t.loc);
    else if (t.member >= 0)
      Fill(t);
  }
  for (const Target& t : fWordTargets)
    Fill(t);

  VdcEff();
  return 0;
}

// A bit is set when at least one hit lies strictly between 200 and 1500, so 201 and 1499 count but
// 200 and 1500 don't. Bit 3 adds 8 to evtypebits.
void CVDecData::TrigBits(UInt_t ibit, CVdataLoc* dataloc)
{
  // evtypebits has 32 bits, and shifting 1u by 32 or more is undefined.
  if (ibit > 31 || !dataloc)
    return;
  bits.ResetBitNumber(ibit);
  for (Int_t i = 0; i < dataloc->NumHits(); ++i) {
    const UInt_t value = dataloc->Get(i);
    if (value > 200 && value < 1500) {
      bits.SetBitNumber(ibit);
      evtypebits |= (1u << ibit);
    }
  }
}

// Judges a wire by its neighbours: when wires w and w + 2 both fired, w + 1 was expected to fire.
// Hits on 10, 11 and 12 add one to both xcnt and eff of wire 11; hits on 10 and 12 alone add only
// to xcnt.
void CVDecData::VdcEff()
{
  VdcMonitor& m = Monitor();
  // Pointers into gOxVars die with the variables: look the names up again
  // whenever a variable was removed since the last look-up.
  const UInt_t generation = gOxVars ? gOxVars->GetGeneration() : 0;
  if (fgVdcEffFirst > 0 || generation != m.generation) {
    if (fgVdcEffFirst > 1) {
      std::memset(m.xcnt, 0, sizeof(m.xcnt));
      std::memset(m.eff, 0, sizeof(m.eff));
      m.cnt = 0;
    }
    for (Int_t p = 0; p < kNplanes; ++p) {
      m.names[p] = kPlaneVars[p];
      m.varp[p] = gOxVars ? gOxVars->FindByName(kPlaneVars[p]) : nullptr;
    }
    m.generation = generation;
    fgVdcEffFirst = 0;
  }
  // Taken before cnt is raised, so the refresh falls on the very first step and then on every
  // 500th after it.
  const Bool_t refresh = (m.cnt % kRefreshSteps == 0);
  const Bool_t haveHists = hist.size() > size_t(kLenroc16Hist);
  for (Int_t p = 0; p < kNplanes; ++p) {
    TOxVar* var = m.varp[p];
    if (!var)
      continue;
    const Int_t n = var->GetLen();
    // Filled with the full length, before it is cut to kNwires; counts of 49 and more land in the
    // overflow bin.
    if (haveHists)
      hist[kNhitHist[p]]->Fill(n);
    const Int_t nread = n < 0 ? 0 : (n > kNwires ? kNwires : n);
    m.fired.fill(kFALSE);
    // wire numbers of this event, truncated toward zero; kept on the stack
    Int_t wires[kNwires];
    for (Int_t k = 0; k < nread; ++k) {
      const Double_t value = var->GetValueAsDouble(k);
      // The range is tested before the cast, since converting an out-of-range double to an integer
      // is undefined. A NaN fails both comparisons and becomes -1, which the later loops skip.
      const Int_t w = (value > -1 && value < kNwires) ? Int_t(value) : -1;
      wires[k] = w;
      if (w >= 0)
        m.fired[w] = kTRUE;
    }
    for (Int_t k = 0; k < nread; ++k) {
      const Int_t w = wires[k];
      // The bound of 397 keeps w + 2 within the array. All wires must be marked before this loop,
      // because hits may come in any order.
      if (w >= 0 && w <= kNwires - 3 && m.fired[w + 2]) {
        m.xcnt[p][w + 1] += 1;
        if (m.fired[w + 1])
          m.eff[p][w + 1] += 1;
      }
    }
  }
  if (refresh)
    FillEfficiencies();
  ++m.cnt;
  // Writes after steps 500, 1000 and 1500, and from then on after each multiple of 5000.
  if ((m.cnt <= 1999 && m.cnt % kRefreshSteps == 0) || m.cnt % 5000 == 0)
    WriteHist();
}

void CVDecData::FillEfficiencies()
{
  const VdcMonitor& m = Monitor();
  if (hist.size() <= size_t(kLenroc16Hist))
    return;
  for (Int_t p = 0; p < kNplanes; ++p) {
    if (!m.varp[p])
      continue;
    TH1F* h = hist[kEffHist[p]];
    h->Reset("");
    for (Int_t k = 0; k < kNwires; ++k) {
      // 45 fired out of 50 expected gives 0.9 as the weight of bin k. Wires never expected get -1
      // and, like those with efficiency 0, leave their bin empty.
      const Double_t r = m.xcnt[p][k] != 0 ? m.eff[p][k] / m.xcnt[p][k] : -1;
      if (r > 0)
        h->Fill(k, r);
    }
  }
}

void CVDecData::WriteHist()
{
  // ROOT stores a repeated write under the same name as a new cycle, so the periodic writes add to
  // earlier ones in the file.
  for (TH1F* h : hist)
    h->Write();
}

// Neither histograms nor counts are emptied here, so a following run goes on adding to them unless
// Reset is called.
Int_t CVDecData::End(TOxRunBase*)
{
  // the written efficiencies are those of every step so far, not of the
  // latest periodic refresh
  FillEfficiencies();
  WriteHist();
  return 0;
}

void CVDecData::Print(Option_t*) const
{
  std::printf("Dump of CVDecData \n");
  std::printf("event pattern bits : ");
  // Starts at position 0, which Decode never sets because a bit number of 0 means "no trigger
  // bit".
  for (UInt_t i = 0; i < bits.GetNbits(); ++i)
    std::printf(" %u = %d  | ", i, bits.TestBitNumber(i) ? 1 : 0);
  std::printf("\n");
  std::printf("event types,  RIXO = %u   bit pattern = %u\n", evtype, evtypebits);
  std::printf("synch adcs   %u  %u  %u  %u   %u\n", synchadc1, synchadc2, synchadc3, synchadc4,
              synchadc14);
  std::printf(" time stamps %u  %u  %u  %u  %u  %u\n\n", timestamp, timeroc1, timeroc2, timeroc3,
              timeroc4, timeroc14);
  std::printf("RF timing %g  %g\n", rftime1, rftime2);
  std::printf("EDTM pulser %g  %g\n", edtpl, edtpr);
  std::printf("\n");
  std::printf("Crate-type variables: %zu\n", fCrateLoc.size());
  std::printf("Word-type variables: %zu\n", fWordLoc.size());
  std::printf("Histograms: %zu\n", hist.size());
}
