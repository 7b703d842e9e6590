// The builder's spanned sets: the stub program and its StubHeader, the ZIP
// stream spread over the volumes, the rewritten directory, and the rule that
// no record the stub reads in one go is split between volumes. The volumes
// are read back by a small reader that follows them as the stub does.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "base/stub_header.h"
#include "builder/command_line.h"
#include "builder/pe_image.h"
#include "builder/sfx_builder.h"
#include "builder/spanned_set.h"
#include "builder/stub_crc.h"
#include "support/byte_fields.h"
#include "support/synthetic_pe.h"
#include "support/zip_maker.h"

namespace {

using quonda::BuildError;
using quonda::BuildOptions;
using quonda::Bytes;
using quonda::Disk;
using quonda::SpanForm;
using quonda::SpanOptions;
using namespace quonda_test;

// Appends v little-endian, low byte first, as ZIP stores every field; for example 0x0021 becomes
// the bytes 21 00. Put32 below does the same for four bytes.
void Put16(Bytes& b, uint16_t v) { b.insert(b.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); }
void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutBytes(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
// Copies the characters as they are, with no terminator, so names and comments go into records
// with exactly their length.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Fills deterministic bytes: seed plus 7 per index, plus one more every 32 bytes, all modulo 256.
// For seed 1, bytes 0, 1 and 32 are 1, 8 and 226 (1 + 224 + 1). Calling it again with the same
// arguments gives the same bytes, so tests compare data they read back against a fresh call.
Bytes Pattern(size_t length, uint8_t seed) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; i++) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 5));
    return bytes;
}

// An entry for the archives below, which zip_maker cannot write: extra
// fields, encryption headers and data descriptors. All entries are stored;
// the data of an encrypted entry is its bytes as they lie in the archive.
struct SpanEntry {
    std::string name;
    // For an encrypted entry these bytes follow the 12-byte encryption header that WriteArchive
    // adds; the CRC and uncompressed size cover only these bytes.
    Bytes data;
    bool encrypted = false;    // bit 0, a 12-byte encryption header before the data
    bool descriptor = false;   // bit 3, a data descriptor after the data
    size_t extraLength = 0;    // local extra field of this many bytes
    // Only read when descriptor is set; false writes a 12-byte descriptor of CRC and sizes, with
    // no PK 07 08 in front.
    bool descriptorSignature = true;
};

// The archive, with a comment on every central header and on the archive.
// Local headers carry the real sizes also when a descriptor follows.
Bytes WriteArchive(const std::vector<SpanEntry>& entries, const std::string& comment = "set comment") {
    // Local records go straight into zip, while central headers gather in central and are appended
    // after the last entry, so the directory's offset is zip's size at that point.
    Bytes zip, central;
    for (const SpanEntry& entry : entries) {
        // The same flags go into the local and the central header: bit 0 for encryption, bit 3 for
        // a descriptor.
        const uint16_t flags = (entry.encrypted ? 1 : 0) | (entry.descriptor ? 8 : 0);
        // crc32(0, Z_NULL, 0) yields zlib's initial value, and the CRC is then taken over
        // entry.data only, never over the encryption header.
        const uint32_t crc = static_cast<uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), entry.data.data(), static_cast<uInt>(entry.data.size())));
        // The compressed size counts the encryption header, so secret.txt with 900 data bytes gets
        // 912 here while its uncompressed size stays 900.
        const uint32_t compressed = static_cast<uint32_t>(entry.data.size() + (entry.encrypted ? 12 : 0));
        // Taken before the local header is written, so it is the header's own offset, the value
        // the central header's local offset field carries.
        const uint32_t local = static_cast<uint32_t>(zip.size());
        const std::string entryComment = "about " + entry.name;

        Put32(zip, 0x04034B50);
        // The fields after the signature: version needed 20, the flags, method 0 (stored), a time
        // of 0 and a date of 0x21.
        for (uint16_t v : {uint16_t{20}, flags, uint16_t{0}, uint16_t{0}, uint16_t{0x21}}) Put16(zip, v);
        Put32(zip, crc);
        Put32(zip, compressed);
        Put32(zip, static_cast<uint32_t>(entry.data.size()));
        Put16(zip, static_cast<uint16_t>(entry.name.size()));
        Put16(zip, static_cast<uint16_t>(entry.extraLength));
        PutBytes(zip, Text(entry.name));
        // A single block with ID 0x5151 whose 4-byte block header plus data fill exactly
        // extraLength, so extraLength must be at least 4. With 40, the block holds 36 bytes of
        // 0xEE.
        if (entry.extraLength > 0) {  // one private block filling the field
            Put16(zip, 0x5151);
            Put16(zip, static_cast<uint16_t>(entry.extraLength - 4));
            PutBytes(zip, Bytes(entry.extraLength - 4, 0xEE));
        }
        // Twelve pattern bytes take the encryption header's place; the reader only skips them by
        // length.
        if (entry.encrypted) PutBytes(zip, Pattern(12, 0xC0));
        PutBytes(zip, entry.data);
        // With a signature the descriptor takes 16 bytes, without one it takes 12; both repeat the
        // CRC and sizes already in the local header.
        if (entry.descriptor) {
            if (entry.descriptorSignature) Put32(zip, 0x08074B50);
            Put32(zip, crc);
            Put32(zip, compressed);
            Put32(zip, static_cast<uint32_t>(entry.data.size()));
        }

        // Fields in order: version made by 20, version needed 20, flags, method 0, time 0, date
        // 0x21, then CRC, sizes, name length, extra length 0 and comment length.
        Put32(central, 0x02014B50);
        for (uint16_t v : {uint16_t{20}, uint16_t{20}, flags, uint16_t{0}, uint16_t{0}, uint16_t{0x21}})
            Put16(central, v);
        Put32(central, crc);
        Put32(central, compressed);
        Put32(central, static_cast<uint32_t>(entry.data.size()));
        Put16(central, static_cast<uint16_t>(entry.name.size()));
        Put16(central, 0);
        Put16(central, static_cast<uint16_t>(entryComment.size()));
        // Disk number start and internal attributes are 0, and so are the external attributes
        // below. The spanned builder rewrites the disk start (offset 34) and the local offset
        // (offset 42); WithoutSpanFields zeroes those same two fields.
        for (uint16_t v : {uint16_t{0}, uint16_t{0}}) Put16(central, v);
        Put32(central, 0);
        Put32(central, local);
        PutBytes(central, Text(entry.name));
        PutBytes(central, Text(entryComment));
    }
    // The directory begins right behind the last entry's data or descriptor.
    const uint32_t centralOffset = static_cast<uint32_t>(zip.size());
    PutBytes(zip, central);
    // The end record takes 22 bytes plus the comment: disk 0, central disk 0, entries on the disk
    // and in total both entries.size(), then the directory's size and offset.
    Put32(zip, 0x06054B50);
    for (uint16_t v : {uint16_t{0}, uint16_t{0}}) Put16(zip, v);
    Put16(zip, static_cast<uint16_t>(entries.size()));
    Put16(zip, static_cast<uint16_t>(entries.size()));
    Put32(zip, static_cast<uint32_t>(central.size()));
    Put32(zip, centralOffset);
    Put16(zip, static_cast<uint16_t>(comment.size()));
    PutBytes(zip, Text(comment));
    return zip;
}

