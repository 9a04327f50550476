#ifndef Ox_TOxDB_h
#define Ox_TOxDB_h

/// Database access of the analysis framework: text files of "key = value"
/// lines, chosen by object name and run date, read by request tables.
///
/// Files live in the database directory (environment variable
/// CORVANE_DB_DIR, default "./DB").  An object's file is "db_<name>.dat" in
/// that directory or in a dated subdirectory "YYYYMMDD"; the newest dated
/// subdirectory not after the run date that holds the file wins, the
/// undated file is the fallback.  Inside a file a line "[ YYYY-MM-DD hh:mm:ss ]"
/// starts values valid from that date on; a key takes its value from the
/// latest such block not after the run date (values before the first marker
/// are valid at any date).  The full syntax is in doc/database.md.

#include "Rtypes.h"
#include "TDatime.h"
#include "TString.h"

#include <cstdio>
#include <string>
#include <vector>

/// Value types of database requests.  The destination of a request row must
/// point at a variable of the named type.
enum EDBType {
  kDouble = 0, // Double_t
  kFloat,      // Float_t
  kInt,        // Int_t
  kUInt,       // UInt_t
  kLong,       // Long64_t
  kULong,      // ULong64_t
  kShort,      // Short_t
  kUShort,     // UShort_t
  kString,     // std::string
  kTString,    // TString
  kDoubleV,    // std::vector<Double_t>
  kFloatV,     // std::vector<Float_t>
  kIntV,       // std::vector<Int_t>
  kUIntV,      // std::vector<UInt_t>
  kDoubleM,    // std::vector<std::vector<Double_t>>, nelem columns per row
  kIntM        // std::vector<std::vector<Int_t>>, nelem columns per row
};

/// One row of a keyed request; a table ends with a row whose name is null.
/// A scalar type with nelem > 1 fills a C array of nelem values; a vector
/// type with nelem > 0 requires exactly nelem values; a matrix type needs
/// nelem columns and a value count that is a multiple of it.
struct DBRequest {
  const char* name;               // key, without the prefix
  void* var;                      // destination, not owned
  EDBType type = kDouble;         // value type
  UInt_t nelem = 0;               // element count (see above)
  Bool_t optional = kFALSE;       // a missing optional key keeps the preset value
  Int_t search = 0;               // 0: the prefixed key only; -1: also shorter prefixes
  const char* descript = nullptr; // what the value means, for messages
};

/// One row of a tagged request; a table ends with a row whose name is null.
/// A row with non-zero fatal is required.
struct TagDef {
  const char* name;    // key, without the prefix
  void* var;           // destination, not owned
  Int_t fatal = 0;     // non-zero: missing key is an error
  UInt_t expected = 0; // element count as for DBRequest::nelem
  EDBType type = kDouble;
};

namespace OxDB {

/// The database directory in force (CORVANE_DB_DIR or "./DB").
TString GetDBDir();
/// Overrides the database directory for this process (tests, tools).
void SetDBDir(const char* dir);

/// Existing files for a database file name and date, best first: the
/// dated subdirectories not after the date, newest first, then the undated
/// file.  Names containing '/' or ".." are refused with an error (empty list);
/// a database directory that does not exist is warned about.
std::vector<std::string> GetDBFileList(const char* name, const TDatime& date,
                                       const char* here = "GetDBFileList()");
/// Opens the first existing candidate for reading; null when there is none.
/// A best candidate that exists but cannot be opened is an error (null),
/// never a silent fall back to an older file.  The caller closes the file
/// with fclose.
FILE* OpenDBFile(const char* name, const TDatime& date, const char* here = "OpenDBFile()");
/// The path a file returned by OpenDBFile was opened from, for messages;
/// "?" for any other stream.
const char* GetFileName(FILE* file);
/// The key of a "key = value" line as the reader takes it (blanks trimmed,
/// '=' and key outside a trailing comment); empty for blank and comment
/// lines, date markers and section headers, continuation lines and
/// malformed keys.  For programs that copy a database file and change
/// values in it.
std::string KeyOfLine(const std::string& line);

/// Reads every row of the table (the file is parsed once per call; its read
/// position is kept).  Returns 0 when every required key was found, the
/// number (counted from 1) of the first required row whose key is missing,
/// or -1 after an error message when a value does not parse as its type or
/// a date marker is malformed (the message names file, line and key).  A bad
/// row leaves its destination unchanged and the other rows are still read;
/// a missing optional row keeps its preset.  The key of a row is prefix +
/// name; the row's own non-zero search mode overrides the call's.  Missing
/// required DBRequest rows are reported (with their description); missing
/// TagDef rows are not, since their callers tell them apart by the result.
Int_t LoadDB(FILE* file, const TDatime& date, const DBRequest* request, const char* prefix = "",
             Int_t search = 0, const char* here = "LoadDB");
Int_t LoadDB(FILE* file, const TDatime& date, const TagDef* tags, const char* prefix = "",
             Int_t search = 0, const char* here = "LoadDB");

/// Reads one key (no prefix added): 0 when found and parsed, 1 when
/// missing, -1 when the value does not parse.
Int_t LoadDBvalue(FILE* file, const TDatime& date, const char* key, Double_t& value);
Int_t LoadDBvalue(FILE* file, const TDatime& date, const char* key, Int_t& value);
Int_t LoadDBvalue(FILE* file, const TDatime& date, const char* key, std::string& value);
Int_t LoadDBvalue(FILE* file, const TDatime& date, const char* key, TString& value);

/// Searches from the current position for the date marker with the latest
/// date not after date (on equal dates the later one) and positions the file
/// just after its line; returns 0.  With end_on_tag the search stops at the
/// next section header ("[ label = tag ]" configuration lines do not stop
/// it).  When there is none the file stays where it was and -1 is returned,
/// so positional readers go on reading undated values.
Int_t SeekDBdate(FILE* file, const TDatime& date, Bool_t end_on_tag = kFALSE);
/// Positions the file just after the line "[ <label> = <tag> ]" that follows
/// the current position (blanks free, label compared without regard to
/// case, tag exactly).  With end_on_tag the search stops at the next date
/// marker or section header.  Returns 0 when found, else -1 and the file is
/// left where it was.
Int_t SeekDBconfig(FILE* file, const char* tag, const char* label = "config",
                   Bool_t end_on_tag = kFALSE);

} // namespace OxDB

#endif
