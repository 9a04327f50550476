/*
 * Copies a run's name, number, date and event range but leaves the copy marked uninitialised; a
 * derived class that wants to keep that state, as TOxRun does, sets fIsInit afterwards.
 */
#include "TOxRunBase.h"

ClassImp(TOxRunBase);

TOxRunBase::TOxRunBase(const char* description) : TNamed("", description) {}

TOxRunBase::TOxRunBase(const TOxRunBase& rhs)
  : TNamed(rhs), fNumber(rhs.fNumber), fDate(rhs.fDate), fFirstEvent(rhs.fFirstEvent),
    fLastEvent(rhs.fLastEvent), fIsInit(kFALSE)
{
}

TOxRunBase& TOxRunBase::operator=(const TOxRunBase& rhs)
{
  if (this != &rhs) {
    TNamed::operator=(rhs);
    fNumber = rhs.fNumber;
    fDate = rhs.fDate;
    fFirstEvent = rhs.fFirstEvent;
    fLastEvent = rhs.fLastEvent;
    fIsInit = kFALSE;
  }
  return *this;
}

TOxRunBase::~TOxRunBase() = default;
