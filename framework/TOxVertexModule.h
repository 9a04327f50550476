#ifndef Ox_TOxVertexModule_h
#define Ox_TOxVertexModule_h

/// Mix-in of modules that provide a reaction vertex.

#include "TVector3.h"

class TOxVertexModule {
public:
  TOxVertexModule() = default;
  virtual ~TOxVertexModule() = default;

  virtual const TVector3& GetVertex() const { return fVertex; }
  virtual Bool_t HasVertex() const { return fVertexOK; }

protected:
  TVector3 fVertex;          // reaction point in the hall (m)
  Bool_t fVertexOK = kFALSE; // fVertex holds this event's vertex

  ClassDef(TOxVertexModule, 1)
};

#endif
