// What this program knows stands in a file it loaded or saved: the bytes it read from it
// or last wrote to it, whatever the file's form. Another program's save in the meantime
// is told by those bytes alone, so that a save never replaces it unasked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class KnownFile {
  public:
    // The file holds `bytes` now, as this program read or wrote them.
    void remember(const std::vector<uint8_t>& bytes);
    void forget();
    bool known() const { return known_; }

    // Whether the file at `filename` (a DOS path) holds bytes other than the known ones,
    // read now. False while nothing is known, and when no file can be read there (nothing
    // of anyone's is lost by a save then; the save itself says what is wrong).
    bool changed_on_disk(const char* filename) const;

  private:
    bool known_ = false;
    std::vector<uint8_t> bytes_;
};
