/*
 * Holds only the ROOT class hook; the behaviour comes from TOxADCHelicity.
 */
#include "TOxQ7Helicity.h"

ClassImp(TOxQ7Helicity);
