#include "TOxDB.h"

#include "TError.h"
#include "TOxString.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <string_view>
#include <sys/stat.h>
#include <type_traits>
#include <unordered_map>

namespace fs = std::filesystem;

namespace {

//--------------------------------------------------------------------------
// Settings and the record of opened files

TString& DBDirOverride()
{
  // Built on first use, so it does not depend on the order of static initialisation. An empty
  // string means no override.
  static TString dir;
  return dir;
}

struct OpenedFile {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
};

// Keyed by FILE*: an entry is only believed while the stream still refers to
// the same file (device and inode), since the address of a closed FILE may
// be reused by any later fopen.
std::map<FILE*, OpenedFile>& OpenedFiles()
{
  static std::map<FILE*, OpenedFile> files;
  return files;
}

//--------------------------------------------------------------------------
// Lines

bool IsBlank(char c)
{
  // The cast matters: isspace is undefined for negative values, which a plain char above 127 can
  // have.
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string Trim(std::string_view text)
{
  // The kept text is the half-open range [b, e). All-blank input ends with b == e and gives an
  // empty string.
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b]))
    ++b;
  while (e > b && IsBlank(text[e - 1]))
    --e;
  return std::string(text.substr(b, e - b));
}

// Reads one line of any length without its line end; false at end of file.
bool ReadLine(FILE* file, std::string& line)
{
  line.clear();
  // A line longer than 511 characters arrives in pieces, which the loop joins until it meets the
  // newline or the end of the file.
  char buf[512];
  bool got = false;
  while (std::fgets(buf, sizeof(buf), file)) {
    got = true;
    line += buf;
    if (!line.empty() && line.back() == '\n')
      break;
  }
  // Dropping '\r' as well makes files with CRLF line ends read like those with LF.
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.pop_back();
  // An empty line also leaves the string empty, so only this flag tells it from the end of the
  // file.
  return got;
}

// The line without its trailing comment: a '#' outside double quotes.
std::string StripComment(const std::string& line)
{
  // Each quote flips the state; after an unpaired quote the rest of the line, '#' included, is
  // kept.
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"')
      quoted = !quoted;
    else if (line[i] == '#' && !quoted)
      return line.substr(0, i);
  }
  return line;
}

// A trimmed line that is neither blank, a comment nor a bracket: false when
// it has no '=' outside its comment (a continuation line); else the key and
// the value, both trimmed.
bool SplitKeyLine(const std::string& whole, std::string& key, std::string& value)
{
  const std::string text = Trim(StripComment(whole));
  // Only the first '=' splits: "cut = a=b" gives the key "cut" and the value "a=b".
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos)
    return false;
  key = Trim(text.substr(0, eq));
  value = Trim(text.substr(eq + 1));
  return true;
}

// A key is one word.
bool IsWellFormedKey(const std::string& key)
{
  return !key.empty() && std::none_of(key.begin(), key.end(), IsBlank);
}

// Line number (from 1) of the line that starts at byte pos.
long LineNumberAt(FILE* file, long pos)
{
  // SeekDBdate calls this in the middle of its scan, so the position must come back exactly as it
  // was.
  fpos_t saved;
  std::fgetpos(file, &saved);
  std::rewind(file);
  long line = 1;
  for (long i = 0; i < pos; ++i) {
    const int c = std::fgetc(file);
    if (c == EOF)
      break;
    if (c == '\n')
      ++line;
  }
  std::fsetpos(file, &saved);
  return line;
}

//--------------------------------------------------------------------------
// Dates: a validity stamp is the number YYYYMMDDhhmmss

using Stamp = long long;
constexpr Stamp kUndated = -1;           // before any marker: valid at all dates
// Higher than any 14-digit stamp, so ValidAt cannot choose a value filed under it.
constexpr Stamp kNeverValid = LLONG_MAX; // after a malformed marker

Stamp StampOf(const TDatime& date)
{
  // 2024-03-05 14:07:09 becomes 20240305140709. The LL forces 64-bit arithmetic, since the product
  // does not fit in 32 bits.
  return date.GetDate() * 1000000LL + date.GetTime();
}

