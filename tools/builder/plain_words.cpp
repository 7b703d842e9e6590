/*
 * Formats numbers for build messages: Grouped adds thousands commas, CountOf uses the singular
 * word only for exactly 1, and BuildSummary chains such counts into one line.
 */
#include "builder/plain_words.h"

#include "builder/showable.h"

namespace quonda {

std::string Grouped(uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); i++) {
        // A comma goes before each digit that still has a multiple of three digits left: 31744
        // gets one at i=2, giving 31,744.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string CountOf(uint64_t count, const char* one, const char* many) {
    return Grouped(count) + " " + (count == 1 ? one : many);
}

std::string BuildSummary(const std::string& output, size_t entries, uint64_t unpacked, uint64_t written,
                         size_t disks) {
    std::string line = Showable(output) + ": " + CountOf(entries, "entry", "entries") + ", " +
                       CountOf(unpacked, "byte", "bytes") + " unpacked, ";
    if (disks > 0) line += CountOf(disks, "disk", "disks") + ", ";
    return line + CountOf(written, "byte", "bytes");
}

}  // namespace quonda
