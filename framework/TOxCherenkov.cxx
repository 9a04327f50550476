/*
 * Holds only ROOT's class registration; the constructors are in the header.
 */
#include "TOxCherenkov.h"

ClassImp(TOxCherenkov);