// Parses digits at fixed places: pattern "dddd-dd-dd" or "dd:dd[:dd]".
bool MatchDigits(const std::string& word, const char* pattern, std::vector<int>& fields)
{
  // Returns before touching fields when the length differs. ParseStamp relies on that when it
  // tries a second time pattern on the same vector.
  if (word.size() != std::strlen(pattern))
    return false;
  int value = 0;
  // Runs one step past the last character, so that the pattern's terminating zero stores the last
  // field: "2024-03-05" gives 2024, 3 and 5.
  for (std::size_t i = 0; i <= word.size(); ++i) {
    const char p = pattern[i];
    if (p == 'd') {
      if (!std::isdigit(static_cast<unsigned char>(word[i])))
        return false;
      value = 10 * value + (word[i] - '0');
      continue;
    }
    fields.push_back(value);
    value = 0;
    if (p != '\0' && word[i] != p)
      return false;
  }
  return true;
}

int DaysInMonth(int year, int month)
{
  // The month must be 1 to 12, as it indexes the table. 1900 gets 28 days in February, 2000 gets
  // 29.
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// "YYYY-MM-DD", "YYYY-MM-DD hh:mm" or "YYYY-MM-DD hh:mm:ss".
bool ParseStamp(const std::string& text, Stamp& stamp)
{
  const auto words = vsplit(text);
  std::vector<int> f;
  if (words.empty() || words.size() > 2 || !MatchDigits(words[0], "dddd-dd-dd", f))
    return false;
  if (words.size() == 2 && !MatchDigits(words[1], "dd:dd:dd", f) &&
      !MatchDigits(words[1], "dd:dd", f))
    return false;
  // Fields not given count as zero: "2024-03-05 14:30" gives the stamp 20240305143000.
  f.resize(6, 0);
  // The month is tested before DaysInMonth is called; the short circuit keeps a month of 0 or 13
  // from indexing outside its table.
  if (f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > DaysInMonth(f[0], f[1]) || f[3] > 23 ||
      f[4] > 59 || f[5] > 59)
    return false;
  stamp = ((((f[0] * 100LL + f[1]) * 100 + f[2]) * 100 + f[3]) * 100 + f[4]) * 100 + f[5];
  return true;
}

// A line whose first non-blank character is '['.
struct Bracket {
  enum EKind { kDate, kBadDate, kConfig, kSection } kind = kSection;
  Stamp stamp = kUndated; // kDate
  std::string label, tag; // kConfig: "[ label = tag ]"
};

Bracket ClassifyBracket(const std::string& trimmed)
{
  Bracket b;
  const std::size_t close = trimmed.find(']');
  const bool closed = close != std::string::npos;
  const std::string content = Trim(trimmed.substr(1, closed ? close - 1 : std::string::npos));
  if (!content.empty() && std::isdigit(static_cast<unsigned char>(content[0]))) {
    b.kind = closed && ParseStamp(content, b.stamp) ? Bracket::kDate : Bracket::kBadDate;
    return b;
  }
  const std::size_t eq = content.find('=');
  if (eq != std::string::npos) {
    b.kind = Bracket::kConfig;
    b.label = Trim(content.substr(0, eq));
    b.tag = Trim(content.substr(eq + 1));
  }
  return b;
}

void ReportBadMarker(const char* here, const char* filename, long line, const std::string& text)
{
  ::Error(here,
          "%s, line %ld: malformed date marker \"%s\" (expected [ YYYY-MM-DD hh:mm:ss ]); "
          "the values after it are ignored",
          filename, line, text.c_str());
}

//--------------------------------------------------------------------------
// The keys of one file, each with every value given to it

struct Occurrence {
  Stamp date;        // validity start of the block holding it
  long line;         // line number of the key
  std::string value; // value text, continuation lines joined by one blank
};

struct DBIndex {
  // Each list keeps the order of the file, which ValidAt needs to settle equal dates.
  std::unordered_map<std::string, std::vector<Occurrence>> keys;
  bool ok = true; // false after a malformed date marker
};

class IndexBuilder {
public:
  IndexBuilder(const char* filename, const char* here) : fFile(filename), fHere(here) {}

  void Add(const std::string& raw, long lineno)
  {
    const std::string whole = Trim(raw);
    if (whole.empty() || whole[0] == '#') {
      // A blank line or a comment line of its own ends a continued value.
      fOpen = nullptr;
      return;
    }
    if (whole[0] == '[') {
      fOpen = nullptr;
      StartBlock(whole, lineno);
      return;
    }
    std::string key, value;
    // "gain =" followed by the lines "1 2" and "3 4" gives the value "1 2 3 4". A value that
    // starts on the key's own line is never continued.
    if (SplitKeyLine(whole, key, value))
      AddKey(key, value, lineno);
    else if (fOpen)
      fOpen->value += (fOpen->value.empty() ? "" : " ") + Trim(StripComment(whole));
    else if (!fInSection)
      ::Warning(fHere, "%s, line %ld: not a \"key = value\" line, ignored: %s", fFile, lineno,
                whole.c_str());
  }

  // Moves the index out, so it is called once, after the last Add.
  DBIndex Take() { return std::move(fIndex); }

private:
  void StartBlock(const std::string& whole, long lineno)
  {
    const Bracket b = ClassifyBracket(Trim(StripComment(whole)));
    fInSection = false;
    if (b.kind == Bracket::kDate) {
      fBlock = b.stamp;
    } else if (b.kind == Bracket::kBadDate) {
      ReportBadMarker(fHere, fFile, lineno, whole);
      fBlock = kNeverValid;
      fIndex.ok = false;
    } else {
      fInSection = true;
    }
  }

  void AddKey(const std::string& key, const std::string& value, long lineno)
  {
    // Must come before the push_back below, which may move the list's elements and leave the
    // pointer dangling.
    fOpen = nullptr;
    if (!IsWellFormedKey(key)) {
      if (!fInSection)
        ::Warning(fHere, "%s, line %ld: malformed key \"%s\", line ignored", fFile, lineno,
                  key.c_str());
      return;
    }
    auto& list = fIndex.keys[key];
    list.push_back({fBlock, lineno, value});
    if (list.back().value.empty())
      fOpen = &list.back(); // a multi-line value follows
  }

  const char* fFile;
  const char* fHere;
  DBIndex fIndex;
  Stamp fBlock = kUndated;
  bool fInSection = false;
  Occurrence* fOpen = nullptr; // value being continued; stable until the next key
};

// Reads the whole file once; the caller's file position is kept.
DBIndex ReadIndex(FILE* file, const char* here)
{
  // Saved because a load must not disturb a caller who has positioned the stream with one of the
  // seek functions.
  fpos_t saved;
  std::fgetpos(file, &saved);
  std::rewind(file);
  IndexBuilder builder(OxDB::GetFileName(file), here);
  std::string line;
  for (long lineno = 1; ReadLine(file, line); ++lineno)
    builder.Add(line, lineno);
  // The scan stopped at the end of the file, so the stream's flags are reset before the position
  // is restored.
  std::clearerr(file);
  std::fsetpos(file, &saved);
  return builder.Take();
}

// The value in force at the date: from the latest block not after it, the
// later one in the file on equal dates.
const Occurrence* ValidAt(const DBIndex& index, const std::string& key, Stamp date)
{
  const auto it = index.keys.find(key);
  if (it == index.keys.end())
    return nullptr;
  // With blocks of 2024-01-01 and 2024-06-01, a request for 2024-03-01 takes the January value.
  // Blocks need not be in date order, hence the scan of the full list.
  const Occurrence* best = nullptr;
  for (const auto& occ : it->second)
    if (occ.date <= date && (!best || occ.date >= best->date))
      best = &occ;
  return best;
}

//--------------------------------------------------------------------------
// Request rows of either table type

struct Row {
  const char* name;
  void* var;
  EDBType type;
  UInt_t nelem;
  bool required;
  Int_t search;
  const char* descript;
};

// The prefixed key, then (search != 0) the key under ever shorter prefixes,
// dropping the last dot-component each step: at most `search` steps, or all
// the way to no prefix when search is negative.
std::vector<std::string> CandidateKeys(const std::string& prefix, const std::string& name,
                                       Int_t search)
{
  // Prefix "L.s1." and name "gain" with search -1 give "L.s1.gain", "L.gain" and "gain"; search 1
  // stops after "L.gain". The order is the order of preference.
  std::vector<std::string> keys{prefix + name};
  if (search == 0 || prefix.empty())
    return keys;
  // Without its final dot the prefix splits into real components only; otherwise an empty last
  // part would use up one search step.
  std::string stem = prefix;
  if (stem.back() == '.')
    stem.pop_back();
  std::vector<std::string> parts;
  for (std::size_t b = 0;;) {
    const std::size_t dot = stem.find('.', b);
    parts.push_back(stem.substr(b, dot - b));
    if (dot == std::string::npos)
      break;
    b = dot + 1;
  }
  // Capped at the number of parts, so a large search value ends at the bare name.
  const std::size_t steps = search < 0 ? parts.size() : std::min<std::size_t>(search, parts.size());
  for (std::size_t s = 1; s <= steps; ++s) {
    std::string shorter;
    // Joins all but the last s parts. At s equal to the number of parts nothing is joined and the
    // prefix is empty.
    for (std::size_t i = 0; i + s < parts.size(); ++i)
      shorter += parts[i] + ".";
    keys.push_back(shorter + name);
  }
  return keys;
}

//--------------------------------------------------------------------------
// Values

template <typename T>
const char* TypeName();
template <>
const char* TypeName<Double_t>()
{
  return "Double_t";
}
template <>
const char* TypeName<Float_t>()
{
  return "Float_t";
}
template <>
const char* TypeName<Int_t>()
{
  return "Int_t";
}
template <>
const char* TypeName<UInt_t>()
{
  return "UInt_t";
}
template <>
const char* TypeName<Long64_t>()
{
  return "Long64_t";
}
template <>
const char* TypeName<ULong64_t>()
{
  return "ULong64_t";
}
template <>
const char* TypeName<Short_t>()
{
  return "Short_t";
}
template <>
const char* TypeName<UShort_t>()
{
  return "UShort_t";
}

std::string Quote(const std::string& word)
{
  return "\"" + word + "\"";
}

template <typename T>
bool ParseReal(const std::string& word, T& out, std::string& problem)
{
  const char* b = word.data() + (word.size() > 1 && word[0] == '+' && word[1] != '-');
  const char* e = word.data() + word.size();
  T value{};
  const auto [end, ec] = std::from_chars(b, e, value);
  if (ec == std::errc::result_out_of_range)
    problem = Quote(word) + " is out of range for " + TypeName<T>();
  else if (ec != std::errc() || end != e)
    problem = Quote(word) + " is not a number";
  else if (!std::isfinite(value))
    problem = Quote(word) + " is not a finite number";
  else {
    out = value;
    return true;
  }
  return false;
}

// Decimal, or hexadecimal after "0x"; a sign in front.
template <typename T>
bool ParseInteger(const std::string& word, T& out, std::string& problem)
{
  std::size_t i = 0;
  const bool negative = !word.empty() && word[0] == '-';
  if (!word.empty() && (word[0] == '-' || word[0] == '+'))
    i = 1;
  int base = 10;
  if (word.size() > i + 2 && word[i] == '0' && (word[i + 1] == 'x' || word[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  unsigned long long magnitude = 0;
  const char* e = word.data() + word.size();
  const auto [end, ec] = std::from_chars(word.data() + i, e, magnitude, base);
  const bool digits_ok = i < word.size() && word[i] != '-' && word[i] != '+';
  if (!digits_ok || (ec != std::errc() && ec != std::errc::result_out_of_range) || end != e) {
    problem = Quote(word) + " is not an integer";
    return false;
  }
  using Limits = std::numeric_limits<T>;
  if (negative && !Limits::is_signed && magnitude != 0) {
    problem = Quote(word) + " is negative, but " + TypeName<T>() + " is unsigned";
    return false;
  }
  const unsigned long long limit =
    negative ? static_cast<unsigned long long>(Limits::max()) + 1 : Limits::max();
  if (ec == std::errc::result_out_of_range || magnitude > limit) {
    problem = Quote(word) + " is out of range for " + TypeName<T>();
    return false;
  }
  out = negative ? static_cast<T>(-static_cast<long long>(magnitude - 1) - 1)
                 : static_cast<T>(magnitude);
  return true;
}

template <typename T>
bool ParseNumber(const std::string& word, T& out, std::string& problem)
{
  if constexpr (std::is_floating_point_v<T>)
    return ParseReal(word, out, problem);
  else
    return ParseInteger(word, out, problem);
}

// Numbers separated by white space and/or single commas; a trailing comma
// is allowed, an empty element between commas is not.
bool SplitList(const std::string& text, std::vector<std::string>& words, std::string& problem)
{
  // Starts true so that a leading comma is refused, just like the second one in "1,,2".
  bool comma_pending = true; // a comma here would leave an empty element
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
    } else if (text[i] == ',') {
      if (comma_pending) {
        problem = "empty element in list \"" + text + "\"";
        return false;
      }
      comma_pending = true;
      ++i;
    } else {
      const std::size_t b = i;
      while (i < text.size() && !IsBlank(text[i]) && text[i] != ',')
        ++i;
      words.push_back(text.substr(b, i - b));
      comma_pending = false;
    }
  }
  // A pending comma is no error here: "1, 2 3," gives three words. Empty text gives none and also
  // succeeds.
  return true;
}

template <typename T>
bool ParseNumbers(const std::string& text, std::vector<T>& values, std::string& problem)
{
  std::vector<std::string> words;
  if (!SplitList(text, words, problem))
    return false;
  // On failure the vector is left half filled, so the Store functions pass a local one and touch
  // the destination only after success.
  values.resize(words.size());
  for (std::size_t i = 0; i < words.size(); ++i)
    if (!ParseNumber(words[i], values[i], problem))
      return false;
  return true;
}

bool CheckCount(std::size_t found, std::size_t expected, std::string& problem)
{
  if (found == expected)
    return true;
  problem = "expected " + std::to_string(expected) + " value" + (expected == 1 ? "" : "s") +
            ", found " + std::to_string(found);
  return false;
}

// Scalar, or a C array of nelem values when nelem > 1.
template <typename T>
bool StoreScalar(const Row& row, const std::string& text, std::string& problem)
{
  std::vector<T> values;
  const std::size_t count = std::max<UInt_t>(row.nelem, 1);
  if (!ParseNumbers(text, values, problem) || !CheckCount(values.size(), count, problem))
    return false;
  std::copy(values.begin(), values.end(), static_cast<T*>(row.var));
  return true;
}

template <typename T>
bool StoreVector(const Row& row, const std::string& text, std::string& problem)
{
  std::vector<T> values;
  if (!ParseNumbers(text, values, problem) ||
      (row.nelem > 0 && !CheckCount(values.size(), row.nelem, problem)))
    return false;
  *static_cast<std::vector<T>*>(row.var) = std::move(values);
  return true;
}

template <typename T>
bool StoreMatrix(const Row& row, const std::string& text, std::string& problem)
{
  if (row.nelem == 0) {
    problem = "matrix request without a column count";
    return false;
  }
  std::vector<T> values;
  if (!ParseNumbers(text, values, problem))
    return false;
  if (values.size() % row.nelem != 0) {
    problem = std::to_string(row.nelem) + "-column matrix needs a multiple of " +
              std::to_string(row.nelem) + " values, found " + std::to_string(values.size());
    return false;
  }
  std::vector<std::vector<T>> matrix;
  for (auto it = values.begin(); it != values.end(); it += row.nelem)
    matrix.emplace_back(it, it + row.nelem);
  *static_cast<std::vector<std::vector<T>>*>(row.var) = std::move(matrix);
  return true;
}

std::string Unquoted(const std::string& text)
{
  // Removes one outer pair of quotes and nothing inside it. The length test keeps a single quote
  // character from counting as both ends.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    return text.substr(1, text.size() - 2);
  return text;
}

// Converts the text to the row's type and stores it; on failure the
// destination is untouched and problem says why.
bool StoreValue(const Row& row, const std::string& text, std::string& problem)
{
  switch (row.type) {
  case kDouble:
    return StoreScalar<Double_t>(row, text, problem);
  case kFloat:
    return StoreScalar<Float_t>(row, text, problem);
  case kInt:
    return StoreScalar<Int_t>(row, text, problem);
  case kUInt:
    return StoreScalar<UInt_t>(row, text, problem);
  case kLong:
    return StoreScalar<Long64_t>(row, text, problem);
  case kULong:
    return StoreScalar<ULong64_t>(row, text, problem);
  case kShort:
    return StoreScalar<Short_t>(row, text, problem);
  case kUShort:
    return StoreScalar<UShort_t>(row, text, problem);
  case kString:
    *static_cast<std::string*>(row.var) = Unquoted(text);
    return true;
  case kTString:
    *static_cast<TString*>(row.var) = Unquoted(text).c_str();
    return true;
  case kDoubleV:
    return StoreVector<Double_t>(row, text, problem);
  case kFloatV:
    return StoreVector<Float_t>(row, text, problem);
  case kIntV:
    return StoreVector<Int_t>(row, text, problem);
  case kUIntV:
    return StoreVector<UInt_t>(row, text, problem);
  case kDoubleM:
    return StoreMatrix<Double_t>(row, text, problem);
  case kIntM:
    return StoreMatrix<Int_t>(row, text, problem);
  }
  problem = "unknown value type " + std::to_string(static_cast<int>(row.type));
  return false;
}

// kMissing is left for the caller to judge, as the row may be optional; kBad has already been
// reported.
enum class ELoad { kFound, kMissing, kBad };

ELoad LoadRow(FILE* file, const DBIndex& index, Stamp date, const Row& row,
              const std::string& prefix, Int_t search, const char* here)
{
  const auto keys = CandidateKeys(prefix, row.name, row.search != 0 ? row.search : search);
  for (const auto& key : keys) {
    const Occurrence* occ = ValidAt(index, key, date);
    if (!occ)
      continue;
    std::string problem = row.var ? "" : "request row without a destination";
    if (row.var && StoreValue(row, occ->value, problem))
      return ELoad::kFound;
    ::Error(here, "%s, line %ld: key \"%s\": %s", OxDB::GetFileName(file), occ->line, key.c_str(),
            problem.c_str());
    return ELoad::kBad;
  }
  return ELoad::kMissing;
}

// Names the key under its full prefix, the first one tried, and adds the row's description when it
// has one.
void ReportMissing(FILE* file, const Row& row, const std::string& prefix, bool searched,
                   const char* here)
{
  ::Error(here, "%s: required key \"%s%s\"%s%s%s not found%s", OxDB::GetFileName(file),
          prefix.c_str(), row.name, row.descript ? " (" : "", row.descript ? row.descript : "",
          row.descript ? ")" : "", searched ? ", also under shorter prefixes" : "");
}

// Loads every row; -1 when any value was bad, else the number (from 1) of
// the first required row that is missing, else 0.
Int_t LoadRows(FILE* file, const TDatime& date, const std::vector<Row>& rows, const char* prefix,
               Int_t search, const char* here, bool report_missing)
{
  if (!file) {
    ::Error(here, "No database file to read");
    return -1;
  }
  // Built once per call whatever the number of rows. It covers the whole file, so the stream's
  // position has no influence on the result.
  const DBIndex index = ReadIndex(file, here);
  const std::string pfx = prefix ? prefix : "";
  bool bad = !index.ok;
  Int_t first_missing = 0;
  // Does not stop at the first problem, so one run reports every bad or missing row. Good rows are
  // stored even when the call as a whole fails.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ELoad result = LoadRow(file, index, StampOf(date), rows[i], pfx, search, here);
    bad |= result == ELoad::kBad;
    if (result != ELoad::kMissing || !rows[i].required)
      continue;
    if (report_missing)
      ReportMissing(file, rows[i], pfx, (rows[i].search ? rows[i].search : search) != 0, here);
    // Counts from 1 because 0 stands for success: a missing second row gives 2, whatever else is
    // missing after it.
    if (first_missing == 0)
      first_missing = static_cast<Int_t>(i + 1);
  }
  // A bad value outranks a missing row in the return code.
  return bad ? -1 : first_missing;
}

template <typename T>
Int_t LoadOneValue(FILE* file, const TDatime& date, const char* key, T& value, EDBType type)
{
  const char* here = "LoadDBvalue";
  if (!file || !key) {
    ::Error(here, "No database file or key");
    return -1;
  }
  const DBIndex index = ReadIndex(file, here);
  const Row row{key, &value, type, 0, false, 0, nullptr};
  const ELoad result = LoadRow(file, index, StampOf(date), row, "", 0, here);
  if (result == ELoad::kBad || !index.ok)
    return -1;
  return result == ELoad::kFound ? 0 : 1;
}

//--------------------------------------------------------------------------
// File names

bool IsAcceptableName(const char* name, const char* here)
{
  // The name becomes part of a file name below the database directory, so separators and ".." are
  // refused before any path is built.
  if (!name || !*name) {
    ::Error(here, "Empty database file name");
    return false;
  }
  if (std::strchr(name, '/') || std::strstr(name, "..")) {
    ::Error(here, "Database file name \"%s\" rejected: it must not contain '/' or \"..\"", name);
    return false;
  }
  return true;
}

bool IsDatedDirName(const std::string& name)
{
  // Tests for eight digits only, not for a real calendar date, so "20241399" also counts.
  return name.size() == 8 && std::all_of(name.begin(), name.end(), [](char c) {
           return std::isdigit(static_cast<unsigned char>(c));
         });
}

bool IsRegularFile(const fs::path& p)
{
  // The overload with an error code does not throw; a path that cannot be examined counts as no
  // regular file.
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

} // namespace

//--------------------------------------------------------------------------

TString OxDB::GetDBDir()
{
  // The override comes first, then a non-empty environment variable, then ./DB. This is worked out
  // on every call, so later changes take effect.
  if (!DBDirOverride().IsNull())
    return DBDirOverride();
  const char* env = std::getenv("CORVANE_DB_DIR");
  return env && *env ? TString(env) : TString("./DB");
}

void OxDB::SetDBDir(const char* dir)
{
  // A null or empty dir removes the override.
  DBDirOverride() = dir ? dir : "";
}

std::vector<std::string> OxDB::GetDBFileList(const char* name, const TDatime& date,
                                             const char* here)
{
  std::vector<std::string> list;
  if (!IsAcceptableName(name, here))
    return list;
  const fs::path dir(GetDBDir().Data());
  const std::string filename = std::string("db_") + name + ".dat";
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    ::Warning(here, "Database directory \"%s\" does not exist", dir.c_str());
    return list;
  }
  std::vector<std::pair<long, fs::path>> dated;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string sub = entry.path().filename().string();
    if (!IsDatedDirName(sub) || std::stol(sub) > static_cast<long>(date.GetDate()))
      continue;
    if (IsRegularFile(entry.path() / filename))
      dated.emplace_back(std::stol(sub), entry.path() / filename);
  }
  std::sort(dated.begin(), dated.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& d : dated)
    list.push_back(d.second.string());
  if (IsRegularFile(dir / filename))
    list.push_back((dir / filename).string());
  return list;
}