// Every kind of record the set must keep together, with data that is split
// for the smaller disks.
std::vector<SpanEntry> MixedEntries() {
    // Each entry covers one case the builder must keep together: empty data, a descriptor with
    // data or with none, encryption with and without a descriptor, an extra field, one data byte,
    // and large data. The uncompressed sizes add up to 700+1500+900+300+1+5000 = 8401, the
    // totalSize the layout test expects.
    std::vector<SpanEntry> entries(10);
    entries[0] = {"readme.txt", Pattern(700, 1)};
    entries[1] = {"empty.txt", {}};
    entries[2] = {"stream.bin", Pattern(1500, 2), false, true};
    entries[3] = {"stream-empty.bin", {}, false, true};
    entries[4] = {"secret.txt", Pattern(900, 3), true, true};
    entries[5] = {"secret-empty.txt", {}, true, false};
    entries[6] = {"secret-stream-empty.txt", {}, true, true};
    entries[7] = {"extra.dat", Pattern(300, 4), false, false, 40};
    entries[8] = {"one-byte.bin", Pattern(1, 5), false, true};
    entries[9] = {"big.bin", Pattern(5000, 6), false, false, 12};
    return entries;
}

// The stub program's size with the synthetic stub and short texts: the
// stub's 0x800 bytes and a payload section of one file alignment.
constexpr uint64_t kSyntheticProgramSize = kSyntheticFileSize + 512;

// Searches by name in a linear pass and returns a reference into the disk, so the Disk must
// outlive every use of the result. A missing file throws runtime_error naming the file and the
// disk label.
const Bytes& VolumeFile(const Disk& disk, const std::string& name) {
    for (const quonda::DiskFile& file : disk.files)
        if (file.name == name) return file.bytes;
    throw std::runtime_error("no file " + name + " on " + disk.label);
}

// The set as the stub meets it: the program, and the volume files with
// where the ZIP data starts in each and how many bytes each may hold.
struct SetView {
    Bytes program;
    // Pointers into the disks' files; the disks vector passed to ViewOf must outlive the view.
    std::vector<const Bytes*> volumes;
    // In the .EXE form, volume 1 opens with the program, so its ZIP data start at zipDataOffset;
    // every other volume starts at 0.
    std::vector<uint64_t> starts;
    // In the .ZIP form disk 1 also carries SETUP.EXE, so its ZIP volume gets only the disk size
    // minus the program.
    std::vector<uint64_t> capacities;
};

// Reads zipDataOffset from the stub header in disk 1's SETUP.EXE. In the .EXE form that file is
// both the program and volume 1, so the copy in view.program is cut at the ZIP data while volume 1
// stays whole. With 4096-byte disks and a 2560-byte program: .EXE gives start 2560 and capacity
// 4096, .ZIP gives start 0 and capacity 1536.
SetView ViewOf(const std::vector<Disk>& disks, SpanForm form, uint64_t diskSize) {
    SetView view;
    const bool exe = form == SpanForm::ExeVolumes;
    const std::string volumeName = exe ? "SETUP.EXE" : "SETUP.ZIP";
    view.program = VolumeFile(disks.at(0), "SETUP.EXE");
    const uint32_t zipData = quonda::ReadStubHeader(view.program).values.zipDataOffset;
    if (exe) view.program.resize(zipData);
    for (size_t i = 0; i < disks.size(); i++) {
        view.volumes.push_back(&VolumeFile(disks[i], volumeName));
        view.starts.push_back(i == 0 && exe ? zipData : 0);
        // view.program.size() is the whole SETUP.EXE here, since only the .EXE form truncates it.
        view.capacities.push_back(i == 0 && !exe ? diskSize - view.program.size() : diskSize);
    }
    return view;
}

// A zero-based volume index and an offset within that volume file, with the widths of the ZIP
// disk-number and offset fields, so it compares directly with the pointers read from central
// headers.
struct Location {
    uint16_t volume;
    uint32_t offset;
    bool operator==(const Location& o) const { return volume == o.volume && offset == o.offset; }
};

// What reading the set front to back found.
struct Walked {
    std::vector<std::string> names;
    std::vector<Bytes> data;
    std::vector<Location> localHeaders;
    std::vector<size_t> dataVolumes;        // volumes each entry's data came from
    std::vector<Location> centralPointers;  // disk start and local offset of each central header
    std::vector<Location> centralHeaders;
    // Where the end record's signature lay; the four fields below are the record's disk number,
    // central-directory disk, entries on its disk and total entries.
    Location endRecord{};
    uint16_t endDisk = 0, endCentralDisk = 0, endOnDisk = 0, endTotal = 0;
    uint32_t endCentralOffset = 0;
    // Set only when PK 07 08 comes before any local header, and Walk then requires it to sit at
    // the first ZIP byte of volume 1.
    bool sawMarker = false;
};

