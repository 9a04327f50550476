/*
 * Computes target angles, target y, momentum and path length as sums of matrix elements read from
 * a database section. ReadDatabase skips to the section header, and ReadMatrix parses, checks and
 * files each line into the vector that LookUpTag picks for its tag. For each track ApplyOptics
 * tabulates the powers of the track variables, lets CalcMatrix store every polynomial's value in
 * its element's v, and then sums v times powers. The sums read whatever v holds, so CalcMatrix has
 * to run first; path-length elements get their v once, at load time.
 */
#include "TOxOpticsZPN.h"

#include "TOxString.h"
#include "TextDBReader.h"

#include "TError.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

ClassImp(TOxOpticsZPN);

namespace {

using TOpticsDir = TOxOptics::TOpticsDir;
using Element = TOxOpticsZPN::TOxMatrixElement;

const char* const kSectionHeader = "[matrix]";

// The format's lines: read whole however long; a carriage return stays in
// the line, so a header written with "\r\n" does not match.
constexpr TextDB::LineRules kLineRules{TextDB::LongLine::kWhole, 0, TextDB::CarriageReturn::kKeep};

// One line of any length, without its final newline; false at end of file.
bool ReadWholeLine(FILE* file, std::string& line)
{
  // With the whole-line rule no line is refused for its length, so any status other than kLine
  // means the end of the file. A last line without a newline is still delivered.
  if (TextDB::LineSource(file, kLineRules).Next(line) != TextDB::LineStatus::kLine)
    return false;
  line = TextDB::WithoutLineEnd(line, kLineRules.carriageReturn);
  return true;
}

// A power word: decimal digits up to the first non-digit, none gives 0; a
// number beyond int stays beyond 0..9 rather than wrapping into it.
int ReadPower(const std::string& word)
{
  // Casting 4294967299 straight to int would typically give 3, a valid power; clamped it becomes
  // the largest int, which the range check refuses. A negative word stays negative and is refused
  // there too.
  const long power = std::strtol(word.c_str(), nullptr, 10);
  return static_cast<int>(
    std::clamp<long>(power, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Horner's scheme from the highest non-zero coefficient; 0 for order 0.
double PolynomialAt(const Element& element, double x)
{
  // Order 0 has no highest coefficient, and going on would index poly[-1].
  if (element.order <= 0)
    return 0;
  // For coefficients 1, 2, 3 and x = 2, v runs 3, then 3 * 2 + 2 = 8, then 8 * 2 + 1 = 17.
  double v = element.poly[element.order - 1];
  for (int i = element.order - 2; i >= 0; --i)
    v = v * x + element.poly[i];
  return v;
}

// The header test: blanks removed, lower case; a tab or carriage return
// stays and so prevents the match.
bool IsSectionHeader(const std::string& line)
{
  return TextDB::HeaderMatches(line, kSectionHeader, kLineRules.carriageReturn);
}

} // namespace

TOxOpticsZPN::TOxOpticsZPN(const char* name, const char* desc, TOxSpectrometer* pspec,
                           TString strBeamDetectorName)
  : TOxOptics(name, desc, pspec, strBeamDetectorName.Data())
{
  SetDebug(0);
}

TOxOpticsZPN::~TOxOpticsZPN() = default;

//--------------------------------------------------------------------------
// Database

Int_t TOxOpticsZPN::ReadDatabase(const TDatime& date)
{
  Int_t status = kOK;
  FILE* file = ReadFramesAndOpenFile(date, status);
  if (!file)
    return status;
  std::string line;
  bool found = false;
  // Testing found before reading matters: once the header matches, no further line is consumed, so
  // ReadMatrix starts at the first element line.
  while (!found && ReadWholeLine(file, line))
    found = IsSectionHeader(line);
  if (!found) {
    Error(Here("ReadDatabase"), "Database entry %s not found!", kSectionHeader);
    fclose(file);
    return kInitError;
  }
  // ReadMatrix leaves the file open on all its exits, so it is closed here whatever the status.
  status = ReadMatrix(file);
  fclose(file);
  return status;
}

bool TOxOpticsZPN::LookUpTag(const std::string& tag, std::vector<TOxMatrixElement>*& store,
                             int& npowers)
{
  struct TagInfo {
    const char* tag;
    std::vector<TOxMatrixElement>* store;
    int npowers;
  };
  // The table holds addresses of this object's own vectors, so it cannot be shared between objects
  // as a static. The comparison is exact: "t" is a focal-plane element and "T" a target one. For
  // an unknown word store and npowers stay as passed.
  const TagInfo tags[] = {
    {"t", &fFPMatrixElems, 3}, {"y", &fFPMatrixElems, 3},    {"p", &fFPMatrixElems, 3},
    {"D", &fDMatrixElems, 3},  {"T", &fTMatrixElems, 3},     {"Y", &fYMatrixElems, 3},
    {"P", &fPMatrixElems, 3},  {"YTA", &fYTAMatrixElems, 4}, {"PTA", &fPTAMatrixElems, 4},
    {"L", &fLMatrixElems, 4},  {"XF", nullptr, 5},           {"TF", nullptr, 5},
    {"PF", nullptr, 5},        {"YF", nullptr, 5},
  };
  for (const TagInfo& info : tags) {
    if (tag == info.tag) {
      store = info.store;
      npowers = info.npowers;
      return true;
    }
  }
  return false;
}

Int_t TOxOpticsZPN::ReadMatrix(FILE* file)
{
  // Emptied first, so that a repeated read replaces the elements; leftovers would otherwise win as
  // first definitions.
  for (auto* v : {&fTMatrixElems, &fDMatrixElems, &fPMatrixElems, &fPTAMatrixElems, &fYMatrixElems,
                  &fYTAMatrixElems, &fFPMatrixElems, &fLMatrixElems})
    v->clear();
  // Three default elements of order 0 mark the t, y and p places as free and keep their indices
  // valid even when the section defines none.
  fFPMatrixElems.resize(3);

  std::string line;
  while (ReadWholeLine(file, line)) {
    const std::vector<std::string> words = TOxString::Split(line);
    if (words.empty())
      continue;
    const std::string& tag = words[0];
    std::vector<TOxMatrixElement>* store = nullptr;
    int npowers = 0;
    if (!LookUpTag(tag, store, npowers))
      break; // the end of the section

    TOxMatrixElement element;
    // The list is sized to the tag's count, since the sums and match rely on its length. Powers
    // missing from a short line stay 0.
    element.pw.assign(npowers, 0);
    const int nwords = static_cast<int>(words.size());
    for (int k = 1; k <= npowers && k < nwords; ++k)
      element.pw[k - 1] = ReadPower(words[k]);
    // Counts the words after tag and powers: "T 1 0 0 0.5 0.2" has 6 words, so 6 - 1 - 3 = 2
    // coefficients. Words past the seventh coefficient are ignored, and a line that is too short
    // gives zero or less.
    const int ncoef = std::min(nwords - 1 - npowers, static_cast<int>(kPORDER));
    if (ncoef <= 0) {
      Error(Here("ReadDatabase"), "Could not read in Matrix Element %s%d%d%d!", tag.c_str(),
            element.pw[0], element.pw[1], element.pw[2]);
      Error(Here("ReadDatabase"), "Line looks like: %s", line.c_str());
      return kInitError;
    }
    for (int i = 0; i < ncoef; ++i) {
      element.poly[i] = std::strtod(words[1 + npowers + i].c_str(), nullptr);
      // The order follows the last non-zero coefficient, so "0.5 0 0.2 0" gives 3. NaN compares
      // unequal to 0 and therefore counts, which carries it on to the finiteness check.
      if (element.poly[i] != 0) {
        element.iszero = false;
        element.order = i + 1;
      }
    }
    // Elements that are dropped (all coefficients 0) or never stored (XF,
    // TF, PF, YF, focal-plane elements with powers) reach no sum: their
    // powers and coefficients are not checked.
    if (element.iszero)
      continue;
    if (!store) {
      if (GetDebug() > 0)
        Warning(Here("ReadDatabase"), "Not storing matrix for: %s !", tag.c_str());
      continue;
    }
    if (store == &fFPMatrixElems) {
      if (!StoreFocalPlaneElement(tag, element, line))
        return kInitError;
      continue;
    }
    // Checked ahead of the duplicate test, so an unusable line fails the load even if it would
    // have been discarded as a duplicate.
    if (!IsUsableElement(tag, element, line))
      return kInitError;
    // Only powers are compared, and only within the vector of this tag, so T and P may both have
    // an element 1 0 0.
    const bool duplicate = std::any_of(store->begin(), store->end(),
                                       [&](const TOxMatrixElement& e) { return e.match(element); });
    if (duplicate)
      Warning(Here("ReadDatabase"),
              "Duplicate definition of matrix element: %s. Using first definition.", line.c_str());
    else
      store->push_back(element);
  }
  // the path-length elements do not depend on x: their value is fixed here
  CalcMatrix(1.0, fLMatrixElems);
  return kOK;
}

bool TOxOpticsZPN::StoreFocalPlaneElement(const std::string& tag, const TOxMatrixElement& element,
                                          const std::string& line)
{
  // The element is dropped, yet true is returned: only refused coefficients stop the load.
  if (element.pw[0] != 0 || element.pw[1] != 0 || element.pw[2] != 0) {
    Warning(Here("ReadDatabase"), "Bad coefficients of focal plane matrix element %s",
            line.c_str());
    return true;
  }
  if (!IsUsableElement(tag, element, line))
    return false;
  const int position = tag == "t" ? T000 : tag == "y" ? Y000 : P000;
  TOxMatrixElement& slot = fFPMatrixElems[position];
  // Order below 1 means a free place. All-zero lines never get here, so a stored element has order
  // 1 or more and blocks later ones.
  if (slot.order < 1)
    slot = element;
  else
    Warning(Here("ReadDatabase"),
            "Duplicate definition of focal plane matrix element: %s. Using first definition.",
            line.c_str());
  return true;
}

bool TOxOpticsZPN::IsUsableElement(const std::string& tag, const TOxMatrixElement& element,
                                   const std::string& line) const
{
  // the powers index a table of 0..9
  for (int power : element.pw) {
    // The powers are used as row indices without another check in CalcTargetVar and
    // CalcTarget2FPLen, so this test is what keeps those reads inside the table.
    if (power < 0 || power >= kNUM_PRECOMP_POW) {
      Error(Here("ReadDatabase"),
            "Power %d of matrix element %s outside 0..%d in db_%s.dat. "
            "Line looks like: %s",
            power, tag.c_str(), kNUM_PRECOMP_POW - 1, GetDBFileName(), line.c_str());
      return false;
    }
  }
  // a coefficient that is not finite makes every track's sum NaN or
  // infinite, and so leaves every track without a result
  for (int i = 0; i < element.order; ++i) {
    // Coefficients from order upwards are zero, so the loop can stop there.
    if (!std::isfinite(element.poly[i])) {
      Error(Here("ReadDatabase"),
            "Coefficient of x^%d of matrix element %s in db_%s.dat is not "
            "finite. Line looks like: %s",
            i, tag.c_str(), GetDBFileName(), line.c_str());
      return false;
    }
  }
  // a path-length element's value is the sum of its coefficients, fixed
  // once: one that overflows would do the same to every track
  if (tag == "L" && !std::isfinite(PolynomialAt(element, 1.0))) {
    // Single coefficients can pass the test above and still fail here: 1e308 and 1e308 are finite,
    // but their sum is infinite.
    Error(Here("ReadDatabase"),
          "The coefficients of matrix element L in db_%s.dat sum beyond "
          "the largest number. Line looks like: %s",
          GetDBFileName(), line.c_str());
    return false;
  }
  return true;
}

//--------------------------------------------------------------------------
// Sums

void TOxOpticsZPN::CalcMatrix(const Double_t x, std::vector<TOxMatrixElement>& matrix)
{
  // The result overwrites v inside the element, so the object holds the values of one track at a
  // time.
  for (TOxMatrixElement& element : matrix)
    element.v = PolynomialAt(element, x);
}

Double_t TOxOpticsZPN::CalcTargetVar(const std::vector<TOxMatrixElement>& matrix,
                                     const Double_t powers[][5])
{
  Double_t sum = 0;
  for (const TOxMatrixElement& element : matrix) {
    // Skipping also keeps a zero element from turning the sum into NaN when a power in the table
    // is infinite.
    if (element.v == 0)
      continue;
    Double_t term = element.v;
    // Column 0, x, is skipped because x is already in v. With v = 0.5, powers 1 0 2, theta = 0.1
    // and phi = 0.2 the term is 0.5 * 0.1 * 1 * 0.04 = 0.002.
    for (std::size_t k = 0; k < element.pw.size(); ++k)
      term *= powers[element.pw[k]][k + 1];
    sum += term;
  }
  return sum;
}

Double_t TOxOpticsZPN::CalcTarget2FPLen(const std::vector<TOxMatrixElement>& matrix,
                                        const Double_t powers[][5])
{
  Double_t sum = 0;
  for (const TOxMatrixElement& element : matrix) {
    if (element.v == 0)
      continue;
    // Here x is an ordinary variable with its own power, so the columns start at 0. Coefficients
    // 0.5 and 0.25 give v = 0.75; with powers 1 0 0 0 and x = 0.2 the term is 0.15.
    sum += element.v * powers[element.pw[0]][0] * powers[element.pw[1]][1] *
           powers[element.pw[2]][2] * powers[element.pw[3]][3];
  }
  return sum;
}

//--------------------------------------------------------------------------
// Model step

Int_t TOxOpticsZPN::ApplyOptics(Double_t trackX, Double_t trackY, Double_t trackTheta,
                                Double_t trackPhi, TVector3, TVector3, TVector3& P, TVector3&,
                                Double_t& TargetX, Double_t& TargetY, Double_t& TargetTheta,
                                Double_t& TargetPhi, Double_t& PathLen)
{
  Double_t powers[kNUM_PRECOMP_POW][5];
  // The column order x, theta, y, phi, |theta| is what both sums index by, and it differs from the
  // order of the arguments.
  const Double_t base[5] = {trackX, trackTheta, trackY, trackPhi, std::fabs(trackTheta)};
  for (int j = 0; j < 5; ++j) {
    // Row 0 is 1 even for a variable that is 0, so an element with power 0 keeps its value.
    powers[0][j] = 1;
    for (int i = 1; i < kNUM_PRECOMP_POW; ++i)
      powers[i][j] = powers[i - 1][j] * base[j];
  }
  // The path-length elements are left out on purpose: evaluating them at trackX would replace the
  // value fixed at load and count x twice.
  for (auto* matrix : {&fDMatrixElems, &fTMatrixElems, &fYMatrixElems, &fYTAMatrixElems,
                       &fPMatrixElems, &fPTAMatrixElems})
    CalcMatrix(trackX, *matrix);

  const Double_t theta = CalcTargetVar(fTMatrixElems, powers);
  const Double_t phi =
    CalcTargetVar(fPMatrixElems, powers) + CalcTargetVar(fPTAMatrixElems, powers);
  const Double_t y = CalcTargetVar(fYMatrixElems, powers) + CalcTargetVar(fYTAMatrixElems, powers);
  const Double_t delta = CalcTargetVar(fDMatrixElems, powers);
  // The deviation is relative: a central momentum of 2 and delta = 0.02 give 2.04. Without D
  // elements the sum is 0 and p is the central momentum.
  const Double_t p = GetPcentral() * (1 + delta);

  TargetX = 0;
  TargetY = y;
  TargetTheta = theta;
  TargetPhi = phi;
  PathLen = CalcTarget2FPLen(fLMatrixElems, powers);

  // Normalising before scaling makes the vector's length p, whatever the slopes are.
  TOpticsDir momentum(TOpticsDir::kTCS, this, TVector3(theta, phi, 1).Unit() * p);
  P = momentum.TransCoordSys(TOpticsDir::kHCS).GetVector();
  return 0;
}
