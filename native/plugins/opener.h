// Opening addresses with the system's default handler (the browser, the mail program). The
// page may open only addresses inside the opener's scope; native code opens what it built
// itself. Tests select a recording double with TALVOY_TEST_OPENER=<file>.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace talvoy::plugins {

class Opener {
public:
    virtual ~Opener() = default;
    virtual Result<void> open(const std::string& url) = 0;
};

// Hands the address to GIO's default handler for its scheme; never a shell command.
class SystemOpener final : public Opener {
public:
    Result<void> open(const std::string& url) override;
};

// Appends every address as one line to a file, for tests.
class RecordingOpener final : public Opener {
public:
    explicit RecordingOpener(std::filesystem::path file) : file_(std::move(file)) {}
    Result<void> open(const std::string& url) override;

private:
    std::filesystem::path file_;
};

// The opener of this process: a RecordingOpener when TALVOY_TEST_OPENER names a file, else the
// system's.
std::unique_ptr<Opener> make_opener();

// The page's scope: "mailto:*", "tel:*", "http://*", "https://*" (scheme letters in any case).
// Fails with "Not allowed to open url <url>"; an address with spaces or control characters, a
// web or telephone address with a bidirectional control character anywhere (raw or
// percent-encoded), a mail address with fields other than subject, body, cc and bcc, or with
// such a character in a recipient is refused the same way.
Result<void> check_opener_scope(std::string_view url);

// "plugin:opener|open_url": the scope check, then the opener.
Result<void> open_url_from_page(Opener& opener, const std::string& url);

}  // namespace talvoy::plugins