// Reads the volumes the way the stub does: a signature is looked for again
// on the next volume when the current one ends first; entry data go on
// across volumes at any byte, as the stub's input buffer refills; everything
// else must be whole where it is. Also checks that a volume only ends early
// when the next unit would not have fitted on it.
// Throws runtime_error naming the first rule broken.
class SetReader {
public:
    // Begins past the program in the .EXE form. view_ keeps a reference, so the SetView must
    // outlive the reader; the tests build and walk it within one expression or scope.
    explicit SetReader(const SetView& view) : view_(view), position_(view.starts[0]) {}

    // Each pass reads a 4-byte signature, which may move to the next volume, and hands over to
    // that record's reader. Only the end record returns; every rule that is broken throws.
    Walked Walk() {
        Walked walked;
        for (;;) {
            const uint32_t sig = U32(ReadRecordPart(4), 0);
            // ReadRecordPart has always just taken the signature's 4 bytes from the current
            // volume, even after a volume change, so stepping back 4 gives where the signature
            // starts.
            const Location start = Here(-4);
            // Descriptors are consumed inside ReadLocal, so any later PK 07 08 reaching this point
            // fails as "no record signature".
            if (sig == 0x08074B50 && !walked.sawMarker && walked.names.empty()) {
                if (!(start == Location{0, static_cast<uint32_t>(view_.starts[0])}))
                    Fail("the spanning marker is not the first ZIP byte");
                walked.sawMarker = true;
            } else if (sig == 0x04034B50) {
                ReadLocal(walked, start);
            } else if (sig == 0x02014B50) {
                // The 42 bytes after the signature; within them the name, extra and comment
                // lengths sit at 24, 26 and 28, the disk start at 30 and the local offset at 38
                // (offsets 28 to 42 of the full header).
                const Bytes header = ReadWhole(42, "central header");
                const size_t tail = U16(header, 24) + U16(header, 26) + U16(header, 28);
                ReadWhole(tail, "central header's name, extra and comment");
                // The whole header with its tail is one unit; if it began a new volume, the volume
                // just left must not have had room for it.
                CheckSlack(46 + tail);
                walked.centralHeaders.push_back(start);
                walked.centralPointers.push_back({U16(header, 30), U32(header, 38)});
            } else if (sig == 0x06054B50) {
                // After the signature: disk number at 0, central disk at 2, entries on disk at 4,
                // total at 6, directory size at 8, offset at 12, comment length at 16.
                const Bytes record = ReadWhole(18, "end record");
                ReadWhole(U16(record, 16), "archive comment");
                CheckSlack(22 + U16(record, 16));
                walked.endRecord = start;
                walked.endDisk = U16(record, 0);
                walked.endCentralDisk = U16(record, 2);
                walked.endOnDisk = U16(record, 4);
                walked.endTotal = U16(record, 6);
                walked.endCentralOffset = U32(record, 12);
                // The end record and its comment must be the very last bytes of the last volume.
                if (volume_ + 1 != view_.volumes.size() || position_ != Volume().size())
                    Fail("bytes follow the end record");
                return walked;
            } else {
                Fail("no record signature");
            }
        }
    }

private:
    const Bytes& Volume() const { return *view_.volumes[volume_]; }
    Location Here(int back) const {
        return {static_cast<uint16_t>(volume_), static_cast<uint32_t>(position_ + back)};
    }
    // Reports the 1-based volume number and the position after whatever was read last.
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error(what + " (volume " + std::to_string(volume_ + 1) + ", offset " +
                                 std::to_string(position_) + ")");
    }
    // The room the builder left unused on the current volume: its capacity minus what it holds.
    uint64_t Slack() const { return view_.capacities[volume_] - Volume().size(); }

    // Returns at most what is left on the current volume; it never crosses into the next one, so a
    // short result means the volume ended.
    Bytes Read(size_t length) {
        const size_t got = std::min<size_t>(length, Volume().size() - position_);
        Bytes bytes(Volume().begin() + position_, Volume().begin() + position_ + got);
        position_ += got;
        return bytes;
    }
    // Running out of volumes before the end record is a failure rather than an end.
    void NextVolume() {
        if (volume_ + 1 >= view_.volumes.size()) Fail("the set ends early");
        volume_++;
        position_ = 0;
    }
    // A length of 0 reads nothing and passes, which covers a missing extra field or encryption
    // header.
    Bytes ReadWhole(size_t length, const std::string& what) {
        Bytes bytes = Read(length);
        if (bytes.size() != length) Fail(what + " split between volumes");
        return bytes;
    }
    // A record that does not fit must start the next volume; it may not
    // have lost bytes to the old one.
    Bytes ReadRecordPart(size_t length) {
        Bytes bytes = Read(length);
        if (bytes.size() == length) return bytes;
        if (!bytes.empty()) Fail("a record's first bytes split between volumes");
        // The free bytes of the volume being left are kept for the next CheckSlack, which decides
        // whether the unit starting the new volume could have stayed on the old one.
        pendingSlack_ = static_cast<int64_t>(Slack());
        NextVolume();
        return ReadWhole(length, "record after a volume change");
    }
    // Acts only right after a volume change. For example, a volume with capacity 4096 holding 4000
    // bytes has 96 free, so a 66-byte central header opening the next volume fails. Resetting to
    // -1 stops later units on the same volume from being checked.
    void CheckSlack(uint64_t unitLength) {
        if (pendingSlack_ >= 0 && unitLength <= static_cast<uint64_t>(pendingSlack_))
            Fail("a volume ended early although the next " + std::to_string(unitLength) +
                 "-byte unit fitted its " + std::to_string(pendingSlack_) + " free bytes");
        pendingSlack_ = -1;
    }

    // The stub would look for the fixed part on the next volume too, but the
    // set keeps it with its signature, where the directory points.
    void ReadLocal(Walked& walked, Location start) {
        // Within these 26 bytes the flags sit at 2, the compressed size at 14, and the name and
        // extra lengths at 22 and 24.
        const Bytes fixed = ReadWhole(26, "local header");
        const uint16_t flags = U16(fixed, 2);
        const uint32_t compressed = U32(fixed, 14);
        const size_t nameLength = U16(fixed, 22);
        const Bytes name = ReadWhole(nameLength, "local name");
        ReadWhole(U16(fixed, 24), "local extra field");
        const size_t crypt = (flags & 1) ? 12 : 0;
        ReadWhole(crypt, "encryption header");
        const bool descriptor = (flags & 8) != 0;
        // The compressed size counts the encryption header, so secret.txt gives 912 - 12 = 900 and
        // an empty encrypted entry gives 12 - 12 = 0.
        const size_t dataLength = compressed - crypt;
        // The header unit is the signature with the fixed part, name, extra and encryption header.
        // With a descriptor and no data, the 16-byte descriptor belongs to it too, since no data
        // byte can carry it: stream-empty.bin gives 30 + 16 + 16 = 62.
        CheckSlack(30 + nameLength + U16(fixed, 24) + crypt + (descriptor && dataLength == 0 ? 16 : 0));

        Bytes data;
        std::set<size_t> volumes;
        // Reads in blocks of at most 2048 bytes, like the stub's input buffer refills; a short
        // block means the volume ended inside the data.
        for (size_t left = dataLength; left > 0;) {  // the input buffer's refills
            const size_t wanted = std::min<size_t>(left, 2048);
            Bytes block = Read(wanted);
            if (!block.empty()) volumes.insert(volume_);
            if (block.size() != wanted) {
                // Data are cut where the volume is full, or for a descriptor
                // that needs the last data byte and did not fit.
                const uint64_t slack = Slack();
                // Without a descriptor, data may be cut only where the volume is exactly full.
                // With one, the last data byte and the 16-byte descriptor go together, so up to 16
                // free bytes are allowed, matching the 1 to 16 that
                // DescriptorStaysWithTheLastDataByte produces.
                if (descriptor ? slack >= 17 : slack != 0)
                    Fail("the data stop " + std::to_string(slack) + " bytes short of the volume's room");
                NextVolume();
                // An empty block means the old volume ended exactly at a block boundary, so the
                // same amount is read again from the new volume. A partial block instead keeps its
                // bytes, and the loop fetches the rest.
                if (block.empty()) {
                    block = Read(wanted);
                    if (block.empty()) Fail("no data after a volume change");
                    volumes.insert(volume_);
                }
            }
            PutBytes(data, block);
            left -= block.size();
        }
        // The descriptor must follow the last data byte on the same volume and carry its
        // signature, because it is skipped as a fixed 16 bytes; with no data at all it directly
        // follows the header unit.
        if (descriptor) {  // skipped by a seek on the same volume
            if (position_ + 16 > Volume().size()) Fail("data descriptor split from the data's last byte");
            if (U32(Volume(), position_) != 0x08074B50) Fail("no data descriptor after the data");
            position_ += 16;
        }
        walked.names.emplace_back(name.begin(), name.end());
        walked.data.push_back(data);
        walked.localHeaders.push_back(start);
        // The count of distinct volumes the data came from, which is 0 for empty data.
        walked.dataVolumes.push_back(volumes.size());
    }

    const SetView& view_;
    size_t volume_ = 0;
    // Offset within the current volume file; in volume 1 of the .EXE form it counts from the start
    // of the program.
    size_t position_;
    int64_t pendingSlack_ = -1;  // free bytes of the volume just left at a record, until checked
};

