// encrypt / decrypt (script file format) and logcat (encrypted log files).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "log_cat.h"
#include "lua/aes_encryption.h"
#include "pack_command.h"
#include "platform/crypto/crypto.h"

namespace {

namespace fs = std::filesystem;

// Encrypts and decrypts single files and prints encrypted logs. Each Add function defines a
// subcommand whose callback, run later during parsing, first gets the key from the shared context
// and then opens its input. The two file commands pass this size (65536) to the cipher and write
// through WriteAtomically, while logcat loads the whole file and prints to standard output.
constexpr int kCopyBuffer = 64 * 1024;

// Writes through a temporary file beside the target and renames it into place, so a failure never leaves a
// half-written output and IN may equal OUT.
template <class Fn>
void WriteAtomically(const fs::path& out, Fn&& produce) {
    // The process id keeps two runs on the same target from sharing a temporary file. Staying in
    // the target's folder keeps the rename within one file system, where it can replace the target
    // in one step.
    const auto tmp = fs::path(out.string() + ".tmp" + std::to_string(::getpid()));
    try {
        {
            std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
            if (!file) throw PackError("cannot create " + tmp.string());
            produce(file);
            // Buffered data may fail only when it is written out, so the flush comes before the
            // state check.
            file.flush();
            if (!file) throw PackError("cannot write " + tmp.string());
        }
        fs::rename(tmp, out);
    } catch (...) {
        std::error_code ec;
        fs::remove(tmp, ec);
        // The original exception goes on with its type intact; AddDecrypt depends on that to
        // recognise a CryptoError. The removal above takes an error code so that its own failure
        // cannot take the place of this one.
        throw;
    }
}

std::ifstream OpenInput(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw PackError("cannot read " + path);
    return in;
}

void AddEncrypt(CLI::App& app, PackContext& context) {
    auto* sub = app.add_subcommand("encrypt", "encrypt a file into the script format (IV + AES-CBC)");
    // Shared with the callback, since parsing fills these strings after this function has
    // returned.
    auto in = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    sub->add_option("IN", *in, "plain input file")->required();
    sub->add_option("OUT", *out, "encrypted output file")->required();
    sub->callback([&context, in, out] {
        const auto key = context.SecretKey();
        auto input = OpenInput(*in);
        WriteAtomically(*out, [&](std::ostream& o) { AESEncryption::Encrypt(input, o, key, kCopyBuffer); });
    });
}

void AddDecrypt(CLI::App& app, PackContext& context) {
    auto* sub = app.add_subcommand("decrypt", "decrypt a file of the script format");
    auto in = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    sub->add_option("IN", *in, "encrypted input file")->required();
    sub->add_option("OUT", *out, "plain output file")->required();
    sub->callback([&context, in, out] {
        const auto key = context.SecretKey();
        auto input = OpenInput(*in);
        try {
            WriteAtomically(*out,
                            [&](std::ostream& o) { AESEncryption::Decrypt(input, o, key, kCopyBuffer); });
        } catch (const platform::crypto::CryptoError& e) {
            throw PackError(*in + ": cannot decrypt (wrong key or damaged file): " + e.what());
        }
    });
}

void AddLogcat(CLI::App& app, PackContext& context) {
    auto* sub = app.add_subcommand("logcat", "print the plain lines of an encrypted log file");
    auto file = std::make_shared<std::string>();
    sub->add_option("LOGFILE", *file, "encrypted log file")->required();
    sub->callback([&context, file] {
        const auto key = context.SecretKey();
        auto input = OpenInput(*file);
        const std::vector<std::uint8_t> data(std::istreambuf_iterator<char>(input), {});
        LogScan scan;
        try {
            scan = ScanLogRecords(data, key);
        } catch (const LogKeyError& e) {
            throw PackError(*file + ": " + e.what());
        }
        for (const auto& record : scan.records) std::cout << record;
        // Sends the records out before the note on standard error, so the two appear in order.
        std::cout.flush();
        if (scan.truncated) {
            std::cerr << "gameshell-pack: " << *file << ": truncated last record at byte "
                      << scan.truncatedOffset << " (" << scan.truncatedBytes << " bytes), not printed\n";
            // The whole records have been printed by now; code 2 tells a calling script that the
            // log ended in a partial one.
            context.exitCode = 2;
        }
    });
}

const PackCommandRegistration kEncrypt{"encrypt", AddEncrypt};
const PackCommandRegistration kDecrypt{"decrypt", AddDecrypt};
const PackCommandRegistration kLogcat{"logcat", AddLogcat};

}  // namespace
