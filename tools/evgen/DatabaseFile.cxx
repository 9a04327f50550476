/*
 * Opens a database file by name and passes it to the framework's keyed reader on request.
 */
#include "DatabaseFile.h"

#include "TError.h"

namespace Evgen {

std::string DatabaseFile::PathOf(const std::string& dir, const std::string& name)
{
  return dir + "/db_" + name + ".dat";
}

DatabaseFile::DatabaseFile(const std::string& dir, const std::string& name, const TDatime& date,
                           const char* here)
  : fFile(std::fopen(PathOf(dir, name).c_str(), "r")), fPath(PathOf(dir, name)), fDate(date)
{
  // A failed open is only reported; IsOpen and Load's -1 tell the caller.
  if (!fFile)
    ::Error(here, "Cannot open database file %s.", fPath.c_str());
}

Int_t DatabaseFile::Load(const DBRequest* request, const std::string& prefix, const char* here)
{
  if (!fFile)
    return -1;
  // An earlier load leaves the position where its reading stopped.
  std::rewind(fFile.get());
  return OxDB::LoadDB(fFile.get(), fDate, request, prefix.c_str(), 0, here);
}

} // namespace Evgen
