#ifndef Ox_TOxBenchmark_h
#define Ox_TOxBenchmark_h

/// Named timers of an analysis object, with ROOT's benchmark underneath.

#include "TBenchmark.h"

class TOxBenchmark : public TBenchmark {
public:
  TOxBenchmark() = default;
  virtual ~TOxBenchmark() = default;

  /// Real and CPU time of every timer, one line each.
  void PrintByName(const char* name) const;

  ClassDef(TOxBenchmark, 1)
};

#endif
