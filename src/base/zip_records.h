// Field offsets of the ZIP records as the stub reads them: each record's
// fields counted from the byte after its 4-byte signature.
#ifndef QUONDA_BASE_ZIP_RECORDS_H
#define QUONDA_BASE_ZIP_RECORDS_H

// Local file header (26 bytes after the signature).
#define LOCAL_VERSION_OFFSET     0
#define LOCAL_FLAGS_OFFSET       2
#define LOCAL_METHOD_OFFSET      4
#define LOCAL_TIME_OFFSET        6
#define LOCAL_DATE_OFFSET        8
#define LOCAL_CRC_OFFSET         10
#define LOCAL_COMPRESSED_OFFSET  14
#define LOCAL_SIZE_OFFSET        18
#define LOCAL_NAME_LENGTH_OFFSET 22
#define LOCAL_EXTRA_LENGTH_OFFSET 24

// General-purpose flag bits.
#define GP_ENCRYPTED  0x0001
#define GP_DESCRIPTOR 0x0008
#define GP_UTF8_NAME  0x0800  // name (and comment) in UTF-8

#endif
