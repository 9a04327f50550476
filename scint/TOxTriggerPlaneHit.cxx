/*
 * Answers for the one or two bar hits behind a trigger-plane record through ROOT references set in
 * the constructor. GetEHit and GetdEHit turn a reference back into a pointer or null, and the
 * other getters go through them. Primary chooses the hit for position and time, Secondary the one
 * for the second position. A missing position or time comes back as TOxAnalysisObject::kBig, a
 * missing energy as 0.
 */
#include "TOxTriggerPlaneHit.h"

#include "TOxAnalysisObject.h"
#include "TOxScintHit.h"

#include <cassert>

ClassImp(TOxTriggerPlaneHit);

TOxTriggerPlaneHit::TOxTriggerPlaneHit(const TOxScintHit* HitOnE, const TOxScintHit* HitOndE)
{
  // Both arguments default to null, so a construction without arguments ends here too, as a
  // zombie.
  if (!HitOnE && !HitOndE) {
    Error("Constructor", "TOxTriggerPlaneHit initiated with both dE hit and E hit = NULL");
    MakeZombie();
    return;
  }
  // TRef takes non-const objects; the bar hits are not changed
  if (HitOnE) {
    fEHit = const_cast<TOxScintHit*>(HitOnE);
    assert(fEHit.IsValid());
  }
  if (HitOndE) {
    fdEHit = const_cast<TOxScintHit*>(HitOndE);
    assert(fdEHit.IsValid());
  }
}

TOxScintHit* TOxTriggerPlaneHit::GetEHit() const
{
  return fEHit.IsValid() ? static_cast<TOxScintHit*>(fEHit.GetObject()) : nullptr;
}

TOxScintHit* TOxTriggerPlaneHit::GetdEHit() const
{
  return fdEHit.IsValid() ? static_cast<TOxScintHit*>(fdEHit.GetObject()) : nullptr;
}

const TOxScintHit* TOxTriggerPlaneHit::Primary(const char* method) const
{
  // The dE hit wins when both exist; the caller's name is passed in only for the error text.
  if (const TOxScintHit* dE = GetdEHit())
    return dE;
  if (const TOxScintHit* e = GetEHit())
    return e;
  Error(method, "no information for either dE hit or E hit, return TOxAnalysisObject::kBig");
  return nullptr;
}

Double_t TOxTriggerPlaneHit::GetHitXPos() const
{
  const TOxScintHit* hit = Primary("GetHitXPos");
  return hit ? hit->GetHitXPos() : TOxAnalysisObject::kBig;
}

Double_t TOxTriggerPlaneHit::GetHitYPos() const
{
  const TOxScintHit* hit = Primary("GetHitYPos");
  return hit ? hit->GetHitYPos() : TOxAnalysisObject::kBig;
}

Double_t TOxTriggerPlaneHit::GetHitZPos() const
{
  const TOxScintHit* hit = Primary("GetHitZPos");
  return hit ? hit->GetHitZPos() : TOxAnalysisObject::kBig;
}

Double_t TOxTriggerPlaneHit::GetHitTOF() const
{
  const TOxScintHit* hit = Primary("GetHitTOF");
  return hit ? hit->GetHitTOF() : TOxAnalysisObject::kBig;
}

namespace {
/// The E hit of a full record; a partial one has no second position.
const TOxScintHit* Secondary(const TOxTriggerPlaneHit& hit, const char* method)
{
  // A full record gives the E hit, a partial one null without a message, an empty one null with an
  // error.
  if (hit.IsFullHit())
    return hit.GetEHit();
  if (!hit.IsPartialHit())
    hit.Error(method, "no information for either dE hit or E hit, return TOxAnalysisObject::kBig");
  return nullptr;
}
} // namespace

Double_t TOxTriggerPlaneHit::GetSecondaryHitXPos() const
{
  const TOxScintHit* e = Secondary(*this, "GetSecondaryHitXPos");
  return e ? e->GetHitXPos() : TOxAnalysisObject::kBig;
}

Double_t TOxTriggerPlaneHit::GetSecondaryHitYPos() const
{
  const TOxScintHit* e = Secondary(*this, "GetSecondaryHitYPos");
  return e ? e->GetHitYPos() : TOxAnalysisObject::kBig;
}

Double_t TOxTriggerPlaneHit::GetSecondaryHitZPos() const
{
  const TOxScintHit* e = Secondary(*this, "GetSecondaryHitZPos");
  return e ? e->GetHitZPos() : TOxAnalysisObject::kBig;
}

TVector3 TOxTriggerPlaneHit::GetDirection() const
{
  const TOxScintHit* e = GetEHit();
  const TOxScintHit* dE = GetdEHit();
  if (!e || !dE) {
    Warning("GetDirection", "\tEither E or dE hit is missing, return 0 vector");
    // Theta() and Phi() of the zero vector are 0, so test IsFullHit() before using the angles.
    return TVector3(0, 0, 0);
  }
  // With E at (1, 2, 5) and dE at (1, 1, 1) the result is (0, 1, 4): from the dE hit to the E hit,
  // not normalised.
  return TVector3(e->GetHitXPos() - dE->GetHitXPos(), e->GetHitYPos() - dE->GetHitYPos(),
                  e->GetHitZPos() - dE->GetHitZPos());
}

Double_t TOxTriggerPlaneHit::GetHitEdep() const
{
  const TOxScintHit* e = GetEHit();
  // Zero rather than kBig, so that GetHitTotalEdep can add both parts when one hit is missing.
  return e ? e->GetHitEdep() : 0;
}

Double_t TOxTriggerPlaneHit::GetHitdEdep() const
{
  const TOxScintHit* dE = GetdEHit();
  return dE ? dE->GetHitEdep() : 0;
}
