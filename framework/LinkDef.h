#ifdef __CLING__
#pragma link off all globals;
#pragma link off all classes;
#pragma link off all functions;
#pragma link C++ nestedclasses;
#pragma link C++ nestedtypedefs;

// analysis objects, database
#pragma link C++ class TOxAnalysisObject+;
#pragma link C++ class TOxString+;
#pragma link C++ function vsplit;
#pragma link C++ class TOxDetMap+;
#pragma link C++ struct TOxDetMap::Module+;
#pragma link C++ enum EDBType;
#pragma link C++ struct DBRequest;
#pragma link C++ struct TagDef;
#pragma link C++ namespace OxDB;
#pragma link C++ function OxDB::GetDBDir;
#pragma link C++ function OxDB::SetDBDir;
#pragma link C++ function OxDB::GetDBFileList;
#pragma link C++ function OxDB::OpenDBFile;
#pragma link C++ function OxDB::GetFileName;
#pragma link C++ function OxDB::LoadDB;
#pragma link C++ function OxDB::LoadDBvalue;
#pragma link C++ function OxDB::SeekDBdate;
#pragma link C++ function OxDB::SeekDBconfig;

// raw data and event access
#pragma link C++ class TOxEvData+;

// output variables
#pragma link C++ struct RVarDef+;
#pragma link C++ class TOxVar+;
#pragma link C++ class TOxVarList+;
#pragma link C++ class TOxOutput+;
#pragma link C++ global gOxVars;

// apparatus, detectors, tracks
#pragma link C++ class TOxDetectorBase+;
#pragma link C++ class TOxDetector+;
#pragma link C++ class TOxSubDetector+;
#pragma link C++ class TOxSpectrometerDetector+;
#pragma link C++ class TOxTrackingDetector+;
#pragma link C++ class TOxNonTrackingDetector+;
#pragma link C++ class TOxPidDetector+;
#pragma link C++ class TOxTrackID+;
#pragma link C++ class TOxTrack+;
#pragma link C++ class TOxTrackProj+;
#pragma link C++ class TOxTrackInfo+;
#pragma link C++ class TOxTrackingModule+;
#pragma link C++ class TOxVertexModule+;
#pragma link C++ class TOxApparatus+;
#pragma link C++ class TOxSpectrometer+;
#pragma link C++ class TOxBeam+;
#pragma link C++ class TOxPhysicsModule+;
#pragma link C++ class TOxBenchmark+;
#pragma link C++ class TOxVDCTimeToDistConv+;
#pragma link C++ class TOxVDCWire+;
#pragma link C++ class TOxVDCHit+;

// stand-ins of the other arms, the beam line and the physics modules
#pragma link C++ class TOxZPN+;
#pragma link C++ class TOxVDC+;
#pragma link C++ class TOxVDCPlane+;
#pragma link C++ class TOxAdcCounter+;
#pragma link C++ class TOxCherenkov+;
#pragma link C++ class TOxShower+;
#pragma link C++ class TOxIdealBeam+;
#pragma link C++ class TOxUnRasteredBeam+;
#pragma link C++ class TOxRasteredBeam+;
#pragma link C++ class TOxADCHelicity+;
#pragma link C++ class TOxQ7Helicity+;
#pragma link C++ class TOxDecData+;
#pragma link C++ class TOxGoldenTrack+;
#pragma link C++ class TOxReactionPoint+;
#pragma link C++ class TOxExtTarCor+;
#pragma link C++ class TOxPrimaryKine+;
#pragma link C++ class TOxSecondaryKine+;
#pragma link C++ class TOxScalerGroup+;

// event loop
#pragma link C++ class TOxRunBase+;
#pragma link C++ class TOxRun+;
#pragma link C++ class TOxEvent+;
#pragma link C++ class TOxCutList+;
#pragma link C++ class TOxAnalyzer+;
#pragma link C++ global gOxApps;
#pragma link C++ global gOxPhysics;
#pragma link C++ global gOxScalers;

#endif
