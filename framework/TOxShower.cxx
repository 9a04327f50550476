/*
 * ROOT class implementation for TOxShower, whose overrides are inline in its class.
 */
#include "TOxShower.h"

ClassImp(TOxShower);
