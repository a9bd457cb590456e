// libFuzzer target: a build file's ZIP directory and entries, read through the same calls as the
// inspection of an .ipa and an .aab, from an in-memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "build_files/archive.h"
#include "build_files/inspect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace talvoy::build_files;
    const int fd = memfd_create("build", MFD_CLOEXEC);
    if (fd < 0) return 0;
    if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        (void)read_ipa_info(path);
        (void)read_aab_info(path);
        if (auto archive = open_zip(path)) {
            int read = 0;
            for (const auto& name : entry_names(**archive)) {
                if (++read > 8) break;
                (void)read_entry(**archive, name);
            }
        }
    }
    ::close(fd);
    return 0;
}
