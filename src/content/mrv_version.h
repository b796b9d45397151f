#pragma once
// A version value: major, minor, fix and build. Versions compare by one unsigned 32-bit number,
// major * 2^24 + minor * 2^16 + fix * 2^8 with wrap-around; the build code never takes part, and parts of
// 256 or more carry into the next part's bits (1.2.300 equals 1.3.44).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct MRVVersion {
    // The installed package's version as the package manager reports it.
    struct LocalVersion {
        std::string VersionName;
        std::int32_t VersionCode = 0;
    };

    std::int32_t MajorValue = 0;
    std::int32_t MinorValue = 0;
    std::int32_t FixValue = 0;
    std::int32_t BuildCode = 0;

    static const MRVVersion DefaultValue;
    // Read once successfully, then kept; none until then.
    static inline std::optional<LocalVersion> s_LocalVersion;

    MRVVersion() = default;
    // Up to four '.'-separated decimal parts (sign and surrounding white space allowed, a part that does
    // not parse gives 0); none, an empty text, or five parts and more give 0.0.0.0.
    explicit MRVVersion(std::string_view text);
    MRVVersion(const MRVVersion&) = default;
    MRVVersion& operator=(const MRVVersion&) = default;
    // The three parts keep their low 8 bits; the build code is 0, or kept unchanged.
    MRVVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t fix);
    MRVVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t fix, std::uint32_t build);

    std::uint32_t ToValue() const;
    // "major.minor.fix" in decimal.
    std::string ToString() const;

    friend bool operator==(const MRVVersion& a, const MRVVersion& b) { return a.ToValue() == b.ToValue(); }
    friend bool operator!=(const MRVVersion& a, const MRVVersion& b) { return a.ToValue() != b.ToValue(); }
    friend bool operator<(const MRVVersion& a, const MRVVersion& b) { return a.ToValue() < b.ToValue(); }
    friend bool operator<=(const MRVVersion& a, const MRVVersion& b) { return a.ToValue() <= b.ToValue(); }
    friend bool operator>(const MRVVersion& a, const MRVVersion& b) { return a.ToValue() > b.ToValue(); }
    friend bool operator>=(const MRVVersion& a, const MRVVersion& b) { return a.ToValue() >= b.ToValue(); }

    // The installed application's version: "<versionName>.<versionCode>" parsed, so name 1.2 with code 15
    // is 1.2.15. DefaultValue while the package manager cannot be asked (tried again on the next call).
    static MRVVersion AppVersion();
    // Asks the host activity's package manager; none (logged) when it or the package info is missing.
    static std::optional<LocalVersion> GetLocalVersion();
};
