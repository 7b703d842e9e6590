/*
 * Drives the core's input buffer, decoder and output sink over the first entry of a real ZIP file,
 * through the same global State the program uses. OpenFirstEntry must run first. It resets State,
 * allocates the blocks, copies the local header into State.LocalHeader and leaves the archive
 * handle at the entry's data. ExtractOpenEntry then reads from that position, choosing the decoder
 * by the method field of the same header. LocalU16 and LocalU32 read that header, and the
 * host-file helpers move bytes between host files and vectors.
 */
#include "support/entry_reader.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/sfx_state.h"
#include "base/zip_records.h"
#include "codec/crc32.h"
#include "codec/inflate.h"
#include "extract/input_buffer.h"
#include "extract/output_sink.h"
#include "platform/posix/test_control.h"
#include "support/inflate_driver.h"

namespace quonda_test {

uint16_t LocalU16(int offset) {
    return static_cast<uint16_t>(State.LocalHeader[offset] | State.LocalHeader[offset + 1] << 8);
}

// Two 16-bit halves with the one at offset as the low half: header bytes 78 56 34 12 give
// 0x12345678.
uint32_t LocalU32(int offset) {
    return LocalU16(offset) | static_cast<uint32_t>(LocalU16(offset + 2)) << 16;
}

void OpenFirstEntry(const std::string& zipPath) {
    platform::Reset();
    ResetState();
    PrepareMessages();
    // The input and output blocks and the message buffer are allocated afresh on every open,
    // zero-filled by LPTR and GPTR.
    State.InputBuffer = static_cast<uint8_t*>(LocalAlloc(LPTR, IO_BLOCK));
    State.OutputBuffer = static_cast<uint8_t*>(LocalAlloc(LPTR, IO_BLOCK));
    State.MessageBuffer = static_cast<char*>(GlobalAlloc(GPTR, MESSAGE_BLOCK));
    std::string windowsPath = platform::WindowsPath(zipPath);
    lstrcpynA(State.OwnPath, windowsPath.c_str(), PATH_CHARS);
    State.ArchiveFile = _lopen(State.OwnPath, OF_READ);
    if (State.ArchiveFile == HFILE_ERROR) throw std::runtime_error("cannot open " + zipPath);
    // The four signature bytes are read and never compared; only a short read of them or of the
    // fixed header fails.
    char signature[4];
    if (_lread(State.ArchiveFile, signature, 4) != 4 ||
        _lread(State.ArchiveFile, State.LocalHeader, LOCAL_HEADER_SIZE) != LOCAL_HEADER_SIZE)
        throw std::runtime_error("no local header in " + zipPath);
    // The name follows the fixed header, and the extra field is skipped relative to the current
    // position, which leaves the file at the entry's data.
    ReadName(LocalU16(LOCAL_NAME_LENGTH_OFFSET), State.EntryName);
    _llseek(State.ArchiveFile, LocalU16(LOCAL_EXTRA_LENGTH_OFFSET), FILE_CURRENT);
    uint16_t flags = LocalU16(LOCAL_FLAGS_OFFSET);
    State.EntryEncrypted = (flags & GP_ENCRYPTED) != 0;
    State.HasDescriptor = (flags & GP_DESCRIPTOR) != 0;
    State.CompressedLeft = LocalU32(LOCAL_COMPRESSED_OFFSET);
}

ExtractedEntry ExtractOpenEntry(const std::string& outputHostPath) {
    std::string windowsPath = platform::WindowsPath(outputHostPath);
    lstrcpynA(State.OutputName, windowsPath.c_str(), NAME_CHARS);
    State.OutputFile = _lcreat(State.OutputName, 0);
    if (State.OutputFile == HFILE_ERROR) throw std::runtime_error("cannot create " + outputHostPath);
    // The CRC register starts at all ones and is complemented on return. The input buffer is
    // emptied so the first read comes from where OpenFirstEntry left the file.
    State.CrcValue = 0xFFFFFFFF;
    State.InputAvail = 0;
    State.OutputCount = 0;
    State.OutputNext = State.OutputBuffer;
    // Method 8 goes through the deflate decoder. Any other method is copied byte by byte, and the
    // output is flushed each time OUTPUT_BLOCK bytes gather.
    if (LocalU16(LOCAL_METHOD_OFFSET) == 8) {
        DecodeDeflateStream();
    } else {
        uint16_t byte = 0;
        while (NextByte(&byte)) {
            *State.OutputNext++ = static_cast<uint8_t>(byte);
            if (++State.OutputCount == OUTPUT_BLOCK) FlushOutput();
        }
    }
    // The rest of the output buffer is written, and the handle is closed before the file is read
    // back from the host.
    WriteLastBlock();
    _lclose(State.OutputFile);
    State.OutputFile = 0;
    return {ReadHostFile(outputHostPath), ~State.CrcValue};
}

std::vector<uint8_t> ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace quonda_test
