/*
 * Creates the two hit pools that Detector owns and frees them on destruction, together with the
 * arrays a test attaches to fValues and fPerElem.
 */
#include "VarTestClasses.h"

ClassImp(VarTest::Hit);
ClassImp(VarTest::MCHit);
ClassImp(VarTest::TaggedHit);
ClassImp(VarTest::DetBase);
ClassImp(VarTest::Detector);

namespace VarTest {

Detector::Detector()
  : fHitsByValue("VarTest::Hit", 10), fHits(new TClonesArray("VarTest::MCHit", 10)),
    fTagged(new TClonesArray("VarTest::TaggedHit", 10))
{
}

Detector::~Detector()
{
  delete fHits;
  delete fTagged;
  delete[] fValues;
  delete[] fPerElem;
}

} // namespace VarTest
