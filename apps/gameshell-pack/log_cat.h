#pragma once
// Reading encrypted log files. Records carry no length and no separator, so their ends are found by
// decrypting block by block: a record ends where the PKCS#7 padding is valid, the plain text ends with "\t\n"
// and the next 16 bytes open a record whose first block decrypts to text beginning with "[".
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class LogKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LogScan {
    std::vector<std::string> records;  // plain text of each whole record, in order
    bool truncated = false;            // the last record is incomplete (not in records)
    std::size_t truncatedOffset = 0;   // where it starts
    std::size_t truncatedBytes = 0;    // how many of its bytes are there
};

// Throws LogKeyError when the first record does not decrypt to a log line under the password.
LogScan ScanLogRecords(std::span<const std::uint8_t> data, std::string_view password);
