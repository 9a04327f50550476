// Global variables: every definition form resolved through the dictionary,
// errors, replacement and removal.

#include "CaptureMessages.h"
#include "TOxVarList.h"
#include "VarTestClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using VarTest::Detector;

// Defines one row and returns the variable (null when it failed).
TOxVar* DefineOne(TOxVarList& list, const Detector& det, const char* def,
                  const void* owner = nullptr)
{
  // The table ends at the row whose name is null. The row name is appended to the prefix, so "v"
  // under "D." becomes "D.v".
  RVarDef table[] = {{"v", "test variable", def}, {nullptr, nullptr, nullptr}};
  // The return value is the number of rows defined, so 1 means the row resolved. A row that fails
  // gives a negative number and leaves nothing to look up.
  if (list.DefineByRVarDef("D.", table, &det, "test", owner) != 1)
    return nullptr;
  return list.FindByName("D.v");
}

// The values one by one; the bulk read the output uses must give the same.
std::vector<Double_t> Values(const TOxVar& var)
{
  std::vector<Double_t> out;
  for (Int_t i = 0; i < var.GetLen(); ++i)
    out.push_back(var.GetValue(i));
  // One slot more than asked for, preset to -1, acts as a guard: it must still hold -1 after the
  // bulk read. With no values the buffer has the guard alone, and the read is asked for 0 values.
  std::vector<Double_t> bulk(out.size() + 1, -1.0);
  var.ReadValues(bulk.data(), static_cast<Int_t>(out.size()));
  EXPECT_EQ(bulk.back(), -1.0) << var.GetName() << ": written beyond the length asked for";
  // The guard has to go before the comparison, or the two vectors would differ in length.
  bulk.pop_back();
  EXPECT_EQ(bulk, out) << var.GetName() << ": ReadValues differs from GetValue";
  return out;
}

// One definition and the value it must give, compared exactly. The numbers used with it convert to
// double without rounding or come from the same literal as the member, so no tolerance is needed.
struct ScalarCase {
  const char* def;
  Double_t expected;
};

// Several values sit where a wrong width or sign would show: 4000000000 read as a signed 32-bit
// number would be -294967296, 65000 as a signed short -536, and 250 as a signed char -6. The
// 64-bit values need more than 32 bits but are powers of two, which a double holds exactly.
TEST(TOxVarList, ScalarMembersOfEveryBasicType)
{
  Detector det;
  det.fInt = -7;
  det.fUInt = 4000000000u;
  det.fShort = -300;
  det.fUShort = 65000;
  det.fChar = -5;
  det.fUChar = 250;
  det.fBool = kTRUE;
  det.fLong64 = -(1LL << 40);
  det.fULong64 = 1ULL << 50;
  det.fFloat = 1.5f;
  det.fDouble = -2.25;
  det.fDouble32 = 0.125;
  det.fMode = Detector::kRunning;
  det.fOrigin.SetXYZ(0.1, 0.2, 0.3);
  det.fNelem = 12;
  const std::vector<ScalarCase> cases = {
    {"fInt", -7},
    {"fUInt", 4e9},
    {"fShort", -300},
    {"fUShort", 65000},
    {"fChar", -5},
    {"fUChar", 250},
    {"fBool", 1},
    {"fLong64", -1099511627776.0},
    {"fULong64", 1125899906842624.0},
    {"fFloat", 1.5},
    {"fDouble", -2.25},
    {"fDouble32", 0.125},
    {"fMode", 2},
    {"fOrigin.fY", 0.2},
    {"fNelem", 12}, // inherited
  };
  // A new list for every case, since DefineOne uses the name "D.v" each time and a second
  // definition in the same list would replace the first with a warning.
  for (const auto& c : cases) {
    TOxVarList list;
    TOxVar* var = DefineOne(list, det, c.def);
    ASSERT_NE(var, nullptr) << c.def;
    EXPECT_FALSE(var->IsArray()) << c.def;
    EXPECT_EQ(var->GetLen(), 1) << c.def;
    EXPECT_EQ(var->GetValue(), c.expected) << c.def;
    // A scalar has index 0 alone; index 1 gives the no-value marker instead of reading the memory
    // behind the member.
    EXPECT_EQ(var->GetValue(1), TOxVar::kNoValue) << c.def;
  }
}