FILE* OxDB::OpenDBFile(const char* name, const TDatime& date, const char* here)
{
  const auto list = GetDBFileList(name, date, here);
  if (list.empty())
    return nullptr;
  FILE* file = std::fopen(list.front().c_str(), "r");
  if (!file) {
    ::Error(here, "Cannot open database file %s: %s", list.front().c_str(), std::strerror(errno));
    return nullptr;
  }
  struct stat st{};
  fstat(fileno(file), &st);
  OpenedFiles()[file] = {list.front(), st.st_dev, st.st_ino};
  return file;
}

std::string OxDB::KeyOfLine(const std::string& line)
{
  // Uses the same splitting and key test as the index, so both agree on what a key line is. Other
  // lines give an empty string.
  const std::string whole = Trim(line);
  std::string key, value;
  if (whole.empty() || whole[0] == '#' || whole[0] == '[' || !SplitKeyLine(whole, key, value) ||
      !IsWellFormedKey(key))
    return "";
  return key;
}

const char* OxDB::GetFileName(FILE* file)
{
  const auto it = file ? OpenedFiles().find(file) : OpenedFiles().end();
  if (it == OpenedFiles().end())
    return "?";
  struct stat st{};
  if (fstat(fileno(file), &st) != 0 || st.st_dev != it->second.device ||
      st.st_ino != it->second.inode)
    return "?";
  return it->second.path.c_str();
}