// The directory fields the set rewrites, zeroed: what stays of an archive
// whatever the split.
Bytes WithoutSpanFields(Bytes zip) {
    // Searches backwards from the last place an end record could start, because an archive comment
    // pushes it further back.
    size_t eocd = zip.size() - 22;
    while (U32(zip, eocd) != 0x06054B50) eocd--;  // behind a comment without such bytes
    // Finds the first central header from the directory size rather than its offset, so the walk
    // holds whatever offsets the builder wrote; each header spans 46 bytes plus its name, extra
    // and comment.
    for (size_t at = eocd - U32(zip, eocd + 12); at < eocd;
         at += 46 + U16(zip, at + 28) + U16(zip, at + 30) + U16(zip, at + 32)) {
        // Zeroes the disk number start and the local header offset, the central fields that depend
        // on the split.
        SetU16(zip, at + 34, 0);
        SetU32(zip, at + 42, 0);
    }
    // Zeroes the end record's disk number, central disk and entries-on-disk count, then its
    // central offset; the total and the directory size stay, since they do not depend on the
    // split.
    for (size_t field : {4, 6, 8}) SetU16(zip, eocd + field, 0);
    SetU32(zip, eocd + 16, 0);
    return zip;
}

SpanOptions Span(uint64_t diskSize, SpanForm form) {
    SpanOptions span;
    span.diskSize = diskSize;
    span.form = form;
    return span;
}

// A short label for SCOPED_TRACE, so a failure names the form it occurred in.
const char* FormName(SpanForm form) { return form == SpanForm::ExeVolumes ? ".EXE" : ".ZIP"; }