TEST(TOxVarList, ValuesAreReadWhenAsked)
{
  Detector det;
  TOxVarList list;
  TOxVar* var = DefineOne(list, det, "fDouble");
  ASSERT_NE(var, nullptr);
  // Set after the definition on purpose: the variable must read the object at the time of the
  // call, not keep a value from when it was defined.
  det.fDouble = 3.75;
  EXPECT_EQ(var->GetValue(), 3.75);
}

TEST(TOxVarList, FixedArraysHaveTheirDeclaredLength)
{
  Detector det;
  for (int i = 0; i < 4; ++i)
    det.fFixed[i] = 0.5f * (i + 1);
  // Each element encodes its own indices, so a wrong order shows: row 1, column 2 holds 12 and
  // must come out at flat position 1 * 3 + 2 = 5.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      det.fMatrix[r][c] = 10 * r + c;
  TOxVarList list;
  TOxVar* fixed = DefineOne(list, det, "fFixed");
  ASSERT_NE(fixed, nullptr);
  EXPECT_TRUE(fixed->IsArray());
  EXPECT_EQ(Values(*fixed), (std::vector<Double_t>{0.5, 1.0, 1.5, 2.0}));
  EXPECT_EQ(fixed->GetValue(4), TOxVar::kNoValue);
  EXPECT_EQ(fixed->GetValue(-1), TOxVar::kNoValue);

  // Empties the list so that "D.v" is free for the matrix. The pointer in fixed must not be used
  // from here on.
  list.Delete();
  TOxVar* matrix = DefineOne(list, det, "fMatrix");
  ASSERT_NE(matrix, nullptr);
  EXPECT_EQ(Values(*matrix), (std::vector<Double_t>{0, 1, 2, 10, 11, 12})); // row-major
}

TEST(TOxVarList, CountedPointerArraysFollowTheirCountEachEvent)
{
  Detector det;
  TOxVarList list;
  TOxVar* var = DefineOne(list, det, "fValues");
  ASSERT_NE(var, nullptr);
  EXPECT_TRUE(var->IsArray());
  // The count alone is not enough: with 5 set but the array pointer still null, the length must be
  // 0, or a read would go through the null pointer.
  det.fN = 5;
  EXPECT_EQ(var->GetLen(), 0) << "no array allocated yet";
  EXPECT_EQ(var->GetValue(0), TOxVar::kNoValue);

  det.fValues = new Double_t[5]{1, 2, 3, 4, 5};
  EXPECT_EQ(Values(*var), (std::vector<Double_t>{1, 2, 3, 4, 5}));
  // The array still has 5 elements, but the count decides: the same variable now gives 2 values,
  // and index 2 is out of range although memory exists there.
  det.fN = 2;
  EXPECT_EQ(Values(*var), (std::vector<Double_t>{1, 2}));
  EXPECT_EQ(var->GetValue(2), TOxVar::kNoValue);
  det.fN = -3;
  EXPECT_EQ(var->GetLen(), 0) << "a negative count means no values";
}

TEST(TOxVarList, PointerArrayWithInheritedCount)
{
  Detector det;
  // The count for this array is a member of the base class, so finding the length means searching
  // the bases of the object's class as well.
  det.fNelem = 3;
  det.fPerElem = new Float_t[3]{0.25f, -1.f, 8.f};
  TOxVarList list;
  TOxVar* var = DefineOne(list, det, "fPerElem");
  ASSERT_NE(var, nullptr);
  EXPECT_EQ(Values(*var), (std::vector<Double_t>{0.25, -1, 8}));
}

// Accessors are called on the object at each read and their results converted to double: the char
// 'L' gives its character code 76, and GetNhits() gives 2 for the two entries constructed here.
// Blanks around the parentheses of a definition are accepted.
TEST(TOxVarList, AccessorCallsOfTheObject)
{
  Detector det;
  det.fDouble = 5;
  det.fBool = kTRUE;
  det.fUInt = 4000000000u;
  det.fChar = 'L';
  det.fLong64 = -(1LL << 40);
  det.fNelem = 42;
  det.fHits->ConstructedAt(0);
  det.fHits->ConstructedAt(1);
  const std::vector<ScalarCase> cases = {
    {"GetRatio()", 2.5},
    {"IsOkay()", 1},
    {"GetBig()", 4e9},
    {"GetSide()", 76},
    {"GetHuge()", -1099511627776.0},
    {"GetNhits()", 2},
    {"GetNelem()", 42}, // inherited accessor
    {"GetNhits ( )", 2},
  };
  for (const auto& c : cases) {
    TOxVarList list;
    TOxVar* var = DefineOne(list, det, c.def);
    ASSERT_NE(var, nullptr) << c.def;
    EXPECT_FALSE(var->IsArray());
    EXPECT_EQ(var->GetLen(), 1);
    EXPECT_EQ(var->GetValue(), c.expected) << c.def;
  }
}

