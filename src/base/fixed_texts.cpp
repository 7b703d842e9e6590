#include "base/fixed_texts.h"

const char SfxCaption[] = "Quonda Self-Extractor";
const char HeaderCorruptText[] =
    "Quonda Self-Extractor header corrupt.  Possible cause:  bad disk or file transfer error";
const char NotEnoughMemoryText[] = "not enough memory";
const char NoResourcesMemoryText[] = "no memory for resources";
const char FolderRefusalText[] =
    "The selected folder contains unsupported\ncharacters, please choose a different folder.";
const char TitlePattern[] = "%s - %s";       // the caption, then the program's file name
const char CurrentFolderName[] = ".";        // a default folder that stands for the program's own
const char FolderTooLongPattern[] =          // the default folder, its variables expanded
    "The folder %s is longer than 260 characters once expanded.";
