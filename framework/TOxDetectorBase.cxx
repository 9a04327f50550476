/*
 * Holds the read-out map and geometry common to detectors and fills both from the database. Each
 * constructor allocates the map, so the row reader uses it without a null test, and the destructor
 * deletes it.
 */
#include "TOxDetectorBase.h"

#include "TOxDB.h"
#include "TOxDetMap.h"

#include <vector>

ClassImp(TOxDetectorBase);

TOxDetectorBase::TOxDetectorBase(const char* name, const char* description)
  : TOxAnalysisObject(name, description), fDetMap(new TOxDetMap)
{
}

TOxDetectorBase::TOxDetectorBase() : fDetMap(new TOxDetMap) {}

TOxDetectorBase::~TOxDetectorBase()
{
  delete fDetMap;
}

Int_t TOxDetectorBase::Decode(const TOxEvData&)
{
  return 0;
}

Int_t TOxDetectorBase::ReadGeometry(FILE* file, const TDatime& date, Bool_t required)
{
  // Reading into copies preset with the current values keeps those values when an optional key is
  // missing, and leaves the members unchanged when the read fails. The sizes also need Double_t
  // copies because fDetSize holds Float_t.
  Double_t position[3] = {fOrigin.X(), fOrigin.Y(), fOrigin.Z()};
  Double_t size[3] = {fDetSize[0], fDetSize[1], fDetSize[2]};
  // clang-format off
  const DBRequest request[] = {
    {"position", position, kDouble, 3, !required, 0, "detector position (m)"},
    {"size",     size,     kDouble, 3, !required, 0, "detector size (m)"},
    {nullptr, nullptr}
  };
  // clang-format on
  // LoadDB reports missing required keys and bad values itself
  if (LoadDB(file, date, request, GetPrefix()) != 0)
    return kInitError;
  fOrigin.SetXYZ(position[0], position[1], position[2]);
  for (int i = 0; i < 3; ++i)
    fDetSize[i] = static_cast<Float_t>(size[i]);
  return kOK;
}

Int_t TOxDetectorBase::ReadDetMapRows(const TDatime& date, const DBRequest* more,
                                      const char* method)
{
  std::vector<Int_t> rows;
  std::vector<DBRequest> request = {
    {"detmap", &rows, kIntV, 0, kFALSE, 0, "read-out rows: crate slot lo hi"}};
  for (; more && more->name; ++more)
    request.push_back(*more);
  // The end row goes in last and data() is taken after it, since push_back may move the table.
  request.push_back({nullptr, nullptr});
  const Int_t status = ReadDBRequest(date, request.data(), method);
  if (status != kOK)
    return status;
  // Flags 0 mean rows of four numbers, with logical channels running on from 0. An empty map,
  // result 0, fails just like -1.
  if (fDetMap->FillDetMap(rows, 0, Here(method)) <= 0)
    return kInitError;
  return kOK;
}
