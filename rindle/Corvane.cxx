/*
 * Sets up a spectrometer with a single wire chamber as its detector; the vertex and track steps do
 * nothing and report 0.
 */
#include "Corvane.h"

#include "MWDC.h"

ClassImp(Rindle::Corvane);

namespace Rindle {

Corvane::Corvane(const char* name, const char* description) : TOxSpectrometer(name, description)
{
  AddDetector(new MWDC("mwdc", "Corvane multi-wire drift chamber", nullptr));
}

Corvane::Corvane() = default;

Corvane::~Corvane() = default;

Int_t Corvane::FindVertices(TClonesArray&)
{
  return 0;
}

Int_t Corvane::TrackCalc()
{
  return 0;
}

} // namespace Rindle
