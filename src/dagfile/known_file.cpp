/*
 * Holds a full copy of the bytes and compares a fresh read against it.
 */
#include "dagfile/known_file.h"

#include "dagfile/magicdef.h"

void KnownFile::remember(const std::vector<uint8_t>& bytes) {
    bytes_ = bytes;
    known_ = true;
}

void KnownFile::forget() {
    // Swapping frees the memory, which clear() may keep.
    std::vector<uint8_t>().swap(bytes_);
    known_ = false;
}

bool KnownFile::changed_on_disk(const char* filename) const {
    if (!known_ || filename == nullptr) return false;
    FileImage now;
    int error = 0;
    if (!read_file_image(filename, now, error)) return false;
    // A file past the read limit counts as changed.
    return !now.whole() || now.bytes != bytes_;
}