Int_t OxDB::LoadDB(FILE* file, const TDatime& date, const DBRequest* request, const char* prefix,
                   Int_t search, const char* here)
{
  std::vector<Row> rows;
  // The table ends at the first row with a null name; a null table is an empty one and succeeds
  // when the file is sound.
  for (const DBRequest* r = request; r && r->name; ++r)
    rows.push_back({r->name, r->var, r->type, r->nelem, !r->optional, r->search, r->descript});
  return LoadRows(file, date, rows, prefix, search, here, true);
}

Int_t OxDB::LoadDB(FILE* file, const TDatime& date, const TagDef* tags, const char* prefix,
                   Int_t search, const char* here)
{
  std::vector<Row> rows;
  // Rows of this type have no search setting of their own and use the call's. A missing fatal row
  // shows only in the return value, with no message.
  for (const TagDef* t = tags; t && t->name; ++t)
    rows.push_back({t->name, t->var, t->type, t->expected, t->fatal != 0, 0, nullptr});
  return LoadRows(file, date, rows, prefix, search, here, false);
}

Int_t OxDB::LoadDBvalue(FILE* file, const TDatime& date, const char* key, Double_t& value)
{
  // The type tag must match the reference's type, here and in the overloads below, because the
  // value travels as a void pointer.
  return LoadOneValue(file, date, key, value, kDouble);
}

