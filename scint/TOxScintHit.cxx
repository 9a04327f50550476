/*
 * Fills, copies and orders reconstructed bar hits. The constructors run Clear first, because its
 * negative plane, cluster and second bar numbers mean "not set" and CopyScintHit replaces only
 * those three when negative. The bar is held through a TRef, so a hit refers to its bar without
 * owning it.
 */
#include "TOxScintHit.h"

#include "TOxScintBar.h"

ClassImp(TOxScintHit);

TOxScintHit::TOxScintHit(const TOxScintBar* bar, Int_t planenum, Int_t barnum, Double_t ypos,
                         Double_t Tof, Double_t HitEnergy, Double_t Tdiff)
{
  Clear();
  if (bar)
    fScBar = const_cast<TOxScintBar*>(bar); // TRef takes a non-const object
  fPlaneNum = planenum;
  fBarNum = barnum;
  fHitYPos = ypos;
  fHitTOF = Tof;
  fHitEdep = HitEnergy;
  fTdiff = Tdiff;
  if (bar) {
    fHitXPos = bar->GetXPos();
    fHitZPos = bar->GetZPos();
    fBarNum_nd = bar->GetBarNum_nd();
  } else {
    // Without a bar the x and z positions get this marker and fBarNum_nd keeps the -1 from Clear.
    fHitXPos = -1e5;
    fHitZPos = -1e5;
  }
}

TOxScintHit::TOxScintHit(const TOxScintHit* pScHit)
{
  Clear();
  CopyScintHit(pScHit);
}

TOxScintHit::TOxScintHit(const TOxScintHit* pScHit, Int_t clusternum)
{
  Clear();
  // Must be set before the copy: with clusternum 3 and a source in cluster 7 the hit ends up with
  // 3, with clusternum -1 it takes 7.
  fClusterNum = clusternum;
  CopyScintHit(pScHit);
}

TOxScintHit::TOxScintHit(const TOxScintHit* pScHit, Int_t planenum, Int_t barnum_nd)
{
  Clear();
  fPlaneNum = planenum;
  fBarNum_nd = barnum_nd;
  CopyScintHit(pScHit);
}

Int_t TOxScintHit::CopyScintHit(const TOxScintHit* pScHit)
{
  if (!pScHit)
    return 0;
  fScBar = pScHit->fScBar;
  fBarNum = pScHit->fBarNum;
  fHitXPos = pScHit->fHitXPos;
  fHitYPos = pScHit->fHitYPos;
  fHitZPos = pScHit->fHitZPos;
  fHitTOF = pScHit->fHitTOF;
  fHitEdep = pScHit->fHitEdep;
  fTdiff = pScHit->fTdiff;
  fOrder = pScHit->fOrder;
  // values given to the constructors survive the copy
  if (fBarNum_nd < 0)
    fBarNum_nd = pScHit->fBarNum_nd;
  if (fClusterNum < 0)
    fClusterNum = pScHit->fClusterNum;
  if (fPlaneNum < 0)
    fPlaneNum = pScHit->fPlaneNum;
  return 0;
}

TOxScintBar* TOxScintHit::GetScintBar() const
{
  return static_cast<TOxScintBar*>(fScBar.GetObject());
}

void TOxScintHit::Clear(Option_t*)
{
  fScBar = static_cast<TObject*>(nullptr); // unset, without a temporary reference
  fPlaneNum = -1;
  fBarNum = 0;
  fBarNum_nd = -1;
  fHitXPos = fHitYPos = fHitZPos = 0;
  fHitTOF = fTdiff = fHitEdep = 0;
  fOrder = 0;
  fClusterNum = -1;
}

Int_t TOxScintHit::Compare(const TObject* obj) const
{
  // The cast is unchecked, so obj must be a TOxScintHit; 0 means equal plane, bar and time,
  // whatever the energies.
  const auto* rhs = static_cast<const TOxScintHit*>(obj);
  if (fPlaneNum != rhs->fPlaneNum)
    return fPlaneNum < rhs->fPlaneNum ? -1 : 1;
  if (fBarNum != rhs->fBarNum)
    return fBarNum < rhs->fBarNum ? -1 : 1;
  if (fHitTOF != rhs->fHitTOF)
    return fHitTOF < rhs->fHitTOF ? -1 : 1;
  return 0;
}

void TOxScintHit::SetScintBar(TOxScintBar* bar)
{
  fScBar = bar;
}
