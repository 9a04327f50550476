/*
 * Gathers blocks into a cluster one at a time, keeping position and energy current after each, so
 * no final pass is needed; clearing keeps the pointer array for the next event.
 */
#include "TOxCVShowerCluster.h"

#include "TOxCVShowerBlock.h"

#include <algorithm>

ClassImp(TOxCVShowerCluster);

const Float_t TOxCVShowerCluster::kBig = 1.e15;

TOxCVShowerCluster::TOxCVShowerCluster()
  : fX(kBig), fY(kBig), fE(kBig), fMult(0), fNMaxBlocks(0), fBlocks(nullptr)
{
}

TOxCVShowerCluster::TOxCVShowerCluster(Int_t nmaxblk)
  : fX(0), fY(0), fE(0), fMult(0), fNMaxBlocks(std::max(nmaxblk, 0)),
    fBlocks(fNMaxBlocks > 0 ? new TOxCVShowerBlock*[fNMaxBlocks]() : nullptr)
{
}

TOxCVShowerCluster::TOxCVShowerCluster(Int_t nmaxblk, TOxCVShowerBlock* block)
  : TOxCVShowerCluster(nmaxblk)
{
  AddBlock(block);
}

TOxCVShowerCluster::~TOxCVShowerCluster()
{
  DeleteArrays();
}

Bool_t TOxCVShowerCluster::AddBlock(TOxCVShowerBlock* block)
{
  // SetMult can make fMult negative, which would index before the array.
  if (!block || !fBlocks || fMult < 0 || fMult >= fNMaxBlocks)
    return kFALSE;
  fBlocks[fMult] = block;
  block->SetStat(1);
  const Float_t eb = block->GetE(), sum = fE + eb;
  if (sum != 0) {
    // Needs the old fE, so the sum is stored only afterwards: 30 MeV at 0.1 plus a 10 MeV block at
    // 0.5 gives (5 + 3) / 40 = 0.2.
    fX = (eb * block->GetX() + fE * fX) / sum;
    fY = (eb * block->GetY() + fE * fY) / sum;
  } else {
    fX = (fMult * fX + block->GetX()) / (fMult + 1);
    fY = (fMult * fY + block->GetY()) / (fMult + 1);
  }
  fE = sum;
  ++fMult;
  return kTRUE;
}

void TOxCVShowerCluster::ClearEvent()
{
  fX = fY = fE = 0;
  fMult = 0;
  if (fBlocks)
    std::fill(fBlocks, fBlocks + fNMaxBlocks, nullptr);
}

void TOxCVShowerCluster::DeleteArrays()
{
  delete[] fBlocks;
  fBlocks = nullptr;
  fNMaxBlocks = 0;
  fMult = 0;
}