// Fills both pools with three entries. The wire numbers have gaps, so an entry index returned in
// place of a member would be noticed.
void FillHits(Detector& det)
{
  // wires 3, 7, 9 at 100, 200, 300 ns; true positions 0.01 m per wire
  for (int i = 0; i < 3; ++i) {
    Int_t wire = (i == 0) ? 3 : (i == 1 ? 7 : 9);
    // Placement new builds the entry in the slot the pool hands out for index i; the pool owns
    // that memory, so the entries are not deleted one by one.
    new ((*det.fHits)[i]) VarTest::MCHit(wire, 100.0 * (i + 1), 0.01 * wire);
    // Wires are shifted by 100 and times are ten times smaller than in the other pool, so reading
    // the wrong pool gives visibly different numbers.
    new (det.fHitsByValue[i]) VarTest::Hit(wire + 100, 10.0 * (i + 1));
  }
}

struct PoolCase {
  const char* def;
  std::vector<Double_t> expected;
};

// Definitions have the form pool.Class.member, and the named class may be the entries' own class
// or a base of it. A drift distance is the time times 50e-6, so the first hit at 100 ns gives
// 0.005.
TEST(TOxVarList, PoolMembersAndAccessorsOnePerEntry)
{
  Detector det;
  FillHits(det);
  const std::vector<PoolCase> cases = {
    // pool by pointer, entries of the derived class, defined with the base
    {"fHits.VarTest::Hit.fWireNum", {3, 7, 9}},
    // the derived class named, its inherited member and its own
    {"fHits.VarTest::MCHit.fWireNum", {3, 7, 9}},
    {"fHits.VarTest::MCHit.fMCPos", {0.03, 0.07, 0.09}},
    {"fHits.VarTest::Hit.GetDriftDist()", {100 * 50e-6, 200 * 50e-6, 300 * 50e-6}},
    // pool held by value
    {"fHitsByValue.VarTest::Hit.fWireNum", {103, 107, 109}},
    {"fHitsByValue.VarTest::Hit.fTime", {10, 20, 30}},
  };
  for (const auto& c : cases) {
    TOxVarList list;
    TOxVar* var = DefineOne(list, det, c.def);
    ASSERT_NE(var, nullptr) << c.def;
    EXPECT_TRUE(var->IsArray());
    // Must stop the test on failure, because the loop below indexes three values without checking.
    ASSERT_EQ(var->GetLen(), 3) << c.def;
    const std::vector<Double_t> values = Values(*var);
    for (Int_t i = 0; i < 3; ++i)
      EXPECT_DOUBLE_EQ(values[i], c.expected[i]) << c.def << " entry " << i;
    EXPECT_EQ(var->GetValue(3), TOxVar::kNoValue);
  }
}

// One variable is kept throughout while the pool goes from empty to 3 entries and back to empty,
// so the length has to be taken from the pool at each call and not stored at definition.
TEST(TOxVarList, PoolLengthFollowsTheEvent)
{
  Detector det;
  TOxVarList list;
  TOxVar* var = DefineOne(list, det, "fHits.VarTest::Hit.fWireNum");
  ASSERT_NE(var, nullptr);
  EXPECT_EQ(var->GetLen(), 0);
  FillHits(det);
  EXPECT_EQ(var->GetLen(), 3);
  det.fHits->Clear();
  EXPECT_EQ(var->GetLen(), 0);
}

