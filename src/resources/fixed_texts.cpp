/*
 * Plain constant texts: the caption and two error messages, available without decoding anything.
 */
#include "resources/fixed_texts.h"

const char SfxCaption[] = "Quonda Self-Extractor";
const char HeaderCorruptText[] =
    "Quonda Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";
const char NotEnoughMemoryText[] = "not enough memory";
