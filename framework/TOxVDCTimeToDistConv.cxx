/*
 * Registers the abstract converter with ROOT; derived classes supply the conversion.
 */
#include "TOxVDCTimeToDistConv.h"

ClassImp(TOxVDCTimeToDistConv);