TEST(BuilderSpannedLayout, ProgramHeaderAndVolumesOfBothForms) {
    const Bytes zip = WriteArchive(MixedEntries());
    BuildOptions options;
    options.folder = "C:\\Set";
    options.flags = SFXF_OVERWRITE;
    for (SpanForm form : {SpanForm::ExeVolumes, SpanForm::ZipVolumes}) {
        SCOPED_TRACE(FormName(form));
        const bool exe = form == SpanForm::ExeVolumes;
        const std::vector<Disk> disks =
            quonda::BuildSpannedSet(MakeSyntheticStub(0x1234), zip, options, Span(4096, form));
        ASSERT_GE(disks.size(), 3u);
        const std::vector<Disk> again =
            quonda::BuildSpannedSet(MakeSyntheticStub(0x1234), zip, options, Span(4096, form));
        ASSERT_EQ(again.size(), disks.size());
        for (size_t i = 0; i < disks.size(); i++) {
            ASSERT_EQ(again[i].files.size(), disks[i].files.size());
            for (size_t f = 0; f < disks[i].files.size(); f++)
                EXPECT_EQ(again[i].files[f].bytes, disks[i].files[f].bytes) << "deterministic, disk " << i + 1;
        }

        for (size_t i = 0; i < disks.size(); i++) {
            char label[16];
            // Labels count up from PKBACK# 001, with three digits.
            std::snprintf(label, sizeof label, "PKBACK# %03u", static_cast<unsigned>(i + 1));
            EXPECT_EQ(disks[i].label, label);
            std::vector<std::string> names;
            for (const quonda::DiskFile& file : disks[i].files) names.push_back(file.name);
            std::vector<std::string> expected{exe ? "SETUP.EXE" : "SETUP.ZIP"};
            // Only the .ZIP form has a second file on disk 1: SETUP.EXE before SETUP.ZIP.
            if (i == 0 && !exe) expected.insert(expected.begin(), "SETUP.EXE");
            EXPECT_EQ(names, expected) << "disk " << i + 1;
        }

        const SetView view = ViewOf(disks, form, 4096);
        const Bytes& program = view.program;
        const quonda::StubHeaderRecord header = quonda::ReadStubHeader(program);
        const uint32_t zipData = header.values.zipDataOffset;
        // With the synthetic stub and short texts the program is 2560 bytes, so the ZIP data start
        // there.
        EXPECT_EQ(zipData, kSyntheticProgramSize);
        EXPECT_EQ(program.size(), zipData) << "the program ends where the ZIP data start";
        // The builder adds SFXF_SPANNED to the requested flags, and SFXF_SPAN_EXE for the .EXE
        // form.
        EXPECT_EQ(header.values.flags, SFXF_OVERWRITE | SFXF_SPANNED | (exe ? SFXF_SPAN_EXE : 0));
        EXPECT_EQ(header.values.endRecordOffset, 0u);
        // totalSize is the sum of the uncompressed sizes; the 900-byte encrypted entry counts
        // without its encryption header.
        EXPECT_EQ(header.values.totalSize, 700u + 1500 + 900 + 300 + 1 + 5000);
        EXPECT_EQ(header.values.entryPoint, 0x1234u);
        EXPECT_EQ(header.completeMarker, 0xFFFF);

        // The payload section is zeros, then the TextBlock up to its end.
        const quonda::PeImage image = quonda::ParsePeImage(program);
        ASSERT_EQ(image.sections.size(), 3u);
        EXPECT_EQ(image.sections[2].name, "_quonda_");
        EXPECT_EQ(image.rawEnd, zipData) << "ZIP data begin right behind the last section";
        const uint32_t textBlock = header.values.textBlockOffset;
        const quonda::TextBlockStrings texts =
            quonda::DecodeTextBlock(program.data() + textBlock, zipData - textBlock);
        EXPECT_EQ(texts.folder, "C:\\Set");
        EXPECT_NE(texts.info.find("Comes on several floppy disks."), std::string::npos) << texts.info;
        // Everything from the payload section's raw start up to the TextBlock must be zero.
        for (uint32_t i = image.sections[2].rawOffset; i < textBlock; i++)
            ASSERT_EQ(program[i], 0) << "padding byte " << i;

        // The stub CRC covers the program with its field as zero.
        Bytes zeroed = program;
        // The CRC is taken with its own field zeroed, over the program up to the ZIP data.
        SetU32(zeroed, header.fileOffset + STUB_OFF_STUB_CRC, 0);
        EXPECT_EQ(header.values.stubCrc, ReferenceCrc(zeroed, 0, zipData));

        // The volumes hold the marker and the archive, cut without padding.
        Bytes stream;
        for (size_t i = 0; i < view.volumes.size(); i++)
            stream.insert(stream.end(), view.volumes[i]->begin() + view.starts[i], view.volumes[i]->end());
        Bytes expected = {'P', 'K', 7, 8};
        PutBytes(expected, zip);
        ASSERT_EQ(stream.size(), expected.size());
        EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 4), Bytes({'P', 'K', 7, 8}));
        EXPECT_EQ(WithoutSpanFields(Bytes(stream.begin() + 4, stream.end())), WithoutSpanFields(zip));
        if (exe) {
            EXPECT_TRUE(std::equal(program.begin(), program.end(), view.volumes[0]->begin()))
                << "volume 1 is the program with the first part of the ZIP data";
        }
    }
}