// When the named class is a later base of the entry's class, its part starts some bytes into the
// entry. The address must be shifted by that offset before the member is read or the accessor
// called; without the shift, bytes of another part would come back as the tag or weight.
TEST(TOxVarList, PoolEntriesWhoseClassPartIsNotAtTheirStart)
{
  Detector det;
  for (int i = 0; i < 2; ++i) {
    // ConstructedAt returns a base pointer, so the cast relies on this pool being set up for
    // TaggedHit entries.
    auto* hit = static_cast<VarTest::TaggedHit*>(det.fTagged->ConstructedAt(i));
    hit->fWireNum = 20 + i;
    hit->fTag = 5 - i;
    hit->fWeight = 0.5 * (i + 1);
  }
  TOxVarList list;
  RVarDef table[] = {{"tag", "", "fTagged.VarTest::Tag.fTag"},
                     {"weight", "", "fTagged.VarTest::Tag.GetWeight()"},
                     {"wire", "", "fTagged.VarTest::TaggedHit.fWireNum"},
                     {nullptr, nullptr, nullptr}};
  ASSERT_EQ(list.DefineByRVarDef("", table, &det, "test", nullptr), 3);
  EXPECT_EQ(Values(*list.FindByName("tag")), (std::vector<Double_t>{5, 4}));
  EXPECT_EQ(Values(*list.FindByName("weight")), (std::vector<Double_t>{0.5, 1.0}));
  EXPECT_EQ(Values(*list.FindByName("wire")), (std::vector<Double_t>{20, 21}));
}

TEST(TOxVarList, PoolEntriesOfABaseOfTheNamedClassGiveNoValue)
{
  // the pool holds plain hits; a member of the derived class is not there
  Detector det;
  // Definition succeeds here because MCHit derives from the pool's class, so an entry could be
  // one; whether it is gets decided entry by entry when read. An unrelated class is refused at
  // definition instead.
  FillHits(det);
  TOxVarList list;
  TOxVar* var = DefineOne(list, det, "fHitsByValue.VarTest::MCHit.fMCPos");
  ASSERT_NE(var, nullptr);
  ASSERT_EQ(var->GetLen(), 3);
  // The length stays 3 with a marker for every entry, so index i still refers to the same hit as
  // in other variables of this pool.
  EXPECT_EQ(Values(*var), std::vector<Double_t>(3, TOxVar::kNoValue));
}

TEST(TOxVarList, PoolPointerThatIsNullHasNoEntries)
{
  Detector det;
  TOxVarList list;
  // The definition itself names the entry class, so it resolves even though there is no pool
  // object to ask. The null pointer then counts as an empty pool when read.
  TOxVar* var = DefineOne(list, det, "fNoPool.VarTest::Hit.fTime");
  ASSERT_NE(var, nullptr);
  EXPECT_EQ(var->GetLen(), 0);
  EXPECT_EQ(var->GetValue(0), TOxVar::kNoValue);
}

// A definition that must be refused, and a piece of text the error message must contain.
struct BadCase {
  const char* def;
  const char* reason;
};

TEST(TOxVarList, UnresolvableDefinitionsAreErrorsNamingVariableAndDefinition)
{
  Detector det;
  const std::vector<BadCase> cases = {
    {"fNoSuch", "class VarTest::Detector has no data member fNoSuch"},
    {"fLabel", "fLabel is of type TString, not a number"},
    {"fOrigin", "not a number"},
    {"GetNoSuch()", "class VarTest::Detector has no accessor GetNoSuch()"},
    {"GetLabel()", "GetLabel() returns TString, not a number"},
    {"GetRatio(1)", "is not an accessor call without arguments"},
    {"fHits.VarTest::NoClass.fX", "no dictionary for class VarTest::NoClass"},
    {"fHits.VarTest::Hit.fNoSuch", "class VarTest::Hit has no data member fNoSuch"},
    {"fHits.VarTest::Hit", "needs the form pool.Class.member"},
    {"fHits.VarTest::DetBase.fNelem",
     "the pool holds VarTest::MCHit, unrelated to VarTest::DetBase"},
    {"fHits.VarTest::Hit.GetNoSuch()", "class VarTest::Hit has no accessor GetNoSuch()"},
    {"  ", "the definition is empty"},
  };
  for (const auto& c : cases) {
    TOxVarList list;
    CaptureMessages messages;
    // The bad row stands between two good ones to show that a failure does not stop the table: the
    // call returns -1, yet the rows before and after it are defined.
    RVarDef table[] = {{"good", "", "fInt"},
                       {"bad", "", c.def},
                       {"good2", "", "fDouble"},
                       {nullptr, nullptr, nullptr}};
    EXPECT_EQ(list.DefineByRVarDef("CV.x.", table, &det, "TOxThing::DefineVariables", nullptr), -1)
      << c.def;
    std::string text = messages.Text(kError);
    // The message opens with the caller's name passed to the call, then gives the full variable
    // name with its prefix and the definition exactly as written, even when that is just blanks.
    EXPECT_NE(text.find("TOxThing::DefineVariables: Variable \"CV.x.bad\" with definition \"" +
                        std::string(c.def) + "\""),
              std::string::npos)
      << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    // the rows that resolve are defined all the same
    EXPECT_NE(list.FindByName("CV.x.good"), nullptr);
    EXPECT_NE(list.FindByName("CV.x.good2"), nullptr);
    EXPECT_EQ(list.FindByName("CV.x.bad"), nullptr);
  }
}

