#include "conductor/baton/BatonCalibration.h"

#include <cctype>
#include <string>

#include "conductor/baton/CalibrationScanner.h"

namespace {

// The keys in the file, each filled up to ten characters; the table lines carry no key.
const char* const kKeys[BatonCalibration::kKeyedEntries] = {
    "hit1      ", "set1      ", "hit2      ", "set2      ", "zero1x    ",
    "zero1y    ", "zero2x    ", "zero2y    ", "range     ", "restpoint "};
const char* const kCheckKey = "zcalib    ";

bool isCheckWord(const std::string& word) {
    static const std::string kCheckWord = "zcalib";
    if (word.size() != kCheckWord.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(word[i])) != kCheckWord[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool BatonCalibration::followsTableRule() const {
    for (int i = kTableFirst; i < kTableLast; ++i) {
        if (entries[i] == entries[i + 1]) {
            return false;
        }
    }
    return true;
}

bool BatonCalibration::read(std::istream& in) {
    CalibrationScanner scanner(in);
    std::string word;
    for (int i = 0; i < kKeyedEntries; ++i) {
        scanner.readWord(word);  // the key only marks the place; its text is not checked
        scanner.readInt(entries[i]);
    }
    for (int i = kTableFirst; i <= kTableLast; ++i) {
        scanner.readInt(entries[i]);
    }
    scanner.readWord(word);
    if (scanner.failed()) {
        return false;
    }
    // A missing or bad last value does not reject a file whose check word is right.
    scanner.readInt(entries[kCheckEntry]);
    return isCheckWord(word);
}

void BatonCalibration::write(std::ostream& out) const {
    for (int i = 0; i < kEntries; ++i) {
        if (i < kKeyedEntries) {
            out << kKeys[i];
        } else if (i == kCheckEntry) {
            out << kCheckKey;
        }
        out << entries[i] << '\n';
    }
}