TEST(BuilderSpannedLayout, RealStubGetsTheSameShape) {
    const std::string stubPath = SFX_STUB_EXE;
    // SFX_STUB_EXE is a build-time path that is empty when no stub was built, and the test skips
    // then.
    if (stubPath.empty()) GTEST_SKIP() << "no cross-compiled stub in this build";
    std::ifstream in(stubPath, std::ios::binary);
    ASSERT_TRUE(in) << stubPath;
    const Bytes stub((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BuildOptions options;
    options.crc = quonda::StubCrc::FromSections;
    const std::vector<Disk> disks =
        quonda::BuildSpannedSet(stub, WriteArchive(MixedEntries()), options, Span(stub.size() + 3000,
                                                                                   SpanForm::ExeVolumes));
    const Bytes& volume = disks.at(0).files.at(0).bytes;
    const quonda::StubHeaderRecord header = quonda::ReadStubHeader(volume);
    Bytes program(volume.begin(), volume.begin() + header.values.zipDataOffset);
    EXPECT_EQ(quonda::ParsePeImage(program).rawEnd, header.values.zipDataOffset);
    EXPECT_EQ(U32(volume, header.values.zipDataOffset), 0x08074B50u);
    // The TextBlock and whatever follows it up to the ZIP data take at most 1256 bytes.
    EXPECT_LE(header.values.zipDataOffset - header.values.textBlockOffset, 1256u);
    EXPECT_EQ(quonda::ComputeStubCrc(volume, header.values.flags, header.values.zipDataOffset,
                                     header.fileOffset + STUB_OFF_STUB_CRC),
              header.values.stubCrc);
    EXPECT_EQ(header.values.flags, SFXF_SPANNED | SFXF_SPAN_EXE | SFXF_CRC_FROM_SECTIONS);
}

// Disk sizes from the smallest that works to one disk for everything.
TEST(BuilderSpannedUnits, StubReadsEveryVolumeSetWhole) {
    const std::vector<SpanEntry> entries = MixedEntries();
    const Bytes zip = WriteArchive(entries);
    // The marker (4), the 30-byte local header and "readme.txt" (10) give 44, so the smallest case
    // is a 2604-byte disk.
    const uint64_t firstUnit = 4 + 30 + entries[0].name.size();
    struct Case {
        uint64_t diskSize;
        bool dataSplit;  // some entry's data on several volumes
    };
    const Case cases[] = {
        {kSyntheticProgramSize + firstUnit, true}, {kSyntheticProgramSize + 200, true},
        {kSyntheticProgramSize + 601, true},       {4096, true},
        {6000, false},                              {1457664, false},
    };
    for (SpanForm form : {SpanForm::ExeVolumes, SpanForm::ZipVolumes}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(FormName(form)) + " disks of " + std::to_string(c.diskSize));
            const std::vector<Disk> disks =
                quonda::BuildSpannedSet(MakeSyntheticStub(), zip, BuildOptions{}, Span(c.diskSize, form));
            const SetView view = ViewOf(disks, form, c.diskSize);
            for (size_t i = 0; i < disks.size(); i++)
                EXPECT_LE(view.volumes[i]->size(), view.capacities[i]) << "volume " << i + 1;
            // Only a 1457664-byte disk holds the whole set on one disk.
            EXPECT_EQ(disks.size() == 1, c.diskSize == 1457664);

            Walked walked;
            try {
                walked = SetReader(view).Walk();
            } catch (const std::runtime_error& error) {
                ADD_FAILURE() << error.what();
                // A failed walk is recorded and the next case runs, since walked holds nothing
                // worth checking.
                continue;
            }
            EXPECT_TRUE(walked.sawMarker);
            ASSERT_EQ(walked.names.size(), entries.size());
            for (size_t i = 0; i < entries.size(); i++) {
                EXPECT_EQ(walked.names[i], entries[i].name);
                EXPECT_EQ(walked.data[i], entries[i].data) << entries[i].name;
            }
            const bool split = std::any_of(walked.dataVolumes.begin(), walked.dataVolumes.end(),
                                           [](size_t volumes) { return volumes > 1; });
            EXPECT_EQ(split, c.dataSplit);

            // The directory says where each local header and itself landed.
            EXPECT_EQ(walked.centralPointers, walked.localHeaders);
            ASSERT_EQ(walked.centralHeaders.size(), entries.size());
            const uint16_t last = static_cast<uint16_t>(disks.size() - 1);
            EXPECT_EQ(walked.endRecord.volume, last);
            EXPECT_EQ(walked.endDisk, last);
            EXPECT_EQ(walked.endCentralDisk, walked.centralHeaders[0].volume);
            EXPECT_EQ(walked.endCentralOffset, walked.centralHeaders[0].offset);
            // The entries-on-disk count covers only central headers on the last volume, where the
            // end record lies.
            EXPECT_EQ(walked.endOnDisk, std::count_if(walked.centralHeaders.begin(), walked.centralHeaders.end(),
                                                      [last](const Location& l) { return l.volume == last; }));
            EXPECT_EQ(walked.endTotal, entries.size());
        }
    }
}

// Disks around the size at which volume 1 ends right behind the data of a
// single entry, whose descriptor must then go along with its last byte.
TEST(BuilderSpannedUnits, DescriptorStaysWithTheLastDataByte) {
    const Bytes zip = WriteArchive({{"s", Pattern(1000, 9), false, true}});
    // 2560 for the program, 4 for the marker, 31 for the header with the name "s", and 1000 data
    // bytes: 3595.
    const uint64_t dataEnd = kSyntheticProgramSize + 4 + 31 + 1000;
    struct Case {
        uint64_t extra;         // disk size beyond dataEnd
        uint16_t descriptorOn;  // volume holding the descriptor
    };
    // 16 or more spare bytes hold the descriptor on volume 1. With 0 to 15, volume 1 stops one
    // data byte short, so that byte and the descriptor move on and the data span two volumes.
    for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{15, 1}, Case{16, 0}, Case{17, 0}}) {
        const uint64_t diskSize = dataEnd + c.extra;
        SCOPED_TRACE("disks of " + std::to_string(diskSize));
        const std::vector<Disk> disks =
            quonda::BuildSpannedSet(MakeSyntheticStub(), zip, BuildOptions{}, Span(diskSize, SpanForm::ExeVolumes));
        const SetView view = ViewOf(disks, SpanForm::ExeVolumes, diskSize);
        try {
            const Walked walked = SetReader(view).Walk();
            EXPECT_EQ(walked.data.at(0), Pattern(1000, 9));
            EXPECT_EQ(walked.dataVolumes.at(0), c.descriptorOn + 1u);
        } catch (const std::runtime_error& error) {
            ADD_FAILURE() << error.what();
        }
        EXPECT_EQ(view.volumes[0]->size(), c.descriptorOn == 0 ? dataEnd + 16 : dataEnd - 1);
    }
}

TEST(BuilderSpannedUnits, ArchiveFromZipMakerKeepsItsBytes) {
    // Deflated data and the ordinary record shapes of zip_maker.
    const Bytes zip = MakeZip({TextEntry("a.txt", std::string(3000, 'a') + "end", ZipMethod::Deflated),
                               TextEntry("folder/", ""), TextEntry("b.txt", std::string(8000, 'b'))});
    const std::vector<Disk> disks =
        quonda::BuildSpannedSet(MakeSyntheticStub(), zip, BuildOptions{}, Span(1000 + kSyntheticProgramSize,
                                                                                SpanForm::ZipVolumes));
    const Walked walked = SetReader(ViewOf(disks, SpanForm::ZipVolumes, 1000 + kSyntheticProgramSize)).Walk();
    EXPECT_EQ(walked.names, (std::vector<std::string>{"a.txt", "folder/", "b.txt"}));
    EXPECT_EQ(walked.data[2], Bytes(8000, 'b'));
    EXPECT_GE(walked.dataVolumes[2], 3u) << "8000 bytes on disks of 3560";
    EXPECT_EQ(walked.centralPointers, walked.localHeaders);
}

// One way to spoil an input, and the words the refusal must contain.
struct Refusal {
    const char* what;
    // Changes a fresh archive, options and span in place so the build fails for one reason only.
    std::function<void(Bytes& zip, BuildOptions& options, SpanOptions& span)> spoil;
    const char* message;
};

