#ifdef __CLING__
#pragma link off all globals;
#pragma link off all classes;
#pragma link off all functions;
#pragma link C++ nestedclasses;
#pragma link C++ nestedtypedefs;

// ---- spectrometer and optics ----
#pragma link C++ class TOxOptics+;
#pragma link C++ class TOxOptics::TOpticsDir+;
#pragma link C++ class TOxOptics::TOpticsPos+;
#pragma link C++ enum TOxOptics::TOpticsDir::ECoordSys;
#pragma link C++ class TOxCorvane+;
#pragma link C++ class TOxOpticsAnalytical+;
#pragma link C++ struct SwapInfo+;
#pragma link C++ global sSwapInfo;
#pragma link C++ class TOxOpticsZPN+;
#pragma link off class TOxOpticsZPN::TOxMatrixElement;
#pragma link C++ class TOxOpticsTulm+;
#pragma link C++ class TOxOpticsNoFeild+;
#pragma link C++ class TOxCorvaneTpMwdc+;
#pragma link C++ class CVDecData+;
#pragma link off class CVdataLoc;

// ---- tree-search tracking (namespace Rindle) ----
#pragma link C++ namespace Rindle;
#pragma link C++ enum Rindle::EProjType;
#pragma link C++ class Rindle::MWDC+;
#pragma link C++ class Rindle::Projection+;
#pragma link C++ class Rindle::WirePlane+;
#pragma link C++ class Rindle::FitCoord+;
#pragma link C++ class Rindle::TimeToDistConv+;
#pragma link C++ class Rindle::LinearTTD+;
#pragma link C++ class Rindle::TanhFitTTD+;
#pragma link C++ class Rindle::Road+;
#pragma link C++ class Rindle::Road::Corners+;
#pragma link C++ class Rindle::Road::Point+;
#pragma link off class Rindle::Road::FitResult;
#pragma link off struct Rindle::BuildInfo_t;
#pragma link off struct Rindle::CheckTypes;
#pragma link off class Rindle::Projection::ComparePattern;
#pragma link off struct Rindle::Projection::MatchPool;
#pragma link off struct Rindle::Projection::SortKey;
#pragma link C++ class Rindle::Corvane+;
#pragma link C++ class Rindle::Hit+;
#pragma link C++ class Rindle::MCHit+;
#pragma link C++ class Rindle::HitSet+;
#pragma link C++ class Rindle::NodeDescriptor+;
#pragma link C++ class Rindle::TreeWalk+;
#pragma link C++ class Rindle::PatternTree+;
#pragma link C++ class Rindle::LinkTable+;
#pragma link off struct Rindle::LinkTable::Child;
#pragma link C++ class Rindle::PatternGenerator+;
#pragma link C++ struct Rindle::PatternGenerator::Statistics_t+;
#pragma link C++ class Rindle::Bits+;
#pragma link C++ class Rindle::Hitpattern+;
#pragma link C++ class Rindle::HitPairIter+;
#pragma link off class Rindle::PatternTree::CopyPattern;
#pragma link off class Rindle::PatternGenerator::HashNode;
#pragma link off class Rindle::Projection::MostPlanes;

// ---- scintillator and calorimeter ----
// trigger plane
#pragma link C++ class TOxScintPMT+;
#pragma link C++ class TOxScintBar+;
#pragma link C++ enum TOxScintBar::EBarType;
#pragma link C++ class TOxTdcHit+;
#pragma link C++ class TOxAdcHit+;
#pragma link C++ class TOxScintHit+;
#pragma link C++ class TOxPartialHit+;
#pragma link C++ class TOxScintPlane+;
#pragma link C++ enum TOxScintPlane::ESide;
#pragma link C++ class TOxTriggerPlaneHit+;
#pragma link C++ class TOxTriggerPlane+;

// calorimeter
#pragma link C++ class TOxCVShowerBlock+;
#pragma link C++ class TOxCVShowerCluster+;
#pragma link C++ class TOxCVShower+;
#pragma link C++ class TOxCVTotalShower+;

// ---- group-fit chamber ----
#pragma link C++ class TOxMWDC+;
#pragma link C++ class TOxMWDCPlane+;
#pragma link C++ class TOxMWDCHit+;
#pragma link C++ class TOxMWDCGroup+;
#pragma link C++ class TOxMWDCLine+;
#pragma link C++ class TOxVDCLinearTTDConv+;
#pragma link C++ class TOxVDCFuncTTDConv+;
#pragma link C++ class TOxVDCTableTTDConv+;
#pragma link C++ class TOxVDC2DTableTTDConv+;
#pragma link C++ enum TOxMWDCPlane::EPlaneType;
#pragma link C++ enum TOxMWDCHit::ELR;
#pragma link C++ enum TOxMWDCGroup::ETrackingMode;

#endif