Int_t OxDB::LoadDBvalue(FILE* file, const TDatime& date, const char* key, Int_t& value)
{
  return LoadOneValue(file, date, key, value, kInt);
}

Int_t OxDB::LoadDBvalue(FILE* file, const TDatime& date, const char* key, std::string& value)
{
  return LoadOneValue(file, date, key, value, kString);
}

Int_t OxDB::LoadDBvalue(FILE* file, const TDatime& date, const char* key, TString& value)
{
  return LoadOneValue(file, date, key, value, kTString);
}

Int_t OxDB::SeekDBdate(FILE* file, const TDatime& date, Bool_t end_on_tag)
{
  const char* here = "SeekDBdate";
  if (!file)
    return -1;
  const long start = std::ftell(file);
  const Stamp wanted = StampOf(date);
  long best_pos = -1;
  Stamp best = kUndated;
  std::string line;
  for (long pos = start; ReadLine(file, line); pos = std::ftell(file)) {
    const std::string text = Trim(StripComment(line));
    if (text.empty() || text[0] != '[')
      continue;
    const Bracket b = ClassifyBracket(text);
    if (b.kind == Bracket::kDate && b.stamp <= wanted && b.stamp >= best) {
      best = b.stamp;
      best_pos = std::ftell(file);
    } else if (b.kind == Bracket::kBadDate) {
      ReportBadMarker(here, GetFileName(file), LineNumberAt(file, pos), line);
    } else if (b.kind == Bracket::kSection && end_on_tag) {
      break;
    }
  }
  std::clearerr(file);
  std::fseek(file, best_pos >= 0 ? best_pos : start, SEEK_SET);
  return best_pos >= 0 ? 0 : -1;
}

Int_t OxDB::SeekDBconfig(FILE* file, const char* tag, const char* label, Bool_t end_on_tag)
{
  if (!file || !tag || !label)
    return -1;
  const long start = std::ftell(file);
  std::string line;
  while (ReadLine(file, line)) {
    const std::string text = Trim(StripComment(line));
    if (text.empty() || text[0] != '[')
      continue;
    const Bracket b = ClassifyBracket(text);
    if (b.kind == Bracket::kConfig && b.tag == tag &&
        TString(b.label).EqualTo(label, TString::kIgnoreCase))
      return 0;
    if (b.kind != Bracket::kConfig && end_on_tag)
      break;
  }
  std::clearerr(file);
  std::fseek(file, start, SEEK_SET);
  return -1;
}
