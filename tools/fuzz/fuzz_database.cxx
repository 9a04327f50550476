// libFuzzer harness of the database reader: arbitrary bytes are read as a
// database file by every kind of keyed request (each value type, scalars,
// arrays, vectors and matrices, both search modes, two run dates), by the
// single-value readers, and by the date and section seeks that the
// bracketed-section readers use, followed by line reads as those readers
// do.  Every call must return one of its documented results; the sanitizers
// catch the rest.

#include "TOxDB.h"

#include "TError.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Require(bool ok, const char* what)
{
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// Every value type in one table, keyed under "a.b." with a search row.
struct Values {
  Double_t d = 0, darr[3] = {0, 0, 0};
  Float_t f = 0;
  Int_t i = 0;
  UInt_t u = 0;
  Long64_t l = 0;
  ULong64_t ul = 0;
  Short_t s = 0;
  UShort_t us = 0;
  std::string str;
  TString tstr;
  std::vector<Double_t> dv;
  std::vector<Float_t> fv;
  std::vector<Int_t> iv, iv3;
  std::vector<UInt_t> uv;
  std::vector<std::vector<Double_t>> dm;
  std::vector<std::vector<Int_t>> im;
};

void LoadEverything(std::FILE* file, const TDatime& date, Int_t search)
{
  Values v;
  // clang-format off
  const DBRequest request[] = {
    {"d", &v.d, kDouble, 0, kTRUE, 0},        {"darr", v.darr, kDouble, 3, kTRUE, 0},
    {"f", &v.f, kFloat, 0, kTRUE, -1},        {"i", &v.i, kInt, 0, kTRUE, 0},
    {"u", &v.u, kUInt, 0, kTRUE, 0},          {"l", &v.l, kLong, 0, kTRUE, 0},
    {"ul", &v.ul, kULong, 0, kTRUE, 0},       {"s", &v.s, kShort, 0, kTRUE, 0},
    {"us", &v.us, kUShort, 0, kTRUE, 0},      {"str", &v.str, kString, 0, kTRUE, 0},
    {"tstr", &v.tstr, kTString, 0, kTRUE, 0}, {"dv", &v.dv, kDoubleV, 0, kTRUE, 0},
    {"fv", &v.fv, kFloatV, 0, kTRUE, 0},      {"iv", &v.iv, kIntV, 0, kTRUE, -1},
    {"iv3", &v.iv3, kIntV, 3, kTRUE, 0},      {"uv", &v.uv, kUIntV, 0, kTRUE, 0},
    {"dm", &v.dm, kDoubleM, 3, kTRUE, 0},     {"im", &v.im, kIntM, 6, kFALSE, 0},
    {nullptr, nullptr}};
  // clang-format on
  const Int_t r = OxDB::LoadDB(file, date, request, "a.b.", search);
  Require(r >= -1 && r <= 18, "LoadDB result");
  for (const auto& row : v.dm)
    Require(row.size() == 3, "matrix row width");
  for (const auto& row : v.im)
    Require(row.size() == 6, "matrix row width");
  if (r == 0)
    Require(v.iv3.empty() || v.iv3.size() == 3, "fixed vector size");
  const TagDef tags[] = {{"K", &v.d, 1}, {"cratemap", &v.im, 0, 6, kIntM}, {nullptr, nullptr}};
  const Int_t t = OxDB::LoadDB(file, date, tags, "");
  Require(t >= -1 && t <= 2, "LoadDB(TagDef) result");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static bool quiet = [] {
    gErrorIgnoreLevel = kFatal; // the reader's messages are expected here
    return true;
  }();
  (void)quiet;
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (!file)
    return 0;
  for (const TDatime& date : {TDatime(2024, 3, 15, 12, 0, 0), TDatime(1995, 1, 1, 0, 0, 0)}) {
    for (Int_t search : {0, -1}) {
      std::rewind(file);
      LoadEverything(file, date, search);
    }
    std::rewind(file);
    Double_t d;
    Int_t i;
    std::string s;
    TString t;
    for (Int_t r :
         {OxDB::LoadDBvalue(file, date, "a.b.d", d), OxDB::LoadDBvalue(file, date, "i", i),
          OxDB::LoadDBvalue(file, date, "str", s), OxDB::LoadDBvalue(file, date, "tstr", t)})
      Require(r >= -1 && r <= 1, "LoadDBvalue result");
    // what the bracketed-section readers do: find a date block or a
    // section, then read lines through a fixed buffer
    std::rewind(file);
    for (Bool_t end : {kFALSE, kTRUE}) {
      Require(OxDB::SeekDBdate(file, date, end) >= -1, "SeekDBdate result");
      Require(OxDB::SeekDBconfig(file, "tp", "config", end) >= -1, "SeekDBconfig result");
      char line[200];
      for (int n = 0; n < 4 && std::fgets(line, sizeof(line), file); ++n) {
      }
    }
  }
  std::fclose(file);
  return 0;
}