// A plain pointer gives no hint of how many elements follow, so a definition without a count is
// refused rather than guessed to be a single value.
TEST(TOxVarList, PointerWithoutLengthIsAnError)
{
  Detector det;
  TOxVarList list;
  CaptureMessages messages;
  EXPECT_EQ(DefineOne(list, det, "fNoCount"), nullptr);
  EXPECT_NE(messages.Text(kError).find("fNoCount"), std::string::npos) << messages.Text(kError);
}

TEST(TOxVarList, MissingTableOrObjectIsAnError)
{
  Detector det;
  TOxVarList list;
  CaptureMessages messages;
  RVarDef table[] = {{"a", "", "fInt"}, {nullptr, nullptr, nullptr}};
  EXPECT_LT(list.DefineByRVarDef("p.", nullptr, &det, "here", nullptr), 0);
  EXPECT_LT(list.DefineByRVarDef("p.", table, nullptr, "here", nullptr), 0);
  // One message for the null table and one for the null object; neither call may leave a variable
  // behind.
  EXPECT_EQ(messages.OfLevel(kError).size(), 2u);
  EXPECT_EQ(list.GetSize(), 0);
}

TEST(TOxVarList, DuplicateNameReplacesWithAWarning)
{
  Detector det;
  det.fInt = 1;
  det.fDouble = 2;
  TOxVarList list;
  CaptureMessages messages;
  RVarDef first[] = {{"n", "", "fInt"}, {nullptr, nullptr, nullptr}};
  RVarDef second[] = {{"n", "", "fDouble"}, {nullptr, nullptr, nullptr}};
  ASSERT_EQ(list.DefineByRVarDef("D.", first, &det, "here", nullptr), 1);
  // Taken between the two definitions, so that the growth checked below can come from the
  // replacement alone.
  UInt_t generation = list.GetGeneration();
  ASSERT_EQ(list.DefineByRVarDef("D.", second, &det, "here", nullptr), 1);
  EXPECT_EQ(list.GetSize(), 1);
  EXPECT_EQ(list.FindByName("D.n")->GetValue(), 2);
  // Replacing removes the old variable, so the generation must grow: that tells holders of
  // variable pointers to look them up again.
  EXPECT_GT(list.GetGeneration(), generation);
  std::string warning = messages.Text(kWarning);
  EXPECT_NE(warning.find("Variable \"D.n\" already defined"), std::string::npos) << warning;
}

// Two counters serve two needs. The change count moves on definitions and removals alike, while
// the generation moves when a variable goes away, so pointers obtained earlier stay usable as long
// as the generation is the same.
TEST(TOxVarList, ChangeCountGrowsWithDefinitionsAndGenerationOnlyWithRemovals)
{
  Detector det;
  TOxVarList list;
  RVarDef table[] = {{"n", "", "fInt"}, {nullptr, nullptr, nullptr}};
  const UInt_t generation = list.GetGeneration();
  UInt_t changes = list.GetNchanges();
  ASSERT_EQ(list.DefineByRVarDef("D.", table, &det, "here", nullptr), 1);
  EXPECT_GT(list.GetNchanges(), changes) << "a definition is a change";
  EXPECT_EQ(list.GetGeneration(), generation) << "but not a removal";
  changes = list.GetNchanges();
  ASSERT_EQ(list.RemoveByName("D.n"), 1);
  EXPECT_GT(list.GetNchanges(), changes);
  EXPECT_GT(list.GetGeneration(), generation);
}