TEST(BuilderSpannedRefusals, RefusesWhatNoSetCanHold) {
    const std::vector<SpanEntry> entries = MixedEntries();
    const size_t firstUnit = 4 + 30 + entries[0].name.size();
    const Refusal refusals[] = {
        {"disk 1 without room for the first header",
         [&](Bytes&, BuildOptions&, SpanOptions& s) { s.diskSize = kSyntheticProgramSize + firstUnit - 1; },
         "disk 1 must hold the stub program (2560 bytes) and the local header of entry 'readme.txt'"},
        {"central header larger than a disk",
         [](Bytes& z, BuildOptions&, SpanOptions& s) {
             // The second central header carries a 4000-byte name and a comment built from it, so
             // it cannot fit any 2610-byte disk.
             z = WriteArchive({{"n", {}}, {std::string(4000, 'c'), Pattern(10, 1)}});
             s.diskSize = kSyntheticProgramSize + 50;
         },
         "takes 4"},
        {"ZIP form counts the program on disk 1",
         [](Bytes&, BuildOptions&, SpanOptions& s) {
             s.form = SpanForm::ZipVolumes;
             s.diskSize = 2000;
         },
         "disk 1 must hold the stub program"},
        {"descriptor without signature",
         [](Bytes& z, BuildOptions&, SpanOptions&) {
             std::vector<SpanEntry> e = {{"a", Pattern(50, 1)}, {"b", Pattern(20, 2), false, true}};
             e[1].descriptorSignature = false;
             z = WriteArchive(e);
         },
         "the data descriptor of entry 'b' has no signature PK 07 08"},
        {"local size zero with a descriptor",
         [](Bytes& z, BuildOptions&, SpanOptions&) {
             z = WriteArchive({{"a", Pattern(50, 1), false, true}});
             // Offset 18 is the first entry's local compressed size; a descriptor follows, but the
             // local header now gives 0.
             SetU32(z, 18, 0);
         },
         "does not give the compressed size"},
        {"bytes between entries",
         [](Bytes& z, BuildOptions&, SpanOptions&) {
             z = WriteArchive({{"a", Pattern(50, 1)}, {"b", Pattern(5, 2)}});
             // Cutting the first entry's local size from 50 to 40 leaves 10 of its bytes
             // unaccounted for.
             SetU32(z, 18, 40);  // the local header claims less than is there
             // "set comment" is 11 bytes, so the end record starts 33 bytes before the end.
             const size_t eocd = z.size() - 22 - 11;
             // The first central header lies at the directory offset, and +20 is its compressed
             // size, now 40 as well, so local and central agree and only the gap remains.
             SetU32(z, U32(z, eocd + 16) + 20, 40);
         },
         "10 bytes no entry accounts for"},
        {".EXE flag with .ZIP volumes",
         [](Bytes&, BuildOptions& o, SpanOptions& s) {
             // The .EXE flag conflicts with the .ZIP form chosen below.
             o.flags = SFXF_SPAN_EXE;
             s.form = SpanForm::ZipVolumes;
         },
         "asks for .EXE volumes"},
        {"disk size zero", [](Bytes&, BuildOptions&, SpanOptions& s) { s.diskSize = 0; }, "disk size must be"},
        {"disk size over 2 GiB",
         [](Bytes&, BuildOptions&, SpanOptions& s) { s.diskSize = 0x80000000ull; }, "disk size must be"},
        {"name with an extension",
         [](Bytes&, BuildOptions&, SpanOptions& s) { s.baseName = "SETUP.EXE"; }, "only letters, digits"},
        {"long name", [](Bytes&, BuildOptions&, SpanOptions& s) { s.baseName = "INSTALLER"; }, "1 to 8"},
        {"ZIP64 like the single build",
         [](Bytes& z, BuildOptions&, SpanOptions&) { SetU32(z, z.size() - 22 - 11 + 16, 0xFFFFFFFF); }, "ZIP64"},
        {"no entries", [](Bytes& z, BuildOptions&, SpanOptions&) { z = MakeZip({}); }, "no entries"},
        {"leading junk",
         [](Bytes& z, BuildOptions&, SpanOptions&) { z.insert(z.begin(), 100, 'j'); }, "leading data"},
    };
    // Every case starts from the mixed archive, default options and 4096-byte .EXE disks, so only
    // its spoil differs.
    for (const Refusal& r : refusals) {
        Bytes zip = WriteArchive(entries);
        BuildOptions options;
        SpanOptions span = Span(4096, SpanForm::ExeVolumes);
        r.spoil(zip, options, span);
        try {
            quonda::BuildSpannedSet(MakeSyntheticStub(), zip, options, span);
            ADD_FAILURE() << r.what << ": built without complaint";
        } catch (const BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(r.message), std::string::npos)
                << r.what << ": " << error.what();
        }
    }
}

// Disks of 3000 bytes: volume 1 has room for the 37-byte first header and
// 403 data bytes; the last volume takes the rest of the data, the 58-byte
// central header and the 33-byte end record.
TEST(BuilderSpannedRefusals, AtMost999Disks) {
    struct Case {
        size_t dataLength;
        size_t disks;  // 0: refused
    };
    // 3000-byte disks give 403 data bytes to volume 1 and 3000 to each middle volume. 997 full
    // ones plus 100 bytes make 999 disks, and one more full disk would need 1000.
    for (const Case& c : {Case{403 + 997 * 3000 + 100, 999}, Case{403 + 998 * 3000 + 100, 0}}) {
        const Bytes zip = WriteArchive({{"big", Pattern(c.dataLength, 3)}});
        try {
            const std::vector<Disk> disks =
                quonda::BuildSpannedSet(MakeSyntheticStub(), zip, BuildOptions{}, Span(3000, SpanForm::ExeVolumes));
            EXPECT_EQ(disks.size(), c.disks);
            EXPECT_EQ(disks.back().label, "PKBACK# 999");
            // 100 data bytes, the central header (46 + "big" + "about big" = 58) and the end
            // record (22 + 11 = 33).
            EXPECT_EQ(disks.back().files.at(0).bytes.size(), 100u + 58 + 33);
        } catch (const BuildError& error) {
            EXPECT_EQ(c.disks, 0u) << error.what();
            EXPECT_NE(std::string(error.what()).find("more than 999 disks"), std::string::npos) << error.what();
        }
    }
}

