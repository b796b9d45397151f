/*
 * Runs gameshell-pack as a separate program to encrypt and decrypt files and to print encrypted
 * logs, and calls the log scanner directly for the finer cases. WriteLog produces a genuine log
 * with the Logger, and Pack then runs the program on it and returns exit code, stdout and stderr.
 * Results are checked against AESEncryption::Decrypt and the logtest readers, not against the
 * program's own output. Logger, console level and current settings are process-wide, so WriteLog
 * closes or resets them before the program is started.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <regex>

#include "log_cat.h"
#include "lua/aes_encryption.h"
#include "platform/core/log.h"
#include "platform/crypto/crypto.h"
#include "shell/logger.h"
#include "tests/shell/log_test_support.h"

namespace {

namespace fs = std::filesystem;
using logtest::kSecret;
using logtest::TempDir;

// Well-formed on purpose, with 64 hexadecimal digits: it passes the format check and fails only
// when something is decrypted with it.
const std::string kOtherKey(64, 'e');

struct Run {
    int code;
    std::string out, err;
};

// Binary mode keeps encrypted bytes unchanged. A file that can't be opened reads as an empty
// string.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs gameshell-pack with the arguments (each single-quoted) and captures both streams.
Run Pack(const TempDir& dir, const std::vector<std::string>& args) {
    // The command goes through the shell, so an argument must not contain a single quote. stderr
    // is sent to a file because popen captures just one stream.
    std::string command = GS_PACK_EXE;
    for (const auto& a : args) command += " '" + a + "'";
    const auto errFile = dir.path() / "stderr.txt";
    command += " 2>'" + errFile.string() + "'";
    Run run{};
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[4096];
    // Reads to the end of the output before pclose waits for the program, so a long log can't
    // block it on a full pipe.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = Slurp(errFile);
    return run;
}

void WriteFile(const fs::path& p, std::string_view text) {
    std::ofstream(p, std::ios::binary) << text;
}

// A real log file written by the Logger: lines, with an error and its trace among them.
fs::path WriteLog(const TempDir& dir, int lines) {
    // The settings have to be in place before the Logger is opened, and they are cleared again at
    // the end so that later tests don't see this folder.
    logtest::InstallSettings(dir.path());
    platform::Log::SetConsoleLevel(static_cast<int>(platform::LogType::Exception) + 1);
    Logger::Open();
    const auto file = Logger::CurrentFilePath();
    for (int i = 0; i < lines; ++i) {
        if (i == 2) platform::Log::Write(platform::LogType::Error, "failure", "at Frame.Step");
        // The run of x grows by five for each line, 0, 5, 10 and so on, which gives the records
        // different lengths and paddings.
        Logger::InfoFormat("line {0} {1}", i, std::string(static_cast<std::size_t>(i * 5), 'x'));
    }
    Logger::Close();
    platform::Log::SetConsoleLevel(static_cast<int>(platform::LogType::Warning));
    platform::Settings::SetCurrent(nullptr);
    return file;
}

TEST(PackCrypt, EncryptDecryptRoundTripsThroughTheScriptFormat) {
    TempDir dir("pack_crypt");
    const std::string plain = "print('hello')\n" + std::string(100000, 'z');
    WriteFile(dir.path() / "main.lua", plain);
    WriteFile(dir.path() / "settings.json", R"({"SECRET_KEY": ")" + kSecret + "\"}");

    // Shared options go before or after the subcommand's arguments.
    auto run = Pack(dir, {"encrypt", "--set", "SECRET_KEY=" + kSecret, (dir.path() / "main.lua").string(),
                          (dir.path() / "main.bytes").string(), "--set", "OTHER=1"});
    ASSERT_EQ(run.code, 0) << run.err;
    // Kept in memory because the next step overwrites main.bytes with the decrypted text, while
    // the wrong-key check still needs the encrypted form.
    const auto encrypted = Slurp(dir.path() / "main.bytes");
    EXPECT_EQ(AESEncryption::Decrypt(platform::crypto::AsBytes(encrypted), kSecret, 4096),
              std::vector<std::uint8_t>(plain.begin(), plain.end()));

    // Key from the settings file, in place (IN equals OUT).
    run = Pack(dir, {"--app-dir", dir.path().string(), "decrypt", (dir.path() / "main.bytes").string(),
                     (dir.path() / "main.bytes").string()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Slurp(dir.path() / "main.bytes"), plain);

    // A wrong key is a clear error and leaves no output behind.
    WriteFile(dir.path() / "again.bytes", encrypted);
    run = Pack(dir, {"decrypt", (dir.path() / "again.bytes").string(), (dir.path() / "out.lua").string(),
                     "--key", kOtherKey});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("wrong key or damaged file"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir.path() / "out.lua"));
}

TEST(PackCrypt, KeyProblemsAreClearErrors) {
    TempDir dir("pack_key");
    WriteFile(dir.path() / "a.txt", "a");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"no key", {"encrypt", "a", "b"}, "no key"},
        {"malformed --key", {"encrypt", "a", "b", "--key", "short"}, "--key: the key must be 64 hexadecimal"},
        {"settings without key",
         {"--settings", (dir.path() / "none.json").string(), "logcat", "x"},
         "cannot be read"},
        {"bad key in settings", {"--set", "SECRET_KEY=abc", "logcat", "x"}, "setting 'SECRET_KEY'"},
    };
    for (const auto& c : cases) {
        const auto run = Pack(dir, c.args);
        EXPECT_NE(run.code, 0) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        // An error may name the setting but must not repeat its value. "=abc" occurs only in the
        // last case, where it is the malformed key.
        EXPECT_EQ(run.err.find("=abc"), std::string::npos) << c.name;
    }
}

TEST(PackLogcat, PrintsEveryRecordOfAMultiRecordFile) {
    TempDir dir("pack_logcat");
    const auto file = WriteLog(dir, 6);
    // The newline at the end is deliberate: a key file saved by an editor usually has one, and it
    // must not count as part of the key.
    WriteFile(dir.path() / "key.txt", kSecret + "\n");
    const auto run = Pack(dir, {"logcat", file.string(), "--key-file", (dir.path() / "key.txt").string()});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, logtest::ReadAllText(file));  // same as the independent reader
    const std::regex expected(R"((\[\d\d:\d\d:\d\d:\d\d\d\]\[INFO\]line [01] x*\t\n){2})"
                              R"(\[\d\d:\d\d:\d\d:\d\d\d\]\[ERROR\]failure\t\nat Frame.Step\t\n)"
                              R"((\[\d\d:\d\d:\d\d:\d\d\d\]\[INFO\]line [2-5] x*\t\n){4})");
    EXPECT_TRUE(std::regex_match(run.out, expected)) << run.out;
}

TEST(PackLogcat, TruncatedLastRecordIsReportedAfterTheWholeOnes) {
    TempDir dir("pack_trunc");
    const auto file = WriteLog(dir, 4);
    std::vector<std::string> records;
    ASSERT_TRUE(logtest::ReadRecords(file, records));
    ASSERT_EQ(records.size(), 5u);
    const auto whole = logtest::ReadBytes(file);
    std::string allButLast;
    // Everything except the last record, which is what logcat still has to print when the end of
    // the file is damaged.
    for (std::size_t i = 0; i + 1 < records.size(); ++i) allButLast += records[i];

    struct Case {
        const char* name;
        // A cut of 0 stands for "work it out from the record size". Cutting 16 bytes removes
        // exactly one cipher block, so what remains is still block-aligned and its length alone
        // does not give the damage away.
        std::size_t cut;  // bytes removed from the end
    } cases[] = {{"one byte", 1}, {"one block", 16}, {"all but the IV and 4 bytes", 0}};
    for (const auto& c : cases) {
        // The size of the last record in the file is found by encrypting its text again; it
        // depends on the length of the text, not on the random bytes. Taking away lastSize - 20
        // leaves the 16-byte IV and 4 bytes.
        const std::size_t lastSize =
            platform::crypto::PasswordEncrypt(platform::crypto::AsBytes(records.back()), kSecret).size();
        const std::size_t cut = c.cut ? c.cut : lastSize - 20;
        const auto truncated = dir.path() / "cut.log";
        std::ofstream(truncated, std::ios::binary)
            .write(reinterpret_cast<const char*>(whole.data()),
                   static_cast<std::streamsize>(whole.size() - cut));
        const auto run = Pack(dir, {"logcat", truncated.string(), "--key", kSecret});
        // Exit code 2 sets a truncated log apart from the 1 given for a wrong key, and the whole
        // records are still printed. The byte reported is where the last record starts, not where
        // the file breaks off.
        EXPECT_EQ(run.code, 2) << c.name;
        EXPECT_EQ(run.out, allButLast) << c.name;
        EXPECT_NE(run.err.find("truncated last record at byte " + std::to_string(whole.size() - lastSize)),
                  std::string::npos)
            << c.name << ": " << run.err;
    }
}

TEST(PackLogcat, WrongKeyIsAClearErrorNotGarbage) {
    TempDir dir("pack_wrongkey");
    const auto file = WriteLog(dir, 3);
    const auto run = Pack(dir, {"logcat", file.string(), "--key", kOtherKey});
    EXPECT_EQ(run.code, 1);
    // Nothing may reach stdout, so the key has to prove itself before the first record is printed.
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find("wrong key"), std::string::npos) << run.err;
}

TEST(LogScan, FindsRecordEndsForEveryPaddingLength) {
    // Text lengths around block multiples: full padding blocks and one-byte padding both end records.
    std::vector<std::string> texts;
    for (std::size_t length : {16u, 17u, 31u, 32u, 33u, 47u, 48u, 100u}) {
        // The time stamp has 14 characters and the ending 2, so the text gets exactly the length
        // asked for: 31 is 14 + 15 + 2. Lengths below 16 would wrap the unsigned subtraction.
        texts.push_back("[12:34:56:789]" + std::string(length - 16, 'm') + "\t\n");
    }
    std::vector<std::uint8_t> file;
    for (const auto& t : texts) {
        const auto r = platform::crypto::PasswordEncrypt(platform::crypto::AsBytes(t), kSecret);
        // The records are joined with no separator or length between them, so the scanner has to
        // find each end from the encrypted data itself.
        file.insert(file.end(), r.begin(), r.end());
    }
    const auto scan = ScanLogRecords(file, kSecret);
    EXPECT_FALSE(scan.truncated);
    EXPECT_EQ(scan.records, texts);
    // An empty log is valid and has no records, whereas a log that the key does not fit throws
    // instead of coming back empty or truncated.
    EXPECT_TRUE(ScanLogRecords({}, kSecret).records.empty());
    EXPECT_THROW(ScanLogRecords(file, kOtherKey), LogKeyError);
}

}  // namespace