// Ownership is matched by the object address given as last argument, not by name.
// "CV.mwdc.u1.nhits" also begins with "CV.mwdc.", so removal by prefix would take 3 variables
// where the chamber owns 2.
TEST(TOxVarList, RemovalByOwnerSparesVariablesOfOtherObjectsUnderTheSamePrefix)
{
  Detector chamber, plane;
  TOxVarList list;
  RVarDef chamberVars[] = {
    {"nfits", "", "fInt"}, {"ncombos", "", "fUInt"}, {nullptr, nullptr, nullptr}};
  RVarDef planeVars[] = {{"nhits", "", "GetNhits()"}, {nullptr, nullptr, nullptr}};
  ASSERT_EQ(list.DefineByRVarDef("CV.mwdc.", chamberVars, &chamber, "here", &chamber), 2);
  ASSERT_EQ(list.DefineByRVarDef("CV.mwdc.u1.", planeVars, &plane, "here", &plane), 1);

  EXPECT_EQ(list.RemoveByOwner(&chamber), 2);
  EXPECT_EQ(list.FindByName("CV.mwdc.nfits"), nullptr);
  EXPECT_NE(list.FindByName("CV.mwdc.u1.nhits"), nullptr);
  // Removing again is no error; it reports 0 variables removed.
  EXPECT_EQ(list.RemoveByOwner(&chamber), 0);
  EXPECT_EQ(list.RemoveByOwner(&plane), 1);
  EXPECT_EQ(list.GetSize(), 0);
}

TEST(TOxVarList, RemovalByTableAndByName)
{
  Detector det;
  TOxVarList list;
  RVarDef vars[] = {{"a", "", "fInt"}, {"b", "", "fDouble"}, {nullptr, nullptr, nullptr}};
  RVarDef onlyA[] = {{"a", "", "fInt"}, {nullptr, nullptr, nullptr}};
  ASSERT_EQ(list.DefineByRVarDef("CV.", vars, &det, "here", &det), 2);
  ASSERT_EQ(list.DefineByRVarDef("CV.u1.", vars, &det, "here", &det), 2);
  UInt_t generation = list.GetGeneration();
  // Names are matched whole, prefix plus row name: "CV." and "a" remove "CV.a" but spare
  // "CV.u1.a". Of the 4 variables, this and the removal of "CV.b" leave 2.
  EXPECT_EQ(list.RemoveByRVarDef("CV.", onlyA), 1);
  EXPECT_EQ(list.FindByName("CV.a"), nullptr);
  EXPECT_NE(list.FindByName("CV.u1.a"), nullptr);
  EXPECT_EQ(list.RemoveByName("CV.b"), 1);
  EXPECT_EQ(list.RemoveByName("CV.b"), 0);
  EXPECT_EQ(list.GetSize(), 2);
  EXPECT_GT(list.GetGeneration(), generation);
}

TEST(TOxVarList, DefineAtAddressScalarAndCountedArray)
{
  TOxVarList list;
  Int_t rdata[16] = {11, 22, 33};
  Int_t ndata = 0;
  Float_t gain = 0.75f;
  // The first element is passed by reference to give the start of the array, and the address of
  // the count makes it an array of varying length. Both must stay in place as long as the variable
  // is read.
  TOxVar* channel = list.Define("D.bit3", "automatic", rdata[0], &ndata);
  TOxVar* scalar = list.Define("D.gain", "gain", gain);
  ASSERT_NE(channel, nullptr);
  ASSERT_NE(scalar, nullptr);
  EXPECT_EQ(list.FindByName("D.bit3"), channel);
  EXPECT_TRUE(channel->IsArray());
  EXPECT_EQ(channel->GetLen(), 0);
  // Raising the count after the definition exposes the first 3 of the 16 elements; the variable
  // follows the count through its address.
  ndata = 3;
  EXPECT_EQ(Values(*channel), (std::vector<Double_t>{11, 22, 33}));
  EXPECT_EQ(scalar->GetValue(), 0.75);
  EXPECT_FALSE(scalar->IsArray());
  EXPECT_EQ(list.RemoveByName("D.bit3"), 1);
}

TEST(TOxVarList, GlobalListExistsFromLoad)
{
  ASSERT_NE(gOxVars, nullptr);
  Detector det;
  RVarDef vars[] = {{"x", "", "fDouble"}, {nullptr, nullptr, nullptr}};
  EXPECT_EQ(gOxVars->DefineByRVarDef("GLOBALTEST.", vars, &det, "here", &det), 1);
  EXPECT_NE(gOxVars->FindByName("GLOBALTEST.x"), nullptr);
  // The global list outlives this test while det does not, so its variable must be removed here or
  // it would refer to a destroyed object.
  EXPECT_EQ(gOxVars->RemoveByOwner(&det), 1);
}

} // namespace