// The size a refusal names works, and one byte less does not.
TEST(BuilderSpannedRefusals, NamedSmallestDiskSizeIsExact) {
    struct Case {
        const char* what;
        Bytes zip;
    };
    const Case cases[] = {
        {"first header binds", WriteArchive(MixedEntries())},
        {"a central header binds", WriteArchive({{"n", {}}, {std::string(3000, 'c'), Pattern(10, 1)}})},
        {"the archive comment binds", WriteArchive({{"n", Pattern(10, 1)}}, std::string(2900, 'k'))},
    };
    for (const Case& c : cases) {
        std::string message;
        try {
            // A 1000-byte disk cannot even hold the 2560-byte program. If nothing throws, message
            // stays empty and the assertion below stops the case.
            quonda::BuildSpannedSet(MakeSyntheticStub(), c.zip, BuildOptions{}, Span(1000, SpanForm::ExeVolumes));
        } catch (const BuildError& error) {
            message = error.what();
        }
        const std::string key = "the smallest disk size that works is ";
        const size_t at = message.find(key);
        ASSERT_NE(at, std::string::npos) << c.what << ": " << message;
        // stoull reads the digits after the key and stops at the first character that is not a
        // digit.
        const uint64_t smallest = std::stoull(message.substr(at + key.size()));
        EXPECT_NO_THROW(
            quonda::BuildSpannedSet(MakeSyntheticStub(), c.zip, BuildOptions{}, Span(smallest, SpanForm::ExeVolumes)))
            << c.what;
        EXPECT_THROW(quonda::BuildSpannedSet(MakeSyntheticStub(), c.zip, BuildOptions{},
                                             Span(smallest - 1, SpanForm::ExeVolumes)),
                     BuildError)
            << c.what;
    }
}

TEST(BuilderSpannedRefusals, SingleBuildPointsToTheSpanOption) {
    BuildOptions options;
    options.flags = SFXF_SPANNED | SFXF_SPAN_EXE;
    try {
        quonda::BuildSelfExtractor(MakeSyntheticStub(), WriteArchive(MixedEntries()), options);
        ADD_FAILURE() << "built a single file with the spanned flags";
    } catch (const BuildError& error) {
        EXPECT_NE(std::string(error.what()).find("--span-size"), std::string::npos) << error.what();
    }
}

TEST(BuilderSpannedFiles, WritesDiskFoldersWithLabels) {
    SpanOptions span = Span(4096, SpanForm::ZipVolumes);
    // The lower-case base name comes back upper-cased with .EXE and .ZIP added.
    span.baseName = "inst_1";
    const std::vector<Disk> disks =
        quonda::BuildSpannedSet(MakeSyntheticStub(), WriteArchive(MixedEntries()), BuildOptions{}, span);
    ASSERT_GE(disks.size(), 2u);
    ASSERT_EQ(disks[0].files.size(), 2u);
    EXPECT_EQ(disks[0].files[0].name, "INST_1.EXE");
    EXPECT_EQ(disks[1].files.at(0).name, "INST_1.ZIP");

    const std::string folder = ::testing::TempDir() + "builder_spanned_set";
    quonda::WriteSpannedSet(disks, folder);
    // If opening fails, it records a failure and returns empty bytes, so the comparison fails as
    // well.
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(in) << path;
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    for (size_t i = 0; i < disks.size(); i++) {
        // WriteSpannedSet makes disk1, disk2 and so on under the folder, each holding its files
        // and a .windows-label with the label and a newline.
        const std::string disk = folder + "/disk" + std::to_string(i + 1) + "/";
        EXPECT_EQ(read(disk + ".windows-label"), Text(disks[i].label + "\n"));
        for (const quonda::DiskFile& file : disks[i].files) {
            EXPECT_EQ(read(disk + file.name), file.bytes) << disk + file.name;
            // Removes the files, then the label, then each disk folder and the folder itself, so
            // the temporary directory is left as before.
            std::remove((disk + file.name).c_str());
        }
        std::remove((disk + ".windows-label").c_str());
        std::remove(disk.c_str());
    }
    std::remove(folder.c_str());
}

quonda::CommandLine Parse(std::vector<std::string> args) { return quonda::ParseCommandLine(args); }

TEST(BuilderSpannedCommandLine, ReadsSpanOptions) {
    const std::vector<std::string> base = {"--stub", "s", "--zip", "z", "--out", "dir"};
    // Without --span-size there is no span at all.
    EXPECT_FALSE(Parse(base).span.has_value());

    std::vector<std::string> args = base;
    args.insert(args.end(), {"--span-size", "1457664"});
    const quonda::CommandLine defaults = Parse(args);
    ASSERT_TRUE(defaults.span.has_value());
    EXPECT_EQ(defaults.span->diskSize, 1457664u);
    // --span-size alone gives the .EXE form and the base name SETUP.
    EXPECT_EQ(defaults.span->form, SpanForm::ExeVolumes);
    EXPECT_EQ(defaults.span->baseName, "SETUP");

    args.insert(args.end(), {"--span-form", "zip", "--name", "INSTALL"});
    const quonda::CommandLine line = Parse(args);
    ASSERT_TRUE(line.span.has_value());
    EXPECT_EQ(line.span->form, SpanForm::ZipVolumes);
    EXPECT_EQ(line.span->baseName, "INSTALL");
    EXPECT_EQ(line.outPath, "dir");
}

TEST(BuilderSpannedCommandLine, RefusesBadSpanArguments) {
    struct Case {
        std::vector<std::string> extra;
        const char* message;
    };
    const Case cases[] = {
        {{"--span-size", "1.44M"}, "number of bytes"},
        {{"--span-size", "-5"}, "number of bytes"},
        {{"--span-size", "0"}, "number of bytes"},
        {{"--span-size", "99999999999999999999999"}, "number of bytes"},
        {{"--span-size", "4096", "--span-form", "rar"}, "exe or zip"},
        {{"--span-form", "zip"}, "add --span-size"},
        {{"--name", "SETUP"}, "add --span-size"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--stub", "s", "--zip", "z", "--out", "dir"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        try {
            Parse(args);
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const BuildError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

}  // namespace
